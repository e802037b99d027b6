#pragma once

// The sync engine's window on shared storage for everything but entry data:
// this device's catalog, its index file on every configured medium, the
// peers' index files read into one peer catalog, this device's own delta
// listings, and the pruning of own delta files no longer needed.
//
// A medium is addressed by three parameters in this order: the chosen
// folder's path (used when set and not empty), the Drive sync folder id (the
// same) and the iCloud flag. Media are always visited folder, Drive, iCloud,
// files one at a time. The service keeps no state of its own except a memo
// of derived index keys and the memory budget their derivations share.

#include "core/entry/entries_repository.h"
#include "features/sync/data/derived_key_memo.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_sync_transport.h"
#include "features/sync/data/icloud_sync_transport.h"
#include "features/sync/data/key_derivation_budget.h"
#include "features/sync/data/sync_library_snapshot.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/domain/peer_sync_catalog.h"

#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class SyncIndexService {
public:
    static constexpr int kDeleteBudget = 250;
    static constexpr int kDriveManifestCap = 27;
    static constexpr std::chrono::seconds kDriveIndexListingTimeout{90};
    // Peer indexes decode a few at a time; their key derivations together
    // hold at most what three index files of this program's own profile take
    // (3 x 64 MiB). A peer file asking for more memory waits its turn.
    static constexpr std::uint64_t kDerivationBudgetKiB = 3ull * TarvoFileCodec::backupMemoryKiB;

    // Waits the given time; tests drive a clock of their own.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    using IndexLoaded = std::function<void(int number, int count)>;

    SyncIndexService(std::shared_ptr<SyncRepository> state, std::shared_ptr<EntriesRepository> entries,
                     std::shared_ptr<FolderSyncTransport> folder, std::shared_ptr<GDriveSyncTransport> drive,
                     std::shared_ptr<ICloudSyncTransport> icloud, std::shared_ptr<Clock> clock,
                     Sleep sleep = {});

    // This device's catalog over every display row and attachment row.
    // Direct Wi-Fi sessions call it too.
    QCoro::Task<EntryCatalog> localEntryCatalog();
    QCoro::Task<OrderedStringSet> localFingerprintSet();
    // One read of the library: rows, fingerprints and catalog.
    QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>> readLocalLibrary();
    // While the returned handle lives, the reads of the library (a run's
    // plan, one after each merged file, the publication) re-read and hash
    // only the rows that changed since the read before.
    std::shared_ptr<SyncLibraryKeep> keepLibrary();

    // Starts deriving the key of the next index publication under
    // `password` on a worker. A run calls it when it starts, so that its
    // finalize finds the key ready instead of waiting a whole derivation.
    void prepareIndexKey(const QString& password);

    // Encodes the index once and writes the same bytes to every configured
    // medium; returns the fingerprints it published.
    QCoro::Task<OrderedStringSet> publishIndex(std::optional<QString> folderPath,
                                               std::optional<QString> driveFolderId, bool icloud,
                                               QString password);
    // Index files that do not decode are skipped and reported in one warn
    // line; the own index (named after `ownInstanceKey`) is never read. The
    // Drive listing fails with TransportTimeoutException
    // "gdrive_list_indices" after 90 s.
    QCoro::Task<PeerSyncCatalog> loadPeerCatalog(std::optional<QString> folderPath,
                                                 std::optional<QString> driveFolderId, bool icloud,
                                                 QString ownInstanceKey, QString password,
                                                 IndexLoaded onIndexLoaded = {});
    QCoro::Task<std::vector<SyncFileMeta>> listOwnRemoteDeltas(QString deviceId,
                                                               std::optional<QString> folderPath,
                                                               std::optional<QString> driveFolderId,
                                                               bool icloud);
    // Deletes superseded own files (at most 250 per call over all media,
    // oldest first) and own files that every peer already holds; returns
    // how many it deleted. `written` are the records of files this device
    // has just written, fingerprints included: a listed file of the same
    // name and hash holds those very bytes, so its fingerprints are taken
    // from there instead of reading and decrypting it again.
    QCoro::Task<int> pruneOwnDeltas(QSet<QString> liveFingerprints, QString ownDeviceId,
                                    std::optional<QString> folderPath, std::optional<QString> driveFolderId,
                                    bool icloud, QSet<QString> keepOwnDeltaFileNames, QString password,
                                    std::vector<EntryCatalog> peers, std::vector<SyncFileMeta> written = {});

    // The fingerprints a delta file carries: its own list, else those of its
    // entry rows (roots first). None when it cannot be read or decoded.
    QCoro::Task<std::optional<QStringList>> decodeFingerprints(QByteArray bytes, QString password);

    DerivedKeyMemo& keyMemo() { return m_keys; }
    const KeyDerivationBudget& derivationBudget() const { return m_budget; }

private:
    using Reader = std::function<QCoro::Task<QByteArray>(const SyncFileMeta&)>;
    using Deleter = std::function<QCoro::Task<>(const SyncFileMeta&)>;
    QCoro::Task<std::vector<SyncIndexFile>> listDriveIndicesWithinLimit(QString folderId);
    QCoro::Task<QByteArray> readFolderBytes(QString fileName, QString folderPath);
    QCoro::Task<std::vector<SyncFileMeta>>
    withOwnManifests(QString ownDeviceId, std::vector<SyncFileMeta> listing, QString password, Reader reader,
                     std::vector<SyncFileMeta> written);
    QCoro::Task<std::optional<QStringList>> readFingerprints(const SyncFileMeta& record, QString password,
                                                             Reader reader);
    QCoro::Task<> pruneMedium(std::vector<SyncFileMeta> listing, int manifestCap, const QSet<QString>& live,
                              const QString& ownDeviceId, const QSet<QString>& keep, const QString& password,
                              const std::vector<EntryCatalog>& peers, Reader reader, Deleter deleter,
                              int& superseded, int& covered);

    std::shared_ptr<SyncRepository> m_state;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<FolderSyncTransport> m_folder;
    std::shared_ptr<GDriveSyncTransport> m_drive;
    std::shared_ptr<ICloudSyncTransport> m_icloud;
    std::shared_ptr<Clock> m_clock;
    Sleep m_sleep;
    KeyDerivationBudget m_budget{kDerivationBudgetKiB};
    DerivedKeyMemo m_keys;
    std::weak_ptr<SyncLibraryKeep> m_kept;
    // The key prepared for the next publication, with a hash of its password.
    std::optional<std::pair<QByteArray, TarvoFileCodec::PendingFileKey>> m_nextIndexKey;
};

inline const Provider<SyncIndexService> syncIndexServiceProvider{
    "syncIndexServiceProvider", [](Ref& ref) {
        return std::make_shared<SyncIndexService>(
            ref.watch(syncRepositoryProvider), ref.watch(entriesRepositoryProvider),
            ref.watch(folderSyncTransportProvider), ref.watch(gdriveSyncTransportProvider),
            ref.watch(icloudSyncTransportProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
