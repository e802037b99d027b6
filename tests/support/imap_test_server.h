#pragma once

// A small IMAP server on 127.0.0.1 for the mail client tests: one user, one
// INBOX of messages with a seen flag, and the commands a read-only client
// uses (CAPABILITY, STARTTLS, LOGIN with quoted or literal arguments, SELECT,
// SEARCH UNSEEN/ALL, FETCH of BODY[] / BODY.PEEK[] / BODY.PEEK[HEADER] with
// UID, RFC822.SIZE and ENVELOPE, UID FETCH, STORE of \Seen, LOGOUT, NOOP). It
// speaks TLS from the first byte when given a certificate, or only after
// STARTTLS when `startTls` is set as well. A message's UID is its position
// plus `uidOffset`.
// Switches make it misbehave the way real servers can: never answer, refuse
// with a given text, or announce one message larger than the client keeps.

#include "support/https_test_server.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>

namespace velkaris::test {

struct ImapTestMessage {
    QByteArray raw;
    bool seen = false;
};

class ImapTestServer : public QTcpServer {
    Q_OBJECT
public:
    explicit ImapTestServer(const TestCertificate* tls = nullptr);

    quint16 start();

    QByteArray user = "reader@example.org";
    QByteArray password = "correct horse";
    QList<ImapTestMessage> inbox;
    // Never sends a byte (not even the greeting).
    bool silent = false;
    // With a certificate: greet in clear text and offer STARTTLS.
    bool startTls = false;
    qint64 uidOffset = 100;
    qint64 uidValidity = 1700000001;
    // Text of the NO answer to a LOGIN with wrong credentials.
    QByteArray loginRefusal = "[AUTHENTICATIONFAILED] Authentication failed.";
    // A 1-based sequence number whose FETCH announces `hugeLiteralSize` bytes
    // (all of them sent) instead of the message.
    qint64 hugeLiteralMessage = 0;
    qint64 hugeLiteralSize = 0;

    int connections = 0;
    // Every command line the server received, literals shown as "{n}".
    QList<QByteArray> commands;
    // The literal arguments received (LOGIN with non-ASCII text).
    QList<QByteArray> literals;
    // The sets of FETCH commands and of UID FETCH commands for headers.
    QList<QByteArray> fetchedSets;
    // The UIDs whose whole source was sent.
    QList<qint64> bodiesSent;
    // Whether a LOGIN arrived over an encrypted connection, per LOGIN.
    QList<bool> loginsEncrypted;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Session;
    void serve(QTcpSocket* socket);
    void handle(QTcpSocket* socket, Session& session, const QByteArray& tag, const QList<QByteArray>& args);
    QList<qint64> parseSet(const QByteArray& set) const;
    const TestCertificate* m_tls;
};

} // namespace velkaris::test
