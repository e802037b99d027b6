/*
 * Stores and reads the sync bookkeeping by handing short jobs to the database worker and awaiting
 * their results. The state setters fill a companion with just the columns they change and send it
 * through updateState, which makes sure the single state row exists before it updates it.
 * Fingerprints and processed files live in tables of their own, where a repeated insert is
 * harmless: a fingerprint keeps its row and a file name gets its row refreshed. Jobs capture their
 * arguments by value, since they run on the worker's connection and not in the caller's frame.
 */
#include "features/sync/data/sync_repository.h"

#include "core/database/sql_deferred_flush.h"
#include "core/database/table_access.h"
#include "core/security/secure_random.h"

#include <QSysInfo>
#include <QUuid>

namespace velkaris {

namespace sync_repository_detail {

// Row 1 when present; otherwise inserts it (ignored when a job queued before
// this one made it) and reads it back, so every caller sees one device id.
SyncState ensureStateRow(SqlConnection& c) {
    const SyncStatesTable table;
    const QString where = QStringLiteral("id = ?");
    if (auto row = selectSingle(c, table, where, {SyncRepository::kStateRowId}))
        return *row;
    const QString deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    SyncStatesCompanion insert = SyncStatesCompanion::insert(deviceId);
    // The id is set by hand so that this insert collides with a row 1 that is already there.
    // Without the fixed id the insert would add a second state row instead of being ignored.
    insert.id = SyncRepository::kStateRowId;
    insert.icloudSyncEnabled = false;
    insertInto(c, table, insert, InsertMode::insertOrIgnore);
    // When the insert was ignored, the deviceId generated above is dropped and the stored one is
    // returned. The dereference relies on row 1 existing after the insert.
    return *selectSingle(c, table, where, {SyncRepository::kStateRowId});
}

// Trimming can make two inputs equal, and the set then keeps one of them: {"a", " a ", "  "} gives
// {"a"}.
QSet<QString> cleanFingerprints(const QSet<QString>& raw) {
    QSet<QString> out;
    out.reserve(raw.size());
    for (const QString& fp : raw) {
        const QString trimmed = fp.trimmed();
        if (!trimmed.isEmpty())
            out.insert(trimmed);
    }
    return out;
}

} // namespace sync_repository_detail

SyncRepository::SyncRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock,
                               HostNameSource hostName)
    : m_db(std::move(db)), m_clock(std::move(clock)), m_hostName(std::move(hostName)) {
    // The constructor's default argument is an empty function, and calling that would throw, so
    // the system's host name is put in its place.
    if (!m_hostName)
        m_hostName = [] { return QSysInfo::machineHostName(); };
}

QString SyncRepository::randomHexKey() {
    return QString::fromLatin1(SecureRandom::bytes(16).toHex());
}

