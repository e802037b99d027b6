/*
 * Runs an IMAP session over one socket as coroutines. A command is written, then responses are
 * read until the one with its tag arrives, and the untagged ones are returned for parsing. When no
 * complete response is buffered, the coroutine sleeps until wake resumes it on a socket signal or
 * a timeout. Signal handlers only record errors and closure; throwIfBroken turns them into
 * exceptions inside the coroutine. There is one waiter and one reader, so calls must not overlap;
 * their order is connectToServer, login, select, searches and fetches, then logout.
 */
#include "features/email/data/imap_client.h"

#include "features/email/data/imap_exception.h"

#include <QSslSocket>

namespace velkaris {

namespace imap_client_detail {

QString sslErrorsText(const QList<QSslError>& errors) {
    QStringList texts;
    for (const QSslError& e : errors)
        texts.append(e.errorString());
    return texts.join(QStringLiteral("; "));
}

} // namespace imap_client_detail

ImapClient::ImapClient(QSslConfiguration tls, ImapLimits limits, QObject* parent)
    : QObject(parent), m_tls(std::move(tls)), m_limits(limits), m_reader(limits.maxLiteral) {
    // The total limit counts from construction, not from the moment of connecting.
    m_started.start();
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { wake(false); });
}

void ImapClient::ActivityAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    // The handle is overwritten, so only one coroutine may wait on a client at a time.
    client->m_waiter = waiter;
    client->m_woke = false;
    client->m_waitTimer.start(limit);
}

// The first cause wins. Taking the handle out empties m_waiter, so a burst of signals, or a signal
// next to a timeout, resumes the coroutine once; a second resume would be undefined behaviour.
// Signals that find no waiter are dropped without loss, because the waiting loops look at the
// socket again before they sleep.
void ImapClient::wake(bool byActivity) {
    if (!m_waiter) return;
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    m_waitTimer.stop();
    m_woke = byActivity;
    // Resumed from the event loop, never from inside the socket's own signal.
    QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

ImapClient::~ImapClient() { disconnectFromServer(); }

// Turns a"b into "a\"b". Anything outside printable ASCII gives none, line breaks included, since
// a line break would end the command early. login then falls back to a literal, while select
// refuses the name.
std::optional<QByteArray> ImapClient::quotedString(const QString& text) {
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e) return std::nullopt;
        if (u == '"' || u == '\\') out.append('\\');
        out.append(char(u));
    }
    out.append('"');
    return out;
}

std::chrono::milliseconds ImapClient::remainingTotal() const {
    // Negative once the session has overrun; waitForActivity treats that like zero.
    return m_limits.total - std::chrono::milliseconds(m_started.elapsed());
}

void ImapClient::throwIfBroken() const {
    // A socket error is more specific than the closure that often follows it, so it goes first.
    // For a plain closure the server's own BYE text is preferred.
    if (!m_socketError.isEmpty()) throw ImapConnectionException(m_socketError);
    if (m_closed) {
        throw ImapConnectionException(m_byeText.isEmpty() ? QStringLiteral("The IMAP server closed the connection")
                                                          : m_byeText);
    }
}

QCoro::Task<> ImapClient::waitForActivity(std::chrono::milliseconds limit) {
    // The shorter limit applies and also picks the message. With an idle limit of 30 seconds and
    // 12 left in the session, the wait is 12, and running out reports the session as too long
    // rather than the server as silent.
    const auto wait = std::min(limit, remainingTotal());
    if (wait.count() <= 0) throw ImapConnectionException(QStringLiteral("The IMAP session took too long"));
    const bool woke = co_await activity(wait);
    if (!woke) {
        throw ImapConnectionException(wait < limit ? QStringLiteral("The IMAP session took too long")
                                                   : QStringLiteral("The IMAP server did not answer in time"));
    }
}

