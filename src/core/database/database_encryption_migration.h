#pragma once

// Turns a plaintext database left by an earlier version into one encrypted
// under the key, and recovers from a migration that was cut short.
//
// The encrypted copy is made beside the file (P + ".encrypting"), re-keyed,
// checked under the key, flushed, and then replaces the plaintext file in one
// atomic rename: at every moment either the plaintext or the verified
// encrypted database is at P. Earlier versions renamed P away first
// (P + ".pre-encryption-backup"); `recover` repairs what a crash between
// their two renames left behind.
//
// Each probe opens its own short-lived connection and closes it before it
// returns. All calls block: they run on the database worker.

#include <QString>

#include <optional>

namespace velkaris {

class DatabaseEncryptionMigration {
public:
    static QString workingPath(const QString& path) { return path + QStringLiteral(".encrypting"); }
    static QString backupPath(const QString& path) { return path + QStringLiteral(".pre-encryption-backup"); }

    // True when the key opens the file; false when SQLite refuses it.
    static bool isEncryptedWithKey(const QString& path, const QString& keyHex);
    // True when the file reads without a key.
    static bool isPlaintextDatabase(const QString& path);

    // When nothing is at `path`, puts back what an interrupted migration left:
    // the working copy when it reads under the key and passes the integrity
    // check, else the plaintext backup when it reads. Returns whether a file
    // was put back.
    static bool recover(const QString& path, const std::optional<QString>& keyHex);

    // Encrypts a plaintext database at `path` under the key; does nothing when
    // there is no file or it already opens under the key. Throws
    // DatabaseOpenException for a file that is neither, leaving it untouched.
    static void migratePlaintextDatabaseIfNeeded(const QString& path, const QString& keyHex);

    // Removes leftovers of earlier migrations once the database at `path` is
    // known to open under the key (the working copy and the plaintext backup).
    static void removeLeftovers(const QString& path);

    // The message of the DatabaseOpenException for the file at `path`.
    static QString unreadableMessage(const QString& path);

    // Removes a database file and its journal, WAL and shared-memory files.
    static void removeWithSidecars(const QString& path);
};

} // namespace velkaris
