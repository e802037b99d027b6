#include "core/entry/entry_rows.h"

#include "core/tags/tag_utils.h"

#include <QSet>

#include <algorithm>

namespace velkaris {

bool EntryRows::isNewerRevision(const Entry& a, const Entry& b) {
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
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
            const QString name = row.tagName->trimmed().toUpper();
            QStringList& tags = out[*it].tags;
            if (!tags.contains(name)) tags << name;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.createdAt > b.entry.createdAt;
    });
    return out;
}

EntryWithTags EntryRows::overlayRevisionOntoRoot(const EntryWithTags& root, const EntryWithTags& revision) {
    Entry e = root.entry;
    e.content = revision.entry.content;
    e.title = revision.entry.title;
    e.metadata = revision.entry.metadata;
    e.source = revision.entry.source;
    e.updatedAt = revision.entry.updatedAt;
    return EntryWithTags{e, revision.tags};
}

std::vector<EntryWithTags> EntryRows::mergeRevisionsIntoDisplayRows(const std::vector<EntryWithTags>& rows) {
    QHash<std::int64_t, const EntryWithTags*> newest;
    for (const EntryWithTags& row : rows) {
        if (!row.entry.derivedFromEntryId) continue;
        const std::int64_t root = *row.entry.derivedFromEntryId;
        auto it = newest.find(root);
        if (it == newest.end() || isNewerRevision(row.entry, (*it)->entry)) newest.insert(root, &row);
    }
    std::vector<EntryWithTags> out;
    out.reserve(rows.size());
    for (const EntryWithTags& row : rows) {
        if (row.entry.derivedFromEntryId) continue;
        auto it = newest.constFind(row.entry.id);
        out.push_back(it == newest.constEnd() ? row : overlayRevisionOntoRoot(row, **it));
    }
    std::stable_sort(out.begin(), out.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.updatedAt > b.entry.updatedAt;
    });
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
        QSet<std::int64_t> seen{current};
        while (true) {
            auto it = parent.constFind(current);
            if (it == parent.constEnd() || !it->has_value()) break;
            const std::int64_t next = **it;
            // A chain that loops has no root; stop where it repeats.
            if (seen.contains(next)) break;
            seen.insert(next);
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
    return n > s ? now : stored.plusSeconds(1);
}

} // namespace velkaris
