#include "core/database/sql_connection.h"

#include "core/database/row_change_journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace velkaris {

namespace sql_connection_detail {

// Adds `name` unless it is there; the lists hold a handful of tables.
void noteTableName(std::vector<std::string>& names, const char* name) {
    if (!name)
        return;
    for (const std::string& known : names) {
        if (known == name)
            return;
    }
    names.emplace_back(name);
}

QSet<QString> takeTableNames(std::vector<std::string>& names) {
    QSet<QString> out;
    for (const std::string& name : names) out.insert(QString::fromStdString(name));
    names.clear();
    return out;
}

// Statements no longer in use, by their text, to be used again instead of
// being prepared again. A few dozen: texts built with varying values pass
// through without pushing the often used ones out for long.
struct StatementCache {
    static constexpr std::size_t kCapacity = 64;
    struct Idle {
        std::string sql;
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> reads;
        std::vector<std::string> deletes;
        std::uint64_t lastUse = 0;
    };
    std::vector<Idle> idle;
    std::uint64_t uses = 0;

    ~StatementCache() {
        for (const Idle& i : idle) sqlite3_finalize(i.stmt);
    }
    std::optional<Idle> take(const std::string& sql) {
        for (auto it = idle.begin(); it != idle.end(); ++it) {
            if (it->sql == sql) {
                Idle found = std::move(*it);
                *it = std::move(idle.back());
                idle.pop_back();
                return found;
            }
        }
        return std::nullopt;
    }
    void give(Idle returned) {
        for (const Idle& i : idle) {
            if (i.sql == returned.sql) { // another of the same text is kept already
                sqlite3_finalize(returned.stmt);
                return;
            }
        }
        returned.lastUse = ++uses;
        if (idle.size() >= kCapacity) {
            auto oldest = std::min_element(idle.begin(), idle.end(),
                                           [](const Idle& a, const Idle& b) { return a.lastUse < b.lastUse; });
            sqlite3_finalize(oldest->stmt);
            *oldest = std::move(returned);
            return;
        }
        idle.push_back(std::move(returned));
    }
};

} // namespace sql_connection_detail

SqlException::SqlException(int code, int extendedCode, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_extended(extendedCode) {}

bool SqlException::isBusyOrLocked() const { return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED; }

// ---- SqlStatement

SqlStatement::SqlStatement(SqlStatement&& o) noexcept
    : m_db(o.m_db), m_stmt(o.m_stmt), m_deletes(std::move(o.m_deletes)), m_changedSink(o.m_changedSink),
      m_reads(std::move(o.m_reads)), m_cache(std::move(o.m_cache)), m_sql(std::move(o.m_sql)) {
    o.m_stmt = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& o) noexcept {
    if (this != &o) {
        release();
        m_db = o.m_db;
        m_stmt = o.m_stmt;
        m_deletes = std::move(o.m_deletes);
        m_changedSink = o.m_changedSink;
        m_reads = std::move(o.m_reads);
        m_cache = std::move(o.m_cache);
        m_sql = std::move(o.m_sql);
        o.m_stmt = nullptr;
    }
    return *this;
}

SqlStatement::~SqlStatement() { release(); }

void SqlStatement::release() noexcept {
    if (!m_stmt) return;
    sqlite3_stmt* stmt = std::exchange(m_stmt, nullptr);
    const std::shared_ptr<sql_connection_detail::StatementCache> cache = m_cache.lock();
    if (!cache || m_sql.empty()) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    try {
        cache->give({std::move(m_sql), stmt, std::move(m_reads), std::move(m_deletes), 0});
    } catch (...) {
        sqlite3_finalize(stmt);
    }
}

void SqlStatement::fail(int rc) const {
    throw SqlException(rc & 0xff, sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

SqlStatement& SqlStatement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                rc = sqlite3_bind_int64(m_stmt, index, v);
            } else if constexpr (std::is_same_v<V, double>) {
                rc = sqlite3_bind_double(m_stmt, index, v);
            } else if constexpr (std::is_same_v<V, QString>) {
                const QByteArray utf8 = v.toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                rc = sqlite3_bind_blob64(m_stmt, index, v.constData(), static_cast<sqlite3_uint64>(v.size()),
                                         SQLITE_TRANSIENT);
            }
        },
        value);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

