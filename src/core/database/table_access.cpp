/*
 * Builds INSERT, upsert, UPDATE, SELECT and DELETE text from a table descriptor and runs it,
 * except the SELECT, which the header's templates pass to query(). Names are quoted into the text
 * while values travel beside it as parameters, so the "?" marks and the parameter vector must keep
 * the same order. Column maps are not validated here: the typed templates call requireValid first,
 * and a direct caller has to do so itself.
 */
#include "core/database/table_access.h"

#include <QStringList>

#include <algorithm>

namespace velkaris {

namespace {

struct InsertParts {
    QString sql;
    std::vector<SqlValue> params;
};

InsertParts insertSql(const TableInfo& table, const ColumnMap& values, InsertMode mode) {
    // Indexed by the InsertMode value, so the order must follow the enum: insertOrIgnore is 1 and
    // picks INSERT OR IGNORE.
    static const QString verbs[] = {QStringLiteral("INSERT INTO "), QStringLiteral("INSERT OR IGNORE INTO "),
                                    QStringLiteral("INSERT OR REPLACE INTO ")};
    InsertParts parts;
    parts.sql = verbs[static_cast<int>(mode)] + quoteIdentifier(table.tableName());
    // SQLite has no form with empty column and value lists, so a map without columns needs its own
    // syntax.
    if (values.empty()) {
        parts.sql += QStringLiteral(" DEFAULT VALUES");
        return parts;
    }
    QStringList names;
    QStringList marks;
    for (const auto& [name, value] : values.items()) {
        names << quoteIdentifier(name);
        marks << QStringLiteral("?");
        parts.params.push_back(value);
    }
    parts.sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                 marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return parts;
}

} // namespace

std::int64_t insertColumns(SqlConnection& db, const TableInfo& table, const ColumnMap& values, InsertMode mode) {
    const InsertParts parts = insertSql(table, values, mode);
    const int changed = db.execute(parts.sql, parts.params);
    // An ignored insert leaves SQLite's last row id at some earlier row, so the change count
    // decides whether it may be returned.
    return changed > 0 ? db.lastInsertRowId() : 0;
}

// SQLite accepts the target only if it matches a primary key or other uniqueness rule of the
// table.
void upsertColumns(SqlConnection& db, const TableInfo& table, const TableInfo& excluded, const ColumnMap& values,
                   const std::vector<QString>& target) {
    InsertParts parts = insertSql(table, values, InsertMode::insert);
    QStringList targetNames;
    for (const QString& t : target) targetNames << quoteIdentifier(t);
    QStringList sets;
    for (const auto& [name, value] : values.items()) {
        // With id and name present and target id, only "name" = "excluded"."name" is set; it reads
        // the refused row and needs no further parameter.
        if (std::find(target.begin(), target.end(), name) != target.end()) continue;
        sets << quoteIdentifier(name) + QStringLiteral(" = ") + excluded.column(name).qualifiedName();
    }
    parts.sql += QStringLiteral(" ON CONFLICT (") + targetNames.join(QStringLiteral(", ")) + QStringLiteral(") DO ");
    // An empty SET list would be a syntax error, so a map with only target columns leaves the
    // existing row alone.
    parts.sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    db.execute(parts.sql, parts.params);
}

int updateColumns(SqlConnection& db, const TableInfo& table, const ColumnMap& values, const QString& where,
                  const std::vector<SqlValue>& params) {
    if (values.empty()) return 0;
    QStringList sets;
    std::vector<SqlValue> all;
    for (const auto& [name, value] : values.items()) {
        sets << quoteIdentifier(name) + QStringLiteral(" = ?");
        all.push_back(value);
    }
    // The SET marks precede those of the WHERE clause, so the caller's parameters go last.
    all.insert(all.end(), params.begin(), params.end());
    QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(table.tableName()) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    // An empty clause updates every row.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return db.execute(sql, all);
}

// Ends without a semicolon because selectSingle appends LIMIT 1.
QString selectSql(const TableInfo& table, const QString& where, const QString& orderBy) {
    QStringList names;
    for (const ColumnDef& c : table.columns()) names << quoteIdentifier(c.name);
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  quoteIdentifier(table.tableName());
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

int deleteWhere(SqlConnection& db, const TableInfo& table, const QString& where, const std::vector<SqlValue>& params) {
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table.tableName());
    // The header defaults `where` to empty, and then the whole table is emptied.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return db.execute(sql, params);
}

} // namespace velkaris
