/*
 * Runs PinnedHttpClient against real servers on the loopback interface and checks which
 * connections it accepts, what reaches the server and how failures are reported. The client is
 * given one allowed host and a list of certificate pins; the server side counts connections,
 * handshakes and requests, so a refusal can be shown to have come before the request was sent.
 * Client and server share one thread and one event loop, which moves only while syncWait or
 * pumpEvents runs, so the server's counters have to be waited for.
 */
#include "core/network/network_exceptions.h"
#include "core/network/network_failure.h"
#include "core/network/pinned_http_client.h"

#include "support/https_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

using namespace velkaris;
using velkaris::test::HttpsTestServer;
using velkaris::test::syncWait;
using velkaris::test::TestCertificate;

namespace {

class PinnedHttpClientTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share both certificates and must not change
    // them.
    static void SetUpTestSuite() {
        serverCert = new TestCertificate(TestCertificate::generate("server"));
        otherCert = new TestCertificate(TestCertificate::generate("other"));
    }
    static void TearDownTestSuite() {
        delete serverCert;
        delete otherCert;
    }

    static QString pinOf(const TestCertificate& c) { return PinnedHttpClient::pinForCertificate(c.certificate.toDer()); }

    QUrl urlOf(quint16 port, const QString& scheme = QStringLiteral("https"), const QString& host = "127.0.0.1") {
        return QUrl(QStringLiteral("%1://%2:%3/rpc").arg(scheme, host).arg(port));
    }

    // Runs the event loop until `done` holds or two seconds pass.
    static bool waitUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 2000) test::pumpEvents(10);
        // Asked once more after the loop, so that a condition met by the last round of events
        // still counts.
        return done();
    }

    // Runs the task and returns the E it threw, by value, so that the caller can look at it
    // further. An exception of another type is not caught here and fails the test as it passes
    // through. When nothing is thrown the failure is recorded and an E with the text "none" is
    // returned, so E must be constructible from a QString.
    template <class E>
    static E expectFailure(QCoro::Task<HttpResponse> task) {
        try {
            syncWait(std::move(task));
        } catch (const E& e) {
            return e;
        }
        ADD_FAILURE() << "no " << typeid(E).name() << " was thrown";
        return E(QStringLiteral("none"));
    }

    // serverCert is what the TLS servers here present. otherCert is never presented; it only lends
    // a pin that no server matches.
    static inline TestCertificate* serverCert = nullptr;
    static inline TestCertificate* otherCert = nullptr;
};

// Trusts `cert` as a root for the default certificate check while alive.
class TrustedRoot {
public:
    // The default configuration belongs to the whole process, so it is saved whole and put back by
    // the destructor. Objects of this class that overlap must end in the reverse order of their
    // making, or an older setting is restored over a newer one.
    explicit TrustedRoot(const QSslCertificate& cert) : m_saved(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration conf = m_saved;
        conf.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    ~TrustedRoot() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

TEST_F(PinnedHttpClientTest, PinnedRequestIsAnsweredWithItsWholeBodyOnAConnectionOfItsOwn) {
    HttpsTestServer server(serverCert);
    // 300 * 1024 + 3 = 307203 bytes, too many to count on a single read. The different ending
    // shows up a body that lost its tail.
    server.responseBody = QByteArray(300 * 1024, 'x') + "end";
    const quint16 port = server.start();
    // The matching pin stands second, so the client has to try the whole list and not just its
    // first entry.
    PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*otherCert), pinOf(*serverCert)});

    // send hands back a response whose body is still to be read, while get, used below, returns
    // the body already collected.
    auto response = syncWait(client.send({"POST", urlOf(port), {{"Content-Type", "application/json"}}, "{\"id\":1}"}));
    ASSERT_EQ(response->statusCode(), 200);
    EXPECT_EQ(response->header("content-type"), "application/json");
    EXPECT_EQ(syncWait(response->readAll()), server.responseBody);
    EXPECT_TRUE(response->isClosed());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].body, "{\"id\":1}");
    // The connection is dropped once the body has been read.
    EXPECT_TRUE(waitUntil([&] { return server.disconnections == 1; }));

    // The next request makes, and checks, a new connection.
    const HttpResponse second = syncWait(client.get(urlOf(port)));
    EXPECT_EQ(second.body.size(), server.responseBody.size());
    // One handshake for each request; a reused connection would leave this at 1.
    EXPECT_EQ(server.handshakes, 2);
}

