/*
 * Plays the server side of an IMAP conversation for tests, driven by the Qt event loop. An
 * accepted socket goes to serve(), which gathers bytes in a Session, cuts them into lines and
 * literals, and passes a complete command to handle(). handle() answers from the inbox, and what
 * it allows depends on the session's login and selection flags. The inbox, the switches and the
 * recorded lists belong to the server object and are shared by its connections, so a message
 * marked seen through one connection is seen through the others.
 */
#include "support/imap_test_server.h"

#include <QHostAddress>
#include <QSslSocket>

#include <memory>

namespace velkaris::test {

// Holds what must survive between two readyRead signals of one connection, since a command can
// arrive in pieces.
struct ImapTestServer::Session {
    QByteArray buffer;
    // Command arguments so far, when a literal is being received.
    QList<QByteArray> pendingArgs;
    // Not empty while a command still waits for the rest of its arguments; serve() uses this to
    // tell a continuation from a new command.
    QByteArray pendingTag;
    // Size of the literal being awaited, or -1 when there is none. Zero cannot mean none, because
    // "{0}" announces an empty literal.
    qint64 literalLeft = -1;
    bool loggedIn = false;
    bool selected = false;
};

namespace imap_test_server_detail {

// Splits a command line into words, quoted strings unquoted. A trailing
// "{n}" is returned as the last word.
QList<QByteArray> splitArgs(const QByteArray& line) {
    QList<QByteArray> out;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == ' ') {
            ++i;
            continue;
        }
        // A backslash inside quotes takes the next byte as it is. If the closing quote is missing,
        // the word ends with the line.
        if (line.at(i) == '"') {
            QByteArray word;
            ++i;
            while (i < line.size() && line.at(i) != '"') {
                if (line.at(i) == '\\' && i + 1 < line.size()) ++i;
                word.append(line.at(i++));
            }
            ++i;
            out.append(word);
            continue;
        }
        qsizetype start = i;
        // Spaces inside brackets do not end a word: "FETCH 1:2 (UID BODY.PEEK[HEADER])" gives
        // three words, the last being the whole item list.
        int depth = 0;
        while (i < line.size() && (depth > 0 || line.at(i) != ' ')) {
            if (line.at(i) == '(' || line.at(i) == '[') ++depth;
            if ((line.at(i) == ')' || line.at(i) == ']') && depth > 0) --depth;
            ++i;
        }
        out.append(line.mid(start, i - start));
    }
    return out;
}

// Returns the first header of that name in any letter case, or empty. The search stops at the
// blank line, so body text that looks like a header is not found. Folded continuation lines are
// not joined.
QByteArray headerValue(const QByteArray& raw, const QByteArray& name) {
    for (const QByteArray& line : raw.split('\n')) {
        if (line.trimmed().isEmpty()) break;
        if (line.toLower().startsWith(name.toLower() + ':')) return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

} // namespace imap_test_server_detail

ImapTestServer::ImapTestServer(const TestCertificate* tls) : m_tls(tls) {}

// Port 0 lets the system choose a free port, so servers running side by side do not collide.
quint16 ImapTestServer::start() {
    listen(QHostAddress::LocalHost, 0);
    return serverPort();
}

// Creates the socket itself, so the connection never enters QTcpServer's pending queue. The server
// is the socket's parent and deletes it at the latest with itself.
void ImapTestServer::incomingConnection(qintptr descriptor) {
    ++connections;
    if (m_tls == nullptr) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        if (!silent) socket->write("* OK [CAPABILITY IMAP4rev1] test server ready\r\n");
        return;
    }
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(m_tls->certificate);
    socket->setPrivateKey(m_tls->key);
    serve(socket);
    if (startTls) {
        if (!silent) socket->write("* OK [CAPABILITY IMAP4rev1 STARTTLS] test server ready\r\n");
        return;
    }
    // The greeting has to wait for the handshake, because with TLS from the first byte the client
    // expects nothing in clear text.
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        if (!silent) socket->write("* OK [CAPABILITY IMAP4rev1] test server ready\r\n");
    });
    socket->startServerEncryption();
}

