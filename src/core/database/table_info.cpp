/*
 * Turns a table's fixed spec into DDL, checks writes against it and converts stored values back to
 * field types. A descriptor copies the spec's columns to stamp them with its alias but only points
 * to the spec, which must therefore outlive it. For writes, validateColumns gathers the problems
 * and requireValid throws them as one exception. For reads, readColumn checks for forbidden nulls
 * and the sqlmap readers check the kind.
 */
#include "core/database/table_info.h"

#include <QStringList>

namespace velkaris {

namespace {

QString quotedList(const std::vector<QString>& names) {
    QStringList parts;
    for (const QString& n : names) parts << quoteIdentifier(n);
    return parts.join(QStringLiteral(", "));
}

// Compares the stored alternative without converting, so the text "1" does not fit an integer
// column. A boolean travels as an integer and passes only as 0 or 1. Null matches no kind, which
// is why validateColumns handles it beforehand.
bool kindMatches(ColumnKind kind, const SqlValue& v) {
    switch (kind) {
    case ColumnKind::text: return std::holds_alternative<QString>(v);
    case ColumnKind::boolean: {
        const auto* i = std::get_if<std::int64_t>(&v);
        return i && (*i == 0 || *i == 1);
    }
    case ColumnKind::integer:
    case ColumnKind::dateTime: return std::holds_alternative<std::int64_t>(v);
    }
    return false;
}

// Being noreturn, it lets the readers below end with this call instead of a return value.
[[noreturn]] void wrongKind(const QString& column, const char* expected) {
    throw std::runtime_error(QStringLiteral("Column %1 does not hold %2").arg(column, QLatin1String(expected)).toStdString());
}

} // namespace

// ---- ColumnMap

const SqlValue* ColumnMap::find(const QString& column) const {
    // add() does not refuse a repeated name; the first entry wins here. The returned pointer goes
    // stale when a later add() makes the vector grow.
    for (const auto& [name, value] : m_items) {
        if (name == column) return &value;
    }
    return nullptr;
}

// ---- ColumnDef

QString ColumnDef::definitionSql() const {
    // A boolean column "done" with default 0 gives "done" INTEGER NOT NULL DEFAULT 0. The default
    // and the constraint are pasted in as SQL, so they must already be valid there.
    QString sql = quoteIdentifier(name) + QLatin1Char(' ') + sqlType() +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!defaultSql.isEmpty()) sql += QStringLiteral(" DEFAULT ") + defaultSql;
    if (!constraint.isEmpty()) sql += QLatin1Char(' ') + constraint;
    return sql;
}

QString ColumnDef::qualifiedName() const { return quoteIdentifier(tableName) + QLatin1Char('.') + quoteIdentifier(name); }

// ---- ValidationResult / InvalidDataException

std::vector<QString> ValidationResult::fields() const {
    std::vector<QString> out;
    for (const auto& p : m_problems) out.push_back(p.first);
    return out;
}

QString ValidationResult::describe() const {
    QStringList lines;
    for (const auto& [field, problem] : m_problems) lines << field + QStringLiteral(": ") + problem;
    return lines.join(QStringLiteral("; "));
}

// The base class is initialised before m_result, so describe() still sees the full result before
// it is moved away.
InvalidDataException::InvalidDataException(const QString& table, ValidationResult result)
    : std::runtime_error(
          (QStringLiteral("Refused write to %1: ").arg(table) + result.describe()).toStdString()),
      m_result(std::move(result)) {}

// ---- TableInfo

TableInfo::TableInfo(const TableSpec& spec, const QString& alias)
    : m_spec(&spec), m_alias(alias.isEmpty() ? spec.name : alias), m_columns(spec.columns) {
    // Only the copies carry the alias: under "excluded", qualifiedName() yields "excluded"."name"
    // while tableName() still gives the real table for statements.
    for (ColumnDef& c : m_columns) c.tableName = m_alias;
}

// Throws on an unknown name instead of returning a fallback. The reference points into this
// descriptor and lives no longer than it.
const ColumnDef& TableInfo::column(const QString& name) const {
    for (const ColumnDef& c : m_columns) {
        if (c.name == name) return c;
    }
    throw std::out_of_range(("no column " + name + " in " + tableName()).toStdString());
}

std::vector<QString> TableInfo::columnNames() const {
    std::vector<QString> names;
    names.reserve(m_columns.size());
    for (const ColumnDef& c : m_columns) names.push_back(c.name);
    return names;
}

bool TableInfo::hasIntegerRowIdKey() const {
    // A single key column decides by its kind alone; with a composite or absent key, an
    // auto-increment column is looked for instead.
    if (m_spec->primaryKey.size() == 1) return column(m_spec->primaryKey.front()).kind == ColumnKind::integer;
    for (const ColumnDef& c : m_columns) {
        if (c.autoIncrement) return true;
    }
    return false;
}

