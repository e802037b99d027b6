#pragma once

// Counts of the revision compaction and of its preview.

namespace velkaris {

struct RevisionCompactionResult {
    int revisionRowsScanned = 0;
    int staleCopiesRemoved = 0;
    int orphanRowsRemoved = 0;
    // Roots whose newest revision was kept.
    int latestCopiesKept = 0;

    int totalRemoved() const { return staleCopiesRemoved + orphanRowsRemoved; }
    bool operator==(const RevisionCompactionResult&) const = default;
};

struct RevisionCompactionPreview {
    int rootsWithStaleCopies = 0;
    // Stale copies plus orphans.
    int revisionRowsToDelete = 0;
    int orphanRevisionRows = 0;
    int mostRevisionsOnOneRoot = 0;

    bool operator==(const RevisionCompactionPreview&) const = default;
};

} // namespace velkaris