TEST_F(PinnedHttpClientTest, CancelledBodyClosesTheConnection) {
    HttpsTestServer server(serverCert);
    // 4,194,304 bytes, far more than a first chunk is likely to hold, so that cancel meets a body
    // still on its way.
    server.responseBody = QByteArray(4 * 1024 * 1024, 'y');
    const quint16 port = server.start();
    PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*serverCert)});

    auto response = syncWait(client.send({"GET", urlOf(port), {}, {}}));
    EXPECT_FALSE(syncWait(response->readChunk()).isEmpty());
    response->cancel();
    // After cancel an empty chunk marks the end, and data that had already arrived is not handed
    // out.
    EXPECT_TRUE(syncWait(response->readChunk()).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server.disconnections == 1; }));
}

TEST_F(PinnedHttpClientTest, ServerMatchingNoPinNeverReceivesTheRequest) {
    HttpsTestServer server(serverCert);
    const quint16 port = server.start();
    // Trusted by the platform or not, a certificate outside the pins is refused.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        // Filled only in the second round and emptied at the end of it, which takes the root out
        // of the default configuration again.
        std::optional<TrustedRoot> root;
        if (trusted) root.emplace(serverCert->certificate);
        PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*otherCert)});
        const auto error = expectFailure<TlsHandshakeException>(client.post(urlOf(port), "secret-request"));
        EXPECT_FALSE(isNetworkFailure(std::make_exception_ptr(error)));
    }
    // Two rounds must have made at least two connections. Without this check the zeros below could
    // also mean that the client never got as far as the server.
    EXPECT_GE(server.connections, 2);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(server.applicationBytesReceived, 0);
}

TEST_F(PinnedHttpClientTest, WithoutPinsThePlatformTrustStoreDecides) {
    HttpsTestServer server(serverCert);
    const quint16 port = server.start();
    PinnedHttpClient client(QStringLiteral("127.0.0.1"), {});

    // With an empty pin list the usual certificate check applies, and it refuses a self-signed
    // certificate that is not among the roots.
    expectFailure<TlsHandshakeException>(client.get(urlOf(port)));
    EXPECT_TRUE(server.requests.isEmpty());

    TrustedRoot root(serverCert->certificate);
    // A new client is made once the root is in place, so the result does not hang on when a client
    // reads the default configuration.
    PinnedHttpClient trusting(QStringLiteral("127.0.0.1"), {});
    EXPECT_EQ(syncWait(trusting.get(urlOf(port))).body, "ok");
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(PinnedHttpClientTest, RefusedAddressesCauseNoTraffic) {
    HttpsTestServer plain;
    const quint16 port = plain.start();
    struct Case {
        QStringList pins;
        QUrl url;
        QString message;
    };
    // Each row breaks one rule only: a wrong scheme comes with the allowed host, and a wrong host
    // with https. "localhost" is refused although it leads to the same machine, because the host
    // is compared as a name and not by the address it resolves to.
    const QList<Case> cases{
        {{}, urlOf(port, "http"), "https_required"},
        {{pinOf(*serverCert)}, urlOf(port, "http"), "https_required"},
        {{pinOf(*serverCert)}, urlOf(port, "ftp"), "https_required"},
        {{pinOf(*serverCert)}, urlOf(port, "https", "localhost"), "host_not_allowed:localhost"},
        {{}, urlOf(port, "https", "127.0.0.2"), "host_not_allowed:127.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        PinnedHttpClient client(QStringLiteral("127.0.0.1"), c.pins);
        const auto error = expectFailure<TlsPinningException>(client.get(c.url));
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.toString(), "TlsPinningException: " + c.message);
    }
    // A connection that was made would be counted only once the event loop runs, so the loop gets
    // 20 ms before the zero is believed.
    test::pumpEvents(20);
    EXPECT_EQ(plain.connections, 0);
}

TEST_F(PinnedHttpClientTest, AllowedHostIsComparedWithoutLetterCase) {
    HttpsTestServer server(serverCert);
    const quint16 port = server.start();
    // QUrl puts the scheme and host of an address into lower case by itself, so the mixed case
    // left for the client to deal with is in the allowed host.
    PinnedHttpClient client(QStringLiteral("LocalHost"), {pinOf(*serverCert)});
    EXPECT_EQ(syncWait(client.get(urlOf(port, "HTTPS", "localhost"))).statusCode, 200);
}

TEST_F(PinnedHttpClientTest, HttpErrorStatusIsAResponseNotAFailure) {
    HttpsTestServer server(serverCert);
    // The TLS check passes here, so a 401 has to come back with its body for the caller to judge,
    // without an exception.
    server.responseStatus = 401;
    server.responseBody = "{\"error\":\"unauthorised\"}";
    const quint16 port = server.start();
    PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*serverCert)});
    const HttpResponse response = syncWait(client.post(urlOf(port), "{}"));
    EXPECT_EQ(response.statusCode, 401);
    EXPECT_EQ(response.body, server.responseBody);
}

