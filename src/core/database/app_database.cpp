#include "core/database/app_database.h"

#include "core/database/table_access.h"

namespace velkaris {

void AppDatabase::wipe(const AppDatabaseTables& t, SqlConnection& db) {
    // Rows that refer to others go first, so the order holds with foreign
    // keys on. The proof checks would go with their entries through the
    // cascade; they are deleted by name as well, so that check rows written
    // while foreign keys were off (orphans no cascade reaches) go too.
    const TableInfo* order[] = {&t.topicMembers,
                                &t.topics,
                                &t.topicViews,
                                &t.entryViews,
                                &t.entryShareEvents,
                                &t.processedSyncFiles,
                                &t.absorbedSyncFingerprints,
                                &t.publishedSyncFingerprints,
                                &t.entryProofChecks,
                                &t.entryProofs,
                                &t.attachments,
                                &t.entryTags,
                                &t.entries,
                                &t.tags,
                                &t.savedSearches,
                                &t.syncStates};
    db.transaction([&] {
        for (const TableInfo* table : order) deleteWhere(db, *table);
    });
}

} // namespace velkaris

namespace velkaris {

QCoro::Task<> AppDatabase::wipeAllUserData(DbWorker& worker) {
    // The job keeps descriptors of its own: it may run after the caller's
    // database object is gone.
    auto job = [](SqlConnection& db) { wipe(AppDatabaseTables(), db); };
    return worker.run(std::move(job));
}

} // namespace velkaris
