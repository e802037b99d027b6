#pragma once

// Sync files in the folder "Documents/velkaris-sync/" of the application's
// iCloud container. Listings carry no hash and no fingerprints. The provider
// holds the transport over the platform's document storage
// (DocumentStorageICloudSyncTransport); on a platform without iCloud its
// storage answers unavailable.

#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "platform/icloud_document_storage.h"
#include "features/sync/domain/sync_file_meta.h"
#include "features/sync/domain/sync_index_file.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

namespace velkaris {

class ICloudSyncTransport {
public:
    virtual ~ICloudSyncTransport() = default;

    virtual QCoro::Task<std::vector<SyncIndexFile>> listIndices() = 0;
    // Sorted by file name; folders and the marker file left out.
    virtual QCoro::Task<std::vector<SyncFileMeta>> listDeltas() = 0;
    // ICloudSyncException "icloud_file_pending" when the download never comes.
    virtual QCoro::Task<QByteArray> readDelta(QString fileName) = 0;
    virtual QCoro::Task<> writeDelta(QByteArray bytes, SyncFileMeta meta) = 0;
    virtual QCoro::Task<> writeIndex(QByteArray bytes, QString fileName) = 0;
    // Nothing when the file does not exist.
    virtual QCoro::Task<> deleteDelta(QString fileName) = 0;
    virtual QCoro::Task<> ensureSyncDirectory() = 0;
    // Deletes every file of the sync folder, the marker included (erasing all data).
    virtual QCoro::Task<> deleteAllSyncFiles() = 0;

    // The writer's device id from a sync file's name: the text before the
    // first "_" of the name without its extension, or "unknown" when no "_"
    // follows the first character. All file transports use this rule.
    static QString deviceIdFromFileName(const QString& fileName);
    // The transport over the platform's document storage; downloads and
    // uploads pass through `temporaryFolder`.
    static std::shared_ptr<ICloudSyncTransport> overDocumentStorage(std::shared_ptr<ICloudDocumentStorage> storage,
                                                                    QString temporaryFolder);
};

class UnavailableICloudSyncTransport : public ICloudSyncTransport {
public:
    QCoro::Task<std::vector<SyncIndexFile>> listIndices() override;
    QCoro::Task<std::vector<SyncFileMeta>> listDeltas() override;
    QCoro::Task<QByteArray> readDelta(QString fileName) override;
    QCoro::Task<> writeDelta(QByteArray bytes, SyncFileMeta meta) override;
    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName) override;
    QCoro::Task<> deleteDelta(QString fileName) override;
    QCoro::Task<> ensureSyncDirectory() override;
    QCoro::Task<> deleteAllSyncFiles() override;
};

inline const Provider<ICloudSyncTransport> icloudSyncTransportProvider{
    "icloudSyncTransportProvider", [](Ref& ref) -> std::shared_ptr<ICloudSyncTransport> {
        return ICloudSyncTransport::overDocumentStorage(ref.watch(icloudDocumentStorageProvider),
                                                        ref.watch(appDirectoriesProvider)->temporary());
    }};

} // namespace velkaris
