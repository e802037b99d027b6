#pragma once

// The sync files in one Google Drive folder "velkaris-sync" at the root of
// the files this program created, through the Drive v3 REST API. Every
// operation first asks the sign-in service for a current client, so it fails
// with GDriveAuthException before any request when nobody is signed in.
//
// Requests run one after another on the interface thread's event loop; a
// listing asks for its next page as soon as a page's token has been read and
// reads the rest of that page while the server prepares the next one. Each
// has a stall limit: a request that sends or receives nothing for that long
// is aborted and fails with TransportTimeoutException, so a stalled server
// never holds a sync, a connect or an erase for good. Downloads are refused
// beyond the size a sync file of their kind can have (SyncFileLimits), before
// more than that is read. Drive ids are inserted into request paths only
// percent-encoded: an id never changes which resource a request addresses.

#include "features/sync/data/gdrive_api_client.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/gdrive_delta_app_properties.h"
#include "features/sync/data/gdrive_sync_transport.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace velkaris {

class GDriveRestSyncTransport : public GDriveSyncTransport {
public:
    static constexpr std::chrono::seconds kRequestStallLimit{60};
    static constexpr int kPageSize = 100;
    static inline const QString kFolderName = QStringLiteral("velkaris-sync");
    static inline const QString kFolderMimeType = QStringLiteral("application/vnd.google-apps.folder");

    explicit GDriveRestSyncTransport(std::shared_ptr<GDriveAuthService> auth,
                                     std::chrono::milliseconds stallLimit = kRequestStallLimit);
    ~GDriveRestSyncTransport() override;

    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) override;
    QCoro::Task<std::vector<SyncFileMeta>> listDeltas(QString folderId) override;
    QCoro::Task<QByteArray> readDelta(std::optional<QString> remoteFileId, QString fileName,
                                      QString folderId) override;
    QCoro::Task<> writeDelta(QByteArray bytes, QString folderId, SyncFileMeta meta) override;
    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName, QString folderId) override;
    QCoro::Task<> deleteDelta(QString fileName, QString folderId) override;
    QCoro::Task<QString> ensureSyncFolderId(std::optional<QString> storedFolderId) override;
    QCoro::Task<> deleteAllSyncFiles(QString folderId) override;

    // The listing query of a folder's files whose names contain
    // ".<extension>"; an empty extension lists every file of the folder.
    static QString folderQuery(const QString& folderId, const QString& extension = QString());
    // The query that finds one file of the folder by name; every "'" of the
    // name is written "\'".
    static QString nameQuery(const QString& folderId, const QString& fileName);

    struct Response {
        int status = 0;
        QByteArray body;
    };
    using Params = std::vector<std::pair<QString, QString>>;

private:
    struct Listed {
        QString id;
        QString name;
        std::optional<QString> size;
        std::optional<QString> modifiedTime;
        std::optional<GDriveDeltaAppProperties::Properties> appProperties;
    };
    // Reads one listing page in a single pass, straight into Listed records.
    class PageReader;

    QCoro::Task<Response> send(QByteArray verb, QUrl url, QString accessToken, QByteArray contentType,
                               QByteArray body, qint64 maxBody);
    // The two halves of send: `start` hands the request to the network stack
    // at once; `receive` takes the reply over (it is deleted however the
    // call ends) and reads its answer.
    QNetworkReply* start(const QByteArray& verb, const QUrl& url, const QString& accessToken,
                         const QByteArray& contentType, const QByteArray& body);
    // `arrived` sees the body so far each time more of it came in.
    QCoro::Task<Response> receive(QPointer<QNetworkReply> reply, QUrl url, qint64 maxBody,
                                  std::function<void(const QByteArray&)> arrived = {});
    // Hands every listed file to `take`, page by page: a page's files as soon
    // as the page has been read, while the server prepares the next one.
    QCoro::Task<> list(GDriveApiClient client, QString q, QString fields, std::optional<int> pageSize,
                       bool allPages, std::function<void(Listed&&)> take);
    QCoro::Task<std::vector<Listed>> list(GDriveApiClient client, QString q, QString fields,
                                          std::optional<int> pageSize, bool allPages);
    QCoro::Task<std::optional<QString>> fileIdByName(GDriveApiClient client, QString folderId,
                                                     QString fileName);
    QCoro::Task<QByteArray> download(GDriveApiClient client, QString fileId, qint64 cap);
    // The files' contents in the order of their ids.
    QCoro::Task<std::vector<QByteArray>> downloadAll(GDriveApiClient client, std::vector<QString> fileIds, qint64 cap);
    static QUrl mediaUrl(const GDriveApiClient& client, const QString& fileId);
    QCoro::Task<QString> upload(GDriveApiClient client, QByteArray verb, std::optional<QString> fileId,
                                QByteArray metadata, QByteArray content);
    QCoro::Task<bool> folderExists(GDriveApiClient client, QString folderId);

    static QUrl url(const GDriveApiClient& client, const QString& encodedPath, const Params& params);
    static QString encodedId(const QString& id);
    static SyncFileMeta metaFor(Listed&& file);

    std::shared_ptr<GDriveAuthService> m_auth;
    std::chrono::milliseconds m_stallLimit;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace velkaris