QCoro::Task<> ImapClient::connectToServer(QString host, int port, bool useSsl) {
    using namespace imap_client_detail;
    // Cast to 16 bits, port 65829 would quietly become port 293.
    if (port < 1 || port > 65535)
        throw ImapConnectionException(QStringLiteral("The port must lie between 1 and 65535"));
    auto* socket = new QSslSocket(this);
    m_socket = socket;
    auto onActivity = [this] { wake(true); };
    connect(socket, &QSslSocket::readyRead, this, onActivity);
    connect(socket, &QSslSocket::connected, this, onActivity);
    connect(socket, &QSslSocket::encrypted, this, onActivity);
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the handshake fails and the socket reports it.
        if (m_socketError.isEmpty()) m_socketError = sslErrorsText(errors);
        wake(true);
    });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // A close by the server only sets the flag, so that throwIfBroken can report a BYE text
        // instead of the socket's general message.
        if (error == QAbstractSocket::RemoteHostClosedError) m_closed = true;
        else if (m_socketError.isEmpty()) m_socketError = socket->errorString();
        wake(true);
    });
    connect(socket, &QSslSocket::disconnected, this, [this] {
        m_closed = true;
        wake(true);
    });

    QElapsedTimer attempt;
    attempt.start();
    if (useSsl) {
        // Peer verification is set on a copy, whatever mode the given configuration carries.
        QSslConfiguration tls = m_tls;
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setSslConfiguration(tls);
        socket->connectToHostEncrypted(host, quint16(port));
    } else {
        socket->connectToHost(host, quint16(port));
    }
    // The state is tested before each wait, since a wake may come from a signal other than the
    // awaited one. The time left is measured from the start of the attempt, so repeated wakes do
    // not extend it.
    for (;;) {
        throwIfBroken();
        if (useSsl ? socket->isEncrypted() : socket->state() == QAbstractSocket::ConnectedState) break;
        const auto left = m_limits.connect - std::chrono::milliseconds(attempt.elapsed());
        if (left.count() <= 0) throw ImapConnectionException(QStringLiteral("Connection to the IMAP server timed out"));
        const bool woke = co_await activity(left);
        if (!woke) throw ImapConnectionException(QStringLiteral("Connection to the IMAP server timed out"));
    }

    // An IMAP server speaks first, so its greeting has to be consumed before a command is sent;
    // otherwise run would take it for part of an answer.
    const ImapRawResponse greeting = co_await nextResponse();
    const auto status = ImapResponseParser::status(greeting);
    if (!status || status->tag != "*" || (status->status != "OK" && status->status != "PREAUTH")) {
        throw ImapProtocolException(status ? status->text : QStringLiteral("Unexpected IMAP greeting"));
    }
    if (useSsl) co_return;
    // A server already logged in has nothing left to protect.
    if (status->status == "PREAUTH") co_return;
    // Some servers list their capabilities in the greeting, which saves the extra command.
    if (const auto offered = ImapResponseParser::capabilities(greeting)) {
        m_capabilities = *offered;
    } else {
        std::vector<CommandPiece> pieces{plainPiece(QByteArrayLiteral("CAPABILITY"))};
        for (const ImapRawResponse& r : co_await run(std::move(pieces))) {
            if (const auto listed = ImapResponseParser::capabilities(r)) m_capabilities = *listed;
        }
    }
    // Without the offer the connection stays unencrypted, and login then refuses unless plaintext
    // was allowed.
    if (m_capabilities.contains("STARTTLS")) co_await startTls(host);
}

QCoro::Task<> ImapClient::startTls(QString host) {
    std::vector<CommandPiece> pieces{plainPiece(QByteArrayLiteral("STARTTLS"))};
    // A refusal makes run throw, so the handshake starts only after the server's OK.
    co_await run(std::move(pieces));
    // Whatever arrived after the server's go-ahead came before encryption
    // and could have been put there by anyone on the way.
    if (m_reader.hasBufferedBytes() || (m_socket && m_socket->bytesAvailable() > 0))
        throw ImapConnectionException(QStringLiteral("Unexpected data from the IMAP server before encryption"));
    QSslConfiguration tls = m_tls;
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(tls);
    // The connection began unencrypted, so the name the certificate must match is stated here.
    m_socket->setPeerVerifyName(host);
    m_socket->startClientEncryption();
    co_await waitUntilEncrypted(m_limits.connect);
    // Capabilities announced before encryption are not to be trusted.
    m_capabilities.clear();
}

// Like the connect loop, this counts one limit across all wakes. A failed handshake surfaces
// through throwIfBroken, because the error handlers have stored its text.
QCoro::Task<> ImapClient::waitUntilEncrypted(std::chrono::milliseconds limit) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        throwIfBroken();
        if (m_socket && m_socket->isEncrypted()) co_return;
        const auto left = limit - std::chrono::milliseconds(waited.elapsed());
        if (left.count() <= 0 || !co_await activity(left))
            throw ImapConnectionException(QStringLiteral("Connection to the IMAP server timed out"));
    }
}

