#pragma once

// A Google Drive v3 files API of our own on 127.0.0.1, for the Drive
// transport's tests and benchmarks. It keeps files in memory and is strict
// where the real service is: a bearer token is required, `q` is parsed (an
// unescaped apostrophe in a string is a bad request), `pageSize` must lie in
// 1..1000, a page token must be one it gave for the same query, `fields`
// must name known fields and shapes the answer, `spaces` must be "drive",
// multipart uploads are parsed part by part, app properties are limited to
// 30 per file and 124 bytes of key and value each, and an update cannot set
// parents.
//
// Served: files.list, files.get (metadata and alt=media), files.create
// (metadata only and multipart upload), files.update (multipart), files.delete
// and about.get (the account's e-mail address).

#include "support/local_http_server.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris::test {

struct DriveTestFile {
    QString id;
    QString name;
    QString mimeType = QStringLiteral("application/octet-stream");
    QStringList parents;
    QByteArray content;
    std::vector<std::pair<QString, QString>> appProperties;
    bool trashed = false;
    qint64 modifiedMs = 0;
    qint64 order = 0;
};

struct DriveTestRequest {
    QByteArray method;
    QString path;
    // Decoded query parameters in the order sent.
    std::vector<std::pair<QString, QString>> params;
    QString param(const QString& key) const;
};

class DriveTestServer {
public:
    static inline const QString kToken = QStringLiteral("drive-test-token");
    static inline const QString kEmail = QStringLiteral("ada@example.test");

    DriveTestServer();
    quint16 start(bool ownThread = false);
    // The API root the transport is given ("http://127.0.0.1:<port>/").
    QString apiRoot() const { return m_http.baseUrl(); }

    // Direct access for set-up and checks.
    QString addFolder(const QString& name, bool trashed = false);
    QString addFile(const QString& name, const QString& parentId, QByteArray content,
                    std::vector<std::pair<QString, QString>> appProperties = {}, qint64 modifiedMs = 0);
    void setTrashed(const QString& id, bool trashed);
    std::vector<DriveTestFile> files() const;
    std::vector<DriveTestFile> childrenOf(const QString& parentId) const;
    std::vector<DriveTestRequest> requests() const;
    void clearRequests();

    // Requests this answers with true are never answered.
    void stallWhen(std::function<bool(const DriveTestRequest&)> predicate);
    void closeConnections() { m_http.closeConnections(); }
    std::int64_t busyNanos() const { return m_http.busyNanos(); }
    int connectionCount() const { return m_http.connectionCount(); }

    QString accessToken = kToken;
    // Downloads announce this length whatever their content is.
    std::optional<qint64> announcedDownloadLength;
    // Every listing after the first page hands out the first token it issued
    // again, so a client that trusts it pages round in a circle.
    bool repeatPageToken = false;

private:
    HttpResponse handle(const HttpRequest& request);
    HttpResponse list(const HttpRequest& request);
    HttpResponse get(const HttpRequest& request, const QString& id);
    HttpResponse create(const HttpRequest& request, bool upload);
    HttpResponse update(const HttpRequest& request, const QString& id);
    HttpResponse remove(const QString& id);
    QString newId();

    mutable QMutex m_mutex;
    LocalHttpServer m_http;
    std::map<QString, DriveTestFile> m_files;
    std::vector<DriveTestRequest> m_requests;
    std::function<bool(const DriveTestRequest&)> m_stall;
    // Issued page tokens: token -> (query, offset).
    std::map<QString, std::pair<QString, int>> m_pageTokens;
    qint64 m_nextOrder = 0;
    qint64 m_clockMs = 1'709'632'800'000;
};

} // namespace velkaris::test