void ImapTestServer::serve(QTcpSocket* socket) {
    // The readyRead lambda shares ownership of the session, so it lives as long as that signal
    // connection.
    auto session = std::make_shared<Session>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
        using namespace imap_test_server_detail;
        session->buffer += socket->readAll();
        if (silent) {
            session->buffer.clear();
            return;
        }
        for (;;) {
            // A literal is taken by byte count before looking for a line end, as it may itself
            // contain CRLF. What follows it is read as the rest of the same command.
            if (session->literalLeft >= 0) {
                if (session->buffer.size() < session->literalLeft) return;
                const QByteArray literal = session->buffer.left(session->literalLeft);
                literals.append(literal);
                session->pendingArgs.append(literal);
                session->buffer.remove(0, session->literalLeft);
                session->literalLeft = -1;
            }
            const qsizetype lf = session->buffer.indexOf("\r\n");
            if (lf < 0) return;
            const QByteArray line = session->buffer.left(lf);
            session->buffer.remove(0, lf + 2);
            QList<QByteArray> words = splitArgs(line);
            QByteArray tag;
            // An empty line is skipped only between commands. After a literal it is the normal end
            // of the command and must reach handle().
            if (session->pendingTag.isEmpty()) {
                if (words.isEmpty()) continue;
                tag = words.takeFirst();
                commands.append(line);
            } else {
                tag = session->pendingTag;
                commands.last() += ' ' + line;
            }
            QList<QByteArray> args = session->pendingArgs + words;
            // The command pauses here until the literal has come. For "a1 LOGIN {4}", literalLeft
            // becomes 4 and pendingArgs holds LOGIN; after "user pass" and a line end, the
            // arguments are LOGIN, user, pass. The client waits for the "+" line before sending
            // the literal.
            if (!args.isEmpty() && args.last().startsWith('{') && args.last().endsWith('}')) {
                session->literalLeft = args.last().mid(1, args.last().size() - 2).toLongLong();
                args.removeLast();
                session->pendingArgs = args;
                session->pendingTag = tag;
                socket->write("+ go ahead\r\n");
                continue;
            }
            // Cleared so that the next line starts a new command with its own tag.
            session->pendingArgs.clear();
            session->pendingTag.clear();
            handle(socket, *session, tag, args);
        }
    });
}

// Expands a set into single numbers: "2:4,7" gives 2, 3, 4, 7. Nothing is checked against the
// inbox here; FETCH and STORE skip numbers outside it.
QList<qint64> ImapTestServer::parseSet(const QByteArray& set) const {
    QList<qint64> out;
    for (const QByteArray& part : set.split(',')) {
        const qsizetype colon = part.indexOf(':');
        if (colon < 0) {
            out.append(part.toLongLong());
            continue;
        }
        const qint64 from = part.left(colon).toLongLong();
        const QByteArray toText = part.mid(colon + 1);
        const qint64 to = toText == "*" ? inbox.size() : toText.toLongLong();
        for (qint64 n = from; n <= to; ++n)
            out.append(n);
    }
    return out;
}

