#pragma once

// What one cloud sync run did; the idle result is all zeros with no file name.

#include <QString>

#include <optional>

namespace velkaris {

struct SyncRunResult {
    int pushedEntries = 0;
    int importedEntries = 0;
    int skippedDuplicates = 0;
    std::optional<QString> firstDeltaFileName;
    bool operator==(const SyncRunResult&) const = default;
};

} // namespace velkaris
