#pragma once

#include <QString>

#include <exception>

namespace velkaris {

// Replaces likely secrets (API keys, passwords, recovery phrases, private keys,
// bearer tokens, 32-byte hex values) by "[REDACTED]".
QString redactSecrets(const QString& text);

// The redacted text form of an error.
QString redactError(const std::exception& error);
QString redactError(const std::exception_ptr& error);
QString redactError(const QString& errorText);

// The text form of an error object, as the log writes it.
QString errorText(const std::exception_ptr& error);
// The same, with `fallback` for no error and for an error without a text.
QString errorText(const std::exception_ptr& error, const QString& fallback);

} // namespace velkaris
