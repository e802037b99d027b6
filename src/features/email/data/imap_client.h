#pragma once

// A small IMAP client for reading one mailbox: connect (implicit TLS with
// full chain and host-name checks, or plain TCP upgraded with STARTTLS when
// the server offers it), log in, select, search, fetch headers and bodies by
// UID, log out. One client serves one connection and
// is used once.
//
// The password never crosses an unencrypted connection unless the caller
// allows it for a server that offers no encryption at all; otherwise the
// login fails with ImapPlaintextLoginException before anything is sent.
//
// Every wait is bounded: the connection attempt by its own limit, every
// later wait by the idle limit (no byte from the server for that long) and
// the whole session by the total limit, so a server that stops answering
// cannot hold the caller (and the background-task lock it may hold) for ever.

#include "features/email/data/imap_response_parser.h"
#include "features/email/data/imap_response_reader.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <vector>

class QSslSocket;

namespace velkaris {

struct ImapLimits {
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds idle{60000};
    std::chrono::milliseconds total{300000};
    // A message above this size is not fetched (or, announced larger than
    // the server said, read, dropped and skipped).
    qint64 maxLiteral = ImapResponseReader::kDefaultMaxLiteral;
    // A message's header above this size is dropped and the message skipped.
    qint64 maxHeader = qint64(1) * 1024 * 1024;
    // The message sources one check holds at most, added up: what does not
    // fit waits for the next check.
    qint64 bodyBudget = ImapResponseReader::kDefaultMaxLiteral;
};

class ImapClient : public QObject {
    Q_OBJECT
public:
    ImapClient(QSslConfiguration tls, ImapLimits limits, QObject* parent = nullptr);
    ~ImapClient() override;

    // Without `useSsl` the connection is upgraded with STARTTLS when the
    // server offers it. A port outside 1 to 65535 is refused.
    QCoro::Task<> connectToServer(QString host, int port, bool useSsl);
    // Whether a login may send the password over a connection that stayed
    // unencrypted because the server offers no STARTTLS.
    void setPlaintextLoginAllowed(bool allowed) { m_plaintextAllowed = allowed; }
    bool isEncrypted() const;
    QCoro::Task<> login(QString user, QString password);
    // SELECT with the mailbox name in double quotes; the mailbox's
    // UIDVALIDITY, 0 when the server names none.
    QCoro::Task<qint64> select(QString mailbox);
    // SEARCH with one criterion; sequence numbers in the server's order, or
    // UIDs with `byUid` (UID SEARCH).
    QCoro::Task<QList<qint64>> search(QString criterion, bool byUid = false);
    // UID FETCH of the given UIDs with "(UID RFC822.SIZE BODY.PEEK[HEADER])",
    // in the server's order; headers above the header limit are none.
    QCoro::Task<std::vector<ImapFetchedMessage>> fetchHeaders(QList<qint64> uids);
    // UID FETCH of one message's whole source with BODY.PEEK[] (it stays
    // unseen); none when the server sent none or one above the size limit.
    QCoro::Task<std::optional<QByteArray>> fetchBody(qint64 uid);
    QCoro::Task<> logout();
    void disconnectFromServer();

    // What crossed the connection: bytes received, header and body fetches.
    qint64 bytesReceived() const { return m_bytesReceived; }
    int headerFetches() const { return m_headerFetches; }
    int bodyFetches() const { return m_bodyFetches; }

    // The text of an IMAP string argument: quoted when it is printable ASCII,
    // else none (it must be sent as a literal).
    static std::optional<QByteArray> quotedString(const QString& text);

private:
    // Suspends the caller until anything happens on the socket (bytes,
    // handshake, error, closing) or `limit` passes; true for activity.
    struct ActivityAwaiter {
        ImapClient* client;
        std::chrono::milliseconds limit;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        bool await_resume() const noexcept { return client->m_woke; }
    };
    ActivityAwaiter activity(std::chrono::milliseconds limit) { return ActivityAwaiter{this, limit}; }
    void wake(bool byActivity);

    // A command is text pieces with literals between them.
    struct CommandPiece {
        QByteArray text;
        bool literal = false;
    };
    static CommandPiece plainPiece(QByteArray text) { return CommandPiece{std::move(text), false}; }
    QCoro::Task<std::vector<ImapRawResponse>> run(std::vector<CommandPiece> pieces);
    QCoro::Task<ImapRawResponse> nextResponse();
    QCoro::Task<> waitForActivity(std::chrono::milliseconds limit);
    QCoro::Task<> waitUntilEncrypted(std::chrono::milliseconds limit);
    QCoro::Task<> startTls(QString host);
    void throwIfBroken() const;
    std::chrono::milliseconds remainingTotal() const;

    QSslConfiguration m_tls;
    ImapLimits m_limits;
    QPointer<QSslSocket> m_socket;
    ImapResponseReader m_reader;
    QElapsedTimer m_started;
    int m_nextTag = 1;
    QString m_socketError;
    QString m_byeText;
    bool m_closed = false;
    std::coroutine_handle<> m_waiter;
    QTimer m_waitTimer;
    bool m_woke = false;
    bool m_plaintextAllowed = false;
    QList<QByteArray> m_capabilities;
    qint64 m_bytesReceived = 0;
    int m_headerFetches = 0;
    int m_bodyFetches = 0;
};

} // namespace velkaris