// The order of the branches enforces the protocol state: commands above the loggedIn test work at
// any time, SELECT needs a login, and those below the selected test need a mailbox too. A new
// command must go in the section that matches its precondition.
void ImapTestServer::handle(QTcpSocket* socket, Session& session, const QByteArray& tag,
                            const QList<QByteArray>& args) {
    using namespace imap_test_server_detail;
    const QByteArray command = args.value(0).toUpper();
    auto ok = [&](const QByteArray& text) { socket->write(tag + " OK " + text + "\r\n"); };
    auto* tls = qobject_cast<QSslSocket*>(socket);
    const bool encrypted = tls && tls->isEncrypted();
    if (command == "CAPABILITY") {
        socket->write(startTls && !encrypted ? "* CAPABILITY IMAP4rev1 STARTTLS\r\n" : "* CAPABILITY IMAP4rev1\r\n");
        ok("done");
    } else if (command == "STARTTLS" && startTls && tls && !encrypted) {
        // The answer must be written before encryption starts, since the client reads it in clear
        // text and only then begins its handshake.
        ok("Begin TLS negotiation now.");
        tls->startServerEncryption();
    } else if (command == "NOOP") {
        ok("done");
    } else if (command == "LOGIN") {
        // Recorded before the credentials are compared, so refused logins count too.
        loginsEncrypted.append(encrypted);
        if (args.size() == 3 && args[1] == user && args[2] == password) {
            session.loggedIn = true;
            ok("[CAPABILITY IMAP4rev1] Logged in");
        } else {
            socket->write(tag + " NO " + loginRefusal + "\r\n");
        }
    } else if (command == "LOGOUT") {
        socket->write("* BYE Logging out\r\n");
        ok("Logout completed.");
        // disconnectFromHost() first sends what is still queued, so BYE and OK reach the client.
        socket->disconnectFromHost();
    } else if (!session.loggedIn) {
        socket->write(tag + " BAD Not logged in\r\n");
    } else if (command == "SELECT") {
        if (args.value(1) != "INBOX") {
            socket->write(tag + " NO Mailbox doesn't exist: " + args.value(1) + "\r\n");
            return;
        }
        session.selected = true;
        socket->write("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n");
        socket->write("* " + QByteArray::number(inbox.size()) + " EXISTS\r\n");
        socket->write("* 0 RECENT\r\n");
        socket->write("* OK [UIDVALIDITY " + QByteArray::number(uidValidity) + "] UIDs valid\r\n");
        ok("[READ-WRITE] Select completed.");
    } else if (!session.selected) {
        socket->write(tag + " BAD No mailbox selected\r\n");
    } else if (command == "SEARCH" || (command == "UID" && args.value(1).toUpper() == "SEARCH")) {
        // With the UID prefix the arguments sit one place further right, hence the shifted index
        // here and in FETCH.
        const bool byUid = command == "UID";
        const bool unseenOnly = args.value(byUid ? 2 : 1).toUpper() == "UNSEEN";
        QByteArray line = "* SEARCH";
        for (qsizetype i = 0; i < inbox.size(); ++i) {
            // With uidOffset 100 and the second of three messages seen, UNSEEN lists 1 and 3, or
            // 101 and 103 by UID.
            if (!unseenOnly || !inbox[i].seen) line += ' ' + QByteArray::number(i + 1 + (byUid ? uidOffset : 0));
        }
        socket->write(line + "\r\n");
        ok("Search completed.");
    } else if (command == "FETCH" || (command == "UID" && args.value(1).toUpper() == "FETCH")) {
        const bool byUid = command == "UID";
        const QByteArray set = args.value(byUid ? 2 : 1);
        const QByteArray items = args.value(byUid ? 3 : 2).toUpper();
        if (!byUid || items.contains("[HEADER]")) fetchedSets.append(set);
        const bool peek = items.contains("PEEK");
        const bool headerOnly = items.contains("[HEADER]");
        for (qint64 key : parseSet(set)) {
            // Back from UID to position: 102 with an offset of 100 is message 2. Numbers without a
            // message are passed over and the command still ends in OK.
            const qint64 n = byUid ? key - uidOffset : key;
            if (n < 1 || n > inbox.size()) continue;
            ImapTestMessage& m = inbox[n - 1];
            // Backslashes are doubled first; the other way round, those added before quotes would
            // be doubled as well.
            const QByteArray subject = headerValue(m.raw, "Subject").replace('\\', "\\\\").replace('"', "\\\"");
            QByteArray out = "* " + QByteArray::number(n) + " FETCH (";
            // Announces the flag change that the end of this loop makes. Header requests never get
            // there, so they leave the message unseen.
            if (!peek && !m.seen && !headerOnly) out += "FLAGS (\\Seen) ";
            if (byUid || items.contains("UID")) out += "UID " + QByteArray::number(n + uidOffset) + ' ';
            if (headerOnly) {
                qsizetype end = m.raw.indexOf("\r\n\r\n");
                // The 4 keeps the blank line with the header. A message without one counts as all
                // header.
                const QByteArray header = end < 0 ? m.raw : m.raw.left(end + 4);
                // The header answer already gives the inflated size, so a client can decide
                // against the body before asking for it.
                const qint64 size = n == hugeLiteralMessage ? hugeLiteralSize : m.raw.size();
                socket->write(out + "RFC822.SIZE " + QByteArray::number(size) + " BODY[HEADER] {" +
                              QByteArray::number(header.size()) + "}\r\n" + header + ")\r\n");
                continue;
            }
            if (items.contains("ENVELOPE"))
                out += "ENVELOPE (NIL \"" + subject + "\" NIL NIL NIL NIL NIL NIL NIL NIL) ";
            out += "BODY[] ";
            bodiesSent.append(n + uidOffset);
            if (n == hugeLiteralMessage) {
                socket->write(out + '{' + QByteArray::number(hugeLiteralSize) + "}\r\n");
                // Sent in pieces of 1 MiB, the last one cut to what is left, so the filler never
                // needs one array of the full size.
                const QByteArray chunk(1 << 20, 'x');
                for (qint64 left = hugeLiteralSize; left > 0; left -= chunk.size())
                    socket->write(chunk.constData(), std::min<qint64>(left, chunk.size()));
                socket->write(")\r\n");
            } else {
                socket->write(out + '{' + QByteArray::number(m.raw.size()) + "}\r\n");
                socket->write(m.raw);
                socket->write(")\r\n");
            }
            if (!peek) m.seen = true;
        }
        ok("Fetch completed.");
    } else if (command == "STORE") {
        // Takes sequence numbers; a UID STORE has UID as its command and ends in the BAD branch.
        for (qint64 n : parseSet(args.value(1))) {
            if (n >= 1 && n <= inbox.size()) inbox[n - 1].seen = true;
        }
        ok("Store completed.");
    } else {
        socket->write(tag + " BAD Unknown command\r\n");
    }
}

} // namespace velkaris::test
