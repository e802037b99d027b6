#pragma once

// Turns a share into the prepared fields of a new entry: content lines, the
// metadata lines (labels in German in every interface language, as the
// metadata of stored entries always is), the source, the shared-content tag
// and a title.

#include "core/share/share_payload.h"

#include <QString>

#include <optional>

namespace velkaris {

struct FormattedShare {
    QString content;
    QString metadata;
    QString source;
    QString tags;
    std::optional<QString> title;
    bool operator==(const FormattedShare&) const = default;
};

class ShareIntentFormatter {
public:
    // The reserved tag of content shared in from another application.
    static inline const QString kSharedTag = QStringLiteral("GETEILT");

    static FormattedShare format(const SharePayload& payload);
    // The first web link in the text, then the streams, then the extras' values.
    static std::optional<QString> extractUrl(const SharePayload& payload);
};

} // namespace velkaris
