#pragma once

// What every table of the application database shares: column definitions,
// the descriptor base with its DDL and write validation, the companion's
// absent/present value, and the mapping of field values to SQLite.
//
// The per-table row, companion and descriptor types are generated at build
// time from core/database/codegen/tables.list into "core/database/tables.h".

#include "core/database/sql_connection.h"
#include "shared/utils/instant.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace velkaris {

// An SQL identifier in double quotes (the schema's names hold no quote).
inline QString quoteIdentifier(const QString& identifier) { return QLatin1Char('"') + identifier + QLatin1Char('"'); }

// The value kinds a column can hold. There are no REAL or BLOB columns.
enum class ColumnKind { integer, text, boolean, dateTime };

// One field of a companion: absent (not written) or present with a value. For
// a nullable column T is std::optional<X>, so "present and null" is
// Value<std::optional<X>>(std::nullopt).
template <class T>
class Value {
public:
    Value() = default;
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, Value>) && std::constructible_from<T, U &&>
    Value(U&& v) : m_value(std::in_place, std::forward<U>(v)) {}

    static Value absent() { return Value(); }
    bool present() const { return m_value.has_value(); }
    // The present value; only valid when present().
    const T& value() const { return *m_value; }
    bool operator==(const Value&) const = default;

private:
    std::optional<T> m_value;
};

// Column name to value, in column order, as handed to a statement.
class ColumnMap {
public:
    void add(const QString& column, SqlValue value) { m_items.emplace_back(column, std::move(value)); }
    bool contains(const QString& column) const { return find(column) != nullptr; }
    const SqlValue* find(const QString& column) const;
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    const std::vector<std::pair<QString, SqlValue>>& items() const { return m_items; }
    bool operator==(const ColumnMap&) const = default;

private:
    std::vector<std::pair<QString, SqlValue>> m_items;
};

// A column of a table as the descriptor owns it.
struct ColumnDef {
    QString name;      // SQL name, snake case
    QString tableName; // the table's name, or the descriptor's alias
    QString fieldName; // lower camel name of the row and companion field
    ColumnKind kind = ColumnKind::integer;
    bool nullable = false;
    QString defaultSql; // SQL literal written into the DDL; empty: none
    bool autoIncrement = false;
    QString constraint; // written verbatim after the definition; empty: none

    // TEXT for text columns; every other kind is stored as INTEGER.
    QString sqlType() const { return kind == ColumnKind::text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER"); }
    // "\"name\" TYPE NOT NULL DEFAULT x constraint"
    QString definitionSql() const;
    // "\"table\".\"name\"", the table being the alias where there is one.
    QString qualifiedName() const;
};

// The fixed shape of one table, as the generated code declares it.
struct TableSpec {
    QString name;
    std::vector<ColumnDef> columns; // tableName left empty
    std::vector<QString> primaryKey;
    std::vector<std::vector<QString>> uniqueKeys;
};

// Problems found by validateIntegrity, each under the field's name.
class ValidationResult {
public:
    void add(const QString& field, const QString& problem) { m_problems.emplace_back(field, problem); }
    bool ok() const { return m_problems.empty(); }
    const std::vector<std::pair<QString, QString>>& problems() const { return m_problems; }
    std::vector<QString> fields() const;
    QString describe() const;

private:
    std::vector<std::pair<QString, QString>> m_problems;
};

// A write refused before any SQL ran, naming the fields at fault.
class InvalidDataException : public std::runtime_error {
public:
    InvalidDataException(const QString& table, ValidationResult result);
    const ValidationResult& result() const { return m_result; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    ValidationResult m_result;
};

// The descriptor of one table; the generated descriptors add the typed
// operations (map, validateIntegrity, createAlias) on top.
class TableInfo {
public:
    const QString& tableName() const { return m_spec->name; }
    // The alias when the descriptor was made by createAlias, else the name.
    const QString& aliasedName() const { return m_alias; }
    const std::vector<ColumnDef>& columns() const { return m_columns; }
    const std::vector<QString>& primaryKey() const { return m_spec->primaryKey; }
    const std::vector<std::vector<QString>>& uniqueKeys() const { return m_spec->uniqueKeys; }
    const ColumnDef& column(const QString& name) const;
    std::vector<QString> columnNames() const;

    // NOT NULL, without default, and not an integer column that forms the
    // primary key by itself (SQLite assigns that one when absent).
    bool isRequiredOnInsert(const ColumnDef& column) const;
    // A single integer key column is SQLite's row id.
    bool hasIntegerRowIdKey() const;

