#pragma once

// The application's one database object: the sixteen table descriptors,
// schema version 18, the migration run at every opening and the erase of all
// user data. Its work is written over SqlConnection, so it runs inside the
// jobs of the database worker; `openingHook` is what the worker runs once per
// opening before any other statement.

#include "core/database/db_worker.h"
#include "core/database/schema_migration.h"
#include "core/database/tables.h"

#include <QCoroTask>

#include <functional>

namespace velkaris {

class AppDatabase : public AppDatabaseTables {
public:
    static constexpr int schemaVersion = 18;

    AppDatabase() : m_migration(*this, schemaVersion) {}
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The sixteen descriptors in schema order (the schema has nothing else).
    std::vector<const TableInfo*> allSchemaEntities() const { return allTables(); }

    const SchemaMigration& migration() const { return m_migration; }
    // Creation or upgrade, the before-open repair and foreign keys on. The
    // hook keeps descriptors of its own, so it does not depend on the
    // lifetime of this object.
    static std::function<void(SqlConnection&)> openingHook() {
        return [](SqlConnection& db) {
            const AppDatabaseTables tables;
            SchemaMigration(tables, schemaVersion).open(db);
        };
    }

    // Deletes every row of the user tables in one transaction: on an error
    // nothing is deleted and the error passes on. Tables, definitions and the
    // schema version stay.
    void wipeAllUserData(SqlConnection& db) const { wipe(*this, db); }
    // The same erase as one job of the database worker, awaited on the
    // interface thread. Every table that lost rows is announced, so each
    // watched query over them re-runs and lists show the empty collection.
    static QCoro::Task<> wipeAllUserData(DbWorker& worker);

private:
    static void wipe(const AppDatabaseTables& tables, SqlConnection& db);

    SchemaMigration m_migration;
};

} // namespace velkaris
