#pragma once

// One share handed in by another application, read defensively from the map
// the native side sends: texts trimmed and cut to fixed bounds, at most 20
// streams and 20 files, only the known link extras.

#include "core/share/channel_value.h"
#include "shared/domain/capture_args.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class SharePayload {
public:
    // Bounds in UTF-16 code units and items.
    static constexpr qsizetype kMaxTextLength = 524288;
    static constexpr qsizetype kMaxSubjectLength = 4096;
    static constexpr qsizetype kMaxExtraKeyLength = 128;
    static constexpr qsizetype kMaxExtraValueLength = 4096;
    static constexpr qsizetype kMaxListItems = 20;

    // The extras that may carry the shared link; any other key is dropped.
    static const QStringList& allowedExtrasKeys();

    // Reads the map by the rules above. Throws SharePayloadFormatException
    // when a text key holds something other than a text or null.
    static SharePayload fromMap(const ChannelValue& map);

    // Absent stays absent; otherwise trimmed, empty gives absent, and longer
    // than `limit` gives its first `limit` code units (never half of a
    // surrogate pair).
    static std::optional<QString> clampString(const std::optional<QString>& value, qsizetype limit);

    // No text worth keeping, no streams, no files, no subject and no title.
    // The action, type, referrer and extras do not count.
    bool isEmpty() const;
    // Text, subject, title, the streams and the file paths joined by U+001F.
    QString dedupeFingerprint() const;

    std::optional<QString> action;
    std::optional<QString> mimeType;
    std::optional<QString> text;
    std::optional<QString> subject;
    std::optional<QString> title;
    std::optional<QString> referringPackage;
    std::optional<QString> referringAppLabel;
    QStringList streams;
    std::vector<SharedAttachment> files;
    // In the order first seen; a repeated key keeps its place, takes the new value.
    std::vector<std::pair<QString, QString>> extras;

    bool operator==(const SharePayload&) const = default;
};

} // namespace velkaris
