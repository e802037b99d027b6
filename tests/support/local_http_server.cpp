/*
 * Answers HTTP requests on the loopback address by calling a handler, either on the caller's
 * thread or on one of its own. listen() wires up the sockets; their readyRead code buffers bytes,
 * cuts out complete requests, calls the handler and writes the response. The sockets and their
 * buffers live in a shared State that is touched on the server's thread, so the destructor and
 * closeConnections() send their work there. The counters are atomic because a test may read them
 * from another thread.
 */
#include "support/local_http_server.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace velkaris::test {

namespace {

QByteArray reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// An absent item and an empty one both give an empty string; hasParam() tells them apart.
QString HttpRequest::param(const QString& key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

struct LocalHttpServer::State {
    struct Connection {
        QByteArray buffer;
        // Since when the connection owes an answer the kernel has not taken
        // yet; none while it owes nothing.
        std::optional<std::chrono::steady_clock::time_point> answeringSince;
    };
    std::unique_ptr<QTcpServer> server;
    // An entry appears with a socket's first bytes and goes when it disconnects, so an accepted
    // but still quiet socket is not in here.
    QHash<QTcpSocket*, Connection> connections;
};

LocalHttpServer::LocalHttpServer(Handler handler)
    : m_handler(std::move(handler)), m_state(std::make_shared<State>()) {}

LocalHttpServer::~LocalHttpServer() {
    // Sockets go with their server; their signals must not reach this
    // server's state while they are torn down.
    auto stop = [state = m_state] {
        for (QTcpSocket* socket : state->connections.keys())
            socket->disconnect();
        state->connections.clear();
        if (state->server) {
            // Catches the accepted sockets that have sent nothing yet and so have no entry in
            // connections.
            for (QTcpSocket* socket : state->server->findChildren<QTcpSocket*>())
                socket->disconnect();
        }
        state->server.reset();
    };
    if (m_thread) {
        // The server must be destroyed on the thread it lives on, so this waits for that thread to
        // run stop. Destroying the object from the handler would therefore wait for itself
        // forever.
        if (m_state->server)
            QMetaObject::invokeMethod(m_state->server.get(), stop, Qt::BlockingQueuedConnection);
        // The thread has to finish before its QThread object is destroyed.
        m_thread->quit();
        m_thread->wait();
    } else {
        stop();
    }
}

// Must run on the thread that is to own the server, as the QTcpServer and its sockets belong to
// the thread that creates them.
void LocalHttpServer::listen() {
    m_state->server = std::make_unique<QTcpServer>();
    QTcpServer* server = m_state->server.get();
    if (!server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("LocalHttpServer: cannot listen");
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            ++m_connections;
            // Room in the kernel for a whole answer: writing it then never
            // waits for the client to read, and the server's time is its own.
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8 * 1024 * 1024);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_state->connections.remove(socket);
                socket->deleteLater();
            });
            // The server is busy with a request from the moment it has all
            // of it until the kernel has taken the whole answer; answers that
            // overlap on one connection count once.
            const auto answered = [this, socket] {
                // Looked up anew on each call, because the entry may be gone by the time
                // bytesWritten arrives.
                const auto connection = m_state->connections.find(socket);
                if (connection == m_state->connections.end() || !connection->answeringSince ||
                    socket->bytesToWrite() > 0)
                    return;
                m_busyNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - *connection->answeringSince)
                                   .count();
                connection->answeringSince.reset();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, answered);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answered] {
                // Taken before parsing, so the time spent in the handler counts as busy.
                const auto received = std::chrono::steady_clock::now();
                auto& connection = m_state->connections[socket];
                QByteArray& buffer = connection.buffer;
                buffer += socket->readAll();
                // A client may send several requests without waiting; they are answered in order
                // until the buffer holds no complete one.
                for (;;) {
                    const qsizetype end = buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        break;
                    const QList<QByteArray> lines = buffer.left(end).split('\n');
                    HttpRequest request;
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    request.method = first.value(0);
                    request.target = first.value(1);
                    qint64 length = 0;
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const QByteArray line = lines[i].trimmed();
                        const qsizetype colon = line.indexOf(':');
                        // Skips lines with no colon or with nothing before it.
                        if (colon <= 0)
                            continue;
                        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                    }
                    length = request.header("Content-Length").toLongLong();
                    // Nothing has been removed from the buffer yet, so an incomplete request is
                    // parsed again from its start when more arrives. With the blank line at offset
                    // 50 and a length of 10, it takes 64 bytes. No Content-Length reads as 0.
                    if (buffer.size() < end + 4 + length)
                        break;
                    request.body = buffer.mid(end + 4, length);
                    buffer.remove(0, end + 4 + length);
                    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + request.target);
                    request.path = url.path(QUrl::FullyDecoded);
                    // The query is split while still encoded; decoded first, a "%26" inside a
                    // value would become a separator.
                    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
                    ++m_requests;
                    // A request the handler cannot make sense of (a JSON
                    // value of the wrong type, say) is refused as a real
                    // server would refuse it, instead of ending the process.
                    HttpResponse response;
                    try {
                        response = m_handler(request);
                    } catch (const std::exception& e) {
                        response.status = 400;
                        response.contentType = "text/plain";
                        response.body = QByteArray("Bad request: ") + e.what();
                    }
                    // No answer is owed, so no busy time starts. Requests already buffered behind
                    // this one are still handled.
                    if (response.stall)
                        continue;
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                                     reasonFor(response.status) + "\r\n";
                    // A 204 answer has no body, so it goes out without type, length and content.
                    if (!response.contentType.isEmpty() && response.status != 204)
                        out += "Content-Type: " + response.contentType + "\r\n";
                    for (const auto& [key, value] : response.headers)
                        out += key + ": " + value + "\r\n";
                    if (response.status != 204)
                        out += "Content-Length: " +
                               QByteArray::number(response.announcedLength.value_or(response.body.size())) + "\r\n";
                    out += "\r\n";
                    if (response.status != 204)
                        out += response.body;
                    // With several requests in the buffer, the first answer sets the start and
                    // later ones keep it, so the shared time is not added twice.
                    if (!connection.answeringSince)
                        connection.answeringSince = received;
                    socket->write(out);
                }
                // Hand the answer to the kernel now rather than on the next
                // pass of the event loop; what it cannot take yet follows on
                // bytesWritten.
                socket->flush();
                // If flush() passed everything on, the time is settled here at the latest; if
                // bytesWritten already did so, this call does nothing. The connection reference is
                // not used after flush(), which may end the connection and remove its entry.
                answered();
            });
        }
    });
}

quint16 LocalHttpServer::start(bool ownThread) {
    if (!ownThread) {
        listen();
        return m_port;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->start();
    // The QThread object itself belongs to the thread that made it, so a helper object moved to
    // the new thread is needed to run listen() there.
    auto* context = new QObject;
    context->moveToThread(m_thread.get());
    // An exception must not escape into the other thread's event loop; it is carried back and
    // thrown to the caller of start(). The blocking call keeps this local alive meanwhile and
    // makes m_port ready to read afterwards.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        context,
        [this, &error] {
            try {
                listen();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    context->deleteLater();
    if (error)
        std::rethrow_exception(error);
    return m_port;
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

// Needs an earlier start(). With an own thread it must not be called from the handler, as the
// blocking call would wait for the very thread it runs on.
void LocalHttpServer::closeConnections() {
    auto close = [state = m_state] {
        // keys() returns a copy, which matters because abort() emits disconnected and that handler
        // removes the entry from the map.
        const auto sockets = state->connections.keys();
        for (QTcpSocket* socket : sockets)
            socket->abort();
    };
    if (m_thread)
        QMetaObject::invokeMethod(m_state->server.get(), close, Qt::BlockingQueuedConnection);
    else
        close();
}

} // namespace velkaris::test
