/*
 * Counts the rows of a backup by trash state and, for a bundle, the notes behind them.
 * fromBundle() resolves tag links to names, hands the rows to fromTaggedRows() and adds the root
 * count itself. Both apply the same system-entry test, which keeps notes and rows comparable.
 */
#include "core/backup/backup_entry_counts.h"

#include "core/tags/tag_utils.h"

#include <QHash>

namespace velkaris {

int BackupEntryCounts::revisionCopies() const {
    if (!notes)
        return 0;
    // With 5 rows and 3 notes the result is 2; if the notes equal or outnumber the rows it is 0.
    const int rows = total();
    return *notes < rows ? rows - *notes : 0;
}

BackupEntryCounts
BackupEntryCounts::fromTaggedRows(const std::vector<std::pair<std::int64_t, QStringList>>& rows) {
    BackupEntryCounts counts;
    for (const auto& row : rows) {
        // The hidden topics entry exists on an empty collection too; it is
        // nothing the user wrote, so it counts nowhere.
        if (SystemTags::isSystemEntry(row.second))
            continue;
        if (TrashTag::isTrashed(row.second)) {
            ++counts.trashed;
        } else {
            ++counts.active;
        }
    }
    return counts;
}

BackupEntryCounts BackupEntryCounts::fromBundle(const BackupBundle& bundle) {
    QHash<std::int64_t, QString> tagNames;
    for (const BackupTag& tag : bundle.tags)
        tagNames.insert(tag.id, tag.name);
    QHash<std::int64_t, QStringList> tagsByEntry;
    for (const BackupEntryTag& link : bundle.entryTags) {
        // Links to a tag id absent from the bundle are dropped.
        const auto name = tagNames.constFind(link.tagId);
        if (name != tagNames.cend())
            tagsByEntry[link.entryId].append(*name);
    }
    std::vector<std::pair<std::int64_t, QStringList>> rows;
    rows.reserve(bundle.entries.size());
    int roots = 0;
    for (const BackupEntry& entry : bundle.entries) {
        const QStringList tags = tagsByEntry.value(entry.id);
        rows.emplace_back(entry.id, tags);
        // Trashed roots count as notes too, since total() includes trashed rows.
        if (!entry.derivedFromEntryId && !SystemTags::isSystemEntry(tags))
            ++roots;
    }
    BackupEntryCounts counts = fromTaggedRows(rows);
    counts.notes = roots;
    return counts;
}

} // namespace velkaris
