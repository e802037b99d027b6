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
// A leftover is deleted only by the run that consumed it (put it back at P,
// or made it again as its own working copy). Beside a database that did not
// come from it, it stays: it may be the only copy of the notes.
//
// Each probe opens its own short-lived connection, waits for locks like every
// connection does, and closes it before it returns. Only "not a database"
// counts as "not readable this way"; a busy, unreadable or missing file is
// reported as what it is. All calls block: they run on the database worker.

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

class DatabaseEncryptionMigration {
public:
    static QString workingPath(const QString& path) { return path + QStringLiteral(".encrypting"); }
    static QString backupPath(const QString& path) { return path + QStringLiteral(".pre-encryption-backup"); }

    // True when the key opens the file; false when SQLite finds no database
    // under it. Other failures (busy, I/O, cannot open) throw SqlException.
    static bool isEncryptedWithKey(const QString& path, const QString& keyHex);
    // True when the file reads without a key; false when SQLite finds no
    // database in it. Other failures throw SqlException.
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

    // Looks at the leftovers beside the database at `path` (which opens under
    // the key). When the database holds no entries and a leftover is a
    // readable database that holds some, the notes come back from it and the
    // empty file is kept aside; every other leftover stays where it is, with
    // a warning in the log. Returns whether the database was replaced.
    static bool reconcileLeftovers(const QString& path, const QString& keyHex);

    // The entries the database holds: the rows of "entries" when it has that
    // table, else the rows of all its tables (files of earlier versions).
    static std::int64_t storedRowCount(const QString& path, const std::optional<QString>& keyHex);

    // The message of the DatabaseOpenException for the file at `path`.
    static QString unreadableMessage(const QString& path);

    // Removes a database file and its journal, WAL and shared-memory files.
    static void removeWithSidecars(const QString& path);
};

} // namespace velkaris
