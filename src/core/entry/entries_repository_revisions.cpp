// The entry store's operations on revisions of proven entries.

#include "core/entry/entries_repository.h"
#include "core/entry/entry_revision_statements.h"
#include "core/tasks/ui_yield.h"

namespace velkaris {

namespace {

// Compaction pauses for the interface every 8 deletions.
constexpr int kDeletionsPerYield = 8;

} // namespace

QCoro::Task<std::int64_t> EntriesRepository::resolveRootId(std::int64_t id) {
    auto job = [id](SqlConnection& c) { return EntryRevisionStatements(c).resolveRootId(id); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::int64_t> EntriesRepository::resolveEditEntryId(std::int64_t id) {
    // nullopt: the root is proven and has no revision yet.
    auto read = [id](SqlConnection& c) -> std::optional<std::int64_t> {
        EntryRevisionStatements revisions(c);
        const std::int64_t root = revisions.resolveRootId(id);
        // An id that differs from its root is a revision and is edited directly, whether or not
        // the root is proven.
        if (root != id) return id;
        if (!revisions.rootIsProven(root)) return root;
        // Empty when the root has no revision, which is what leads to the fork below.
        return revisions.newestRevisionId(root);
    };
    auto readTask = m_db->run(std::move(read));
    const std::optional<std::int64_t> target = co_await std::move(readTask);
    // Every case but the missing revision ends here, without a write transaction.
    if (target) co_return *target;
    // Looked up again inside the write: two editors opened at once fork once.
    const Instant now = m_clock->now();
    // The id is a root by now, since a revision has already been returned above. The digest goes
    // along because a fork copies attachment rows.
    auto fork = [id, now, digest = m_pictureDigest](SqlConnection& c) {
        return EntryRevisionStatements(c, digest).newestOrForkedRevision(id, now);
    };
    auto forkTask = m_db->transaction(std::move(fork));
    co_return co_await std::move(forkTask);
}

QCoro::Task<std::int64_t> EntriesRepository::forkRevisionFromRoot(std::int64_t rootId) {
    const Instant now = m_clock->now();
    auto job = [rootId, now, digest = m_pictureDigest](SqlConnection& c) {
        return EntryRevisionStatements(c, digest).forkRevisionFromRoot(rootId, now);
    };
    auto task = m_db->transaction(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<EntryWithTags>> EntriesRepository::getRevisionOfRoot(std::int64_t rootId) {
    auto job = [rootId](SqlConnection& c) { return EntryRevisionStatements(c).revisionOfRoot(rootId); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<EntryRevisionBundle>> EntriesRepository::getRevisionBundle(std::int64_t id) {
    auto job = [id](SqlConnection& c) { return EntryRevisionStatements(c).revisionBundle(id); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<RevisionCompactionPreview> EntriesRepository::previewRevisionCompaction() {
    // Reads the same plan the compaction works from, but deletes nothing.
    auto job = [](SqlConnection& c) { return RevisionCompactionPlan::read(c); };
    auto task = m_db->run(std::move(job));
    const RevisionCompactionPlan plan = co_await std::move(task);
    co_return plan.preview();
}

QCoro::Task<RevisionCompactionResult> EntriesRepository::compactRedundantRevisions(ProgressCallback onProgress) {
    auto read = [](SqlConnection& c) { return RevisionCompactionPlan::read(c); };
    auto readTask = m_db->run(std::move(read));
    // The list of deletions is fixed here; the batches below work through it without reading it
    // again.
    const RevisionCompactionPlan plan = co_await std::move(readTask);

    RevisionCompactionResult result;
    result.revisionRowsScanned = plan.revisionRows;
    result.latestCopiesKept = plan.families;
    const int total = static_cast<int>(plan.deletions.size());
    // Rows are deleted in small batches, one transaction each, between the
    // pauses for the interface.
    std::vector<std::int64_t> batch;
    // The coroutine uses its captures through this lambda object and the batch by reference, so
    // every call must be awaited while this function is still running.
    auto flush = [this, &batch]() -> QCoro::Task<> {
        if (batch.empty()) co_return;
        // The job gets its own copy of the ids, because the batch is emptied before the job is
        // awaited. If a transaction throws, the batches before it stay deleted.
        auto job = [ids = batch](SqlConnection& c) {
            EntryRevisionStatements revisions(c);
            for (const std::int64_t id : ids) revisions.deleteRevisionRow(id);
        };
        batch.clear();
        auto task = m_db->transaction(std::move(job));
        co_await std::move(task);
    };
    for (int k = 1; k <= total; ++k) {
        if (onProgress) onProgress(k, total);
        // The flush comes before the current row is added, so the first batch holds 7 rows and
        // later ones 8. With 20 deletions, 7 go at k = 8, 8 at k = 16 and the last 5 after the
        // loop.
        if (k % kDeletionsPerYield == 0) {
            auto written = flush();
            co_await std::move(written);
            auto breather = yieldToUi(UiYieldPriority::interactive);
            co_await std::move(breather);
        }
        const RevisionCompactionPlan::Deletion& d = plan.deletions[static_cast<size_t>(k - 1)];
        batch.push_back(d.id);
        // Counted when queued, not when deleted; the result is returned only after the last batch
        // has been written.
        if (d.orphan) {
            ++result.orphanRowsRemoved;
        } else {
            ++result.staleCopiesRemoved;
        }
    }
    // The last row is always added after any flush in the loop, so whenever there are deletions
    // some are still waiting here.
    auto written = flush();
    co_await std::move(written);
    // Deleted revisions may have been the last users of a tag, so the sweep has to follow the
    // final batch. It is skipped when nothing was deleted.
    if (total > 0) {
        auto sweep = [](SqlConnection& c) { EntryStoreStatements(c).removeOrphanTags(); };
        auto sweepTask = m_db->transaction(std::move(sweep));
        co_await std::move(sweepTask);
    }
    co_return result;
}

} // namespace velkaris
