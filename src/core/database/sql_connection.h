#pragma once

// A thin synchronous wrapper over one SQLite connection. It is used only on
// the database worker thread; everything above it goes through the worker.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velkaris {

// A failed SQLite call: the result code (primary and extended) and its text.
class SqlException : public std::runtime_error {
public:
    SqlException(int code, int extendedCode, const QString& message);
    int code() const { return m_code; }
    int extendedCode() const { return m_extended; }
    QString message() const { return QString::fromUtf8(what()); }
    bool isBusyOrLocked() const;

private:
    int m_code;
    int m_extended;
};

// A column or parameter value.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

inline bool sqlIsNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

namespace sql_connection_detail {
struct StatementCache;
}

class SqlStatement {
public:
    SqlStatement(SqlStatement&&) noexcept;
    SqlStatement& operator=(SqlStatement&&) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    ~SqlStatement();

    // Parameters are 1-based, as in SQLite.
    SqlStatement& bind(int index, const SqlValue& value);
    SqlStatement& bindAll(const std::vector<SqlValue>& values);
    // Advances to the next row; false when done.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    SqlValue value(int i) const;
    bool isNull(int i) const;
    std::int64_t int64(int i) const;
    double real(int i) const;
    QString text(int i) const;
    QByteArray blob(int i) const;

private:
    friend class SqlConnection;
    SqlStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    [[noreturn]] void fail(int rc) const;
    // Back to its connection's cache when that still exists, else finalized.
    void release() noexcept;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    // A DELETE's table and where to note it once rows are gone: SQLite may
    // empty a whole table without reporting its rows to the change hook.
    std::vector<std::string> m_deletes;
    std::vector<std::string>* m_changedSink = nullptr;
    // The tables it reads from, and the cache it returns to under its text.
    std::vector<std::string> m_reads;
    std::weak_ptr<sql_connection_detail::StatementCache> m_cache;
    std::string m_sql;
};

// One row of a query result, by column.
struct SqlRow {
    std::vector<QString> columns;
    std::vector<SqlValue> values;
    const SqlValue& operator[](const QString& column) const;
    int indexOf(const QString& column) const;
};

class SqlConnection {
public:
    // Opens (creating when missing) the database file. Throws SqlException.
    static std::unique_ptr<SqlConnection> open(const QString& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // A statement prepared before from the same text and no longer in use is
    // used again (reset, without bindings); it still reports the tables it
    // reads and deletes from as a fresh one does.
    SqlStatement prepare(const QString& sql);
    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    // Runs one statement with parameters; returns the number of changed rows.
    int execute(const QString& sql, const std::vector<SqlValue>& params = {});
    // Runs a query and collects every row.
    std::vector<SqlRow> query(const QString& sql, const std::vector<SqlValue>& params = {});
    // The first column of the first row, or nothing.
    std::optional<SqlValue> scalar(const QString& sql, const std::vector<SqlValue>& params = {});

    std::int64_t lastInsertRowId() const;
    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;

    void setBusyTimeout(int ms);

    // The tables whose rows changed since the last call (inserted, updated or
    // deleted, rows removed by a foreign-key cascade included), as SQLite
    // reports them; a rolled-back change is reported too.
    QSet<QString> takeChangedTables();
    // The tables that statements prepared since the last call read from.
    QSet<QString> takeReadTables();

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; rolls back on any
    // exception and rethrows it. Called inside a running transaction it is a
    // savepoint: a failure rolls back only what `body` did and reaches the
    // caller, and the outer transaction still commits or rolls back as one.
    template <class F>
    auto transaction(F&& body) -> decltype(body()) {
        const int level = beginTransaction();
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commitTransaction(level);
            } else {
                auto result = body();
                commitTransaction(level);
                return result;
            }
        } catch (...) {
            rollbackTransaction(level);
            throw;
        }
    }

    // How many transactions (the outer one and its savepoints) are open.
    int transactionDepth() const { return m_transactionDepth; }

private:
    SqlConnection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}
    // BEGIN IMMEDIATE, or a savepoint inside a running transaction; returns
    // the depth before it.
    int beginTransaction();
    // Commits (or releases the savepoint); throws when SQLite already rolled
    // the transaction back, so that its statements never count as written.
    void commitTransaction(int level);
    // Rolls back to where `level` began; never throws.
    void rollbackTransaction(int level) noexcept;
    static QString savepointName(int level);
    // Inside transaction(): refuses to run a statement once SQLite has rolled
    // the transaction back on its own (a full disk, an I/O error), since it
    // would otherwise commit by itself.
    void requireOpenTransaction() const;
    [[noreturn]] void fail(int rc) const;
    void watchTables();
    static void onRowChanged(void* self, int op, const char* database, const char* table, long long rowid);
    static int onAuthorize(void* self, int action, const char* a, const char* b, const char* database,
                           const char* trigger);
    sqlite3* m_db;
    QString m_path;
    int m_transactionDepth = 0;
    // Kept as raw names: a bulk insert reports every row, and a QString per
    // row would cost more than the set lookup.
    std::vector<std::string> m_changed;
    std::vector<std::string> m_read;
    std::vector<std::string> m_deleting; // DELETE targets of the statement being prepared
    std::vector<std::string> m_reading;  // tables the statement being prepared reads
    std::shared_ptr<sql_connection_detail::StatementCache> m_cache;
    bool m_schemaTouched = false;
};

} // namespace velkaris
