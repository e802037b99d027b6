#pragma once

// How many entries a backup holds or would hold: rows without and with a trash
// tag, and, where known, how many notes the user sees. A root and each of its
// revisions count as one row each; the difference to the notes is reported as
// revision copies.

#include "core/backup/backup_bundle.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

struct BackupEntryCounts {
    int active = 0;
    int trashed = 0;
    // Roots of a bundle, display rows of the library; none when unknown.
    std::optional<int> notes;

    int total() const { return active + trashed; }
    // Rows beyond the notes; never negative, 0 when the notes are unknown.
    int revisionCopies() const;

    // Rows are pairs of an entry id and that row's own tag names. Rows of the
    // hidden system entry (tag "SYSTEM_TOPICS_SYNC") are not counted.
    static BackupEntryCounts fromTaggedRows(const std::vector<std::pair<std::int64_t, QStringList>>& rows);
    static BackupEntryCounts fromBundle(const BackupBundle& bundle);

    bool operator==(const BackupEntryCounts&) const = default;
};

} // namespace velkaris
