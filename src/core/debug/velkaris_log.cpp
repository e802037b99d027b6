/*
 * Turns log calls into tagged lines in the application buffer and passes errors on to the console
 * sink. The level methods only reduce their error argument to optional text and call write, which
 * does the rest. A call from a thread other than the application's is queued and runs again there,
 * so it returns before its line is in the buffer. Message and error text are masked on the way.
 */
#include "core/debug/velkaris_log.h"

#include "core/debug/secret_redaction.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace velkaris {

namespace {

void stderrSink(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

VelkarisLog::ConsoleSink g_sink = &stderrSink;

// No error has to stay nullopt: errorText would turn it into the word null, and write would log a
// line for it.
std::optional<QString> textOf(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    return errorText(error);
}

} // namespace

// A null sink restores standard error, so g_sink can be called without a check.
void VelkarisLog::setConsoleSink(ConsoleSink sink) { g_sink = sink ? sink : &stderrSink; }

void VelkarisLog::printToConsole(const QString& line) { g_sink(line); }

void VelkarisLog::d(const QString& tag, const QString& message) {
    write(tag, message, LogLevel::debug, std::nullopt, {});
}
void VelkarisLog::i(const QString& tag, const QString& message) {
    write(tag, message, LogLevel::info, std::nullopt, {});
}
void VelkarisLog::w(const QString& tag, const QString& message, std::exception_ptr error) {
    write(tag, message, LogLevel::warn, textOf(error), {});
}
static std::optional<QString> given(const QString& errorText) {
    // Null means not given; an empty but non-null text counts as given and still gets its own
    // line.
    if (errorText.isNull()) return std::nullopt;
    return errorText;
}

void VelkarisLog::w(const QString& tag, const QString& message, const QString& errorText) {
    write(tag, message, LogLevel::warn, given(errorText), {});
}
void VelkarisLog::e(const QString& tag, const QString& message, std::exception_ptr error, const QString& stack) {
    write(tag, message, LogLevel::error, textOf(error), stack);
}
void VelkarisLog::e(const QString& tag, const QString& message, const QString& errorText, const QString& stack) {
    write(tag, message, LogLevel::error, given(errorText), stack);
}

void VelkarisLog::write(const QString& tag, const QString& message, LogLevel level,
                        const std::optional<QString>& error, const QString& stack) {
    // The buffers belong to the interface thread; lines from workers are
    // handed over to it.
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [tag, message, level, error, stack] { write(tag, message, level, error, stack); },
            Qt::QueuedConnection);
        return;
    }
    try {
        AppLogBuffer& buffer = AppLogBuffer::instance();
        const QString head = QLatin1Char('[') + tag + QLatin1Char(']');
        // Tag db, level warn and message slow give [db] WRN slow.
        const QString mainLine =
            head + QLatin1Char(' ') + QLatin1String(logLevelMarker(level)) + QLatin1Char(' ') + redactSecrets(message);
        buffer.append(mainLine, level, tag);

        QString redactedError;
        if (error) {
            redactedError = redactError(*error);
            // The five spaces stand for the three-letter marker and the blank on either side of
            // it, so this text starts in the same column as the message.
            buffer.append(head + QStringLiteral("     ") + redactedError, level, tag);
        }
        if (!stack.isNull()) {
            const QStringList lines = stack.split(QLatin1Char('\n'));
            // Limits how much of the capped buffer one call can use up: of a 30-line stack, the
            // first eight lines are kept.
            const int kept = std::min<int>(8, static_cast<int>(lines.size()));
            for (int i = 0; i < kept; ++i) buffer.append(head + QStringLiteral("     ") + lines[i], level, tag);
        }
        if (level == LogLevel::error) {
            g_sink(mainLine);
            if (error) g_sink(head + QLatin1Char(' ') + redactedError);
            if (!stack.isNull()) g_sink(stack);
        }
    } catch (...) {
        // Logging must never fail its caller.
    }
}

} // namespace velkaris
