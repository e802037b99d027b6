/*
 * Builds the inputs that the IMAP fetch tests share. testMail assembles a raw message with CRLF
 * line ends, which a test puts into the server's inbox; fetchRequestFor turns that server's port
 * and login into a request. The limits and the TLS configuration go to the service instead, so a
 * test can vary them apart from the request.
 */
#pragma once

// Mails written the way mail servers store them, and a fetch against the
// loopback IMAP server with short time limits.

#include "features/email/data/email_imap_service.h"

#include "support/imap_test_server.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QSslConfiguration>

namespace velkaris::test {

inline QByteArray testMail(const QByteArray& id, const QByteArray& from, const QByteArray& subject,
                           const QByteArray& body, const QByteArray& extraHeaders = {},
                           const QByteArray& contentType = "text/plain; charset=utf-8") {
    QByteArray m;
    // Extra headers go first, so they stand above the mail's own; each must bring its own CRLF. An
    // empty id or subject leaves its header out altogether.
    if (!extraHeaders.isEmpty()) m += extraHeaders;
    if (!id.isEmpty()) m += "Message-ID: " + id + "\r\n";
    m += "From: " + from + "\r\n";
    m += "To: Reader <reader@example.org>, Second <second@example.org>\r\n";
    if (!subject.isEmpty()) m += "Subject: " + subject + "\r\n";
    m += "Date: Fri, 01 Mar 2024 10:00:00 +0100\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: " + contentType + "\r\n\r\n";
    m += body;
    if (!m.endsWith("\r\n")) m += "\r\n";
    return m;
}

// Reads the port and the login at the time of the call, so start the server and set its
// credentials first.
inline EmailFetchRequest fetchRequestFor(const ImapTestServer& server, bool ssl, QStringList whitelist) {
    EmailFetchRequest r;
    r.host = QStringLiteral("127.0.0.1");
    r.port = server.serverPort();
    r.useSsl = ssl;
    r.username = QString::fromUtf8(server.user);
    r.password = QString::fromUtf8(server.password);
    r.whitelist = std::move(whitelist);
    return r;
}

inline ImapLimits shortImapLimits() {
    ImapLimits limits;
    limits.connect = std::chrono::milliseconds(3000);
    limits.idle = std::chrono::milliseconds(3000);
    limits.total = std::chrono::milliseconds(20000);
    return limits;
}

// A TLS configuration that trusts only the given test certificate.
inline QSslConfiguration trustingOnly(const TestCertificate& cert) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({cert.certificate});
    return tls;
}

} // namespace velkaris::test
