#pragma once

// The result of one inbox check.

#include <QString>

#include <optional>

namespace velkaris {

struct EmailSyncOutcome {
    int imported = 0; // entries created at once
    int queued = 0;   // messages put into, or refreshed in, the pending list
    std::optional<QString> error;

    bool operator==(const EmailSyncOutcome&) const = default;
};

} // namespace velkaris
