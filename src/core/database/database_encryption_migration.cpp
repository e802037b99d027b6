/*
 * Swaps a plaintext database for an encrypted one at the same path and puts leftovers of an
 * interrupted swap back. Short-lived probe connections decide what a file is: "not a database"
 * means no, while other SQLite errors generally pass on. `recover` acts when the path is empty,
 * `migratePlaintextDatabaseIfNeeded` encrypts the file there, and `reconcileLeftovers` expects one
 * that already opens under the key. The state lives in file names alone, so sidecars must be moved
 * or removed together with their database, with its connections closed.
 */
#include "core/database/database_encryption_migration.h"

#include "core/database/database_open_exception.h"
#include "core/database/encrypted_database.h"
#include "core/database/sql_connection.h"
#include "core/debug/velkaris_log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace velkaris {

namespace {

const QString kTag = QStringLiteral("Database");

QString keyPragma(const QString& keyHex) {
    return QStringLiteral("PRAGMA key = '") + escapeSqlString(keyHex) + QStringLiteral("';");
}

// Setting a key does not read the file. This first read of the schema table is what shows whether
// the key, or no key, fits.
QString checkQuery() {
    return QStringLiteral("SELECT count(*) FROM sqlite_master");
}

// Forces a file's content, or a folder's entries, to disk. Failing to open the path throws in both
// cases, but a failed flush throws for a file only, since some file systems refuse to flush
// folders.
void fsyncPath(const QString& path, bool directory) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.toStdString() + " to flush it");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0 && !directory)
        throw std::runtime_error("cannot flush " + path.toStdString());
}

// Replaces `to` by `from` in one step (rename(2) is atomic within a folder).
void atomicRename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw std::runtime_error("cannot rename " + from.toStdString() + ": " + std::strerror(errno));
    }
    // The new name is an entry of the folder, so it is the folder that must be flushed for the
    // rename to survive a power loss.
    fsyncPath(QFileInfo(to).absolutePath(), true);
}

// SQLite finds these files by name and may replay them into whatever database has that name, so
// one that cannot be removed is an error. One that is absent is fine.
void removeSidecars(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString sidecar = path + QLatin1String(suffix);
        if (QFile::exists(sidecar) && !QFile::remove(sidecar)) {
            throw std::runtime_error("cannot remove " + sidecar.toStdString());
        }
    }
}

// A connection of its own for one probe; it waits for locks as long as the
// application's connection does, so a busy file is not taken for a foreign one.
std::unique_ptr<SqlConnection> openMigrationProbe(const QString& path, const std::optional<QString>& keyHex) {
    auto c = SqlConnection::open(path);
    c->setBusyTimeout(kDatabaseBusyTimeoutMs);
    // The key has to be set before the first statement that reads the file.
    if (keyHex)
        c->exec(keyPragma(*keyHex));
    return c;
}

// A wrong key yields this code as well: the pages decrypt to noise, and SQLite finds no valid
// header.
bool isNotADatabase(const SqlException& e) { return e.code() == SQLITE_NOTADB; }

bool passesIntegrityCheck(const QString& path, const QString& keyHex) {
    try {
        auto c = openMigrationProbe(path, keyHex);
        // The check gives the single text "ok" for a sound file and descriptions of the damage
        // otherwise, so any other value counts as failed.
        const auto result = c->scalar(QStringLiteral("PRAGMA quick_check"));
        return result && std::holds_alternative<QString>(*result) &&
               std::get<QString>(*result) == QLatin1String("ok");
    } catch (const SqlException& e) {
        // A damaged copy is no copy; a busy or unreadable one is an error.
        if (isNotADatabase(e) || e.code() == SQLITE_CORRUPT)
            return false;
        throw;
    }
}

// A leftover that holds the notes: what it is and how many entries it has.
struct MigrationLeftover {
    QString path;
    // Decides what follows a recovery: an encrypted file is ready for use, a plaintext one must
    // still be encrypted.
    bool encrypted = false;
    std::int64_t rows = 0;
};

