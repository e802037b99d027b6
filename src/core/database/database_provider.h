#pragma once

// The application's database: the encrypted file opened lazily on its worker,
// brought to the current schema by the opening hook. Disposing the provider
// closes the connection once its queued jobs are done.

#include "core/database/app_database.h"
#include "core/database/encrypted_database.h"

namespace velkaris {

inline const Provider<DbWorker> databaseProvider{"databaseProvider", [](Ref& ref) {
                                                     auto worker = openEncryptedDatabase(ref);
                                                     worker->setOpeningHook(AppDatabase::openingHook());
                                                     return worker;
                                                 }};

} // namespace velkaris
