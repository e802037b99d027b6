#pragma once

// The backup feature's one service: writes the whole collection into an
// encrypted backup file (through the save dialog, or straight into a folder),
// opens a backup file into a bundle, prepares the import preview and imports a
// bundle through the merge under the backup-import policy. It keeps no state
// and logs nothing; collecting and merging belong to the merge service,
// encryption to the container codec.
//
// JSON, base64 and the file's bytes are built and read on worker threads; a
// file is written under a temporary name in its folder and renamed when
// complete, so a crash never leaves half a backup under the final name.

#include "core/di/provider_container.h"
#include "features/backup/domain/backup_import_preview.h"
#include "features/backup/domain/backup_import_progress.h"
#include "features/backup/domain/backup_progress.h"
#include "features/sync/data/sync_merge_service.h"
#include "platform/file_dialogs.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

class BackupService {
public:
    using ProgressCallback = std::function<void(const BackupProgress&)>;
    using ImportProgressCallback = std::function<void(const BackupImportProgress&)>;

    static inline const QString kFileExtension = QStringLiteral("tarvo");

    BackupService(std::shared_ptr<SyncMergeService> merge, std::shared_ptr<FileDialogs> dialogs);

    // Collects, encrypts, then asks where to save. The saved path, or none
    // when the save dialog was cancelled. Throws BackupExportException
    // "empty" (before any dialog opens) when there is nothing to back up.
    QCoro::Task<std::optional<QString>> exportToFile(QString suggestedName, bool includeTrashedEntries,
                                                     std::optional<QString> initialDirectory,
                                                     ProgressCallback onProgress, QString password,
                                                     QWidget* dialogParent = nullptr);
    // Writes into `directory` (made with its parents when missing), replacing
    // a file of that name. Returns the full path.
    QCoro::Task<QString> exportToPath(QString directory, QString fileName, bool includeTrashedEntries,
                                      ProgressCallback onProgress, QString password);

    // The bundle's compact JSON sealed in the backup profile.
    static QCoro::Task<QByteArray> buildEncryptedFile(BackupBundle bundle, QString password);
    QCoro::Task<BackupBundle> collectBundle(bool includeTrashedEntries);
    // TarvoFormatException for a wrong password or a damaged file;
    // BackupImportException "invalid_format" for content that is no backup.
    static QCoro::Task<BackupBundle> decodeFile(QByteArray bytes, QString password);

    // None when the open dialog was cancelled.
    QCoro::Task<std::optional<BackupImportPreview>> pickImportPreview(QString password,
                                                                      QWidget* dialogParent = nullptr);
    QCoro::Task<BackupImportPreview> loadImportPreviewFromPath(QString password, QString path);
    QCoro::Task<BackupImportResult> importPreview(BackupImportPreview preview,
                                                  ImportProgressCallback onProgress);
    QCoro::Task<BackupImportResult> importBundle(BackupBundle bundle, ImportProgressCallback onProgress);

    QCoro::Task<BackupEntryCounts> countEntryCounts(bool includeTrashedEntries = true);

    // Writes `bytes` to `path` through a temporary file in the same folder,
    // flushed to disk before the rename. Throws with the platform's error.
    static QCoro::Task<> writeFileAtomically(QString path, QByteArray bytes);

private:
    // Collects and encrypts, reporting collecting and encrypting.
    QCoro::Task<QByteArray> collectAndEncrypt(bool includeTrashedEntries, ProgressCallback onProgress,
                                              QString password);

    std::shared_ptr<SyncMergeService> m_merge;
    std::shared_ptr<FileDialogs> m_dialogs;
};

inline const Provider<BackupService> backupServiceProvider{"backupServiceProvider", [](Ref& ref) {
                                                               return std::make_shared<BackupService>(
                                                                   ref.watch(syncMergeServiceProvider),
                                                                   ref.watch(fileDialogsProvider));
                                                           }};

} // namespace velkaris
