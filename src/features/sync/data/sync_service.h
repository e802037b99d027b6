#pragma once

// The one service that runs a sync: the three cloud entry points (chosen
// folder, Drive, iCloud), the shared run (plan, pull, push, finalize), the
// restore from sync storage, direct Wi-Fi sessions and connecting the media.
//
// Every wait on storage or on a long local step is raced against the run's
// abort signal (and, where a limit applies, a time-out), so a cancel answers
// at once. Work that loses such a race is not awaited: it keeps the service
// alive through shared ownership, and an abandoned merge is told to stop at
// its next pause (its cancel test answers true); the next merge waits on the
// merge lock until it has.

#include "core/di/provider_container.h"
#include "core/tasks/ui_yield.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/gdrive_sync_transport.h"
#include "features/sync/data/icloud_auth_service.h"
#include "features/sync/data/icloud_sync_transport.h"
#include "features/sync/data/lan_sync_transport.h"
#include "features/sync/data/sync_index_service.h"
#include "features/sync/data/sync_merge_service.h"
#include "features/sync/data/sync_plan_service.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/domain/cloud_sync_progress.h"
#include "features/sync/domain/prepared_outbound.h"
#include "features/sync/domain/sync_plan.h"
#include "features/sync/domain/sync_pull_result.h"
#include "features/sync/domain/sync_push_result.h"
#include "features/sync/domain/sync_restore_result.h"
#include "features/sync/domain/sync_run_result.h"
#include "platform/file_dialogs.h"
#include "shared/domain/sync_backup_phases.h"

#include <QCoroTask>
#include <QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

class Clock;
struct SyncDelta;

class SyncService : public std::enable_shared_from_this<SyncService> {
public:
    using ProgressCallback = std::function<void(const CloudSyncProgress&)>;
    using Session = std::shared_ptr<CloudSyncSessionController>;
    // Waits the given time; tests drive a clock of their own. Without one the
    // service uses timers that stop as soon as the raced work ends.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    // Whether the platform offers iCloud document storage (never on Linux).
    using ICloudAvailability = std::function<QCoro::Task<bool>()>;
    using LanProgressCallback = std::function<void(const LanSyncProgress&)>;
    using LanSession = std::shared_ptr<LanSyncSessionController>;

    static constexpr std::chrono::seconds kDownloadTimeout{120};
    static constexpr std::chrono::seconds kImportTimeout{300};
    static constexpr std::chrono::seconds kUploadTimeout{300};
    static constexpr std::chrono::seconds kDriveListingTimeout{90};

    SyncService(std::shared_ptr<SyncMergeService> merge, std::shared_ptr<SyncRepository> state,
                std::shared_ptr<FolderSyncTransport> folder, std::shared_ptr<GDriveSyncTransport> drive,
                std::shared_ptr<ICloudSyncTransport> icloud, std::shared_ptr<SyncIndexService> index,
                std::shared_ptr<SyncPlanService> plans, std::shared_ptr<Clock> clock,
                std::shared_ptr<FileDialogs> dialogs = {}, Sleep sleep = {},
                ICloudAvailability icloudAvailable = {}, std::shared_ptr<LanSyncTransport> lan = {},
                std::shared_ptr<GDriveAuthService> gdriveAuth = {});

    // Fails with "no_folder" before planning when no folder is chosen.
    QCoro::Task<SyncRunResult> syncFolderNow(ProgressCallback onProgress, QString password, Session session);
    // Fails with "no_gdrive" before planning when Drive is not connected; a
    // network failure of the run becomes "network_unavailable".
    QCoro::Task<SyncRunResult> syncGDriveNow(ProgressCallback onProgress, QString password, Session session,
                                             bool backgroundPriority = false);
    // Fails with "no_icloud", reporting nothing, when iCloud is off.
    QCoro::Task<SyncRunResult> syncICloudNow(ProgressCallback onProgress, QString password, Session session,
                                             bool backgroundPriority = false);

