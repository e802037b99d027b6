#include "core/database/schema_migration.h"

#include "core/database/table_access.h"
#include "core/debug/velkaris_log.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace velkaris {

namespace {

const QString kSchemaLogTag = QStringLiteral("Database");

} // namespace

QSet<QString> SchemaMigration::columnNamesOf(SqlConnection& db, const QString& table) {
    QSet<QString> names;
    for (const SqlRow& row : db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names.insert(sqlmap::readText(row.values.front(), QStringLiteral("name")));
    return names;
}

void SchemaMigration::open(SqlConnection& db) const {
    const int stored = db.userVersion();
    auto steps = [&] {
        if (stored == 0) onCreate(db);
        else if (stored != m_schemaVersion) onUpgrade(db, stored, m_schemaVersion);
        beforeOpen(db);
        if (stored != m_schemaVersion) db.setUserVersion(m_schemaVersion);
    };
    // A caller that already holds a transaction keeps it; the steps join it.
    if (db.inTransaction()) steps();
    else db.transaction(steps);
    // Every ON DELETE CASCADE of the schema depends on this; it has no effect
    // inside a transaction, so it comes after the commit.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void SchemaMigration::createTable(SqlConnection& db, const TableInfo& table) const {
    db.exec(table.createTableSql());
}

void SchemaMigration::createTableIfMissing(SqlConnection& db, const TableInfo& table) const {
    if (columnNamesOf(db, table.tableName()).isEmpty()) createTable(db, table);
}

void SchemaMigration::addColumnIfMissing(SqlConnection& db, const TableInfo& table, const QString& column) const {
    if (!columnNamesOf(db, table.tableName()).contains(column)) db.exec(table.addColumnSql(column));
}

void SchemaMigration::onCreate(SqlConnection& db) const {
    for (const TableInfo* table : m_tables.allTables()) createTable(db, *table);
}

void SchemaMigration::onUpgrade(SqlConnection& db, int from, int /*to*/) const {
    const AppDatabaseTables& t = m_tables;
    // Each step tests for what it adds, so an upgrade interrupted half-way and
    // run again from the same version does not fail on its own earlier work.
    if (from < 2) createTable(db, t.attachments);
    if (from < 3) addColumnIfMissing(db, t.entries, QStringLiteral("metadata"));
    if (from < 4) createTable(db, t.entryProofs);
    if (from < 5) addColumnIfMissing(db, t.entries, QStringLiteral("derived_from_entry_id"));
    if (from < 6) {
        createTable(db, t.syncStates);
        createTable(db, t.processedSyncFiles);
    }
    if (from < 7) createTable(db, t.savedSearches);
    if (from < 8) {
        addColumnIfMissing(db, t.syncStates, QStringLiteral("gdrive_account_email"));
        addColumnIfMissing(db, t.syncStates, QStringLiteral("gdrive_folder_id"));
    }
    if (from < 9) addColumnIfMissing(db, t.syncStates, QStringLiteral("sync_instance_key"));
    if (from < 10) {
        addColumnIfMissing(db, t.entries, QStringLiteral("uuid"));
        backfillEntryUuids(db);
    }
    if (from < 11) createTable(db, t.entryShareEvents);
    if (from < 12) addColumnIfMissing(db, t.syncStates, QStringLiteral("icloud_sync_enabled"));
    if (from < 13) addColumnIfMissing(db, t.entryProofs, QStringLiteral("chain_id"));
    if (from < 17) {
        if (columnNamesOf(db, t.entryProofs.tableName()).isEmpty()) createTable(db, t.entryProofs);
        else addColumnIfMissing(db, t.entryProofs, QStringLiteral("verified_at"));
        createTableIfMissing(db, t.entryProofChecks);
    }
    if (from < 18) {
        createTableIfMissing(db, t.absorbedSyncFingerprints);
        createTableIfMissing(db, t.publishedSyncFingerprints);
    }
}

void SchemaMigration::backfillEntryUuids(SqlConnection& db) const {
    const auto rows = db.query(QStringLiteral("SELECT id, uuid FROM entries"));
    for (const SqlRow& row : rows) {
        const SqlValue& uuid = row.values[1];
        if (!sqlIsNull(uuid) && !sqlmap::readText(uuid, QStringLiteral("uuid")).isEmpty()) continue;
        EntriesCompanion change;
        change.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        updateWhere(db, m_tables.entries, change, QStringLiteral("id = ?"), {row.values[0]});
    }
}

void SchemaMigration::beforeOpen(SqlConnection& db) const {
    verifyAndRepairProofSchema(db);
    verifyAndRepairSchema(db);
}

void SchemaMigration::verifyAndRepairProofSchema(SqlConnection& db) const {
    const QSet<QString> proofColumns = columnNamesOf(db, m_tables.entryProofs.tableName());
    if (proofColumns.isEmpty()) createTable(db, m_tables.entryProofs);
    else if (!proofColumns.contains(QStringLiteral("verified_at")))
        db.exec(m_tables.entryProofs.addColumnSql(QStringLiteral("verified_at")));
    createTableIfMissing(db, m_tables.entryProofChecks);
    // A proof counts as confirmed only with a verification time; one without
    // goes back to pending so that it is confirmed and verified again.
    db.exec(QStringLiteral(
        "UPDATE entry_proofs SET status = 'pending' WHERE status = 'confirmed' AND verified_at IS NULL"));
}

void SchemaMigration::verifyAndRepairSchema(SqlConnection& db) const {
    const std::vector<const TableInfo*> mindboard = mindboardTables();
    bool rebuild = false;
    for (const TableInfo* table : m_tables.allTables()) {
        const QSet<QString> present = columnNamesOf(db, table->tableName());
        if (present.isEmpty()) {
            createTable(db, *table);
            VelkarisLog::w(kSchemaLogTag, QStringLiteral("Created missing table ") + table->tableName());
            continue;
        }
        QStringList missing;
        for (const QString& name : table->columnNames()) {
            if (!present.contains(name)) missing << name;
        }
        if (missing.isEmpty()) continue;
        if (std::find(mindboard.begin(), mindboard.end(), table) != mindboard.end()) {
            rebuild = true;
        } else {
            // Other tables hold user data: they are reported, never dropped.
            VelkarisLog::e(kSchemaLogTag, QStringLiteral("Table ") + table->tableName() + QStringLiteral(" is missing column(s) ") +
                                     missing.join(QStringLiteral(", ")));
        }
    }
    if (rebuild) rebuildMindboardTables(db);
}

std::vector<const TableInfo*> SchemaMigration::mindboardTables() const {
    // Derived data (topics re-derived from tags, view counters) that may be
    // thrown away, listed children first.
    return {&m_tables.topicMembers, &m_tables.topics, &m_tables.entryViews, &m_tables.topicViews};
}

void SchemaMigration::rebuildMindboardTables(SqlConnection& db) const {
    VelkarisLog::w(kSchemaLogTag, QStringLiteral("Rebuilding Mindboard tables after schema mismatch — topics are re-derived, "
                                        "view counters restart"));
    // Children before the table they refer to; creation in the reverse order.
    const std::vector<const TableInfo*> order = mindboardTables();
    for (const TableInfo* table : order)
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(table->tableName()));
    for (auto it = order.rbegin(); it != order.rend(); ++it) createTable(db, **it);
}

} // namespace velkaris
