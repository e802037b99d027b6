#pragma once

// Brings a database file to the current schema version and checks its tables
// at every opening. `open` is the opening hook of the database connection: it
// runs once per opening, before any statement of the application.

#include "core/database/sql_connection.h"
#include "core/database/tables.h"

#include <QSet>
#include <QString>

namespace velkaris {

class SchemaMigration {
public:
    explicit SchemaMigration(const AppDatabaseTables& tables, int schemaVersion)
        : m_tables(tables), m_schemaVersion(schemaVersion) {}

    // The opening sequence: creation (version 0) or upgrade (any other
    // version than the current one), the before-open step, then the version
    // write — all in one transaction, so a failure leaves the file as it was
    // and the next start runs the same steps again — and finally foreign keys
    // switched on, which SQLite ignores inside a transaction.
    void open(SqlConnection& db) const;

    void onCreate(SqlConnection& db) const;
    void onUpgrade(SqlConnection& db, int from, int to) const;
    // Proof schema repair, the schema check (missing tables and columns, the
    // mind-board rebuild) and the return of unverified confirmed proofs to
    // pending. Foreign keys are switched on by `open`, after the commit.
    void beforeOpen(SqlConnection& db) const;

    // The column names of a table in the open database; empty when the table
    // does not exist.
    static QSet<QString> columnNamesOf(SqlConnection& db, const QString& table);

private:
    void createTable(SqlConnection& db, const TableInfo& table) const;
    void addColumnIfMissing(SqlConnection& db, const TableInfo& table, const QString& column) const;
    void createTableIfMissing(SqlConnection& db, const TableInfo& table) const;
    void backfillEntryUuids(SqlConnection& db) const;
    void verifyAndRepairProofSchema(SqlConnection& db) const;
    void verifyAndRepairSchema(SqlConnection& db) const;
    void rebuildMindboardTables(SqlConnection& db) const;
    std::vector<const TableInfo*> mindboardTables() const;

    const AppDatabaseTables& m_tables;
    int m_schemaVersion;
};

} // namespace velkaris
