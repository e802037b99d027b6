#include "core/database/database_encryption_migration.h"

#include "core/database/database_open_exception.h"
#include "core/database/encrypted_database.h"
#include "core/database/sql_connection.h"
#include "core/debug/velkaris_log.h"

#include <QFile>
#include <QFileInfo>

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

QString checkQuery() {
    return QStringLiteral("SELECT count(*) FROM sqlite_master");
}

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
    fsyncPath(QFileInfo(to).absolutePath(), true);
}

void removeSidecars(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString sidecar = path + QLatin1String(suffix);
        if (QFile::exists(sidecar) && !QFile::remove(sidecar)) {
            throw std::runtime_error("cannot remove " + sidecar.toStdString());
        }
    }
}

bool passesIntegrityCheck(const QString& path, const QString& keyHex) {
    try {
        auto c = SqlConnection::open(path);
        c->exec(keyPragma(keyHex));
        const auto result = c->scalar(QStringLiteral("PRAGMA quick_check"));
        return result && std::holds_alternative<QString>(*result) &&
               std::get<QString>(*result) == QLatin1String("ok");
    } catch (const SqlException&) {
        return false;
    }
}

} // namespace

QString DatabaseEncryptionMigration::unreadableMessage(const QString& path) {
    return QStringLiteral("Notes database at ") + path +
           QStringLiteral(
               " is neither readable plaintext nor decryptable with the device key. Restore from backup "
               "if needed.");
}

void DatabaseEncryptionMigration::removeWithSidecars(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("cannot remove " + path.toStdString());
    removeSidecars(path);
}

bool DatabaseEncryptionMigration::isEncryptedWithKey(const QString& path, const QString& keyHex) {
    try {
        auto c = SqlConnection::open(path);
        c->exec(keyPragma(keyHex));
        c->scalar(checkQuery());
        return true;
    } catch (const SqlException&) {
        return false;
    }
}

bool DatabaseEncryptionMigration::isPlaintextDatabase(const QString& path) {
    try {
        auto c = SqlConnection::open(path);
        c->scalar(checkQuery());
        return true;
    } catch (const SqlException&) {
        return false;
    }
}

bool DatabaseEncryptionMigration::recover(const QString& path, const std::optional<QString>& keyHex) {
    if (QFile::exists(path))
        return false;
    const QString working = workingPath(path);
    const QString backup = backupPath(path);
    if (keyHex && QFile::exists(working) && passesIntegrityCheck(working, *keyHex)) {
        removeSidecars(working);
        atomicRename(working, path);
        VelkarisLog::w(kTag,
                       QStringLiteral("Recovered the encrypted database left by an interrupted migration"));
        return true;
    }
    if (QFile::exists(backup) && isPlaintextDatabase(backup)) {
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
    removeWithSidecars(working);
    VelkarisLog::i(kTag, QStringLiteral("Encrypting legacy plaintext notes database"));
    try {
        {
            auto plain = SqlConnection::open(path);
            plain->exec(QStringLiteral("VACUUM INTO '") + escapeSqlString(working) + QStringLiteral("';"));
        }
        {
            auto copy = SqlConnection::open(working);
            copy->exec(QStringLiteral("PRAGMA rekey = '") + escapeSqlString(keyHex) + QStringLiteral("';"));
            copy->scalar(checkQuery());
        }
        // Nothing of the copy's journal may outlive it, nor may a stale
        // journal of the plaintext file meet the encrypted one at P.
        if (!isEncryptedWithKey(working, keyHex))
            throw std::runtime_error("the encrypted copy does not open");
        removeSidecars(working);
        fsyncPath(working, false);
        removeSidecars(path);
        atomicRename(working, path);
    } catch (...) {
        try {
            removeWithSidecars(working);
        } catch (...) {
            // The next opening removes it before it tries again.
        }
        throw;
    }
    const QString backup = backupPath(path);
    if (QFile::exists(backup))
        QFile::remove(backup);
    VelkarisLog::i(kTag, QStringLiteral("Encryption migration complete"));
}

void DatabaseEncryptionMigration::removeLeftovers(const QString& path) {
    for (const QString& leftover : {workingPath(path), backupPath(path)}) {
        if (!QFile::exists(leftover))
            continue;
        try {
            removeWithSidecars(leftover);
        } catch (const std::exception& e) {
            VelkarisLog::w(kTag,
                           QStringLiteral("A leftover file of an earlier migration could not be removed"),
                           QString::fromUtf8(e.what()));
        }
    }
}

} // namespace velkaris