bool ImapClient::isEncrypted() const { return m_socket && m_socket->isEncrypted(); }

QCoro::Task<ImapRawResponse> ImapClient::nextResponse() {
    for (;;) {
        if (m_socket) {
            const QByteArray bytes = m_socket->readAll();
            m_bytesReceived += bytes.size();
            m_reader.feed(bytes);
        }
        // Buffered responses are delivered before any error is thrown. An answer or BYE that
        // arrived just before the server closed the connection is therefore still seen.
        if (auto response = m_reader.next()) {
            const auto status = ImapResponseParser::status(*response);
            if (status && status->tag == "*" && status->status == "BYE") m_byeText = status->text;
            co_return std::move(*response);
        }
        throwIfBroken();
        if (!m_socket) throw ImapConnectionException(QStringLiteral("Not connected to the IMAP server"));
        // The idle limit starts afresh after each wake, so a large message may arrive slowly as
        // long as bytes keep coming; the total limit still bounds the session.
        co_await waitForActivity(m_limits.idle);
    }
}

QCoro::Task<std::vector<ImapRawResponse>> ImapClient::run(std::vector<CommandPiece> pieces) {
    if (!m_socket) throw ImapConnectionException(QStringLiteral("Not connected to the IMAP server"));
    // A fresh tag for each command lets its final answer be told from other responses. A login as
    // bob with the password zoë is sent under tag V7 as V7 LOGIN "bob" {4}, and after the go-ahead
    // come the 4 UTF-8 bytes of the password.
    const QByteArray tag = "V" + QByteArray::number(m_nextTag++);
    std::vector<ImapRawResponse> untagged;
    QByteArray line = tag + ' ';
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].literal) {
            line += pieces[i].text;
            continue;
        }
        // A synchronising literal: announce it, wait for the go-ahead, send.
        line += '{' + QByteArray::number(pieces[i].text.size()) + "}\r\n";
        m_socket->write(line);
        line.clear();
        for (;;) {
            ImapRawResponse r = co_await nextResponse();
            if (r.isContinuation()) break;
            const auto status = ImapResponseParser::status(r);
            // A tagged answer in place of the go-ahead means the command was refused. The literal
            // must then stay unsent, or the server would read its bytes as a new command.
            if (status && status->tag == tag) {
                throw ImapProtocolException(status->text.isEmpty() ? QString::fromLatin1(status->status)
                                                                   : status->text);
            }
            untagged.push_back(std::move(r));
        }
        m_socket->write(pieces[i].text);
    }
    // This ends the whole command, also after a literal, whose own bytes do not end the line.
    line += "\r\n";
    m_socket->write(line);
    for (;;) {
        ImapRawResponse r = co_await nextResponse();
        const auto status = ImapResponseParser::status(r);
        if (status && status->tag == tag) {
            if (status->status != "OK") {
                throw ImapProtocolException(status->text.isEmpty() ? QString::fromLatin1(status->status)
                                                                   : status->text);
            }
            co_return untagged;
        }
        // A continuation request at this point asks for nothing more and is dropped.
        if (!r.isContinuation()) untagged.push_back(std::move(r));
    }
}

QCoro::Task<> ImapClient::login(QString user, QString password) {
    // Checked before anything is written, so neither user name nor password leaves on an
    // unencrypted connection without consent.
    if (!isEncrypted() && !m_plaintextAllowed) throw ImapPlaintextLoginException();
    std::vector<CommandPiece> pieces;
    pieces.push_back(plainPiece(QByteArrayLiteral("LOGIN ")));
    for (const QString* argument : {&user, &password}) {
        if (argument == &password) pieces.push_back(plainPiece(QByteArrayLiteral(" ")));
        // Each argument is decided separately: one may go quoted and the other as a UTF-8 literal.
        if (const auto quoted = quotedString(*argument)) pieces.push_back(plainPiece(*quoted));
        else pieces.push_back(CommandPiece{argument->toUtf8(), true});
    }
    co_await run(std::move(pieces));
}

