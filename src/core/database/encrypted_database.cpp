#include "core/database/encrypted_database.h"

#include "core/database/database_encryption_migration.h"
#include "core/debug/velkaris_log.h"
#include "core/files/secret_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaris {

namespace {
const QString kOpenLogTag = QStringLiteral("Database");
constexpr int kPageCacheKiB = 32 * 1024;
// Creates the file empty with mode 0600 when it is missing (an empty file is
// an empty database), else narrows it and its sidecars to 0600. SQLite gives
// the write-ahead log and shared-memory files the mode of the database file.
void restrictDatabaseFileToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        throw std::runtime_error("the database file could not be created: " + path.toStdString());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray file = name + suffix;
        if (::chmod(file.constData(), 0600) != 0 && errno != ENOENT)
            throw std::runtime_error("the database file could not be restricted to its owner: " +
                                     path.toStdString());
    }
}

} // namespace

QString databaseFilePath(const AppDirectories& directories) {
    return directories.documents() + QStringLiteral("/velkaris.db");
}

qint64 databaseFileSizeBytes(const AppDirectories& directories) {
    // Recent commits live in the write-ahead log until a checkpoint moves
    // them into the file: the log is part of what the notes take up.
    qint64 size = 0;
    const QString path = databaseFilePath(directories);
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        const QFileInfo info(file);
        if (info.exists())
            size += info.size();
    }
    return size;
}

QString escapeSqlString(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

bool debugCheckHasCipher(SqlConnection& connection) {
    return !connection.query(QStringLiteral("PRAGMA cipher;")).empty();
}

void applyEncryptedSetup(SqlConnection& connection, const QString& keyHex) {
    connection.exec(QStringLiteral("PRAGMA key = '") + escapeSqlString(keyHex) + QStringLiteral("';"));
    sqlite3* db = connection.handle();
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK) {
        throw SqlException(SQLITE_ERROR, SQLITE_ERROR,
                           QStringLiteral("double-quoted strings could not be turned off"));
    }
    connection.exec(QStringLiteral("PRAGMA busy_timeout = %1;").arg(kDatabaseBusyTimeoutMs));
    connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Every list re-reads the whole entries table; SQLite's default cache of
    // 2 MiB makes each of those reads fetch and decrypt most pages again. A
    // cache that holds a large collection keeps them decrypted in memory.
    connection.exec(QStringLiteral("PRAGMA cache_size = -%1;").arg(kPageCacheKiB));
    // With the rollback journal every commit waits for several flushes to
    // the disk (the journal, then the file), which is most of the time a save
    // takes. With a write-ahead log a commit appends to the log and flushes it
    // once. Synchronous stays FULL: a saved note survives a power loss, not
    // only the file's integrity. The mode stays in the file; a file system
    // without shared memory keeps the rollback journal.
    const auto mode = connection.scalar(QStringLiteral("PRAGMA journal_mode = WAL;"));
    if (!mode || !std::holds_alternative<QString>(*mode) ||
        std::get<QString>(*mode).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        VelkarisLog::w(kOpenLogTag, QStringLiteral("Write-ahead log unavailable, the rollback journal stays in use"));
    } else {
        connection.exec(QStringLiteral("PRAGMA synchronous = FULL;"));
    }
}

std::unique_ptr<SqlConnection> openEncryptedConnection(const QString& databasePath,
                                                       DatabaseKeyStorage& keys) {
    {
        auto probe = SqlConnection::open(QStringLiteral(":memory:"));
        if (!debugCheckHasCipher(*probe)) {
            // The engine is built with its cipher; without it the notes would
            // be written in the clear, so the opening stops here.
            throw DatabaseOpenException(
                QStringLiteral("SQLite3MultipleCiphers unavailable — refusing to open the "
                               "notes database without encryption"));
        }
    }

    // The notes and their folder are the owner's alone.
    SecretFolder::ensure(QFileInfo(databasePath).absolutePath());
    std::optional<QString> key = loadDatabaseKeyHex(keys);
    DatabaseEncryptionMigration::recover(databasePath, key);
    if (!key) {
        // A new key is safe only when no encrypted database depends on the
        // old one: no file yet, or a plaintext one about to be encrypted.
        if (QFile::exists(databasePath) && !DatabaseEncryptionMigration::isPlaintextDatabase(databasePath)) {
            VelkarisLog::e(kOpenLogTag,
                           QStringLiteral("The database key is missing or unreadable while an encrypted "
                                          "database exists; both files are kept unchanged"));
            throw DatabaseOpenException(DatabaseEncryptionMigration::unreadableMessage(databasePath));
        }
        key = createDatabaseKeyHex(keys);
    }

    // The usual start: the file is there, encrypted under the key, and no
    // migration left anything behind. The connection itself tells, so the
    // key is derived once, not once for a probe and again for the connection.
    if (QFile::exists(databasePath) && !QFile::exists(DatabaseEncryptionMigration::workingPath(databasePath)) &&
        !QFile::exists(DatabaseEncryptionMigration::backupPath(databasePath))) {
        restrictDatabaseFileToOwner(databasePath);
        auto connection = SqlConnection::open(databasePath);
        try {
            applyEncryptedSetup(*connection, *key);
            return connection;
        } catch (const SqlException& e) {
            // Not a database under this key (a plaintext file, or a foreign
            // one): closed again, and the migration below decides.
            if (e.code() != SQLITE_NOTADB)
                throw;
        }
    }

    DatabaseEncryptionMigration::migratePlaintextDatabaseIfNeeded(databasePath, *key);
    if (QFile::exists(databasePath))
        DatabaseEncryptionMigration::reconcileLeftovers(databasePath, *key);
    restrictDatabaseFileToOwner(databasePath);
    auto connection = SqlConnection::open(databasePath);
    applyEncryptedSetup(*connection, *key);
    return connection;
}

std::shared_ptr<DbWorker> openEncryptedDatabase(const QString& databasePath,
                                                std::shared_ptr<DatabaseKeyStorage> keys) {
    return std::make_shared<DbWorker>(
        [databasePath, keys] { return openEncryptedConnection(databasePath, *keys); });
}

std::shared_ptr<DbWorker> openEncryptedDatabase(Ref& ref) {
    const auto directories = ref.watch(appDirectoriesProvider);
    return openEncryptedDatabase(databaseFilePath(*directories), ref.watch(databaseKeyStorageProvider));
}

} // namespace velkaris
