#pragma once

// A small HTTPS (or plain HTTP) server on 127.0.0.1 for the client tests: it
// answers every complete request with a fixed response and records what it
// saw, so tests can tell whether a request ever reached it.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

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
};

class HttpsTestServer : public QTcpServer {
    Q_OBJECT
public:
    // Without a certificate the server speaks plain HTTP.
    explicit HttpsTestServer(const TestCertificate* tls = nullptr);

    quint16 start();
    QByteArray responseBody = "ok";
    int responseStatus = 200;

    int connections = 0;
    int handshakes = 0;
    int disconnections = 0;
    qint64 applicationBytesReceived = 0;
    QList<ReceivedRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket* socket);
    const TestCertificate* m_tls;
};

} // namespace velkaris::test
