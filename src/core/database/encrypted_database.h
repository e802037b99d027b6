#pragma once

// The application's encrypted database file "velkaris.db" in the documents
// directory and its lazy opening on the DbWorker. Nothing is read until the
// first job; the opening then
//   1. makes sure the engine has its cipher (a build without it is refused,
//      never silently used in plaintext),
//   2. reads the key ("key.enc"), puts back what an interrupted migration left,
//      and makes a new key only when no database would be lost by it,
//   3. encrypts a plaintext database of an earlier version in place,
//   4. opens the file with the set-up applied: the key, double-quoted string
//      literals off for data and schema statements, a busy timeout of
//      8000 ms, and a check query that fails at once under a wrong key.

#include "core/database/database_key_storage.h"
#include "core/database/database_open_exception.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"

#include <QString>

#include <memory>

namespace velkaris {

// Every connection to the file waits this long for a lock that another one
// holds before a statement fails as busy.
inline constexpr int kDatabaseBusyTimeoutMs = 8000;

// "velkaris.db" in the documents directory.
QString databaseFilePath(const AppDirectories& directories);

// The size of "velkaris.db" and its write-ahead log in bytes, 0 when neither
// exists.
qint64 databaseFileSizeBytes(const AppDirectories& directories);

// `text` with every single quote doubled, for an SQL literal in single quotes.
QString escapeSqlString(const QString& text);

// True when "PRAGMA cipher;" returns a row on `connection`.
bool debugCheckHasCipher(SqlConnection& connection);

// The set-up applied every time the file is opened under the key.
void applyEncryptedSetup(SqlConnection& connection, const QString& keyHex);

// The whole opening (blocking; it is the DbWorker's opener).
std::unique_ptr<SqlConnection> openEncryptedConnection(const QString& databasePath, DatabaseKeyStorage& keys);

// The lazy connection: a DbWorker whose first job opens the database.
std::shared_ptr<DbWorker> openEncryptedDatabase(const QString& databasePath,
                                                std::shared_ptr<DatabaseKeyStorage> keys);
std::shared_ptr<DbWorker> openEncryptedDatabase(Ref& ref);

} // namespace velkaris
