#pragma once

// Erasing all data on this device: every entry with its tags, attachment
// files and proofs, the private PIN, and on request the backup files, the
// sync data and the backup and sync settings. Nothing outside the app's own
// folders, the remembered backup folders and the chosen sync locations is
// touched; other preferences, the wallet and the database key stay.
//
// Failures of the sync deletions and of the Google sign-out are logged and
// passed over, as are single files that cannot be deleted; any other failure
// ends the erase at its step and is thrown (the steps before it stay done;
// the database part is all or nothing).

#include "core/backup/backup_password_storage.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/private_session/private_pin_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "features/email/data/pending_email_store.h"
#include "features/settings/domain/erase_all_data_options.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/gdrive_sync_transport.h"
#include "features/sync/data/icloud_sync_transport.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_repository.h"
#include "core/attachments/attachment_storage.h"

#include <QCoroTask>

namespace velkaris {

class AppResetService {
public:
    struct Parts {
        std::shared_ptr<DbWorker> database;
        std::shared_ptr<SyncRepository> syncRepository;
        std::shared_ptr<FolderSyncTransport> folderTransport;
        std::shared_ptr<GDriveSyncTransport> gdriveTransport;
        std::shared_ptr<GDriveAuthService> gdriveAuth;
        std::shared_ptr<ICloudSyncTransport> icloudTransport;
        std::shared_ptr<BackupRegistry> backupRegistry;
        std::shared_ptr<BackupPreferences> backupPreferences;
        std::shared_ptr<SyncPreferences> syncPreferences;
        std::shared_ptr<BackupPasswordStorage> backupPassword;
        std::shared_ptr<PrivatePinStorage> privatePin;
        std::shared_ptr<AttachmentStorage> attachments;
        std::shared_ptr<PendingEmailStore> pendingEmails;
        // Empty when the application-support folder is not known.
        QString applicationSupport;
    };

    static inline const QString kLogTag = QStringLiteral("Reset");
    static inline const QString kAutoBackupFolder = QStringLiteral("auto-backups");

    explicit AppResetService(Parts parts) : m(std::move(parts)) {}

    QCoro::Task<> eraseAllData(EraseAllDataOptions options);

    // Deletes the plain files directly in `path` whose lower-cased name
    // begins "velkaris-backup" and ends ".tarvo"; everything else stays.
    static void deleteTarvoFilesInDirectory(const QString& path);

private:
    QCoro::Task<> deleteSyncFolders(std::optional<QString> folderPath, std::optional<QString> driveFolderId,
                                    bool icloudOn);
    void deleteBackups();
    QCoro::Task<> resetSettings();

    Parts m;
};

inline const Provider<AppResetService> appResetServiceProvider{
    "appResetServiceProvider", [](Ref& ref) {
        AppResetService::Parts parts;
        parts.database = ref.watch(databaseProvider);
        parts.syncRepository = ref.watch(syncRepositoryProvider);
        parts.folderTransport = ref.watch(folderSyncTransportProvider);
        parts.gdriveTransport = ref.watch(gdriveSyncTransportProvider);
        parts.gdriveAuth = ref.watch(gdriveAuthServiceProvider);
        parts.icloudTransport = ref.watch(icloudSyncTransportProvider);
        parts.backupRegistry = ref.watch(backupRegistryProvider);
        parts.backupPreferences = ref.watch(backupPreferencesProvider);
        parts.syncPreferences = ref.watch(syncPreferencesProvider);
        parts.backupPassword = ref.watch(backupPasswordStorageProvider);
        parts.privatePin = ref.watch(privatePinStorageProvider);
        parts.attachments = ref.watch(attachmentStorageProvider);
        parts.pendingEmails = ref.watch(pendingEmailStoreProvider);
        parts.applicationSupport = ref.watch(appDirectoriesProvider)->applicationSupport();
        return std::make_shared<AppResetService>(std::move(parts));
    }};

} // namespace velkaris