QCoro::Task<SyncState> SyncRepository::getOrCreateState() {
    auto job = [](SqlConnection& c) { return sync_repository_detail::ensureStateRow(c); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QString> SyncRepository::getOrCreateInstanceKey() {
    const SyncState state = co_await getOrCreateState();
    if (state.syncInstanceKey && !state.syncInstanceKey->isEmpty())
        co_return *state.syncInstanceKey;
    const QString key = randomHexKey();
    SyncStatesCompanion changes;
    changes.syncInstanceKey = std::optional<QString>(key);
    // The key is returned after the update has ended. If the update throws, the caller gets the
    // error and not a key that was never stored.
    co_await updateState(std::move(changes));
    co_return key;
}

QCoro::Task<> SyncRepository::updateState(SyncStatesCompanion changes) {
    // The update below matches on the id and would change nothing if the row did not exist yet, so
    // the row is made first.
    co_await getOrCreateState();
    auto job = [changes = std::move(changes)](SqlConnection& c) {
        const SyncStatesTable table;
        updateWhere(c, table, changes, QStringLiteral("id = ?"), {SyncRepository::kStateRowId});
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

// Cursor and push time go into one update, so a reader does not find a new cursor beside an old
// push time.
QCoro::Task<> SyncRepository::updatePushState(Instant exportCursor, Instant pushedAt) {
    SyncStatesCompanion changes;
    changes.lastExportCursor = std::optional<Instant>(exportCursor);
    changes.lastPushAt = std::optional<Instant>(pushedAt);
    co_await updateState(std::move(changes));
}

QCoro::Task<> SyncRepository::updatePullState(Instant pulledAt) {
    SyncStatesCompanion changes;
    changes.lastPullAt = std::optional<Instant>(pulledAt);
    co_await updateState(std::move(changes));
}

QCoro::Task<> SyncRepository::setSyncFolderPath(QString path) {
    SyncStatesCompanion changes;
    changes.syncFolderPath = std::optional<QString>(std::move(path));
    co_await updateState(std::move(changes));
}

QCoro::Task<> SyncRepository::setICloudState(bool enabled) {
    SyncStatesCompanion changes;
    changes.icloudSyncEnabled = enabled;
    co_await updateState(std::move(changes));
}

QCoro::Task<> SyncRepository::setGDriveState(std::optional<QString> accountEmail,
                                             std::optional<QString> folderId) {
    SyncStatesCompanion changes;
    // Account and folder change in the same update. clearGDriveState takes this path too, with two
    // empty optionals.
    changes.gdriveAccountEmail = std::move(accountEmail);
    changes.gdriveFolderId = std::move(folderId);
    co_await updateState(std::move(changes));
}

QCoro::Task<QSet<QString>> SyncRepository::fingerprintColumn(QString table) {
    // The table name is one of two fixed texts chosen below, never input.
    auto job = [table](SqlConnection& c) {
        QSet<QString> out;
        // The statement is prepared, stepped and dropped inside the job, because it belongs to the
        // worker's connection. What leaves the job is the finished set.
        SqlStatement st = c.prepare(QStringLiteral("SELECT fingerprint FROM ") + table);
        while (st.step())
            out.insert(st.text(0));
        return out;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QSet<QString>> SyncRepository::publishedFingerprints() {
    co_return co_await fingerprintColumn(QStringLiteral("published_sync_fingerprints"));
}

QCoro::Task<QSet<QString>> SyncRepository::absorbedFingerprints() {
    co_return co_await fingerprintColumn(QStringLiteral("absorbed_sync_fingerprints"));
}

namespace sync_repository_detail {

// Opens no transaction of its own; both callers wrap it in one, so a batch costs a single commit.
// An empty set prepares the statement and writes nothing.
void insertFingerprintRows(SqlConnection& c, const QString& table, const QString& timeColumn,
                           const QSet<QString>& clean, Instant now) {
    SqlStatement st = c.prepare(QStringLiteral("INSERT OR IGNORE INTO ") + table + QStringLiteral(" (fingerprint, ") +
                                timeColumn + QStringLiteral(") VALUES (?, ?)"));
    for (const QString& fp : clean) {
        // SQLite refuses to bind to a statement that was stepped and not reset, so the reset comes
        // before the bind.
        st.reset();
        st.bind(1, fp).bind(2, sqlmap::dateTimeToSeconds(now));
        st.step();
    }
}

// Keeps one row for each file name. If "x" was stored with hash h1 and comes again with h2, the
// row then holds h2, and isFileProcessed("x", h1) is false from that point.
void upsertProcessedFile(SqlConnection& c, const QString& fileName, Instant processedAt, const QString& sha256) {
    const ProcessedSyncFilesTable table;
    insertOnConflictUpdate(c, table, ProcessedSyncFilesCompanion::insert(fileName, sha256, processedAt),
                           {QStringLiteral("file_name")});
}

} // namespace sync_repository_detail

QCoro::Task<> SyncRepository::insertFingerprints(QString table, QString timeColumn,
                                                 QSet<QString> fingerprints) {
    const QSet<QString> clean = sync_repository_detail::cleanFingerprints(fingerprints);
    if (clean.isEmpty())
        co_return;
    // The clock is read before the job is queued, so the stored time is that of the call and not
    // of the job's turn on the worker.
    const Instant now = m_clock->now();
    auto job = [table, timeColumn, clean, now](SqlConnection& c) {
        c.transaction([&] { sync_repository_detail::insertFingerprintRows(c, table, timeColumn, clean, now); });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> SyncRepository::markFingerprintsPublished(QSet<QString> fingerprints) {
    co_await insertFingerprints(QStringLiteral("published_sync_fingerprints"), QStringLiteral("published_at"),
                                std::move(fingerprints));
}

QCoro::Task<> SyncRepository::forgetPublishedFingerprints(QSet<QString> fingerprints) {
    if (fingerprints.isEmpty())
        co_return;
    // Texts are matched as given, without the trimming that the inserts do, so callers pass them
    // as publishedFingerprints() returned them. The transaction makes the whole set go or stay
    // together.
    auto job = [fingerprints](SqlConnection& c) {
        c.transaction([&] {
            SqlStatement st =
                c.prepare(QStringLiteral("DELETE FROM published_sync_fingerprints WHERE fingerprint = ?"));
            for (const QString& fp : fingerprints) {
                st.reset();
                st.bind(1, fp);
                st.step();
            }
        });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> SyncRepository::absorbFingerprints(QSet<QString> fingerprints) {
    co_await insertFingerprints(QStringLiteral("absorbed_sync_fingerprints"), QStringLiteral("absorbed_at"),
                                std::move(fingerprints));
}

// Leaves the absorbed fingerprints alone. A file recorded here without a merge can therefore still
// be picked for a second read when one of its notes is needed later.
QCoro::Task<> SyncRepository::markFileProcessed(QString fileName, Instant processedAt, QString sha256) {
    auto job = [fileName, processedAt, sha256](SqlConnection& c) {
        sync_repository_detail::upsertProcessedFile(c, fileName, processedAt, sha256);
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> SyncRepository::markFileMerged(QString fileName, Instant processedAt, QString sha256,
                                             QSet<QString> fingerprints, bool waitForDisk) {
    const QSet<QString> clean = sync_repository_detail::cleanFingerprints(fingerprints);
    const Instant now = m_clock->now();
    auto job = [fileName, processedAt, sha256, clean, now, waitForDisk](SqlConnection& c) {
        // Declared outside the transaction so that it is still alive when the transaction commits.
        // Inside the lambda it would end before the commit it is there for.
        std::optional<SqlDeferredFlush> later;
        if (!waitForDisk)
            later.emplace(c);
        c.transaction([&] {
            sync_repository_detail::upsertProcessedFile(c, fileName, processedAt, sha256);
            sync_repository_detail::insertFingerprintRows(c, QStringLiteral("absorbed_sync_fingerprints"),
                                                          QStringLiteral("absorbed_at"), clean, now);
        });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<bool> SyncRepository::isFileProcessed(QString fileName, QString sha256) {
    auto job = [fileName, sha256](SqlConnection& c) {
        // The query selects the constant 1, so a value means that a matching row exists and no
        // value means that there is none.
        return c
            .scalar(
                QStringLiteral("SELECT 1 FROM processed_sync_files WHERE file_name = ? AND file_sha256 = ? "
                               "LIMIT 1"),
                {fileName, sha256})
            .has_value();
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

// Ignores the hash, so it stays true for a known name whose content has changed, where
// isFileProcessed answers false.
QCoro::Task<bool> SyncRepository::isFileNameProcessed(QString fileName) {
    auto job = [fileName](SqlConnection& c) {
        return c
            .scalar(QStringLiteral("SELECT 1 FROM processed_sync_files WHERE file_name = ? LIMIT 1"),
                    {fileName})
            .has_value();
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QSet<QString>> SyncRepository::processedFileNames() {
    auto job = [](SqlConnection& c) {
        QSet<QString> out;
        SqlStatement st = c.prepare(QStringLiteral("SELECT file_name FROM processed_sync_files"));
        while (st.step())
            out.insert(st.text(0));
        return out;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

// A source that throws ends in the same fallback as one that gives a blank name. The trimmed text
// serves the test alone; a usable name is returned with its spaces.
QString SyncRepository::deviceLabel() const {
    try {
        const QString name = m_hostName ? m_hostName() : QString();
        if (!name.trimmed().isEmpty())
            return name;
    } catch (...) {
    }
    return QStringLiteral("Velkaris");
}

} // namespace velkaris
