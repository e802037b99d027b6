#pragma once

// The application log: tagged, levelled lines with secrets redacted, kept in
// the capped buffer `AppLogBuffer::instance()`. Only error-level calls also
// reach the console. Logging never throws.

#include "core/debug/app_log_buffer.h"

#include <QString>

#include <exception>
#include <optional>

namespace velkaris {

class VelkarisLog {
public:
    static void d(const QString& tag, const QString& message);
    static void i(const QString& tag, const QString& message);
    static void w(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    static void w(const QString& tag, const QString& message, const QString& errorText);
    static void e(const QString& tag, const QString& message, std::exception_ptr error = nullptr,
                  const QString& stack = QString());
    static void e(const QString& tag, const QString& message, const QString& errorText,
                  const QString& stack = QString());

    // Where error-level console output goes (standard error unless replaced).
    using ConsoleSink = void (*)(const QString& line);
    static void setConsoleSink(ConsoleSink sink);
    // Writes a finished line to the console sink as it stands.
    static void printToConsole(const QString& line);

    // The common write routine; `error` and `stack` are optional.
    static void write(const QString& tag, const QString& message, LogLevel level,
                      const std::optional<QString>& error, const QString& stack);
};

} // namespace velkaris
