/*
 * Groups display rows that look like one entry, in three passes that each use a different key. A
 * pass collects row indexes in Buckets, then addGroups turns buckets of two or more into groups
 * and notes their ids in taken. Later passes leave out ids in taken, so the order of the passes
 * decides which group an entry lands in. The previews are built once at the start and share their
 * indexes with the rows.
 */
#include "core/entry/duplicate_finder.h"

#include "core/entry/entry_identity.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velkaris {

namespace {

// Buckets keep the order in which their keys first occur, and each bucket its
// rows in display order.
class Buckets {
public:
    void add(const QString& key, int row) {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_buckets[static_cast<size_t>(*it)].second.push_back(row);
        } else {
            // The size before the push_back is the new bucket's index, so these two steps must
            // keep their order.
            m_index.insert(key, static_cast<int>(m_buckets.size()));
            m_buckets.push_back({key, {row}});
        }
    }
    const std::vector<std::pair<QString, std::vector<int>>>& list() const { return m_buckets; }

private:
    // Holds positions, not pointers, because m_buckets may move its elements as it grows.
    QHash<QString, int> m_index;
    std::vector<std::pair<QString, std::vector<int>>> m_buckets;
};

} // namespace

DuplicateEntryPreview DuplicateFinder::preview(const DuplicateSearchRow& row) {
    // Filled by position in the order the fields are declared; swapping the two times would still
    // compile.
    return {row.id,        row.uuid,      row.title, DuplicateEntryPreview::previewOf(row.content),
            row.createdAt, row.updatedAt, row.tags};
}

std::vector<DuplicateCandidateGroup>
DuplicateFinder::findGroups(const std::vector<DuplicateSearchRow>& rows) {
    std::vector<DuplicateEntryPreview> previews;
    previews.reserve(rows.size());
    for (const DuplicateSearchRow& row : rows)
        previews.push_back(preview(row));

    QSet<std::int64_t> taken;
    std::vector<DuplicateCandidateGroup> groups;
    const auto addGroups = [&](const Buckets& buckets, DuplicateMatchKind kind) {
        const QString prefix = duplicateMatchKindName(kind) + QLatin1Char('_');
        for (const auto& [key, members] : buckets.list()) {
            // A row alone under its key is not marked as taken and stays open to the later passes.
            if (members.size() < 2)
                continue;
            // One taken member drops the whole bucket; it is not trimmed to the remaining rows.
            if (std::any_of(members.begin(), members.end(),
                            [&](int i) { return taken.contains(previews[static_cast<size_t>(i)].id); }))
                continue;
            DuplicateCandidateGroup group{prefix + key, kind, {}};
            for (int i : members) {
                taken.insert(previews[static_cast<size_t>(i)].id);
                group.entries.push_back(previews[static_cast<size_t>(i)]);
            }
            groups.push_back(std::move(group));
        }
    };

    Buckets byUuid;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& uuid = rows[static_cast<size_t>(i)].uuid;
        // Rows without a uuid are left out, or they would all meet under one empty key.
        if (uuid && !uuid->isEmpty())
            byUuid.add(*uuid, i);
    }
    addGroups(byUuid, DuplicateMatchKind::sameUuid);

    // Later passes only bucket entries that no earlier group took.
    const auto bucketUntaken = [&](const auto& keyOf) {
        // Reads taken at the time of the call, so it must run after the previous pass has added
        // its groups.
        Buckets buckets;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            const DuplicateSearchRow& r = rows[static_cast<size_t>(i)];
            if (!taken.contains(r.id))
                buckets.add(keyOf(r), i);
        }
        return buckets;
    };

    // What the user sees: the newest revision's text, the root's creation
    // time, no attachments and no parent.
    addGroups(bucketUntaken([](const DuplicateSearchRow& r) {
                  return EntryIdentity::fingerprint(r.content, r.title, r.metadata, r.source, r.createdAt,
                                                    r.tags, std::nullopt, QString());
              }),
              DuplicateMatchKind::sameFingerprint);

    // Stored times are whole seconds, so equal milliseconds mean the same second.
    addGroups(
        bucketUntaken([](const DuplicateSearchRow& r) { return QString::number(r.createdAt.millis()); }),
        DuplicateMatchKind::sameCreatedAt);

    // The passes already deliver the kinds in order, so this moves larger groups forward within a
    // kind: sizes 2, 3, 2 become 3, 2, 2, with the two pairs in their found order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateCandidateGroup& a, const DuplicateCandidateGroup& b) {
                         if (a.kind != b.kind)
                             return a.kind < b.kind;
                         return a.entries.size() > b.entries.size();
                     });
    return groups;
}

} // namespace velkaris
