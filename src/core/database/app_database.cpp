#include "core/database/app_database.h"

#include "core/database/table_access.h"

namespace velkaris {

void AppDatabase::wipeAllUserData(SqlConnection& db) const {
    // Rows that refer to others go first, so the order holds with foreign
    // keys on. The proof checks would go with their entries through the
    // cascade; they are deleted by name as well, so that check rows written
    // while foreign keys were off (orphans no cascade reaches) go too.
    const TableInfo* order[] = {&topicMembers,
                                &topics,
                                &topicViews,
                                &entryViews,
                                &entryShareEvents,
                                &processedSyncFiles,
                                &absorbedSyncFingerprints,
                                &publishedSyncFingerprints,
                                &entryProofChecks,
                                &entryProofs,
                                &attachments,
                                &entryTags,
                                &entries,
                                &tags,
                                &savedSearches,
                                &syncStates};
    db.transaction([&] {
        for (const TableInfo* table : order) deleteWhere(db, *table);
    });
}

} // namespace velkaris