QCoro::Task<qint64> ImapClient::select(QString mailbox) {
    const auto quoted = quotedString(mailbox);
    if (!quoted) throw ImapConnectionException(QStringLiteral("Unsupported mailbox name"));
    std::vector<CommandPiece> pieces{plainPiece("SELECT " + *quoted)};
    // Stays 0 when the server reports no UIDVALIDITY.
    qint64 uidValidity = 0;
    for (const ImapRawResponse& r : co_await run(std::move(pieces))) {
        if (const auto n = ImapResponseParser::responseCodeNumber(r, "UIDVALIDITY")) uidValidity = *n;
    }
    co_return uidValidity;
}

// The numbers are UIDs only with byUid, otherwise sequence numbers, which shift when messages are
// removed. fetchHeaders and fetchBody need UIDs. The criterion enters the command unquoted, so it
// has to be valid search syntax.
QCoro::Task<QList<qint64>> ImapClient::search(QString criterion, bool byUid) {
    std::vector<CommandPiece> pieces{plainPiece((byUid ? "UID SEARCH " : "SEARCH ") + criterion.toLatin1())};
    const std::vector<ImapRawResponse> untagged = co_await run(std::move(pieces));
    QList<qint64> numbers;
    for (const ImapRawResponse& r : untagged) {
        // The answer may be spread over several responses, so their numbers are joined.
        if (const auto found = ImapResponseParser::searchNumbers(r)) numbers += *found;
    }
    co_return numbers;
}

QCoro::Task<std::vector<ImapFetchedMessage>> ImapClient::fetchHeaders(QList<qint64> uids) {
    std::vector<ImapFetchedMessage> headers;
    // IMAP has no empty message set, so an empty list must not reach the server.
    if (uids.isEmpty()) co_return headers;
    QByteArray set;
    for (qint64 n : uids) {
        if (!set.isEmpty()) set += ',';
        set += QByteArray::number(n);
    }
    // The reader keeps this limit until it is changed, which is why fetchBody sets its own again.
    m_reader.setMaxLiteral(m_limits.maxHeader);
    // UIDs 4, 9 and 12 are asked for as 4,9,12 in one command. PEEK leaves the messages unseen, so
    // a later search for unseen mail still finds them.
    std::vector<CommandPiece> pieces{plainPiece("UID FETCH " + set + " (UID RFC822.SIZE BODY.PEEK[HEADER])")};
    ++m_headerFetches;
    const std::vector<ImapRawResponse> untagged = co_await run(std::move(pieces));
    for (const ImapRawResponse& r : untagged) {
        auto fetched = ImapResponseParser::fetchedMessage(r);
        // Fetch responses without a header are left out. The result may be shorter than the list
        // asked for, so match by UID and not by position.
        if (fetched && fetched->headerPresent) headers.push_back(std::move(*fetched));
    }
    co_return headers;
}

QCoro::Task<std::optional<QByteArray>> ImapClient::fetchBody(qint64 uid) {
    m_reader.setMaxLiteral(m_limits.maxLiteral);
    std::vector<CommandPiece> pieces{plainPiece("UID FETCH " + QByteArray::number(uid) + " (BODY.PEEK[])")};
    ++m_bodyFetches;
    std::vector<ImapRawResponse> untagged = co_await run(std::move(pieces));
    for (ImapRawResponse& r : untagged) {
        auto fetched = ImapResponseParser::fetchedMessage(r);
        // A UID FETCH answer names the UID; a flags update for another
        // message may come in between.
        if (fetched && fetched->bodyPresent && (fetched->uid == uid || fetched->uid == 0))
            co_return std::move(fetched->body);
    }
    // The command can succeed without a body, for instance when the message was deleted since the
    // search.
    co_return std::nullopt;
}

// Ends the session politely but keeps the socket object; disconnectFromServer releases it. Without
// an open connection nothing is sent.
QCoro::Task<> ImapClient::logout() {
    if (!m_socket || m_closed) co_return;
    try {
        std::vector<CommandPiece> pieces{plainPiece(QByteArrayLiteral("LOGOUT"))};
        co_await run(std::move(pieces));
    } catch (const ImapConnectionException&) {
        // The server may close the connection right after its BYE.
        if (!m_closed) throw;
    }
}

// May be called repeatedly, and the destructor relies on it. The signals are cut before abort,
// whose own disconnected signal would otherwise call back into this client. Deletion is deferred
// because the call may come from within a handler of the socket.
void ImapClient::disconnectFromServer() {
    if (!m_socket) return;
    QSslSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace velkaris