    QString createTableSql() const;
    QString addColumnSql(const QString& columnName) const;

    // Checks every present value against its column and, when inserting,
    // reports each required column that the map lacks.
    ValidationResult validateColumns(const ColumnMap& values, bool isInserting) const;
    // Throws InvalidDataException when validateColumns reports anything.
    void requireValid(const ColumnMap& values, bool isInserting) const;

    // The value of one column of a result row, read under its name or under
    // "prefix.name"; a NOT NULL column that reads NULL is an error.
    const SqlValue& readColumn(const SqlRow& row, const QString& tablePrefix, int columnIndex) const;

protected:
    TableInfo(const TableSpec& spec, const QString& alias);

private:
    const TableSpec* m_spec;
    QString m_alias;
    std::vector<ColumnDef> m_columns;
};

// ---- value mapping between fields and SQLite

namespace sqlmap {

// Whole seconds since the epoch: the instant's milliseconds (floored) divided
// by 1000 with the fraction dropped toward zero, so -0.5 s is 0 and -1.5 s is -1.
constexpr std::int64_t dateTimeToSeconds(Instant t) { return t.millis() / 1000; }
constexpr Instant dateTimeFromSeconds(std::int64_t s) { return Instant::fromSeconds(s); }

inline SqlValue toSql(std::int64_t v) { return v; }
inline SqlValue toSql(const QString& v) { return v; }
inline SqlValue toSql(bool v) { return std::int64_t(v ? 1 : 0); }
inline SqlValue toSql(Instant v) { return dateTimeToSeconds(v); }
template <class T>
SqlValue toSql(const std::optional<T>& v) {
    return v ? toSql(*v) : SqlValue{};
}

// Reads a non-null SQL value as the field type; throws on a wrong kind.
std::int64_t readInteger(const SqlValue& v, const QString& column);
QString readText(const SqlValue& v, const QString& column);
bool readBoolean(const SqlValue& v, const QString& column);
Instant readDateTime(const SqlValue& v, const QString& column);

template <class T>
T read(const SqlValue& v, const QString& column) {
    if constexpr (std::is_same_v<T, std::int64_t>) return readInteger(v, column);
    else if constexpr (std::is_same_v<T, QString>) return readText(v, column);
    else if constexpr (std::is_same_v<T, bool>) return readBoolean(v, column);
    else if constexpr (std::is_same_v<T, Instant>) return readDateTime(v, column);
    else {
        // std::optional<X>
        if (sqlIsNull(v)) return std::nullopt;
        return read<typename T::value_type>(v, column);
    }
}

// Text form of a field: date-times in local time, null as "null".
QString display(std::int64_t v);
QString display(const QString& v);
QString display(bool v);
QString display(Instant v);
template <class T>
QString display(const std::optional<T>& v) {
    return v ? display(*v) : QStringLiteral("null");
}
template <class T>
QString display(const Value<T>& v) {
    return v.present() ? display(v.value()) : QStringLiteral("absent");
}

// JSON form of a field: date-times as integer milliseconds since the epoch.
inline nlohmann::ordered_json json(std::int64_t v) { return v; }
inline nlohmann::ordered_json json(const QString& v) { return v.toStdString(); }
inline nlohmann::ordered_json json(bool v) { return v; }
inline nlohmann::ordered_json json(Instant v) { return v.millis(); }
template <class T>
nlohmann::ordered_json json(const std::optional<T>& v) {
    return v ? json(*v) : nlohmann::ordered_json(nullptr);
}

// Hash of a field, combined in column order.
inline std::size_t hashOf(std::int64_t v) { return qHash(v); }
inline std::size_t hashOf(const QString& v) { return qHash(v); }
inline std::size_t hashOf(bool v) { return qHash(v); }
inline std::size_t hashOf(Instant v) { return qHash(v.micros()); }
template <class T>
std::size_t hashOf(const std::optional<T>& v) {
    return v ? hashOf(*v) + 1 : 0;
}
inline std::size_t combine(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Adds a companion field to a column map when present.
template <class T>
void addIfPresent(ColumnMap& map, const QString& column, const Value<T>& v) {
    if (v.present()) map.add(column, toSql(v.value()));
}
// Replaces a row field when the change is present.
template <class T>
void applyIfPresent(T& field, const Value<T>& v) {
    if (v.present()) field = v.value();
}

} // namespace sqlmap

} // namespace velkaris
