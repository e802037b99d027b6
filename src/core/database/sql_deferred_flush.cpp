#include "core/database/sql_deferred_flush.h"

#include "core/database/sql_connection.h"

#include <sqlite3.h>

namespace velkaris {

SqlDeferredFlush::SqlDeferredFlush(SqlConnection& connection) : m_connection(connection) {
    if (connection.inTransaction())
        return;
    const auto mode = connection.scalar(QStringLiteral("PRAGMA journal_mode"));
    if (!mode || !std::holds_alternative<QString>(*mode) ||
        std::get<QString>(*mode).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return;
    const auto level = connection.scalar(QStringLiteral("PRAGMA synchronous"));
    // 1 is NORMAL: with the write-ahead log it flushes only at checkpoints.
    if (!level || !std::holds_alternative<std::int64_t>(*level) || std::get<std::int64_t>(*level) <= 1)
        return;
    connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    m_restore = std::get<std::int64_t>(*level);
}

SqlDeferredFlush::~SqlDeferredFlush() {
    if (!m_restore)
        return;
    // Straight to SQLite: exec() refuses while a transaction that SQLite
    // ended on its own is still open in the connection's count, and the
    // setting must come back whatever happened in the scope.
    const QByteArray sql = QByteArrayLiteral("PRAGMA synchronous = ") + QByteArray::number(*m_restore);
    sqlite3_exec(m_connection.handle(), sql.constData(), nullptr, nullptr, nullptr);
}

} // namespace velkaris
