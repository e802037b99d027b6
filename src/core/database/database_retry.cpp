/*
 * Recognises lock failures by searching the error's text, whatever its type, so that the retry
 * loop knows which failures to repeat.
 */
#include "core/database/database_retry.h"

#include "core/debug/secret_redaction.h"

namespace velkaris {

bool isDatabaseLockedError(const QString& errorText) {
    const QString text = errorText.toLower();
    return text.contains(QLatin1String("database is locked")) ||
           text.contains(QLatin1String("sqlite_busy")) ||
           text.contains(QLatin1String("database table is locked"));
}

bool isDatabaseLockedError(const std::exception_ptr& error) {
    // A null pointer counts as no lock error.
    return error && isDatabaseLockedError(errorText(error));
}

} // namespace velkaris