TEST_F(PinnedHttpClientTest, UnreachableServerIsANetworkFailure) {
    quint16 port = 0;
    {
        // Listening for a moment yields a port that was free just now. The server's destructor
        // closes it at the end of the block, so the connection is refused.
        HttpsTestServer closed(serverCert);
        port = closed.start();
    }
    PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*serverCert)});
    try {
        syncWait(client.get(urlOf(port)));
        FAIL() << "the request succeeded";
    } catch (const SocketException& e) {
        // current_exception keeps the full type of what was thrown, while make_exception_ptr(e)
        // would copy only the SocketException part.
        EXPECT_TRUE(isNetworkFailure(std::current_exception())) << e.what();
    }
}

// A loopback server that resets every connection (RST, not a clean close),
// either at once or after the client's first bytes (mid-handshake).
class ResettingServer : public QObject {
public:
    explicit ResettingServer(bool afterFirstBytes) : m_afterFirstBytes(afterFirstBytes) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                if (!m_afterFirstBytes) {
                    reset(socket);
                    continue;
                }
                // Under TLS the client speaks first, so its first bytes belong to the handshake
                // and the reset falls in the middle of it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { reset(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    static void reset(QTcpSocket* socket) {
        // Lingering switched on with a time of zero makes closing the socket drop unsent data and
        // send RST. It has to be set before abort, after which the descriptor is gone.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
        // Deleted later because this may be running inside the socket's own readyRead signal.
        socket->deleteLater();
    }

    QTcpServer m_server;
    bool m_afterFirstBytes;
};

TEST_F(PinnedHttpClientTest, AConnectionResetIsANetworkFailure) {
    for (const bool afterFirstBytes : {false, true}) {
        SCOPED_TRACE(afterFirstBytes ? "reset during the handshake" : "reset on accept");
        ResettingServer server(afterFirstBytes);
        PinnedHttpClient client(QStringLiteral("127.0.0.1"), {pinOf(*serverCert)});
        try {
            syncWait(client.get(urlOf(server.port())));
            ADD_FAILURE() << "the request succeeded";
        } catch (const std::exception& e) {
            // The type of the exception is left open, as a reset may surface at different stages;
            // what counts is that it is sorted as a network failure.
            EXPECT_TRUE(isNetworkFailure(std::current_exception())) << e.what();
        }
    }
}

} // namespace
