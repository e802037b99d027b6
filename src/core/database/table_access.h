#pragma once

// Typed statements over one table, run synchronously on a SqlConnection (so
// inside a job of the database worker). Every write validates its companion
// with the table's validateIntegrity first: a refused write throws
// InvalidDataException naming the fields and runs no SQL. Where clauses are
// SQL with "?" parameters; values are always bound, never spliced in.

#include "core/database/sql_connection.h"
#include "core/database/table_info.h"

#include <optional>
#include <vector>

namespace velkaris {

enum class InsertMode { insert, insertOrIgnore, insertOrReplace };

// ---- untyped forms over a validated column map

// Returns the new row's id, or 0 when an insert-or-ignore inserted nothing.
std::int64_t insertColumns(SqlConnection& db, const TableInfo& table, const ColumnMap& values, InsertMode mode);
// INSERT ... ON CONFLICT (target) DO UPDATE SET col = excluded.col for every
// present column outside the target; `excluded` is the alias descriptor.
void upsertColumns(SqlConnection& db, const TableInfo& table, const TableInfo& excluded, const ColumnMap& values,
                   const std::vector<QString>& target);
// Returns the number of changed rows.
int updateColumns(SqlConnection& db, const TableInfo& table, const ColumnMap& values, const QString& where,
                  const std::vector<SqlValue>& params);
// "SELECT <every column> FROM <table> [WHERE ...] [ORDER BY ...]"
QString selectSql(const TableInfo& table, const QString& where, const QString& orderBy);
int deleteWhere(SqlConnection& db, const TableInfo& table, const QString& where = QString(),
                const std::vector<SqlValue>& params = {});

// ---- typed forms

template <class Table>
std::int64_t insertInto(SqlConnection& db, const Table& table, const typename Table::Companion& companion,
                        InsertMode mode = InsertMode::insert) {
    const ColumnMap values = companion.toColumns();
    table.requireValid(values, true);
    return insertColumns(db, table, values, mode);
}

// Inserts, or on conflict of `target` updates the row with the companion's
// other present columns (through the "excluded" alias).
template <class Table>
void insertOnConflictUpdate(SqlConnection& db, const Table& table, const typename Table::Companion& companion,
                            const std::vector<QString>& target) {
    const ColumnMap values = companion.toColumns();
    table.requireValid(values, true);
    upsertColumns(db, table, table.createAlias(QStringLiteral("excluded")), values, target);
}

// Writes only the companion's present columns to the rows matching `where`.
template <class Table>
int updateWhere(SqlConnection& db, const Table& table, const typename Table::Companion& companion,
                const QString& where, const std::vector<SqlValue>& params = {}) {
    const ColumnMap values = companion.toColumns();
    table.requireValid(values, false);
    return updateColumns(db, table, values, where, params);
}

template <class Table>
std::vector<typename Table::Row> selectWhere(SqlConnection& db, const Table& table, const QString& where = QString(),
                                             const std::vector<SqlValue>& params = {},
                                             const QString& orderBy = QString()) {
    std::vector<typename Table::Row> rows;
    for (const SqlRow& r : db.query(selectSql(table, where, orderBy), params)) rows.push_back(table.map(r));
    return rows;
}

template <class Table>
std::optional<typename Table::Row> selectSingle(SqlConnection& db, const Table& table, const QString& where,
                                                const std::vector<SqlValue>& params = {}) {
    auto rows = db.query(selectSql(table, where, QString()) + QStringLiteral(" LIMIT 1"), params);
    if (rows.empty()) return std::nullopt;
    return table.map(rows.front());
}

} // namespace velkaris
