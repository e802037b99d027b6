#pragma once

// One logged share of an entry, and what a share gives back to its caller.

#include "shared/utils/instant.h"

#include <QString>

#include <optional>

namespace velkaris {

struct EntryShareRecord {
    QString destination;
    int attachmentCount = 0;
    Instant sharedAt;
    bool operator==(const EntryShareRecord&) const = default;
};

struct EntryShareOutcome {
    // The shared text; none when it was blank.
    std::optional<QString> text;
    // A record of the share was written (the user picked a target).
    bool logged = false;
    bool operator==(const EntryShareOutcome&) const = default;
};

} // namespace velkaris