bool TableInfo::isRequiredOnInsert(const ColumnDef& c) const {
    if (c.nullable || !c.defaultSql.isEmpty()) return false;
    if (c.autoIncrement) return false;
    // An integer that is only part of a composite key stays required, since SQLite assigns a value
    // only to a lone integer key.
    const bool soleIntegerKey = m_spec->primaryKey.size() == 1 && m_spec->primaryKey.front() == c.name &&
                                c.kind == ColumnKind::integer;
    return !soleIntegerKey;
}

// IF NOT EXISTS leaves an existing table as it is, even when its columns differ; addColumnSql is
// the way to extend one.
QString TableInfo::createTableSql() const {
    QStringList defs;
    bool anyAutoIncrement = false;
    for (const ColumnDef& c : m_columns) {
        defs << c.definitionSql();
        anyAutoIncrement = anyAutoIncrement || c.autoIncrement;
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(tableName()) + QStringLiteral(" (") +
                  defs.join(QStringLiteral(", "));
    // SQLite takes AUTOINCREMENT only inside the column's own PRIMARY KEY clause, so that column's
    // constraint text has to declare the key. A second clause here would make the statement fail.
    if (!anyAutoIncrement && !m_spec->primaryKey.empty())
        sql += QStringLiteral(", PRIMARY KEY (") + quotedList(m_spec->primaryKey) + QLatin1Char(')');
    for (const auto& unique : m_spec->uniqueKeys) sql += QStringLiteral(", UNIQUE (") + quotedList(unique) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

// SQLite refuses to add a NOT NULL column without a non-null default, so such a column needs
// defaultSql.
QString TableInfo::addColumnSql(const QString& columnName) const {
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(tableName()) + QStringLiteral(" ADD COLUMN ") +
           column(columnName).definitionSql() + QLatin1Char(';');
}

// Collects all problems instead of stopping at the first. The first loop walks the descriptor to
// find missing or unfit values, the second walks the map to find names the descriptor lacks.
ValidationResult TableInfo::validateColumns(const ColumnMap& values, bool isInserting) const {
    ValidationResult result;
    for (const ColumnDef& c : m_columns) {
        const SqlValue* v = values.find(c.name);
        // On an update an absent column just keeps its stored value, so absence counts only when
        // inserting.
        if (!v) {
            if (isInserting && isRequiredOnInsert(c))
                result.add(c.fieldName, QStringLiteral("This value was required, but isn't present"));
            continue;
        }
        if (sqlIsNull(*v)) {
            if (!c.nullable) result.add(c.fieldName, QStringLiteral("This value must not be null"));
        } else if (!kindMatches(c.kind, *v)) {
            result.add(c.fieldName, QStringLiteral("This value does not fit the column's type"));
        }
    }
    for (const auto& [name, value] : values.items()) {
        // The companions of tables without an integer key carry SQLite's row id.
        bool known = name == QLatin1String("rowid") && !hasIntegerRowIdKey();
        for (const ColumnDef& c : m_columns) known = known || c.name == name;
        // There is no field name for an unknown column, so its SQL name is reported.
        if (!known) result.add(name, QStringLiteral("No such column"));
    }
    return result;
}

void TableInfo::requireValid(const ColumnMap& values, bool isInserting) const {
    ValidationResult result = validateColumns(values, isInserting);
    if (!result.ok()) throw InvalidDataException(tableName(), std::move(result));
}

// The index is not range checked and must come from this descriptor's column order. With prefix
// "t", the column "name" is looked up as "t.name". Null in a nullable column is passed on, and
// read() turns it into an empty optional.
const SqlValue& TableInfo::readColumn(const SqlRow& row, const QString& tablePrefix, int columnIndex) const {
    const ColumnDef& c = m_columns[static_cast<std::size_t>(columnIndex)];
    const QString key = tablePrefix.isEmpty() ? c.name : tablePrefix + QLatin1Char('.') + c.name;
    const SqlValue& v = row[key];
    if (!c.nullable && sqlIsNull(v))
        throw std::runtime_error(
            QStringLiteral("Null in non-null column %1.%2").arg(tableName(), c.name).toStdString());
    return v;
}

// ---- value mapping

namespace sqlmap {

std::int64_t readInteger(const SqlValue& v, const QString& column) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    wrongKind(column, "an integer");
}

QString readText(const SqlValue& v, const QString& column) {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    wrongKind(column, "a text");
}

// More lenient than the write check: any non-zero integer reads as true.
bool readBoolean(const SqlValue& v, const QString& column) { return readInteger(v, column) != 0; }

// Only whole seconds are stored, so an instant of 1500 ms is written as 1 and comes back as 1000
// ms.
Instant readDateTime(const SqlValue& v, const QString& column) {
    return dateTimeFromSeconds(readInteger(v, column));
}

QString display(std::int64_t v) { return QString::number(v); }
QString display(const QString& v) { return v; }
QString display(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString display(Instant v) { return v.toIsoLocal(); }

} // namespace sqlmap

} // namespace velkaris
