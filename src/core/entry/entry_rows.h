#pragma once

// How stored rows become what lists show. A root is a row without parent; a
// revision points at its root. Every list shows one display row per root: the
// root overlaid by its newest revision. "Newest" means the latest updatedAt,
// then the higher id — the same order everywhere, so the overlay, the editor
// and the compaction always agree on which revision is current.

#include "core/entry/entry_with_tags.h"

#include <QHash>

#include <optional>
#include <vector>

namespace velkaris {

// One row of the entry join: an entry and at most one of its tag names.
struct EntryJoinRow {
    Entry entry;
    std::optional<QString> tagName;
};

class EntryRows {
public:
    // True when `a` is a newer revision than `b`.
    static bool isNewerRevision(const Entry& a, const Entry& b);

    // One EntryWithTags per entry, tags trimmed and upper-cased without
    // repeats, newest createdAt first.
    static std::vector<EntryWithTags> groupJoinRows(const std::vector<EntryJoinRow>& rows);
    // Roots overlaid with their newest revision, newest updatedAt first.
    // Revisions and orphan revisions are never emitted themselves.
    // Equal updatedAt values are ordered by createdAt, then id, newest first,
    // whatever the order of the input.
    static std::vector<EntryWithTags> mergeRevisionsIntoDisplayRows(const std::vector<EntryWithTags>& rows);
    static std::vector<EntryWithTags> mergeRevisionsIntoDisplayRows(std::vector<EntryWithTags>&& rows);
    static EntryWithTags overlayRevisionOntoRoot(EntryWithTags root, EntryWithTags revision);

    // Every entry id to its root id (an orphan revision maps to the missing
    // root's id). A damaged chain that loops stops at the first repeat.
    static QHash<std::int64_t, std::int64_t> rootIdMap(const std::vector<Entry>& rows);
    // Every root id to the id of its newest revision, else itself.
    static QHash<std::int64_t, std::int64_t> canonicalIdByRootId(const std::vector<Entry>& rows);

    // The change time rule: strictly later than the stored time in whole
    // seconds — the current time when its second is later, else stored + 1 s.
    static Instant nextUpdatedAt(Instant stored, Instant now);
};

} // namespace velkaris