    // Re-imports every delta file of every configured medium, this device's
    // own and already processed ones included; "no_sync_source" without a
    // medium. Downloads and merges have the pull's time limits.
    QCoro::Task<SyncRestoreResult> restoreFromSyncStorage(QString password);

    struct PullOptions {
        std::optional<SyncPlan> plan;
        ProgressCallback onProgress;
        bool reimportAll = false;
        Session session;
    };
    QCoro::Task<SyncPullResult> pullFolderDeltas(QString password, PullOptions options);
    QCoro::Task<SyncPullResult> pullGDriveDeltas(QString password, PullOptions options);
    QCoro::Task<SyncPullResult> pullICloudDeltas(QString password, PullOptions options);

    QCoro::Task<SyncPushResult> pushFolderDelta(ProgressCallback onProgress, QString password, SyncPlan plan,
                                                Session session);
    QCoro::Task<SyncPushResult> pushGDriveDelta(ProgressCallback onProgress, QString password, SyncPlan plan,
                                                Session session);
    QCoro::Task<SyncPushResult> pushICloudDelta(ProgressCallback onProgress, QString password, SyncPlan plan,
                                                Session session);

    // A direct Wi-Fi session as the client of the scanned host: the
    // transport exchanges the files, then every received file is merged in
    // the order it came. The transport's failures pass unchanged; a received
    // file that does not decrypt fails with "invalid_format".
    QCoro::Task<SyncRunResult> syncLanClient(LanProgressCallback onProgress, QString password,
                                             LanQrPayload payload, LanSession session);
    // Starts listening for one peer and returns at once with the handle
    // whose pairing code the screen shows.
    QCoro::Task<LanHostStart> startLanHost(LanProgressCallback onProgress, QString password);
    // Waits for the host's session, then merges what it received. Fails with
    // the session's failure ("cancelled" after the handle's cancel).
    QCoro::Task<SyncRunResult> finalizeLanHostSession(std::shared_ptr<LanHostHandle> handle,
                                                      LanProgressCallback onProgress, QString password);

    // The folder dialog; the chosen path is stored. None when cancelled.
    QCoro::Task<std::optional<QString>> pickSyncFolder(QWidget* parent, QString title);
    // Whether the platform offers iCloud document storage here.
    QCoro::Task<bool> isICloudAvailable() { return m_icloudAvailable(); }
    // "icloud_unavailable" where the platform has no iCloud; the transport's
    // code ("container_unavailable") when its folder cannot be made.
    QCoro::Task<> connectICloud();
    QCoro::Task<> disconnectICloud();
    // Signs in, finds or makes the Drive sync folder and stores both; the
    // sign-in's failure ("not_configured") or the folder's passes unchanged
    // and nothing is stored. Returns the account's e-mail.
    QCoro::Task<QString> connectGDrive();
    // Signs out, then forgets the account and folder; files in Drive stay.
    QCoro::Task<> disconnectGDrive();

