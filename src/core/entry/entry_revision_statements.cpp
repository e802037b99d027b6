/*
 * Keeps track of which revision of a root entry counts as current, and plans which other revision
 * rows can go. The plan groups revisions by root, keeps the newest of each group and lists the
 * rest, together with revisions whose root row is gone; it deletes nothing itself. The statements
 * follow an id up to its root, find or create that root's revision, and bundle both for a caller.
 * Both halves must agree on what newest means, or the plan would list the very row that the
 * statements treat as current.
 */
#include "core/entry/entry_revision_statements.h"

#include "core/entry/attachment_statements.h"
#include "core/entry/entry_store_statements.h"
#include "core/entry/proof_repository.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace velkaris {

RevisionCompactionPreview RevisionCompactionPlan::preview() const {
    // The deletion count covers stale copies and orphans together; orphanRows gives the orphans'
    // share again.
    return RevisionCompactionPreview{familiesWithStaleCopies, static_cast<int>(deletions.size()), orphanRows,
                                     largestFamily};
}

// For rows 1 (root), 2 and 3 (from 1) and 4 (from a missing 9), the plan counts three revision
// rows, one family of size two and one orphan. It lists 4 first, then the older of 2 and 3.
RevisionCompactionPlan RevisionCompactionPlan::of(const std::vector<Entry>& rows) {
    RevisionCompactionPlan plan;
    QSet<std::int64_t> ids;
    ids.reserve(static_cast<qsizetype>(rows.size()));
    // All ids are gathered before any revision is judged, since a revision may stand before its
    // root in the list.
    for (const Entry& e : rows) ids.insert(e.id);

    std::vector<std::int64_t> rootOrder;
    QHash<std::int64_t, std::vector<const Entry*>> families;
    for (const Entry& e : rows) {
        if (!e.derivedFromEntryId) continue;
        ++plan.revisionRows;
        const std::int64_t root = *e.derivedFromEntryId;
        if (!ids.contains(root)) {
            ++plan.orphanRows;
            plan.deletions.push_back(Deletion{e.id, true});
            continue;
        }
        auto it = families.find(root);
        if (it == families.end()) {
            // Roots are remembered in the order first met, because a QHash iterates in no fixed
            // order and the deletions should come out the same for the same rows.
            rootOrder.push_back(root);
            it = families.insert(root, {});
        }
        // The families hold pointers into `rows`, which must not change until the plan is built.
        it->push_back(&e);
    }
    plan.families = static_cast<int>(rootOrder.size());
    for (const std::int64_t root : rootOrder) {
        std::vector<const Entry*>& family = families[root];
        const int size = static_cast<int>(family.size());
        plan.largestFamily = std::max(plan.largestFamily, size);
        if (size < 2) continue;
        ++plan.familiesWithStaleCopies;
        std::sort(family.begin(), family.end(),
                  [](const Entry* a, const Entry* b) { return EntryRows::isNewerRevision(*a, *b); });
        // Index 0 is the newest after the sort and stays; a family of three therefore adds two
        // deletions.
        for (int i = 1; i < size; ++i) plan.deletions.push_back(Deletion{family[static_cast<size_t>(i)]->id, false});
    }
    return plan;
}

RevisionCompactionPlan RevisionCompactionPlan::read(SqlConnection& db) {
    // The plan looks at ids, root links and update times only: reading the
    // texts of every row after each merged file cost more than the plan.
    std::vector<Entry> rows;
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT id, derived_from_entry_id, updated_at FROM entries ORDER BY id"));
    while (st.step()) {
        // Fields not selected keep their defaults, so a planning rule that looked at another field
        // would need its column added to the query.
        Entry e;
        e.id = st.int64(0);
        if (!st.isNull(1)) e.derivedFromEntryId = st.int64(1);
        e.updatedAt = Instant::fromSeconds(st.int64(2));
        rows.push_back(std::move(e));
    }
    return of(rows);
}

// With 7 derived from 5 and 5 from 3, asking for 7 gives 3. If 3 is missing the answer is 7
// itself, not 5.
std::int64_t EntryRevisionStatements::resolveRootId(std::int64_t id) {
    EntryStoreStatements store(m_db);
    std::int64_t current = id;
    QSet<std::int64_t> seen{current};
    while (true) {
        const auto row = store.entryRow(current);
        // A missing row anywhere on the way (an orphan's root) resolves to the id asked for.
        if (!row) return id;
        if (!row->derivedFromEntryId) return current;
        const std::int64_t parent = *row->derivedFromEntryId;
        // A damaged chain that loops has no root; stop where it repeats.
        if (seen.contains(parent)) return current;
        seen.insert(parent);
        current = parent;
    }
}

