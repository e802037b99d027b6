#pragma once

// A small HTTPS (or plain HTTP) server on 127.0.0.1 for the client tests. It
// answers every complete request and records what it saw, so tests can tell
// whether (and how often) a request reached it. Without a route for a path it
// gives the fixed `responseBody` / `responseStatus`; a route gives that path
// its own status, content type, headers, delay, redirect target or a long or
// slowly dripping body.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <utility>

namespace velkaris::test {

// A self-signed certificate for "localhost" and 127.0.0.1, made with a fresh
// P-256 key.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static TestCertificate generate(const QByteArray& commonName = "localhost");
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The first header of that name (any letter case), or empty.
    QByteArray header(const QByteArray& name) const;
};

// The answer for one path.
struct TestRoute {
    int status = 200;
    // Empty: no Content-Type header at all.
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Milliseconds before the status line is sent.
    int delayMs = 0;
    // Greater than the body: the body is repeated up to this many bytes and
    // sent in pieces as the connection takes them (Content-Length announces
    // the whole length).
    qint64 totalLength = 0;
    // Greater than 0: after the headers one piece of `dripBytes` bytes is sent
    // every `dripIntervalMs` milliseconds, so the transfer never goes idle.
    int dripIntervalMs = 0;
    int dripBytes = 16;

    static TestRoute page(QByteArray body, int status = 200) {
        TestRoute r;
        r.body = std::move(body);
        r.status = status;
        return r;
    }
    static TestRoute redirect(const QByteArray& location, int status = 302) {
        TestRoute r;
        r.status = status;
        r.headers.append({"Location", location});
        return r;
    }
};

class HttpsTestServer : public QTcpServer {
    Q_OBJECT
public:
    // Without a certificate the server speaks plain HTTP.
    explicit HttpsTestServer(const TestCertificate* tls = nullptr);

    quint16 start();
    // "http(s)://127.0.0.1:<port>" followed by `path`.
    QString urlFor(const QString& path) const;

    // Paths without a route.
    QByteArray responseBody = "ok";
    int responseStatus = 200;
    // The path is compared without its query.
    void route(const QByteArray& path, TestRoute answer) { m_routes.insert(path, std::move(answer)); }

    int connections = 0;
    int handshakes = 0;
    int disconnections = 0;
    qint64 applicationBytesReceived = 0;
    // Response bytes (headers and body) handed to the sockets.
    qint64 bytesSent = 0;
    QList<ReceivedRequest> requests;
    int requestsFor(const QByteArray& path) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& path);
    void respond(QTcpSocket* socket, const TestRoute& route);
    void writeCounted(QTcpSocket* socket, const QByteArray& data);

    const TestCertificate* m_tls;
    QHash<QByteArray, TestRoute> m_routes;
};

} // namespace velkaris::test