SqlStatement& SqlStatement::bindAll(const std::vector<SqlValue>& values) {
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
    return *this;
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        if (m_changedSink && !m_deletes.empty() && sqlite3_changes64(m_db) > 0) {
            for (const std::string& table : m_deletes)
                sql_connection_detail::noteTableName(*m_changedSink, table.c_str());
        }
        return false;
    }
    sqlite3_reset(m_stmt);
    fail(rc);
}

void SqlStatement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString SqlStatement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

bool SqlStatement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

std::int64_t SqlStatement::int64(int i) const { return sqlite3_column_int64(m_stmt, i); }

double SqlStatement::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QString SqlStatement::text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    if (!p) return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

QByteArray SqlStatement::blob(int i) const {
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

SqlValue SqlStatement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return int64(i);
    case SQLITE_FLOAT: return real(i);
    case SQLITE_TEXT: return text(i);
    case SQLITE_BLOB: return blob(i);
    default: return std::monostate{};
    }
}

// ---- SqlRow

int SqlRow::indexOf(const QString& column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == column) return static_cast<int>(i);
    }
    return -1;
}

const SqlValue& SqlRow::operator[](const QString& column) const {
    const int i = indexOf(column);
    if (i < 0) throw std::out_of_range(("no column " + column).toStdString());
    return values[static_cast<size_t>(i)];
}

// ---- SqlConnection

