#pragma once

// Failures of the verification client. A LumivexError means the client or the
// library is in doubt (the session is rebuilt after one); a RevertError is the
// chain's own answer to a call and leaves the session alone.

#include <QString>

#include <stdexcept>

namespace velkaris {

class LumivexError : public std::runtime_error {
public:
    explicit LumivexError(const QString& message) : LumivexError(QStringLiteral("LumivexError"), message) {}
    const QString& message() const { return m_message; }
    // The class name, as the session log names the error.
    const QString& typeName() const { return m_typeName; }
    QString toString() const { return QString::fromStdString(what()); }

protected:
    // The text form is "<type>: <message><detail>".
    LumivexError(const QString& typeName, const QString& message, const QString& detail = QString())
        : std::runtime_error((typeName + QStringLiteral(": ") + message + detail).toStdString()),
          m_message(message),
          m_typeName(typeName) {}

private:
    QString m_message;
    QString m_typeName;
};

class RPCError : public LumivexError {
public:
    explicit RPCError(const QString& message) : LumivexError(QStringLiteral("RPCError"), message) {}

protected:
    RPCError(const QString& typeName, const QString& message, const QString& detail)
        : LumivexError(typeName, message, detail) {}
};

// The call reverted; `data` is the revert data as hex text ("0x" for none).
class RevertError : public RPCError {
public:
    RevertError(const QString& message, const QString& data)
        : RPCError(QStringLiteral("RevertError"), message, QStringLiteral(" (data=") + data + QLatin1Char(')')),
          m_data(data) {}
    const QString& data() const { return m_data; }

private:
    QString m_data;
};

// A data request that no server answered; it reaches the library as the text
// of a failed request, never the caller.
class HTTPError : public LumivexError {
public:
    explicit HTTPError(const QString& message) : LumivexError(QStringLiteral("HTTPError"), message) {}
};

} // namespace velkaris