std::optional<std::int64_t> EntryRevisionStatements::newestRevisionId(std::int64_t rootId) {
    // The same order as the display rows' overlay: latest updatedAt, then the higher id.
    const auto id = m_db.scalar(
        QStringLiteral("SELECT id FROM entries WHERE derived_from_entry_id = ? ORDER BY updated_at DESC, id DESC "
                       "LIMIT 1"),
        {rootId});
    if (!id) return std::nullopt;
    return std::get<std::int64_t>(*id);
}

std::optional<EntryWithTags> EntryRevisionStatements::revisionOfRoot(std::int64_t rootId) {
    const auto id = newestRevisionId(rootId);
    if (!id) return std::nullopt;
    return EntryStoreStatements(m_db).getEntryWithTags(*id);
}

bool EntryRevisionStatements::rootIsProven(std::int64_t rootId) {
    const auto latest = ProofRepository(m_db).getLatestProof(rootId);
    // Only the latest proof counts: an earlier confirmed one does not help when a later one has
    // another status, and no proof means false.
    return latest && latest->status == ProofStatus::confirmed;
}

std::int64_t EntryRevisionStatements::forkRevisionFromRoot(std::int64_t rootId, Instant now) {
    EntryStoreStatements store(m_db);
    const auto root = store.getEntryWithTags(rootId);
    if (!root) throw std::logic_error("Entry " + std::to_string(rootId) + " not found");
    NewEntry n;
    n.content = root->entry.content;
    n.tags = root->tags;
    n.title = root->entry.title;
    n.metadata = root->entry.metadata;
    n.source = root->entry.source;
    n.createdAt = now;
    n.updatedAt = now;
    n.derivedFromEntryId = rootId;
    // The entry goes in first because the attachment copies need its new id.
    const std::int64_t id = store.insertEntry(n);
    // The copies name the root's files; no file is copied.
    AttachmentStatements attachments(m_db, m_pictureDigest);
    for (const Attachment& a : attachments.getAttachments(rootId)) {
        // Both rows now share one relativePath, so the file stays in use as long as either names
        // it.
        attachments.insertAttachment(NewAttachment{id, a.fileName, a.kind, a.mimeType, a.relativePath, a.sizeBytes},
                                     now);
    }
    return id;
}

std::int64_t EntryRevisionStatements::newestOrForkedRevision(std::int64_t rootId, Instant now) {
    // Forking only when no revision exists makes a repeated call return the revision made by the
    // first instead of adding another.
    if (const auto existing = newestRevisionId(rootId)) return *existing;
    return forkRevisionFromRoot(rootId, now);
}

std::optional<EntryRevisionBundle> EntryRevisionStatements::revisionBundle(std::int64_t id) {
    // The id may be a root or a revision. An orphaned revision resolves to itself and is then
    // bundled as its own root.
    const std::int64_t rootId = resolveRootId(id);
    auto root = EntryStoreStatements(m_db).getEntryWithTags(rootId);
    if (!root) return std::nullopt;
    auto revision = revisionOfRoot(rootId);
    EntryRevisionBundle bundle;
    bundle.rootEntryId = rootId;
    bundle.hasRevision = revision.has_value();
    // Without a revision the root is copied here, which must happen before the next line moves it
    // away.
    bundle.current = revision ? std::move(*revision) : *root;
    bundle.root = std::move(*root);
    bundle.rootIsProven = rootIsProven(rootId);
    return bundle;
}

void EntryRevisionStatements::deleteRevisionRow(std::int64_t id) {
    // Rows that refer to the entry go before the entry. This removes attachment rows, not files,
    // which the root's rows may still name.
    m_db.execute(QStringLiteral("DELETE FROM attachments WHERE entry_id = ?"), {id});
    m_db.execute(QStringLiteral("DELETE FROM entry_proofs WHERE entry_id = ?"), {id});
    EntryStoreStatements(m_db).deleteEntry(id);
}

} // namespace velkaris