    // Background while a background run is under way; every run keeps its
    // own priority, so overlapping runs cannot leave another's behind.
    UiYieldPriority activeYieldPriority() const {
        return m_backgroundRuns > 0 ? UiYieldPriority::background : UiYieldPriority::interactive;
    }
    const std::optional<QString>& pullMissMemoKey() const { return m_missMemoKey; }
    const QSet<QString>& pullMissMemoFingerprints() const { return m_missMemoFingerprints; }
    static QString peerDeltaSetKey(const std::vector<SyncFileMeta>& files);
    static QString deviceIdPrefix(const QString& id);

private:
    struct Medium;
    using Reader = std::function<QCoro::Task<QByteArray>(SyncFileMeta)>;
    using Writer = std::function<QCoro::Task<>(const LanOutboundBlob&)>;
    // Makes what the writer wrote durable where it does not do so itself.
    using Settle = std::function<QCoro::Task<>()>;
    using Abandon = std::shared_ptr<std::atomic_bool>;
    // What one planned pull has settled so far.
    struct PlannedPull {
        QSet<QString> needed;
        QSet<QString> processedNames;
        // Fingerprints of files merged before: a merged file never brings a
        // newer version again, since local change times only move forward.
        QSet<QString> absorbed;
        int imported = 0, duplicates = 0, processedFiles = 0, attempts = 0, counted = 0, total = 0;
        bool decodedSomething = false, hadFailure = false;
        // Files merged since the library was last read for what else may
        // have become local meanwhile.
        int mergedSinceLibraryRead = 0;
        // A merge recorded since the pull's own record, which waits for the
        // disk; the merges' records do not.
        bool recordsAwaitDisk = false;
        // What the last file handed to fetchAndImport gave: the fingerprints
        // it listed when it was decoded, whether it was merged, and what the
        // merge made local.
        std::optional<QSet<QString>> lastFingerprints;
        bool lastMerged = false;
        QSet<QString> lastMadeLocal;
        ProgressCallback onProgress;
        CloudSyncProgress base;
        Session session;
        QString password;
        Reader reader;
        UiYieldPriority priority = UiYieldPriority::interactive;
        void report() const {
            if (onProgress)
                onProgress(CloudSyncProgress::pulling(total - static_cast<int>(needed.size()), imported,
                                                      total, base, counted, false));
        }
    };
    struct PlannedOutcome {
        QSet<QString> fingerprints;
        BackupImportResult result;
        bool merged = true; // false: it held nothing needed and was only marked processed
    };
    // The Wi-Fi side of an outbound preparation: its progress and, for a
    // client, the session whose abort stops it. (No member initialisers: it
    // is a default argument inside this class; `{}` gives forLan false.)
    struct LanSide {
        bool forLan;
        LanProgressCallback onProgress;
        LanSession session;
    };

    QCoro::Task<SyncRunResult> runShared(QString deviceId, ProgressCallback onProgress, QString password,
                                         Medium medium, Session session);
    QCoro::Task<> finalize(QString deviceId, Medium medium, QString instanceKey, QString password,
                           Session session, QSet<QString> keepOwnDeltaFileNames,
                           std::vector<SyncFileMeta> written = {});
    QCoro::Task<SyncPullResult> pullMedium(Medium medium, QString password, PullOptions options);
    QCoro::Task<SyncPullResult> pullPlanned(std::vector<SyncFileMeta> listed, ProgressCallback onProgress,
                                            QString deviceId, QString password, SyncPlan plan, Reader reader,
                                            Session session, UiYieldPriority priority);
    QCoro::Task<bool> fetchAndImport(PlannedPull& st, SyncFileMeta f, bool rePull, bool broad);
    // The planned pull over whole pushes, each in chunk order. A note whose
    // files span several chunks is settled only once the push's chunks that
    // carry it have all been merged: its fingerprint stays needed until a
    // chunk of the push no longer lists it or the push ends.
    QCoro::Task<> pullPushes(PlannedPull& st, std::vector<std::vector<SyncFileMeta>> pushes, bool broad,
                             bool broadScan);
    // The listing with the fingerprint lists of files decoded before filled
    // in where the medium lists none.
    void fillKnownManifests(std::vector<SyncFileMeta>& files) const;
    void rememberManifest(const QString& fileName, const QString& sha256, const QSet<QString>& fingerprints);
    QCoro::Task<> dropLocalFingerprints(PlannedPull& st);
    QCoro::Task<std::optional<PlannedOutcome>> importPlanned(QByteArray bytes, QString fileName,
                                                             QString password, QSet<QString> needed,
                                                             Session session, QString sha256, Abandon abandon,
                                                             UiYieldPriority priority);
    QCoro::Task<SyncPullResult> pullBroad(std::vector<SyncFileMeta> listed, ProgressCallback onProgress,
                                          QString deviceId, QString password, Reader reader, bool reimportAll,
                                          Session session, UiYieldPriority priority);
    QCoro::Task<BackupImportResult> importBlob(QByteArray bytes, QString fileName, bool reimportAll,
                                               QString password, Session session, QString sha256,
                                               Abandon abandon, UiYieldPriority priority);
    QCoro::Task<SyncPushResult> pushMedium(Medium medium, ProgressCallback onProgress, QString password,
                                           SyncPlan plan, Session session);
    QCoro::Task<PreparedOutbound> prepareOutbound(QString deviceId, QString password,
                                                  QStringList fingerprints, Session session,
                                                  ProgressCallback onProgress, CloudSyncProgress base,
                                                  UiYieldPriority priority, LanSide lan = {});
    QCoro::Task<SyncPushResult> uploadPrepared(ProgressCallback onProgress, CloudSyncProgress base,
                                               PreparedOutbound prepared, Session session, Writer writer,
                                               Settle settle, UiYieldPriority priority);
    QCoro::Task<SyncDelta> decodeDelta(QByteArray bytes, QString password);

