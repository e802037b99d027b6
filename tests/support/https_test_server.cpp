/*
 * Makes short-lived self-signed certificates with OpenSSL and serves canned HTTP/1.1 answers over
 * plain or TLS sockets, driven by Qt signals. A new connection is wrapped in a socket and handed
 * to `serve`, which gathers bytes until a request is complete, records it and passes its path to
 * `answer`. That picks the fixed response or a route, and `respond` sends a route's body at once,
 * on a timer or as the socket drains. Nothing here blocks, so the server's thread must run an
 * event loop for requests to be answered. The counters and the request list are shared by all
 * connections.
 */
#include "support/https_test_server.h"

#include <QSslSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace velkaris::test {

namespace {

// The pointer from `BIO_get_mem_data` belongs to the BIO; the returned array is a copy and
// outlives it.
QByteArray pemOf(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<int>(size));
}

// The certificate is passed as both issuer and subject because it signs itself. `X509_add_ext`
// stores a copy, so the extension is still ours to free.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr)
        throw std::runtime_error("test certificate: bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

TestCertificate TestCertificate::generate(const QByteArray& commonName) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("test certificate: OpenSSL failed");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
    // Valid from an hour ago until a day from now, so a slightly slow clock doesn't reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // The signature covers the names, dates, key and extensions, so all of them must be set before
    // this.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("test certificate: sign");

    // PEM text in memory carries the certificate and key from OpenSSL's types to Qt's.
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), cert.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    TestCertificate out;
    out.certificate = QSslCertificate(pemOf(certBio.get()), QSsl::Pem);
    out.key = QSslKey(pemOf(keyBio.get()), QSsl::Ec, QSsl::Pem);
    // Qt reports unreadable PEM with a null object, not an exception.
    if (out.certificate.isNull() || out.key.isNull())
        throw std::runtime_error("test certificate: Qt refused it");
    return out;
}

QByteArray ReceivedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Only the pointer is kept and each new connection reads it, so the certificate must outlive the
// server.
HttpsTestServer::HttpsTestServer(const TestCertificate* tls) : m_tls(tls) {}

quint16 HttpsTestServer::start() {
    // Port 0 lets the system pick a free port, which is why callers need the returned number.
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test server: cannot listen");
    return serverPort();
}

QString HttpsTestServer::urlFor(const QString& path) const {
    // The path goes in last, so a percent escape in it, such as %20, isn't taken for a
    // placeholder.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(serverPort()).arg(path);
}

// The query is cut from the recorded path only: "/a?x=1" counts for "/a", but an argument with a
// query matches nothing.
int HttpsTestServer::requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const ReceivedRequest& r : requests) {
        if (r.path.split('?').value(0) == path)
            ++count;
    }
    return count;
}

void HttpsTestServer::incomingConnection(qintptr descriptor) {
    ++connections;
    if (m_tls == nullptr) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        return;
    }
    // A failed handshake still counts in `connections` but not in `handshakes`. Certificate, key
    // and handlers are in place before encryption starts.
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(m_tls->certificate);
    socket->setPrivateKey(m_tls->key);
    connect(socket, &QSslSocket::encrypted, this, [this] { ++handshakes; });
    serve(socket);
    socket->startServerEncryption();
}

void HttpsTestServer::writeCounted(QTcpSocket* socket, const QByteArray& data) {
    bytesSent += data.size();
    socket->write(data);
}

void HttpsTestServer::serve(QTcpSocket* socket) {
    // Shared with the handler below, so unfinished input lasts from one `readyRead` to the next.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        ++disconnections;
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        const QByteArray data = socket->readAll();
        applicationBytesReceived += data.size();
        *buffer += data;
        // One read may bring part of a request or several at once. An incomplete one stays in the
        // buffer and is parsed again from its start when more arrives.
        for (;;) {
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            qsizetype length = 0;
            ReceivedRequest request;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray trimmed = lines[i].trimmed();
                const qsizetype colon = trimmed.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray key = trimmed.left(colon).trimmed();
                const QByteArray value = trimmed.mid(colon + 1).trimmed();
                request.headers.append({key, value});
                if (key.compare("content-length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n": with the header end at 50 and a length of 10,
            // 64 bytes are needed.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.path = requestLine.value(1);
            request.body = buffer->mid(headerEnd + 4, length);
            requests.append(request);
            buffer->remove(0, headerEnd + 4 + length);
            answer(socket, request.path.split('?').value(0));
        }
    });
}

