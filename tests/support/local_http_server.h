#pragma once

// A small HTTP/1.1 server on 127.0.0.1 whose answers come from a handler:
// the base of the test servers that play a web API (Drive, OAuth). Requests
// with a Content-Length body and kept-alive connections are understood;
// chunked request bodies are not (the clients under test never send them).
//
// The server can run on a thread of its own, so that a benchmark tells the
// server's time from the client's; the handler then runs on that thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QThread;

namespace velkaris::test {

struct HttpRequest {
    QByteArray method;
    // The request target as sent ("/drive/v3/files?q=...").
    QByteArray target;
    // The decoded path and query.
    QString path;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The first header of that name (any letter case), or empty.
    QByteArray header(const QByteArray& name) const;
    // The query item's fully decoded value ("+" stays a plus).
    QString param(const QString& key) const;
    bool hasParam(const QString& key) const { return query.hasQueryItem(key); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json; charset=UTF-8";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Never answered: the connection stays open and silent.
    bool stall = false;
    // Announced instead of the body's true length (the connection then
    // waits for bytes that never come).
    std::optional<qint64> announcedLength;

    static HttpResponse json(QByteArray body, int status = 200) {
        HttpResponse r;
        r.body = std::move(body);
        r.status = status;
        return r;
    }
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Listens on 127.0.0.1 (a free port) and returns the port; with
    // `ownThread` the server lives on a thread of its own.
    quint16 start(bool ownThread = false);
    // "http://127.0.0.1:<port>/".
    QString baseUrl() const;
    // Drops every open connection (a stalled answer included).
    void closeConnections();

    // Nanoseconds the server spent answering requests: from having a whole
    // request to the kernel having taken the whole answer.
    std::int64_t busyNanos() const { return m_busyNanos.load(); }
    int requestCount() const { return m_requests.load(); }
    // Connections accepted so far (a client that keeps its connection alive
    // opens one).
    int connectionCount() const { return m_connections.load(); }

private:
    struct State;
    void listen();

    Handler m_handler;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::atomic<std::int64_t> m_busyNanos{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_connections{0};
};

} // namespace velkaris::test
