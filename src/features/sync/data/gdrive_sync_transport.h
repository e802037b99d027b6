#pragma once

// Sync files in one Google Drive folder, addressed by its Drive id. Listings
// carry the Drive file id and, from the file's properties, the writer's
// device id, hash, export time and a manifest of at most 27 fingerprints.
// The provider holds the REST transport (GDriveRestSyncTransport) under the
// provider's sign-in service.

#include "core/di/provider_container.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/domain/sync_file_meta.h"
#include "features/sync/domain/sync_index_file.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

class GDriveSyncTransport {
public:
    virtual ~GDriveSyncTransport() = default;

    virtual QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) = 0;
    // Sorted by file name; trashed files left out.
    virtual QCoro::Task<std::vector<SyncFileMeta>> listDeltas(QString folderId) = 0;
    // By id, else by name in the folder; GDriveSyncException "file_not_found".
    virtual QCoro::Task<QByteArray> readDelta(std::optional<QString> remoteFileId, QString fileName,
                                              QString folderId) = 0;
    // Always creates a new file; the meta becomes the file's properties.
    virtual QCoro::Task<> writeDelta(QByteArray bytes, QString folderId, SyncFileMeta meta) = 0;
    // Replaces the file of that name, or creates it.
    virtual QCoro::Task<> writeIndex(QByteArray bytes, QString fileName, QString folderId) = 0;
    // Nothing when no file has the name.
    virtual QCoro::Task<> deleteDelta(QString fileName, QString folderId) = 0;
    virtual QCoro::Task<QString> ensureSyncFolderId(std::optional<QString> storedFolderId) = 0;
    // Deletes every file of the sync folder (erasing all data).
    virtual QCoro::Task<> deleteAllSyncFiles(QString folderId) = 0;

    // The transport over Drive's REST API, signed in through `auth`.
    static std::shared_ptr<GDriveSyncTransport> overRestApi(std::shared_ptr<GDriveAuthService> auth);
};

// The transport of a program without a Drive client: nobody is signed in.
class UnavailableGDriveSyncTransport : public GDriveSyncTransport {
public:
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) override;
    QCoro::Task<std::vector<SyncFileMeta>> listDeltas(QString folderId) override;
    QCoro::Task<QByteArray> readDelta(std::optional<QString> remoteFileId, QString fileName,
                                      QString folderId) override;
    QCoro::Task<> writeDelta(QByteArray bytes, QString folderId, SyncFileMeta meta) override;
    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName, QString folderId) override;
    QCoro::Task<> deleteDelta(QString fileName, QString folderId) override;
    QCoro::Task<QString> ensureSyncFolderId(std::optional<QString> storedFolderId) override;
    QCoro::Task<> deleteAllSyncFiles(QString folderId) override;
};

inline const Provider<GDriveSyncTransport> gdriveSyncTransportProvider{
    "gdriveSyncTransportProvider", [](Ref& ref) -> std::shared_ptr<GDriveSyncTransport> {
        return GDriveSyncTransport::overRestApi(ref.watch(gdriveAuthServiceProvider));
    }};

} // namespace velkaris
