/*
 * Builds and maintains in-memory lookups over the local entries, so that a merge can match
 * incoming rows without querying for each one. A refresh either patches the rows the change
 * journal names or reads everything; both ways only fill the row map and mark ids as changed or
 * removed. Settling then turns those marks into content, uuid, parent and fingerprint indexes, in
 * that order, because a revision's fingerprint depends on its parent's. Tag ids are read afresh on
 * each refresh. Between refreshes, rows written by a merge update some of the maps directly, and
 * the next settling recomputes the rows marked by then.
 */
#include "features/sync/data/sync_merge_local_index.h"

#include "core/database/row_change_journal.h"
#include "core/database/sql_connection.h"
#include "core/entry/entry_identity.h"
#include "core/entry/entry_plain_rows.h"
#include "features/sync/data/sync_merge_entry_phase.h"

#include <algorithm>
#include <set>

namespace velkaris {

namespace sync_merge_local_index {

// The order of a full read: newest createdAt first, equal times by the
// higher id.
bool readBefore(const Entry& a, const Entry& b) {
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    // Ids differ, so two distinct rows never compare equal. Example: ids 7 and 9 at time 100 and
    // id 3 at time 200 are ordered 3, 9, 7.
    return a.id > b.id;
}

// The order fingerprints are computed in: every root, then every revision,
// each in read order.
bool hashedBefore(const Entry& a, const Entry& b) {
    const bool aRevision = a.derivedFromEntryId.has_value();
    // The kind outweighs the time: a root created at 100 is hashed before a revision created at
    // 300.
    if (aRevision != b.derivedFromEntryId.has_value())
        return !aRevision;
    return readBefore(a, b);
}

void removeFrom(QHash<QString, std::vector<std::int64_t>>& lists, const QString& key, std::int64_t id) {
    const auto list = lists.find(key);
    if (list == lists.end())
        return;
    list->erase(std::remove(list->begin(), list->end(), id), list->end());
    // An emptied list must go with its key: indexUuid and pickFingerprintOwner take a present list
    // to be non-empty and dereference its max_element.
    if (list->empty())
        lists.erase(list);
}

} // namespace sync_merge_local_index

bool SyncMergeLocalIndex::walksBefore(const Row& a, const Row& b) {
    // Exactly one of the two was added by the merge; the one as read goes first, whatever their
    // creation times.
    if ((a.added >= 0) != (b.added >= 0))
        return a.added < 0;
    if (a.added >= 0)
        return a.added < b.added;
    return sync_merge_local_index::readBefore(a.row, b.row);
}

void SyncMergeLocalIndex::refresh(SqlConnection& c) {
    // A failure part way leaves the rows unknown: the next refresh reads all.
    const bool wasValid = m_valid;
    m_valid = false;
    const RowChangeJournal& journal = RowChangeJournal::of(c);
    // The stored sequence is only compared within the connection it came from, so patch is tried
    // last, after the validity and connection tests.
    m_lastPartial = wasValid && m_connectionId == journal.connectionId() && patch(c);
    if (!m_lastPartial)
        readAll(c);
    settle();
    readTagIds(c);
    m_connectionId = journal.connectionId();
    m_sequence = journal.sequence();
    m_valid = true;
}

// Leaves m_nextAdded counting on, since walksBefore needs only rising numbers, and leaves the tag
// maps to readTagIds, which empties them itself.
void SyncMergeLocalIndex::clear() {
    rows.clear();
    byContent.clear();
    byUuid.clear();
    byFingerprint.clear();
    m_indexed.clear();
    m_uuidRows.clear();
    m_fingerprintRows.clear();
    m_children.clear();
    m_linkOwners.clear();
    m_changed.clear();
    m_removed.clear();
    m_fingerprintKeys.clear();
}

// Content keys stay empty here and every id is marked changed, so that settle does all the
// indexing, just as it does after a patch.
void SyncMergeLocalIndex::readAll(SqlConnection& c) {
    clear();
    std::vector<EntryWithTags> all;
    for (Entry& e : EntryPlainRows::all(c))
        all.push_back(EntryWithTags{std::move(e), {}});
    EntryPlainRows::attachNormalTags(c, all);
    rows.reserve(qsizetype(all.size()));
    for (EntryWithTags& row : all) {
        const std::int64_t id = row.entry.id;
        rows.insert(id, Row{std::move(row.entry), std::move(row.tags), {}, -1});
        m_changed.insert(id);
    }
    readLinkOwners(c);
}

// A deleted link can no longer tell which entry it belonged to; this map lets patch find the entry
// whose tags shrank.
void SyncMergeLocalIndex::readLinkOwners(SqlConnection& c) {
    m_linkOwners.clear();
    SqlStatement st = c.prepare(QStringLiteral("SELECT rowid, entry_id FROM entry_tags"));
    while (st.step())
        m_linkOwners.insert(st.int64(0), st.int64(1));
}

// May return false after changing some rows already. That does no harm, because refresh then calls
// readAll, which clears the maps before filling them.
bool SyncMergeLocalIndex::patch(SqlConnection& c) {
    const RowChangeJournal& journal = RowChangeJournal::of(c);
    std::vector<std::int64_t> changedRows;
    std::vector<std::int64_t> changedLinks;
    std::vector<std::int64_t> changedTags;
    if (!journal.rowsChangedSince("entries", m_sequence, changedRows) ||
        !journal.rowsChangedSince("entry_tags", m_sequence, changedLinks) ||
        !journal.rowsChangedSince("tags", m_sequence, changedTags))
        return false;
    // A renamed or removed tag changes the tags of rows nobody names; a new
    // one reaches rows only through links, which are named.
    if (!changedTags.empty()) {
        SqlStatement name = c.prepare(QStringLiteral("SELECT name FROM tags WHERE id = ?"));
        for (const std::int64_t tag : changedTags) {
            const auto known = m_tagNames.constFind(tag);
            if (known == m_tagNames.constEnd())
                continue;
            name.reset();
            name.bind(1, tag);
            // A tag that is gone or has another name forces a full read; one written again under
            // the same name does not.
            if (!name.step() || name.text(0) != *known)
                return false;
        }
    }
    for (auto* ids : {&changedRows, &changedLinks}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    // Counted after repeated ids are dropped: 300 rows and 200 links are still patched, one more
    // of either leads to a full read.
    if (changedRows.size() + changedLinks.size() > kMaxSingleReads)
        return false;

    QSet<std::int64_t> retag;
    for (const std::int64_t id : changedRows) {
        std::optional<Entry> row = EntryPlainRows::one(c, id);
        if (row) {
            rows[id].row = std::move(*row);
            m_removed.remove(id);
            m_changed.insert(id);
            retag.insert(id);
        } else if (rows.contains(id)) {
            // The row stays in the map until settle, because unindex needs its content key. An id
            // found neither in the table nor in the map came and went between refreshes and is
            // passed over.
            m_removed.insert(id);
            m_changed.remove(id);
        }
    }
    SqlStatement owner = c.prepare(QStringLiteral("SELECT entry_id FROM entry_tags WHERE rowid = ?"));
    for (const std::int64_t link : changedLinks) {
        // A link that moved from entry 3 to entry 5 changes the tags of both, so the former owner
        // is queued as well as the present one.
        if (const auto was = m_linkOwners.constFind(link); was != m_linkOwners.constEnd())
            retag.insert(*was);
        owner.reset();
        owner.bind(1, link);
        if (owner.step()) {
            m_linkOwners.insert(link, owner.int64(0));
            retag.insert(owner.int64(0));
        } else {
            m_linkOwners.remove(link);
        }
    }
    std::vector<EntryWithTags> retagged;
    for (const std::int64_t id : retag) {
        // Without this test, the rows[...] assignment below would create an empty row for an entry
        // that does not exist.
        if (!rows.contains(id) || m_removed.contains(id))
            continue;
        // Only the id is filled in, as only the tags are taken from the result; the entry already
        // in the map is left alone.
        Entry bare;
        bare.id = id;
        retagged.push_back(EntryWithTags{std::move(bare), {}});
    }
    EntryPlainRows::attachNormalTagsOf(c, retagged);
    for (EntryWithTags& t : retagged) {
        rows[t.entry.id].tags = std::move(t.tags);
        m_changed.insert(t.entry.id);
    }

    // Rows removed without a report (a whole-table delete, a REPLACE
    // conflict) leave the count or the highest id apart.
    SqlStatement st = c.prepare(QStringLiteral("SELECT count(*), max(id) FROM entries"));
    if (!st.step())
        return false;
    const std::int64_t count = st.int64(0);
    // Removed rows are still in the map, hence the subtraction: 10 rows with 1 marked removed must
    // match a count of 9.
    if (count != std::int64_t(rows.size() - m_removed.size()))
        return false;
    if (count > 0) {
        std::int64_t highest = 0;
        for (auto id = rows.keyBegin(); id != rows.keyEnd(); ++id) {
            if (*id > highest && !m_removed.contains(*id))
                highest = *id;
        }
        if (st.isNull(1) || st.int64(1) != highest)
            return false;
    }
    return true;
}

// The passes depend on their order. Removals come first, since they mark the revisions left behind
// as changed; parent links of all changed rows come before any hashing, which follows them to the
// children; owners are picked last, once every fingerprint is final.
void SyncMergeLocalIndex::settle() {
    using namespace sync_merge_local_index;
    for (const std::int64_t id : std::as_const(m_removed))
        unindex(id);
    m_removed.clear();

    // Content keys, uuids and parent links of the changed rows.
    for (const std::int64_t id : std::as_const(m_changed)) {
        const auto found = rows.find(id);
        if (found == rows.end())
            continue;
        Row& r = *found;
        // Must run before the key is recomputed, as the old key is the only way to find the list
        // holding this id.
        removeFrom(byContent, r.contentKey, id);
        r.contentKey =
            SyncMergeEntryPhase::contentKey(r.row.title, r.row.content, r.row.metadata, r.row.source, r.tags);
        // A row the merge added now takes the place a full read would give it.
        r.added = -1;
        byContent[r.contentKey].push_back(id);
        Indexed& ix = m_indexed[id];
        const QString uuid = r.row.uuid.value_or(QString());
        if (ix.uuid != uuid) {
            // The new uuid has to be stored before the call, because indexUuid reads it from
            // m_indexed and gets only the old one as an argument.
            const QString was = std::exchange(ix.uuid, uuid);
            indexUuid(id, was);
        }
        if (ix.derivedFrom != r.row.derivedFromEntryId) {
            if (ix.derivedFrom) {
                auto& siblings = m_children[*ix.derivedFrom];
                siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
            }
            ix.derivedFrom = r.row.derivedFromEntryId;
            if (ix.derivedFrom)
                m_children[*ix.derivedFrom].push_back(id);
        }
    }

    // Fingerprints in the order they are computed in: a revision's parent is
    // settled before it, and a parent whose fingerprint changed hashes its
    // revisions again.
    const auto before = [this](std::int64_t a, std::int64_t b) {
        // Looks both rows up on each comparison, so the row map must not change while the work set
        // exists, and only ids with a row may enter it.
        return hashedBefore(rows.find(a)->row, rows.find(b)->row);
    };
    std::set<std::int64_t, decltype(before)> work(before);
    for (const std::int64_t id : std::as_const(m_changed)) {
        if (rows.contains(id))
            work.insert(id);
    }
    while (!work.empty()) {
        const std::int64_t id = *work.begin();
        work.erase(work.begin());
        const Row& r = *rows.find(id);
        Indexed& ix = m_indexed[id];
        const std::optional<QString> parent = parentFingerprint(r);
        // Applies to revisions queued through their parent: if the parent fingerprint they would
        // be hashed with is the same as last time, the stored result still holds.
        if (!m_changed.contains(id) && !ix.fingerprint.isEmpty() && ix.parent == parent)
            continue;
        const Entry& e = r.row;
        const QString fp = EntryIdentity::fromEntry(
            EntryIdentityInput{e.id, e.title, e.content, e.metadata, e.source, e.createdAt, e.derivedFromEntryId,
                               r.tags},
            QString(), parent);
        // Recorded even if the fingerprint turns out unchanged, so that the comparison above sees
        // the parent last used.
        ix.parent = parent;
        if (fp == ix.fingerprint)
            continue;
        if (!ix.fingerprint.isEmpty()) {
            removeFrom(m_fingerprintRows, ix.fingerprint, id);
            m_fingerprintKeys.insert(ix.fingerprint);
        }
        m_fingerprintRows[fp].push_back(id);
        m_fingerprintKeys.insert(fp);
        ix.fingerprint = fp;
        // Children are queued only when this fingerprint changed, so a change travels down a chain
        // of revisions and stops where a hash stays the same.
        for (const std::int64_t child : m_children.value(id)) {
            if (rows.contains(child))
                work.insert(child);
        }
    }
    m_changed.clear();
    for (const QString& fp : std::as_const(m_fingerprintKeys))
        pickFingerprintOwner(fp);
    m_fingerprintKeys.clear();
}

void SyncMergeLocalIndex::unindex(std::int64_t id) {
    using namespace sync_merge_local_index;
    if (const auto r = rows.constFind(id); r != rows.constEnd())
        removeFrom(byContent, r->contentKey, id);
    if (const auto ix = m_indexed.find(id); ix != m_indexed.end()) {
        // Emptying the indexed uuid first makes indexUuid take the id out of its old list without
        // filing it again.
        const QString uuid = std::exchange(ix->uuid, QString());
        indexUuid(id, uuid);
        if (!ix->fingerprint.isEmpty()) {
            removeFrom(m_fingerprintRows, ix->fingerprint, id);
            m_fingerprintKeys.insert(ix->fingerprint);
        }
        if (ix->derivedFrom) {
            auto& siblings = m_children[*ix->derivedFrom];
            siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
        }
        m_indexed.erase(ix);
    }
    // Its revisions lose the parent fingerprint they were hashed with.
    for (const std::int64_t child : m_children.value(id))
        m_changed.insert(child);
    // Comes last, as the content key was read from the row. The list in m_children under this id
    // is kept, so revisions are found again if a row with that id returns.
    rows.remove(id);
}

// Moves `id` from the rows of uuid `was` to those of its indexed uuid; a
// uuid shared by several rows names the one with the highest id.
void SyncMergeLocalIndex::indexUuid(std::int64_t id, const QString& was) {
    // Example: a uuid held by rows 4 and 9 names 9; once 9 is removed it names 4, and once 4 is
    // gone too the uuid is dropped.
    const auto name = [this](const QString& uuid) {
        const auto list = m_uuidRows.constFind(uuid);
        if (list == m_uuidRows.constEnd())
            byUuid.remove(uuid);
        else
            byUuid.insert(uuid, *std::max_element(list->begin(), list->end()));
    };
    if (!was.isEmpty()) {
        sync_merge_local_index::removeFrom(m_uuidRows, was, id);
        name(was);
    }
    const auto ix = m_indexed.constFind(id);
    if (ix != m_indexed.constEnd() && !ix->uuid.isEmpty()) {
        m_uuidRows[ix->uuid].push_back(id);
        name(ix->uuid);
    }
}

// The fingerprint a full computation gives as the row's parent: its root's,
// or that of a revision computed before it; none for a root or a missing row.
std::optional<QString> SyncMergeLocalIndex::parentFingerprint(const Row& row) const {
    if (!row.row.derivedFromEntryId)
        return std::nullopt;
    const auto parent = rows.constFind(*row.row.derivedFromEntryId);
    if (parent == rows.constEnd())
        return std::nullopt;
    // A parent that is itself a revision counts only if it is hashed earlier. With the parent
    // created at 100 and the child at 200, the newest-first order reaches the child first, so the
    // child is hashed without a parent fingerprint.
    if (parent->row.derivedFromEntryId && !sync_merge_local_index::readBefore(parent->row, row.row))
        return std::nullopt;
    const auto ix = m_indexed.constFind(parent->row.id);
    if (ix == m_indexed.constEnd() || ix->fingerprint.isEmpty())
        return std::nullopt;
    return ix->fingerprint;
}

// A fingerprint shared by several rows names the last of them in the order
// fingerprints are computed in.
void SyncMergeLocalIndex::pickFingerprintOwner(const QString& fingerprint) {
    const auto list = m_fingerprintRows.constFind(fingerprint);
    // Also drops a fingerprint set by noteFingerprint that no indexed row hashes to.
    if (list == m_fingerprintRows.constEnd()) {
        byFingerprint.remove(fingerprint);
        return;
    }
    // Among roots the oldest wins, being hashed last: of two created at 300 and 100, the one at
    // 100. Any revision wins over a root.
    const auto last = std::max_element(list->begin(), list->end(), [this](std::int64_t a, std::int64_t b) {
        return sync_merge_local_index::hashedBefore(rows.find(a)->row, rows.find(b)->row);
    });
    byFingerprint.insert(fingerprint, *last);
}

void SyncMergeLocalIndex::readTagIds(SqlConnection& c) {
    tagIds.clear();
    tagIdsUpper.clear();
    m_tagNames.clear();
    SqlStatement tags = c.prepare(QStringLiteral("SELECT id, name FROM tags ORDER BY id"));
    while (tags.step()) {
        const std::int64_t id = tags.int64(0);
        const QString name = tags.text(1);
        m_tagNames.insert(id, name);
        // With the rows in id order, the lowest id keeps a name. "Work" with id 3 and "work" with
        // id 8 have separate entries here, while the upper-cased "WORK" leads to 3.
        if (!tagIds.contains(name))
            tagIds.insert(name, id);
        if (!tagIdsUpper.contains(name.toUpper()))
            tagIdsUpper.insert(name.toUpper(), id);
    }
}

void SyncMergeLocalIndex::remember(const Entry& row, const QStringList& tags) {
    qint64 added = 0;
    const auto known = rows.constFind(row.id);
    if (known != rows.constEnd()) {
        // A row as read keeps its -1, and one added earlier keeps its number, so a rewrite does
        // not move it in the walk order.
        added = known->added;
        sync_merge_local_index::removeFrom(byContent, known->contentKey, row.id);
    } else {
        added = m_nextAdded++;
    }
    Row local{row, tags, SyncMergeEntryPhase::contentKey(row.title, row.content, row.metadata, row.source, tags),
              added};
    byContent[local.contentKey].push_back(row.id);
    rows.insert(row.id, std::move(local));
}

void SyncMergeLocalIndex::noteFingerprint(const QString& fingerprint, std::int64_t id) {
    byFingerprint.insert(fingerprint, id);
    // m_fingerprintRows is not updated here, so the key is queued for settle to pick the owner
    // again from the rows actually hashed.
    m_fingerprintKeys.insert(fingerprint);
}

} // namespace velkaris