// The leftover at `path` when it is a database that reads (the working copy
// under the key, the backup as plaintext); nothing when it does not.
std::optional<MigrationLeftover> readableLeftover(const QString& path, bool encrypted,
                                                  const std::optional<QString>& keyHex) {
    if (!QFile::exists(path))
        return std::nullopt;
    try {
        // The working copy needs a key and a passed integrity check; without a key it counts as
        // unreadable. The backup needs only to read as plaintext.
        if (encrypted ? !keyHex || !passesIntegrityCheck(path, *keyHex)
                      : !DatabaseEncryptionMigration::isPlaintextDatabase(path)) {
            return std::nullopt;
        }
        const std::optional<QString> key = encrypted ? keyHex : std::nullopt;
        return MigrationLeftover{path, encrypted, DatabaseEncryptionMigration::storedRowCount(path, key)};
    } catch (const std::exception& e) {
        // A busy or failing file also ends here. It is treated as unreadable for this run but not
        // touched, so a later run can look again.
        VelkarisLog::w(kTag, QStringLiteral("A leftover of an interrupted migration could not be read: ") + path,
                       QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void keepLeftover(const QString& path) {
    VelkarisLog::w(kTag, QStringLiteral("Kept a leftover of an interrupted migration beside the database: ") + path);
}

// Removes the plaintext twin of a working copy that was just put back, when
// it holds nothing the recovered database lacks.
void dropTwinIfCovered(const QString& twin, const QString& path, const QString& keyHex) {
    if (!QFile::exists(twin))
        return;
    const std::optional<MigrationLeftover> leftover = readableLeftover(twin, false, std::nullopt);
    // Compares row counts: a twin with 12 rows goes when the recovered database has 12 or more,
    // and stays when it has 11. An unreadable twin stays too.
    if (leftover && leftover->rows <= DatabaseEncryptionMigration::storedRowCount(path, keyHex)) {
        DatabaseEncryptionMigration::removeWithSidecars(twin);
        return;
    }
    keepLeftover(twin);
}

// Moves a database file and its write-ahead log to a new name (no connection
// may be open on it).
void moveWithSidecars(const QString& from, const QString& to) {
    // The log can hold committed changes that are not yet in the main file, so it has to travel
    // with it under the matching name. The shared-memory file is only an index that SQLite
    // rebuilds.
    const QString log = from + QStringLiteral("-wal");
    if (QFile::exists(log))
        atomicRename(log, to + QStringLiteral("-wal"));
    for (const char* suffix : {"-journal", "-shm"}) {
        const QString sidecar = from + QLatin1String(suffix);
        if (QFile::exists(sidecar) && !QFile::remove(sidecar))
            throw std::runtime_error("cannot remove " + sidecar.toStdString());
    }
    atomicRename(from, to);
}

} // namespace

QString DatabaseEncryptionMigration::unreadableMessage(const QString& path) {
    return QStringLiteral("Notes database at ") + path +
           QStringLiteral(
               " is neither readable plaintext nor decryptable with the device key. Restore from backup "
               "if needed.");
}

void DatabaseEncryptionMigration::removeWithSidecars(const QString& path) {
    // The main file goes first: if it cannot be removed, the exception leaves its log and journal
    // in place beside it.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("cannot remove " + path.toStdString());
    removeSidecars(path);
}

bool DatabaseEncryptionMigration::isEncryptedWithKey(const QString& path, const QString& keyHex) {
    try {
        // The count itself does not matter, only that the read succeeds. The temporary connection
        // closes at the end of this statement, before the result is returned.
        openMigrationProbe(path, keyHex)->scalar(checkQuery());
        return true;
    } catch (const SqlException& e) {
        if (isNotADatabase(e))
            return false;
        throw;
    }
}

bool DatabaseEncryptionMigration::isPlaintextDatabase(const QString& path) {
    try {
        openMigrationProbe(path, std::nullopt)->scalar(checkQuery());
        return true;
    } catch (const SqlException& e) {
        if (isNotADatabase(e))
            return false;
        throw;
    }
}

std::int64_t DatabaseEncryptionMigration::storedRowCount(const QString& path,
                                                         const std::optional<QString>& keyHex) {
    auto c = openMigrationProbe(path, keyHex);
    std::vector<QString> tables;
    // An underscore is a wildcard in LIKE, hence the escape: only names that really begin with
    // "sqlite_" are left out, such as sqlite_sequence.
    for (const SqlRow& row : c->query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        tables.push_back(std::get<QString>(row.values.at(0)));
    }
    if (std::find(tables.begin(), tables.end(), QStringLiteral("entries")) != tables.end())
        tables = {QStringLiteral("entries")};
    // With 5 rows in "entries" and 9 in another table the result is 5. Without "entries", tables
    // of 3 and 4 rows give 7.
    std::int64_t rows = 0;
    for (const QString& table : tables) {
        QString quoted = table;
        // A quote inside a quoted identifier is written twice, so a table named a"b is addressed
        // as "a""b".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const auto n = c->scalar(QStringLiteral("SELECT count(*) FROM \"") + quoted + QStringLiteral("\""));
        if (n && std::holds_alternative<std::int64_t>(*n))
            rows += std::get<std::int64_t>(*n);
    }
    return rows;
}

bool DatabaseEncryptionMigration::recover(const QString& path, const std::optional<QString>& keyHex) {
    // Any file at the path ends the recovery, whatever its content, so an existing database is
    // never replaced here.
    if (QFile::exists(path))
        return false;
    const QString working = workingPath(path);
    const QString backup = backupPath(path);
    if (keyHex && QFile::exists(working) && passesIntegrityCheck(working, *keyHex)) {
        // The probe is closed by now. Sidecars left behind would keep the old name and meet the
        // next working copy.
        removeSidecars(working);
        atomicRename(working, path);
        VelkarisLog::w(kTag,
                       QStringLiteral("Recovered the encrypted database left by an interrupted migration"));
        // The plaintext file it was made from goes once it is known to hold
        // nothing more.
        dropTwinIfCovered(backup, path, *keyHex);
        return true;
    }
    if (QFile::exists(backup) && isPlaintextDatabase(backup)) {
        // The file put back here is still plaintext; encrypting it is left to
        // `migratePlaintextDatabaseIfNeeded`.
        atomicRename(backup, path);
        VelkarisLog::w(kTag,
                       QStringLiteral("Recovered the plaintext database left by an interrupted migration"));
        return true;
    }
    return false;
}

void DatabaseEncryptionMigration::migratePlaintextDatabaseIfNeeded(const QString& path,
                                                                   const QString& keyHex) {
    if (!QFile::exists(path))
        return;
    if (isEncryptedWithKey(path, keyHex))
        return;
    if (!isPlaintextDatabase(path))
        throw DatabaseOpenException(unreadableMessage(path));

    const QString working = workingPath(path);
    // VACUUM INTO refuses a target that already has content, so the copy of an earlier attempt
    // must go. The plaintext file at the path has just been read, and the copy is made again from
    // it.
    removeWithSidecars(working);
    VelkarisLog::i(kTag, QStringLiteral("Encrypting legacy plaintext notes database"));
    try {
        {
            // Each connection has a block of its own, so that it is closed before the next step
            // opens, cleans up or renames the files.
            auto plain = openMigrationProbe(path, std::nullopt);
            plain->exec(QStringLiteral("VACUUM INTO '") + escapeSqlString(working) + QStringLiteral("';"));
        }
        {
            auto copy = openMigrationProbe(working, std::nullopt);
            // The copy was opened without a key, so this encrypts it in place. The plaintext file
            // is not written to.
            copy->exec(QStringLiteral("PRAGMA rekey = '") + escapeSqlString(keyHex) + QStringLiteral("';"));
            copy->scalar(checkQuery());
        }
        // Nothing of the copy's journal may outlive it, nor may a stale
        // journal of the plaintext file meet the encrypted one at P.
        if (!isEncryptedWithKey(working, keyHex))
            throw std::runtime_error("the encrypted copy does not open");
        removeSidecars(working);
        // The content must be on disk before the rename; otherwise a power loss could leave the
        // final name on an incomplete file.
        fsyncPath(working, false);
        removeSidecars(path);
        atomicRename(working, path);
    } catch (...) {
        // A failure to clean up is swallowed so that the caller receives the error that stopped
        // the migration.
        try {
            removeWithSidecars(working);
        } catch (...) {
            // The next opening removes it before it tries again.
        }
        throw;
    }
    VelkarisLog::i(kTag, QStringLiteral("Encryption migration complete"));
}

bool DatabaseEncryptionMigration::reconcileLeftovers(const QString& path, const QString& keyHex) {
    const QString working = workingPath(path);
    const QString backup = backupPath(path);
    if (!QFile::exists(working) && !QFile::exists(backup))
        return false;
    // Only a database without rows may be replaced; one row is enough to leave it and both
    // leftovers alone.
    if (storedRowCount(path, keyHex) == 0) {
        // The fullest readable leftover, the encrypted copy first when equal.
        std::optional<MigrationLeftover> best = readableLeftover(working, true, keyHex);
        // The comparison is strict: with 10 rows each the encrypted copy wins, with 10 against 11
        // the plaintext backup does.
        if (const auto plain = readableLeftover(backup, false, std::nullopt); plain && (!best || plain->rows > best->rows))
            best = plain;
        if (best && best->rows > 0) {
            const QString aside = path + QStringLiteral(".empty-") +
                                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
            // The rename below would overwrite the empty database, and its log would then lie
            // beside a foreign file. Both are moved away first.
            moveWithSidecars(path, aside);
            removeSidecars(best->path);
            atomicRename(best->path, path);
            VelkarisLog::w(kTag, QStringLiteral("The database held no entries; recovered %1 from %2 and kept the "
                                                "empty file as %3")
                                     .arg(best->rows)
                                     .arg(best->path, aside));
            // The path must hold an encrypted database on return, as it did on entry, so a
            // recovered backup is encrypted at once.
            if (best->encrypted)
                dropTwinIfCovered(backup, path, keyHex);
            else
                migratePlaintextDatabaseIfNeeded(path, keyHex);
            for (const QString& other : {working, backup}) {
                if (QFile::exists(other))
                    keepLeftover(other);
            }
            return true;
        }
    }
    // Nothing is deleted on this path, so each later call reports the same files again.
    for (const QString& leftover : {working, backup}) {
        if (QFile::exists(leftover))
            keepLeftover(leftover);
    }
    return false;
}

} // namespace velkaris
