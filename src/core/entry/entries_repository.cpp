/*
 * Runs the entry store's reads and writes as jobs on the database worker and returns their results
 * through coroutines. A method captures its arguments by value in a job, and the job builds its
 * statements object anew on the connection it is given. Reads go through run, while edits of
 * entries go through transaction. After an entry is updated, trashed or restored, a second job
 * brings its proof status in line with the new row.
 */
#include "core/entry/entries_repository.h"
#include "core/entry/entry_display_rows_reader.h"

#include "core/entry/metadata_block.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/progress_heartbeat.h"
#include "core/tasks/ui_yield.h"
#include "core/entry/proof_repository.h"

namespace velkaris {

EntriesRepository::EntriesRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock,
                                     AttachmentDedupe::PictureDigest pictureDigest)
    : m_db(std::move(db)), m_clock(std::move(clock)), m_pictureDigest(std::move(pictureDigest)) {}

QCoro::Task<std::optional<EntryWithTags>> EntriesRepository::getEntryWithTags(std::int64_t id) {
    auto job = [id](SqlConnection& c) { return EntryStoreStatements(c).getEntryWithTags(id); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<EntryList> EntriesRepository::getAllRawEntriesWithTags() {
    auto job = [](SqlConnection& c) { return EntryStoreStatements(c).rawEntriesWithTags(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<EntryList> EntriesRepository::getAllEntriesWithTags() {
    auto job = [](SqlConnection& c) { return EntryStoreStatements(c).displayRows(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<EntryList> EntriesRepository::getAllEntriesWithTags(std::shared_ptr<EntryDisplayRowsReader> reader) {
    // The job shares ownership of the reader, so the reader lives until the job is done even if
    // the caller lets go of it.
    auto job = [reader](SqlConnection& c) { return reader->read(c); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QStringList> EntriesRepository::getAllTagNames() {
    auto job = [](SqlConnection& c) { return EntryStoreStatements(c).allTagNames(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QHash<std::int64_t, std::int64_t>> EntriesRepository::entryIdToRootIdMap() {
    // The map is derived inside the job, so the entry rows themselves are not passed back to the
    // caller.
    auto job = [](SqlConnection& c) { return EntryRows::rootIdMap(EntryStoreStatements(c).allEntryRows()); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QHash<std::int64_t, std::int64_t>> EntriesRepository::canonicalEntryIdByRootId() {
    auto job = [](SqlConnection& c) { return EntryRows::canonicalIdByRootId(EntryStoreStatements(c).allEntryRows()); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

std::shared_ptr<WatchedQuery<EntryList>> EntriesRepository::watchAllEntriesWithTags() {
    // Each watched list keeps its rows between runs and re-reads only the
    // changed ones; its runs are worker jobs, one after another.
    auto reader = std::make_shared<EntryDisplayRowsReader>();
    // The captured pointer keeps the reader alive as long as the query holds this function. Two
    // calls make two readers, so watched lists do not share kept rows.
    return m_db->watch<EntryList>([reader](SqlConnection& c) { return reader->read(c); });
}

std::shared_ptr<WatchedQuery<EntryList>> EntriesRepository::watchRecentEntriesWithTags() {
    // Sets no limit of its own: the caller gets the same rows as from the full list, with a
    // separate reader.
    return watchAllEntriesWithTags();
}

std::shared_ptr<WatchedQuery<QSet<std::int64_t>>> EntriesRepository::watchEntryIdsWithAttachments() {
    return m_db->watch<QSet<std::int64_t>>([](SqlConnection& c) {
        QSet<std::int64_t> ids;
        SqlStatement st = c.prepare(QStringLiteral("SELECT DISTINCT entry_id FROM attachments"));
        while (st.step()) {
            // A row with a null entry_id belongs to no entry and adds nothing to the set.
            if (!st.isNull(0)) ids.insert(st.int64(0));
        }
        return ids;
    });
}

// Awaited tasks are first put into named locals: g++ 12 destroys temporaries
// of a co_await expression twice.

QCoro::Task<std::int64_t> EntriesRepository::addEntry(QString content, QStringList tags, std::optional<QString> title,
                                                      AddEntryOptions options) {
    const Instant now = m_clock->now();
    NewEntry n;
    n.content = content;
    n.tags = tags;
    n.title = title;
    n.metadata = options.metadata;
    n.source = options.source;
    n.createdAt = options.createdAt.value_or(now);
    // Falls back to the creation time rather than to now: an entry added with last year's
    // createdAt and no updatedAt also counts as last changed then.
    n.updatedAt = options.updatedAt.value_or(n.createdAt);
    auto job = [n](SqlConnection& c) { return EntryStoreStatements(c).insertEntry(n); };
    auto task = m_db->transaction(std::move(job));
    co_return co_await std::move(task);
}

// The texts are taken by value because a reference parameter could dangle once the coroutine
// suspends.
QCoro::Task<> EntriesRepository::updateEntry(std::int64_t id, QString content, std::optional<QString> title,
                                             QString metadata, QStringList tags, QString source) {
    const Instant now = m_clock->now();
    auto job = [id, content, title, metadata, tags, source, now](SqlConnection& c) {
        EntryStoreStatements(c).updateEntry(id, content, title, metadata, tags, source, now);
    };
    auto task = m_db->transaction(std::move(job));
    co_await std::move(task);
    // Runs after the edit's transaction has ended, so the proofs are compared with the new text.
    // An exception from the transaction skips it.
    auto refresh = refreshProofStatus(id);
    co_await std::move(refresh);
}

QCoro::Task<> EntriesRepository::refreshProofStatus(std::int64_t id) {
    auto job = [id](SqlConnection& c) {
        const auto entry = EntryStoreStatements(c).getEntryWithTags(id);
        // An id that is not found, or an entry derived from another, ends the job without touching
        // a proof, so callers need not check first.
        if (entry && !entry->entry.derivedFromEntryId) ProofRepository(c).refreshStaleStatus(*entry);
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> EntriesRepository::deleteEntry(std::int64_t id) {
    auto job = [id](SqlConnection& c) { EntryStoreStatements(c).deleteEntry(id); };
    auto task = m_db->transaction(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> EntriesRepository::moveToTrash(std::int64_t id) {
    const Instant now = m_clock->now();
    auto job = [id, now](SqlConnection& c) { return EntryStoreStatements(c).moveToTrash(id, now); };
    auto task = m_db->transaction(std::move(job));
    const bool changed = co_await std::move(task);
    // The job tells whether the row changed; if it did not, the hashes cannot have moved and the
    // second job is saved.
    if (!changed) co_return;
    auto refresh = refreshProofStatus(id);
    co_await std::move(refresh);
}

QCoro::Task<> EntriesRepository::restoreFromTrash(std::int64_t id) {
    const Instant now = m_clock->now();
    auto job = [id, now](SqlConnection& c) { return EntryStoreStatements(c).restoreFromTrash(id, now); };
    auto task = m_db->transaction(std::move(job));
    const bool changed = co_await std::move(task);
    // As in moveToTrash, an unchanged row needs no proof refresh.
    if (!changed) co_return;
    auto refresh = refreshProofStatus(id);
    co_await std::move(refresh);
}

QCoro::Task<int> EntriesRepository::purgeExpiredTrash() {
    // Read once, so the whole purge measures age against the same instant.
    const Instant now = m_clock->now();
    auto job = [now](SqlConnection& c) { return EntryStoreStatements(c).purgeExpiredTrash(now); };
    auto task = m_db->transaction(std::move(job));
    co_return co_await std::move(task);
}

namespace {

// One row of the clean-up: moves a metadata block out of the content and
// normalises the tags. Returns whether the row was rewritten.
bool cleanUpEntry(SqlConnection& c, std::int64_t id, Instant now) {
    EntryStoreStatements store(c);
    const auto current = store.getEntryWithTags(id);
    // The ids were listed before the run began, so a row may have been deleted since; it then
    // counts as not updated.
    if (!current) return false;
    const auto parts = MetadataBlock::split(current->entry.content);
    const QString stored = current->entry.metadata.trimmed();
    QString metadata = stored;
    // Stored metadata comes first and the block from the content follows on a new line: "a: 1" and
    // "b: 2" become "a: 1\nb: 2". If one side is empty, the other stands alone without a line
    // break.
    if (stored.isEmpty()) {
        metadata = parts.metadata;
    } else if (!parts.metadata.isEmpty()) {
        metadata = stored + QLatin1Char('\n') + parts.metadata;
    }
    const QStringList tags = TagUtils::normalizeAll(current->tags);
    // Compares with the stored metadata untrimmed, so blanks around it are reason enough to
    // rewrite the row. Without this test every row would be written on each run and be given a new
    // change time.
    if (parts.body == current->entry.content && metadata == current->entry.metadata && tags == current->tags) {
        return false;
    }
    // Title and source are passed back as read, since the update takes the full set of fields.
    store.updateEntry(id, parts.body, current->entry.title, metadata, tags, current->entry.source, now);
    return true;
}

} // namespace

QCoro::Task<EntriesCleanupResult> EntriesRepository::cleanupAllEntries(std::function<void(int, int)> onProgress) {
    // Only the ids: each row is read again inside its own clean-up, and a
    // read of every whole row would keep the first report waiting.
    auto readIds = [](SqlConnection& c) {
        std::vector<std::int64_t> ids;
        SqlStatement st = c.prepare(QStringLiteral("SELECT id FROM entries ORDER BY id"));
        while (st.step()) ids.push_back(st.int64(0));
        return ids;
    };
    auto readTask = m_db->run(std::move(readIds));
    // The list is fixed from here on: entries added while the run is going are not visited.
    const std::vector<std::int64_t> ids = co_await std::move(readTask);
    const int total = static_cast<int>(ids.size());
    int updated = 0;
    // A write that waits for a busy disk must not leave the run screen
    // without word: the count is repeated while a step takes long.
    ProgressHeartbeat progress([&onProgress](int done, int all) {
        // The function sits in the coroutine's frame, so the captured reference holds across the
        // awaits. Callers may pass an empty one.
        if (onProgress) onProgress(done, all);
    });
    for (int i = 0; i < total; ++i) {
        // Reported before the row's work, so with 20 rows the first report is 1 of 20 and a slow
        // write shows the row in hand.
        progress.report(i + 1, total);
        // Gives way at rows 0, 8, 16 and so on. The pause at row 0 comes before the first write,
        // so the first report has a chance to be shown.
        if (i % 8 == 0) {
            auto pause = yieldToUi(UiYieldPriority::interactive);
            co_await std::move(pause);
        }
        const std::int64_t id = ids[static_cast<size_t>(i)];
        const Instant now = m_clock->now();
        // Each row has a transaction of its own: if one throws, the run ends there but the rows
        // before it stay cleaned up, and other jobs can get in between.
        auto job = [id, now](SqlConnection& c) { return cleanUpEntry(c, id, now); };
        auto task = m_db->transaction(std::move(job));
        if (co_await std::move(task)) {
            ++updated;
            // Only rewritten rows need this, because moving text out of the content or changing
            // tags alters the hashed snapshot.
            auto refresh = refreshProofStatus(id);
            co_await std::move(refresh);
        }
    }
    // Comes after all rows, since normalising tags can leave an old spelling without entries. One
    // sweep at the end covers the whole run.
    auto sweep = [](SqlConnection& c) { EntryStoreStatements(c).removeOrphanTags(); };
    auto sweepTask = m_db->transaction(std::move(sweep));
    co_await std::move(sweepTask);
    // With no entries the loop reports nothing, so this gives the only report, 0 of 0.
    progress.report(total, total);
    progress.stop();
    // The total counts the ids listed at the start, including rows that were gone when their turn
    // came.
    co_return EntriesCleanupResult{total, updated};
}

} // namespace velkaris
