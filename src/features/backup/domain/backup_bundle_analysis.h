#pragma once

// What a backup file holds, condensed for the developers' look inside it:
// its head, the entry counts, tags, attachments and proofs, revision chains,
// integrity warnings, the most used tags and one row per entry (newest
// change first). Building it reads the bundle only.

#include "core/backup/backup_bundle.h"
#include "features/backup/domain/backup_entry_analysis_row.h"
#include "core/backup/backup_entry_counts.h"
#include "features/backup/domain/backup_integrity_report.h"
#include "features/backup/domain/backup_tag_usage_row.h"
#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace velkaris {

struct BackupBundleAnalysis {
    static constexpr int kTopTagLimit = 20;
    // Longer previews keep this many UTF-16 code units and an ellipsis.
    static constexpr int kPreviewLimit = 120;
    static constexpr int kPreviewKept = 117;

    QString fileName;
    std::int64_t formatVersion = 0;
    Instant exportedAt;
    QString appVersion;
    BackupEntryCounts entryCounts;
    int tagCount = 0;
    int attachmentCount = 0;
    std::int64_t attachmentBytes = 0;
    int embeddedAttachments = 0;
    // Kind and number of rows, in the order the kinds first appear.
    std::vector<std::pair<QString, int>> attachmentKinds;
    int proofCount = 0;
    int entriesWithProof = 0;
    int rootsWithRevisions = 0;
    int maxRevisionsPerRoot = 0;
    BackupIntegrityReport integrity;
    std::vector<BackupTagUsageRow> topTags;
    std::vector<BackupEntryAnalysisRow> entries;

    static BackupBundleAnalysis fromBundle(const BackupBundle& bundle, const QString& fileName);

    // White space runs as one blank, the ends trimmed, at most 120 code units
    // (117 and "…" when longer; a surrogate pair is never cut in half).
    static QString previewOf(const QString& content);

    bool operator==(const BackupBundleAnalysis&) const = default;
};

} // namespace velkaris
