/*
 * Turns rows already in memory into display rows: join rows are grouped by entry, roots are
 * overlaid with their newest revision, and the result is sorted. isNewerRevision picks the
 * revision both for the overlay and for canonicalIdByRootId, so the two agree. Both look at the
 * direct parent only, while rootIdMap follows the links to their end. No database is touched and
 * no state is kept between calls.
 */
#include "core/entry/entry_rows.h"

#include "shared/utils/unicode_trim.h"
#include "core/tags/tag_utils.h"

#include <QSet>

#include <algorithm>

namespace velkaris {

bool EntryRows::isNewerRevision(const Entry& a, const Entry& b) {
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    // Equal times fall back to the id: revisions 7 and 9, both changed at second 100, make 9 the
    // newer. A row is never newer than itself.
    return a.id > b.id;
}

std::vector<EntryWithTags> EntryRows::groupJoinRows(const std::vector<EntryJoinRow>& rows) {
    std::vector<EntryWithTags> out;
    QHash<std::int64_t, size_t> index;
    for (const EntryJoinRow& row : rows) {
        auto it = index.find(row.entry.id);
        if (it == index.end()) {
            it = index.insert(row.entry.id, out.size());
            out.push_back(EntryWithTags{row.entry, {}});
        } else {
            out[*it].entry = row.entry;
        }
        if (row.tagName) {
            // Folded before the repeat check, so " Work" and "work" leave one tag, "WORK".
            const QString name = UnicodeTrim::trimmed(*row.tagName).toUpper();
            QStringList& tags = out[*it].tags;
            if (!tags.contains(name)) tags << name;
        }
    }
    // The stable sort keeps entries with equal createdAt in the order they were first met, so the
    // id order of the join query survives.
    std::stable_sort(out.begin(), out.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.createdAt > b.entry.createdAt;
    });
    return out;
}

EntryWithTags EntryRows::overlayRevisionOntoRoot(EntryWithTags root, EntryWithTags revision) {
    // The id, uuid, creation time and parent stay the root's. A caller that edits by the display
    // row's id therefore addresses the root, not the revision whose texts it shows.
    Entry& e = root.entry;
    e.content = std::move(revision.entry.content);
    e.title = std::move(revision.entry.title);
    e.metadata = std::move(revision.entry.metadata);
    e.source = std::move(revision.entry.source);
    e.updatedAt = revision.entry.updatedAt;
    return EntryWithTags{std::move(e), std::move(revision.tags)};
}

std::vector<EntryWithTags> EntryRows::mergeRevisionsIntoDisplayRows(const std::vector<EntryWithTags>& rows) {
    return mergeRevisionsIntoDisplayRows(std::vector<EntryWithTags>(rows));
}

std::vector<EntryWithTags> EntryRows::mergeRevisionsIntoDisplayRows(std::vector<EntryWithTags>&& rows) {
    // Holds pointers into `rows`, so the vector must not grow or be reordered before the overlays
    // below are done.
    QHash<std::int64_t, EntryWithTags*> newest;
    for (EntryWithTags& row : rows) {
        if (!row.entry.derivedFromEntryId) continue;
        const std::int64_t root = *row.entry.derivedFromEntryId;
        auto it = newest.find(root);
        if (it == newest.end() || isNewerRevision(row.entry, (*it)->entry)) newest.insert(root, &row);
    }
    std::vector<EntryWithTags> merged;
    merged.reserve(rows.size() - static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const EntryWithTags& r) {
                                     return r.entry.derivedFromEntryId.has_value();
                                 })));
    for (EntryWithTags& row : rows) {
        if (row.entry.derivedFromEntryId) continue;
        auto it = newest.constFind(row.entry.id);
        if (it == newest.constEnd()) {
            merged.push_back(std::move(row));
        } else {
            // Each revision overlays one root only, so its texts can move.
            merged.push_back(overlayRevisionOntoRoot(std::move(row), std::move(**it)));
        }
    }
    // Newest change first. The keys are sorted on their own and the rows
    // moved once into place: sorting the rows themselves moves every one of
    // them many times, which in a large collection takes most of a read.
    struct Key {
        Instant updatedAt;
        Instant createdAt;
        std::int64_t id;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(merged.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const Entry& e = merged[i].entry;
        keys.push_back({e.updatedAt, e.createdAt, e.id, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        if (a.id != b.id) return a.id > b.id;
        // std::sort is not stable; the position makes the order total, so even rows with a
        // repeated id come out in input order.
        return a.at < b.at;
    });
    std::vector<EntryWithTags> out;
    out.reserve(merged.size());
    for (const Key& k : keys) out.push_back(std::move(merged[k.at]));
    return out;
}

QHash<std::int64_t, std::int64_t> EntryRows::rootIdMap(const std::vector<Entry>& rows) {
    QHash<std::int64_t, std::optional<std::int64_t>> parent;
    parent.reserve(static_cast<qsizetype>(rows.size()));
    for (const Entry& e : rows) parent.insert(e.id, e.derivedFromEntryId);
    QHash<std::int64_t, std::int64_t> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Entry& e : rows) {
        std::int64_t current = e.id;
        std::vector<std::int64_t> walk{current};
        QSet<std::int64_t> seen{current};
        while (true) {
            auto it = parent.constFind(current);
            // The walk ends at a row without parent or at an id that has no row. With 3 -> 2 -> 1
            // and 1 a root, ids 3, 2 and 1 map to 1.
            if (it == parent.constEnd() || !it->has_value()) break;
            const std::int64_t next = **it;
            if (seen.contains(next)) {
                // A damaged chain that loops has no root. Its lowest id stands
                // in for one, so every row on or behind the loop stays in one
                // family whichever row the walk started from.
                const auto loopStart = std::find(walk.begin(), walk.end(), next);
                // Only the ids from the loop's start on count. For 4 -> 9 -> 7 -> 9 the walk is 4,
                // 9, 7 and the loop is 9, 7, so 4, 9 and 7 map to 7; counting the 4 would split
                // the family.
                current = *std::min_element(loopStart, walk.end());
                break;
            }
            seen.insert(next);
            walk.push_back(next);
            current = next;
        }
        out.insert(e.id, current);
    }
    return out;
}

QHash<std::int64_t, std::int64_t> EntryRows::canonicalIdByRootId(const std::vector<Entry>& rows) {
    QHash<std::int64_t, const Entry*> newest;
    for (const Entry& e : rows) {
        if (!e.derivedFromEntryId) continue;
        auto it = newest.find(*e.derivedFromEntryId);
        if (it == newest.end() || isNewerRevision(e, **it)) newest.insert(*e.derivedFromEntryId, &e);
    }
    QHash<std::int64_t, std::int64_t> out;
    for (const Entry& e : rows) {
        // Revisions get no key of their own, so looking up a revision's id here finds nothing.
        if (e.derivedFromEntryId) continue;
        auto it = newest.constFind(e.id);
        out.insert(e.id, it == newest.constEnd() ? e.id : (*it)->id);
    }
    return out;
}

Instant EntryRows::nextUpdatedAt(Instant stored, Instant now) {
    // Whole seconds, milliseconds divided by 1000 rounded toward zero.
    const std::int64_t s = stored.millis() / 1000;
    const std::int64_t n = now.millis() / 1000;
    // Stored 10.9 s and now 10.95 s share second 10, so the result is 11.9 s; at 11.0 s the
    // current time is taken. A clock that was set back also gives stored + 1 s, so the change time
    // never goes backwards.
    return n > s ? now : stored.plusSeconds(1);
}

} // namespace velkaris