void HttpsTestServer::answer(QTcpSocket* socket, const QByteArray& path) {
    const auto routeIt = m_routes.constFind(path);
    if (routeIt == m_routes.constEnd()) {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(responseStatus) + " Status\r\n";
        response +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(responseBody.size()) +
            "\r\n\r\n" + responseBody;
        writeCounted(socket, response);
        return;
    }
    // A copy, so changing the route during the delay doesn't alter this answer. With the socket as
    // context, the delayed call is dropped if the socket is deleted first.
    const TestRoute route = *routeIt;
    if (route.delayMs > 0) {
        QTimer::singleShot(route.delayMs, socket, [this, socket, route] { respond(socket, route); });
        return;
    }
    respond(socket, route);
}

void HttpsTestServer::respond(QTcpSocket* socket, const TestRoute& route) {
    // The whole body: `totalLength` bytes of the repeated body, or the body itself.
    const QByteArray unit = route.body.isEmpty() ? QByteArray(" ") : route.body;
    // A `totalLength` below the body's size has no effect, so the body is never cut short.
    const qint64 total = std::max<qint64>(route.totalLength, route.body.size());
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
    if (!route.contentType.isEmpty())
        head += "Content-Type: " + route.contentType + "\r\n";
    for (const auto& [key, value] : route.headers)
        head += key + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(total) + "\r\n\r\n";
    writeCounted(socket, head);

    if (route.dripIntervalMs <= 0 && total == route.body.size()) {
        writeCounted(socket, route.body);
        return;
    }
    // Sends the next `count` bytes of the (repeated) body.
    auto offset = std::make_shared<qint64>(0);
    // Returns whether bytes remain. The offset is shared because the callbacks hold copies of this
    // lambda. With unit "abc", total 8 and offset 2, a count of 4 takes "c", wraps to "abc" and
    // moves the offset to 6; the next call sends "ab" and returns false.
    auto sendMore = [this, socket, unit, total, offset](qint64 count) {
        QByteArray piece;
        while (piece.size() < count && *offset + piece.size() < total) {
            // `unit` is a single space when the body is empty, so this never divides by zero.
            const qint64 at = (*offset + piece.size()) % unit.size();
            const qint64 take =
                std::min<qint64>({unit.size() - at, count - piece.size(), total - *offset - piece.size()});
            piece += unit.mid(at, take);
        }
        *offset += piece.size();
        if (!piece.isEmpty())
            writeCounted(socket, piece);
        return *offset < total;
    };
    if (route.dripIntervalMs > 0) {
        auto* timer = new QTimer(socket);
        // At least one byte per tick, or the transfer would never finish.
        const qint64 drip = std::max(1, route.dripBytes);
        connect(timer, &QTimer::timeout, socket, [timer, sendMore, drip] {
            if (!sendMore(drip))
                timer->stop();
        });
        timer->start(route.dripIntervalMs);
        return;
    }
    // A long body goes out as the connection drains, so the bytes counted as
    // sent are about what the peer has taken (plus the socket buffers).
    constexpr qint64 kPiece = 16 * 1024;
    // Tops the queue up to at least 16 KiB, then waits for `bytesWritten` to call it again. Once
    // the body is out, further calls send nothing, so the connection can stay in place for later
    // requests on this socket.
    auto pump = [socket, sendMore] {
        while (socket->bytesToWrite() < kPiece) {
            if (!sendMore(kPiece))
                return;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

} // namespace velkaris::test
