// The duplicate review of the entry store: the search over the display rows
// and the merge of one confirmed group.

#include "core/entry/duplicate_finder.h"
#include "core/entry/duplicate_merge_error.h"
#include "core/entry/duplicate_merge_planner.h"
#include "core/entry/entries_repository.h"
#include "core/entry/entry_row_adapters.h"
#include "core/tasks/off_thread.h"

#include <stdexcept>

namespace velkaris {

namespace {

QList<std::int64_t> idColumn(SqlConnection& c, const QString& sql, std::int64_t id) {
    QList<std::int64_t> ids;
    SqlStatement st = c.prepare(sql);
    st.bind(1, id);
    while (st.step())
        ids.append(st.int64(0));
    return ids;
}

std::vector<DuplicateProofRef> proofsOf(SqlConnection& c, std::int64_t entryId) {
    std::vector<DuplicateProofRef> proofs;
    SqlStatement st =
        c.prepare(QStringLiteral("SELECT id, content_hash FROM entry_proofs WHERE entry_id = ? ORDER BY id"));
    st.bind(1, entryId);
    while (st.step())
        proofs.push_back({st.int64(0), st.text(1)});
    return proofs;
}

DuplicateEntryLinks linksOf(SqlConnection& c, std::int64_t entryId) {
    return {idColumn(c, QStringLiteral("SELECT id FROM attachments WHERE entry_id = ? ORDER BY id"), entryId),
            proofsOf(c, entryId),
            idColumn(c, QStringLiteral("SELECT id FROM entries WHERE derived_from_entry_id = ? ORDER BY id"),
                     entryId)};
}

void setColumnForIds(SqlConnection& c, const QString& sql, std::int64_t value,
                     const QList<std::int64_t>& ids) {
    for (std::int64_t id : ids)
        c.execute(sql, {value, id});
}

// One absorbed entry: its rows are re-pointed before the row is deleted,
// since deleting it first would take its revisions, attachment rows and
// proofs with it through the foreign keys.
void absorbEntry(SqlConnection& c, const DuplicateAbsorbStep& step, std::int64_t survivorId) {
    setColumnForIds(c, QStringLiteral("UPDATE attachments SET entry_id = ? WHERE id = ?"), survivorId,
                    step.attachmentIdsToMove);
    for (std::int64_t id : step.proofIdsToDelete)
        c.execute(QStringLiteral("DELETE FROM entry_proofs WHERE id = ?"), {id});
    setColumnForIds(c, QStringLiteral("UPDATE entry_proofs SET entry_id = ? WHERE id = ?"), survivorId,
                    step.proofIdsToMove);
    setColumnForIds(c, QStringLiteral("UPDATE entries SET derived_from_entry_id = ? WHERE id = ?"),
                    survivorId, step.revisionIdsToMove);
    EntryStoreStatements(c).deleteEntry(step.absorbedId);
}

int mergeGroup(SqlConnection& c, const QList<std::int64_t>& ids, std::int64_t survivorId) {
    QHash<std::int64_t, DuplicateEntryLinks> links;
    for (std::int64_t id : ids) {
        if (id != survivorId && !links.contains(id))
            links.insert(id, linksOf(c, id));
    }
    QStringList survivorHashes;
    for (const DuplicateProofRef& proof : proofsOf(c, survivorId))
        survivorHashes << proof.contentHash;
    const DuplicateMergePlan plan = DuplicateMergePlanner::plan(ids, survivorId, links, survivorHashes);
    if (plan.absorbedCount() == 0)
        return 0;
    // Re-pointing rows at a missing survivor would fail halfway on a foreign
    // key; refuse it before anything is written.
    EntryStoreStatements statements(c);
    const auto survivor = statements.entryRow(survivorId);
    if (!survivor) {
        throw std::runtime_error("Entry " + std::to_string(survivorId) + " not found");
    }
    if (survivor->derivedFromEntryId)
        throw DuplicateMergeError::notARoot(survivorId, *survivor->derivedFromEntryId);
    for (const DuplicateAbsorbStep& step : plan.steps) {
        const auto absorbed = statements.entryRow(step.absorbedId);
        if (absorbed && absorbed->derivedFromEntryId) {
            throw DuplicateMergeError::notARoot(step.absorbedId, *absorbed->derivedFromEntryId);
        }
    }
    for (const DuplicateAbsorbStep& step : plan.steps)
        absorbEntry(c, step, survivorId);
    if (plan.removesOrphanTags())
        EntryStoreStatements(c).removeOrphanTags();
    return plan.absorbedCount();
}

} // namespace

QCoro::Task<std::vector<DuplicateCandidateGroup>> EntriesRepository::findDuplicateCandidateGroups() {
    auto read = getAllEntriesWithTags();
    EntryList displayRows = co_await std::move(read);
    // A fingerprint for every entry of a large library takes longer than the
    // interface may go without handling its events: grouped on a worker.
    auto group = [displayRows = std::move(displayRows)] {
        std::vector<DuplicateSearchRow> rows;
        rows.reserve(displayRows.size());
        for (const EntryWithTags& row : displayRows)
            rows.push_back(toDuplicateSearchRow(row));
        return DuplicateFinder::findGroups(rows);
    };
    auto grouping = runOffThread(std::move(group));
    co_return co_await std::move(grouping);
}

QCoro::Task<int> EntriesRepository::mergeDuplicateGroup(QList<std::int64_t> ids, std::int64_t survivorId) {
    // One transaction for the whole group: a failure part-way leaves every
    // entry of the group as it was instead of a half-absorbed duplicate.
    auto job = [ids, survivorId](SqlConnection& c) { return mergeGroup(c, ids, survivorId); };
    auto task = m_db->transaction(std::move(job));
    const int absorbed = co_await std::move(task);
    // The survivor may now show a moved revision's text or hold moved
    // proofs: its proof status is checked as after any other change.
    if (absorbed > 0) {
        auto refresh = refreshProofStatus(survivorId);
        co_await std::move(refresh);
    }
    co_return absorbed;
}

} // namespace velkaris
