#pragma once

// What the sync engine remembers between runs on this device: its identity in
// the sync group (device id, sync instance key), the connected media, the
// last push and pull, the delta files already dealt with, and the
// fingerprints already published to and absorbed from the other devices.
// A thin layer over the four sync tables; it caches nothing.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class SyncRepository {
public:
    // The machine's host name; tests put another in its place.
    using HostNameSource = std::function<QString()>;

    SyncRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock, HostNameSource hostName = {});

    static constexpr std::int64_t kStateRowId = 1;

    // The one state row, created on first use with a fresh version-4 UUID as
    // device id. Two overlapping first calls get the same row: the insert
    // ignores a row that the other call made first.
    QCoro::Task<SyncState> getOrCreateState();
    // 32 lower-case hex characters, made and stored on first request (an
    // empty stored key counts as none).
    QCoro::Task<QString> getOrCreateInstanceKey();

    QCoro::Task<> updatePushState(Instant exportCursor, Instant pushedAt);
    QCoro::Task<> updatePullState(Instant pulledAt);
    QCoro::Task<> setSyncFolderPath(QString path);
    QCoro::Task<> setICloudState(bool enabled);
    QCoro::Task<> clearICloudState() { return setICloudState(false); }
    QCoro::Task<> setGDriveState(std::optional<QString> accountEmail, std::optional<QString> folderId);
    QCoro::Task<> clearGDriveState() { return setGDriveState(std::nullopt, std::nullopt); }

    QCoro::Task<QSet<QString>> publishedFingerprints();
    QCoro::Task<QSet<QString>> absorbedFingerprints();
    // Trimmed, blanks dropped, one time for the whole batch; a fingerprint
    // already present keeps its first time.
    QCoro::Task<> markFingerprintsPublished(QSet<QString> fingerprints);
    // Published fingerprints this device no longer holds: should a note come
    // back to that state (restored from the trash, a tag taken off again),
    // the returning version is newer than the one pushed then and must go
    // out again.
    QCoro::Task<> forgetPublishedFingerprints(QSet<QString> fingerprints);
    QCoro::Task<> absorbFingerprints(QSet<QString> fingerprints);

    // Upsert on the file name.
    QCoro::Task<> markFileProcessed(QString fileName, Instant processedAt, QString sha256);
    // A merged file: marked processed, then its fingerprints absorbed, in one
    // transaction (one commit instead of two per pulled file). With
    // `waitForDisk` false the commit returns before it is on the disk; the
    // next commit that waits takes it along, and a power loss never keeps
    // it without the merge before it (write-ahead log only). A pull that
    // marks its files so ends with a commit that waits.
    QCoro::Task<> markFileMerged(QString fileName, Instant processedAt, QString sha256,
                                 QSet<QString> fingerprints, bool waitForDisk = true);
    // True only for this name with exactly this hash.
    QCoro::Task<bool> isFileProcessed(QString fileName, QString sha256);
    QCoro::Task<bool> isFileNameProcessed(QString fileName);
    QCoro::Task<QSet<QString>> processedFileNames();

    // The host name shown to the other device of a direct session; "Velkaris"
    // when it is empty or cannot be read. Never stored.
    QString deviceLabel() const;

    // 16 bytes of the secure random source as 32 lower-case hex characters.
    static QString randomHexKey();

private:
    QCoro::Task<> updateState(SyncStatesCompanion changes);
    QCoro::Task<QSet<QString>> fingerprintColumn(QString table);
    QCoro::Task<> insertFingerprints(QString table, QString timeColumn, QSet<QString> fingerprints);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
    HostNameSource m_hostName;
};

inline const Provider<SyncRepository> syncRepositoryProvider{
    "syncRepositoryProvider", [](Ref& ref) {
        return std::make_shared<SyncRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
