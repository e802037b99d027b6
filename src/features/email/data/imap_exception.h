#pragma once

// Failures of the IMAP client. A protocol failure is the server's own "NO" or
// "BAD" answer (a refused login, a missing mailbox); everything else - a host
// that cannot be reached, a certificate that does not verify, a silent or
// broken connection, an unreadable response - is a connection failure. Both
// carry a text fit to show: never a command's arguments.

#include <QString>

#include <stdexcept>

namespace velkaris {

class ImapException : public std::runtime_error {
public:
    explicit ImapException(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class ImapProtocolException : public ImapException {
public:
    using ImapException::ImapException;
};

class ImapConnectionException : public ImapException {
public:
    using ImapException::ImapException;
};

// The server offers no encryption and nobody allowed the password to travel
// in clear text: the login was not sent.
class ImapPlaintextLoginException : public ImapConnectionException {
public:
    static inline const QString kText =
        QStringLiteral("The IMAP server offers no encryption; the password was not sent");
    ImapPlaintextLoginException() : ImapConnectionException(kText) {}
};

} // namespace velkaris