    LanSyncTransport::Callbacks lanCallbacks(QString deviceId, QString password,
                                             LanProgressCallback onProgress, LanSession session);
    QCoro::Task<LanHostPreparedOutbound> prepareLanOutbound(QString deviceId, QString password,
                                                            QSet<QString> fingerprints,
                                                            LanProgressCallback onProgress,
                                                            LanSession session);
    QCoro::Task<SyncRunResult> finalizeLanSession(LanProgressCallback onProgress, QString password,
                                                  int pushedEntries, LanSyncSessionResult result);
    QCoro::Task<BackupImportResult> importLanBlob(QByteArray bytes, QString fileName, QString password,
                                                  QString sha256);

    // The work's value, or "cancelled" as soon as the session aborts.
    template <class T> QCoro::Task<T> raced(QCoro::Task<T> work, Session session, Abandon abandon = {});
    // The same with a time limit: none when the limit passed first.
    template <class T>
    QCoro::Task<std::optional<T>> limited(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                          Session session, Abandon abandon = {});
    QCoro::Task<> timeLimit(std::chrono::milliseconds limit, CompletionSignal stop);
    // The work's value, or LanSyncException "cancelled" or "closed" as soon
    // as the Wi-Fi session aborts; without a session simply the work.
    template <class T> QCoro::Task<T> lanRaced(QCoro::Task<T> work, LanSession session);

    std::shared_ptr<SyncMergeService> m_merge;
    std::shared_ptr<SyncRepository> m_state;
    std::shared_ptr<FolderSyncTransport> m_folder;
    std::shared_ptr<GDriveSyncTransport> m_drive;
    std::shared_ptr<ICloudSyncTransport> m_icloud;
    std::shared_ptr<SyncIndexService> m_index;
    std::shared_ptr<SyncPlanService> m_plans;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<FileDialogs> m_dialogs;
    Sleep m_sleep;
    ICloudAvailability m_icloudAvailable;
    std::shared_ptr<LanSyncTransport> m_lan;
    std::shared_ptr<GDriveAuthService> m_gdriveAuth;

    int m_backgroundRuns = 0;
    std::optional<QString> m_missMemoKey;
    QSet<QString> m_missMemoFingerprints;
    // File name and hash -> the fingerprints the file lists, for every delta
    // file this service decoded. A medium without manifests (the folder)
    // would otherwise make each pull download and decrypt every processed
    // peer file again while anything is still needed.
    QHash<QString, QStringList> m_knownManifests;
};

inline const Provider<SyncService> syncServiceProvider{
    "syncServiceProvider", [](Ref& ref) {
        return std::make_shared<SyncService>(
            ref.watch(syncMergeServiceProvider), ref.watch(syncRepositoryProvider),
            ref.watch(folderSyncTransportProvider), ref.watch(gdriveSyncTransportProvider),
            ref.watch(icloudSyncTransportProvider), ref.watch(syncIndexServiceProvider),
            ref.watch(syncPlanServiceProvider), ref.watch(clockProvider), ref.watch(fileDialogsProvider),
            SyncService::Sleep{},
            [icloud = ref.watch(icloudAuthServiceProvider)]() -> QCoro::Task<bool> {
                auto asking = icloud->isAvailable();
                co_return co_await std::move(asking);
            },
            ref.watch(lanSyncTransportProvider),
            ref.watch(gdriveAuthServiceProvider));
    }};

} // namespace velkaris
