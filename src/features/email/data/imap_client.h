#pragma once

// A small IMAP client for reading one mailbox: connect (implicit TLS with
// full chain and host-name checks, or plain TCP when the user chose it), log
// in, select, search, fetch by sequence numbers, log out. One client serves
// one connection and is used once.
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
    // A message above this size is read, dropped and skipped.
    qint64 maxLiteral = ImapResponseReader::kDefaultMaxLiteral;
};

class ImapClient : public QObject {
    Q_OBJECT
public:
    ImapClient(QSslConfiguration tls, ImapLimits limits, QObject* parent = nullptr);
    ~ImapClient() override;

    QCoro::Task<> connectToServer(QString host, int port, bool useSsl);
    QCoro::Task<> login(QString user, QString password);
    // SELECT with the mailbox name in double quotes.
    QCoro::Task<> select(QString mailbox);
    // SEARCH with one criterion; sequence numbers in the server's order.
    QCoro::Task<QList<qint64>> search(QString criterion);
    // FETCH of the given sequence numbers with "(BODY.PEEK[] ENVELOPE)"; the
    // bodies in the server's order.
    QCoro::Task<std::vector<ImapFetchedBody>> fetchWholeMessages(QList<qint64> sequenceNumbers);
    QCoro::Task<> logout();
    void disconnectFromServer();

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
};

} // namespace velkaris
