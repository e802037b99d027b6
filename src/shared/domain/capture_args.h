#pragma once

// What the route "/capture" can be handed besides its query: a prefill for a
// new entry (from a share, the e-mail inbox or another screen).

#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

// One file shared in from another application.
struct SharedAttachment {
    QString path;
    QString displayName;
    bool operator==(const SharedAttachment&) const = default;
};

struct CaptureArgs {
    std::optional<QString> content;
    std::optional<QString> metadata;
    std::optional<QString> source;
    std::optional<QString> title;
    std::optional<QString> tagsText; // tags joined by commas
    std::optional<std::vector<SharedAttachment>> sharedFiles;
    std::optional<bool> skipLinkEnrichment;
    std::optional<QString> emailMessageId; // set only when opened from the e-mail inbox
    bool operator==(const CaptureArgs&) const = default;
};

} // namespace velkaris
