#pragma once

// One message of a forwarded or quoted chain. Sender, date and subject are
// the values of the segment's first matching header lines, as written there.

#include <QString>

#include <optional>

namespace velkaris {

struct EmailMessageSegment {
    std::optional<QString> sender;
    std::optional<QString> date;
    std::optional<QString> subject;
    QString body;
    // Only a segment read as part of a chain and with a sender is forwarded.
    bool forwarded = false;
    bool operator==(const EmailMessageSegment&) const = default;
};

} // namespace velkaris