std::unique_ptr<SqlConnection> SqlConnection::open(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int ext = db ? sqlite3_extended_errcode(db) : rc;
        if (db) sqlite3_close_v2(db);
        throw SqlException(rc & 0xff, ext, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    std::unique_ptr<SqlConnection> connection(new SqlConnection(db, path));
    connection->watchTables();
    return connection;
}


void SqlConnection::watchTables() {
    sqlite3_update_hook(m_db, &SqlConnection::onRowChanged, this);
    sqlite3_set_authorizer(m_db, &SqlConnection::onAuthorize, this);
}

void SqlConnection::onRowChanged(void* self, int, const char* database, const char* table, long long rowid) {
    auto* connection = static_cast<SqlConnection*>(self);
    sql_connection_detail::noteTableName(connection->m_changed, table);
    RowChangeJournal::of(*connection).note(database, table, rowid);
}

int SqlConnection::onAuthorize(void* self, int action, const char* a, const char*, const char*, const char*) {
    if (action == SQLITE_READ) {
        sql_connection_detail::noteTableName(static_cast<SqlConnection*>(self)->m_read, a);
        sql_connection_detail::noteTableName(static_cast<SqlConnection*>(self)->m_reading, a);
    } else if (action == SQLITE_DELETE) {
        sql_connection_detail::noteTableName(static_cast<SqlConnection*>(self)->m_deleting, a);
    } else if (action != SQLITE_SELECT && action != SQLITE_INSERT && action != SQLITE_UPDATE &&
               action != SQLITE_FUNCTION && action != SQLITE_PRAGMA && action != SQLITE_TRANSACTION &&
               action != SQLITE_SAVEPOINT && action != SQLITE_RECURSIVE) {
        // Schema work (tables, indexes, triggers, views, attached files):
        // statements kept for use again are prepared afresh after it. SQLite
        // would prepare them again on their first step anyway; their column
        // names before that would be the old ones.
        static_cast<SqlConnection*>(self)->m_schemaTouched = true;
    }
    return SQLITE_OK;
}

QSet<QString> SqlConnection::takeChangedTables() { return sql_connection_detail::takeTableNames(m_changed); }

QSet<QString> SqlConnection::takeReadTables() { return sql_connection_detail::takeTableNames(m_read); }

SqlConnection::~SqlConnection() {
    m_cache.reset(); // statements still in use are finalized when they end
    if (m_db) sqlite3_close_v2(m_db);
    RowChangeJournal::forget(*this);
}

void SqlConnection::fail(int rc) const {
    throw SqlException(rc & 0xff, sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqlConnection::requireOpenTransaction() const {
    if (m_transactionDepth > 0 && sqlite3_get_autocommit(m_db) != 0) {
        throw SqlException(SQLITE_ABORT, SQLITE_ABORT,
                           QStringLiteral("the transaction was rolled back by an earlier error"));
    }
}

SqlStatement SqlConnection::prepare(const QString& sql) {
    requireOpenTransaction();
    const QByteArray utf8 = sql.toUtf8();
    if (!m_cache || m_schemaTouched) m_cache = std::make_shared<sql_connection_detail::StatementCache>();
    m_schemaTouched = false;
    std::string key(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (std::optional<sql_connection_detail::StatementCache::Idle> idle = m_cache->take(key)) {
        SqlStatement statement(m_db, idle->stmt);
        for (const std::string& table : idle->reads) sql_connection_detail::noteTableName(m_read, table.c_str());
        statement.m_deletes = std::move(idle->deletes);
        statement.m_changedSink = &m_changed;
        statement.m_reads = std::move(idle->reads);
        statement.m_cache = m_cache;
        statement.m_sql = std::move(key);
        return statement;
    }
    const char* end = utf8.constData() + utf8.size();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    m_deleting.clear();
    m_reading.clear();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK) fail(rc);
    SqlStatement statement(m_db, stmt);
    statement.m_deletes = std::exchange(m_deleting, {});
    statement.m_reads = std::exchange(m_reading, {});
    statement.m_changedSink = &m_changed;
    if (!stmt)
        throw SqlException(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("no statement in the SQL text"));
    // Only the first statement would run; the rest would be dropped without
    // a word. Whatever follows may be blanks, semicolons and comments only.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        const int nextRc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &next, &after);
        if (next)
            sqlite3_finalize(next);
        if (nextRc != SQLITE_OK || next) {
            throw SqlException(SQLITE_MISUSE, SQLITE_MISUSE,
                               QStringLiteral("more than one statement in one prepared SQL text"));
        }
        if (after == tail)
            break;
        tail = after;
    }
    statement.m_cache = m_cache;
    statement.m_sql = std::move(key);
    return statement;
}

void SqlConnection::exec(const QString& sql) {
    requireOpenTransaction();
    char* err = nullptr;
    m_deleting.clear();
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // Several statements may have run: every table one of them deletes from
    // counts as changed.
    for (const std::string& table : m_deleting) sql_connection_detail::noteTableName(m_changed, table.c_str());
    m_deleting.clear();
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throw SqlException(rc & 0xff, sqlite3_extended_errcode(m_db), msg);
    }
}

int SqlConnection::execute(const QString& sql, const std::vector<SqlValue>& params) {
    SqlStatement st = prepare(sql);
    st.bindAll(params);
    while (st.step()) {
    }
    return sqlite3_changes(m_db);
}

std::vector<SqlRow> SqlConnection::query(const QString& sql, const std::vector<SqlValue>& params) {
    SqlStatement st = prepare(sql);
    st.bindAll(params);
    std::vector<SqlRow> rows;
    std::vector<QString> columns;
    int n = 0;
    while (st.step()) {
        // Named after the first step, when a statement prepared before a
        // schema change has been prepared again.
        if (rows.empty()) {
            n = st.columnCount();
            for (int i = 0; i < n; ++i) columns.push_back(st.columnName(i));
        }
        SqlRow row;
        row.columns = columns;
        row.values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.values.push_back(st.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<SqlValue> SqlConnection::scalar(const QString& sql, const std::vector<SqlValue>& params) {
    SqlStatement st = prepare(sql);
    st.bindAll(params);
    if (!st.step() || st.columnCount() == 0) return std::nullopt;
    return st.value(0);
}

std::int64_t SqlConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int SqlConnection::userVersion() {
    auto v = scalar(QStringLiteral("PRAGMA user_version"));
    return v ? static_cast<int>(std::get<std::int64_t>(*v)) : 0;
}

void SqlConnection::setUserVersion(int version) {
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool SqlConnection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

void SqlConnection::setBusyTimeout(int ms) { sqlite3_busy_timeout(m_db, ms); }

QString SqlConnection::savepointName(int level) { return QStringLiteral("velkaris_sp%1").arg(level); }

int SqlConnection::beginTransaction() {
    const int level = m_transactionDepth;
    exec(level == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + savepointName(level));
    m_transactionDepth = level + 1;
    return level;
}

void SqlConnection::commitTransaction(int level) {
    // exec() refuses when SQLite ended the transaction behind our back.
    exec(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(level));
    m_transactionDepth = level;
}

void SqlConnection::rollbackTransaction(int level) noexcept {
    m_transactionDepth = level;
    if (!inTransaction())
        return;
    if (level == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // Undo what the savepoint holds, then drop it; the outer transaction
    // goes on with everything before it.
    const QByteArray name = savepointName(level).toUtf8();
    sqlite3_exec(m_db, ("ROLLBACK TO " + name).constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, ("RELEASE " + name).constData(), nullptr, nullptr, nullptr);
}

} // namespace velkaris
