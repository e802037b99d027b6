/*
 * Tests how an encrypted SQLite notes database is opened through DbWorker: making the key and file
 * at a first start, encrypting a plaintext file in place, recovering from files an interrupted
 * migration left, and refusing when a key does not fit. The typical test lays down files and keys
 * in a temporary folder, calls start() and submits a job, because opening waits for the first job
 * and its failure comes back through that job. Resetting the worker closes the connection, and a
 * further start() then plays the next launch. Two secrets are involved: a device key in the key
 * store, and a key file sealed with it that holds the database key, so tests can damage either one
 * alone.
 */
#include "core/database/database_encryption_migration.h"
#include "core/database/encrypted_database.h"
#include "core/debug/app_log_buffer.h"
#include "core/security/aes_gcm.h"
#include "core/tasks/blocking_wait_scope.h"
#include "platform/in_memory_key_store.h"
#include "platform/keychain_key_store.h"
#include "platform/platform_key_store.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <condition_variable>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace velkaris;
using test::syncWait;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a check that bytes
// are absent also passes when the file is missing. Tests where that matters first assert that the
// file exists or has a size.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool looksPlaintext(const QString& path) {
    // The length is passed explicitly because the 16-byte SQLite header ends in a NUL, which the
    // one-argument constructor would cut off. A missing or empty file counts as not plaintext.
    return fileBytes(path).startsWith(QByteArray("SQLite format 3\0", 16));
}

// A plaintext database as earlier versions left it.
void writePlaintextDatabase(const QString& path, int rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto c = SqlConnection::open(path);
    c->exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"));
    // One transaction covers all the inserts, so the file is not synced once per row. Ids count
    // from 1 while i counts from 0, so 250 rows end with id 250 holding "note 249".
    c->transaction([&] {
        for (int i = 0; i < rows; ++i)
            c->execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"),
                       {QStringLiteral("note %1").arg(i)});
    });
}

void writeEncryptedDatabase(const QString& path, const QString& key) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto c = SqlConnection::open(path);
    // The key has to be applied before the first statement that touches a page; otherwise the
    // table would be written in plaintext.
    applyEncryptedSetup(*c, key);
    c->exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL); "
                           "INSERT INTO notes (body) VALUES ('under another key')"));
}

// The log buffer is shared by the whole process and keeps lines from earlier tests. To count what
// one start logged, take the number before and after and compare the difference.
int logLinesContaining(const QString& text) {
    int n = 0;
    for (const auto& e : AppLogBuffer::instance().entries())
        n += e.line.contains(text) ? 1 : 0;
    return n;
}

// The members initialise in declaration order and build on one another: dirs needs dir, keys needs
// store and dirs, and path needs dirs. Reordering them would read members that are not constructed
// yet. The key store lives in memory and belongs to the fixture, so it outlasts each worker and
// plays the device's lasting key store.
struct EncryptedDatabase : ::testing::Test {
    test::TempDir dir;
    AppDirectories dirs = AppDirectories::under(dir.path());
    std::shared_ptr<InMemoryKeyStore> store = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<DesktopFileDatabaseKeyStorage> keys =
        std::make_shared<DesktopFileDatabaseKeyStorage>(store, dirs.applicationSupport());
    QString path = databaseFilePath(dirs);

    // Returns a new worker over the same path and the same keys. Nothing is opened yet, so a test
    // must submit a job before it can see an opening error.
    std::shared_ptr<DbWorker> start() { return openEncryptedDatabase(path, keys); }

    // The table name is joined into the SQL because a name cannot be bound as a parameter. The
    // scalar can be dereferenced because count(*) yields a row even for an empty table; a missing
    // table throws instead.
    qint64 count(DbWorker& db, const QString& table = QStringLiteral("notes")) {
        return syncWait(db.run([table](SqlConnection& c) {
            return std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM ") + table));
        }));
    }
};

} // namespace

TEST_F(EncryptedDatabase, FirstStartCreatesAnEncryptedFileThatTheNextStartOpens) {
    auto db = start();
    EXPECT_EQ(databaseFileSizeBytes(dirs), 0); // nothing happens before the first job
    EXPECT_FALSE(QFile::exists(keys->keyFilePath()));

    syncWait(db->execute(QStringLiteral("CREATE TABLE notes (body TEXT)")));
    syncWait(db->execute(QStringLiteral("INSERT INTO notes VALUES ('hello')")));
    EXPECT_TRUE(QFileInfo(dirs.applicationSupport() + QStringLiteral("/database")).isDir());
    // The key store holds the 32-byte device key, and the database key goes to the key file. Both
    // appear only now, with the first job.
    EXPECT_EQ(store->read(QStringLiteral("database"))->size(), 32);
    EXPECT_EQ(QFileInfo(keys->keyFilePath()).size(), 92);
    // Closing the last connection folds the write-ahead log back into the main file. Without this
    // the checks below could miss content that is still only in the log.
    db.reset();

    EXPECT_GT(databaseFileSizeBytes(dirs), 0);
    // The reported size equals the main file's alone here because no write-ahead log is left after
    // the close.
    EXPECT_EQ(databaseFileSizeBytes(dirs), QFileInfo(path).size());
    EXPECT_FALSE(looksPlaintext(path));
    // Neither the schema nor the row can be read from the file's bytes.
    EXPECT_FALSE(fileBytes(path).contains("CREATE TABLE notes"));
    EXPECT_FALSE(fileBytes(path).contains("hello"));

    auto next = start();
    EXPECT_EQ(count(*next), 1);
    // Tests the file against the key read back from the key file, which ties the two together: the
    // stored key is the one that encrypts this database.
    EXPECT_TRUE(DatabaseEncryptionMigration::isEncryptedWithKey(path, *keys->readKeyHex()));
}

TEST_F(EncryptedDatabase, TheSetUpTurnsOffDoubleQuotedStringsAndWaitsForLocks) {
    auto db = start();
    const auto timeout =
        syncWait(db->run([](SqlConnection& c) { return *c.scalar(QStringLiteral("PRAGMA busy_timeout")); }));
    EXPECT_EQ(std::get<std::int64_t>(timeout), 8000);
    // By default SQLite takes an unknown double-quoted name for a string, so a mistyped column
    // would silently yield its own name. With that turned off the statement fails.
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT \"not a column\""))), SqlException);
    // SQLite has separate switches for double-quoted strings in queries and in schema statements,
    // so CREATE TABLE needs its own check.
    EXPECT_THROW(syncWait(db->execute(
                     QStringLiteral("CREATE TABLE t (a TEXT DEFAULT \"x\", CHECK (a != \"y\"))"))),
                 SqlException);
}

TEST_F(EncryptedDatabase, APlaintextDatabaseIsEncryptedInPlaceWithEveryRow) {
    writePlaintextDatabase(path, 250);
    // A working file from an interrupted run is thrown away first.
    QFile leftover(DatabaseEncryptionMigration::workingPath(path));
    // The folder already exists because writePlaintextDatabase made it; opening for writing would
    // not create it.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half-written copy");
    leftover.close();
    const int before = logLinesContaining(QStringLiteral("Encryption migration complete"));

    auto db = start();
    EXPECT_EQ(count(*db), 250);
    // Reading the last row checks content as well as number: id 250 was written with i = 249.
    const auto last = syncWait(db->query(QStringLiteral("SELECT body FROM notes WHERE id = 250")));
    EXPECT_EQ(std::get<QString>(last.at(0).values.at(0)), QStringLiteral("note 249"));
    // The worker is closed before the disk is inspected, so what is left over is what a finished
    // run leaves behind.
    db.reset();

    EXPECT_FALSE(looksPlaintext(path));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::workingPath(path)));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::backupPath(path)));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    // Only asks that the line exists, whereas the completion line below is counted from before, so
    // exactly one migration must have finished in this start.
    EXPECT_EQ(
        logLinesContaining(QStringLiteral("[Database] INF Encrypting legacy plaintext notes database")) > 0,
        true);
    EXPECT_EQ(logLinesContaining(QStringLiteral("Encryption migration complete")) - before, 1);
}

TEST_F(EncryptedDatabase, AFileUnderAnotherKeyFailsAndStaysAsItWas) {
    // A valid key file is stored first, so the opening gets as far as trying a key. The database
    // is then written under a second, unrelated key, which makes the mismatch the only thing
    // wrong.
    createDatabaseKeyHex(*keys);
    writeEncryptedDatabase(path, generateDatabaseKeyHex());
    const QByteArray original = fileBytes(path);

    auto db = start();
    const QString expected =
        QStringLiteral("Notes database at ") + path +
        QStringLiteral(" is neither readable plaintext nor decryptable with the device key. "
                       "Restore from backup if needed.");
    // A try block is used instead of EXPECT_THROW because the message is compared in full,
    // including the path and the advice to restore.
    try {
        syncWait(db->query(QStringLiteral("SELECT 1")));
        FAIL() << "the opening should fail";
    } catch (const DatabaseOpenException& e) {
        EXPECT_EQ(e.message(), expected);
    }
    // The opening is not retried: later jobs fail the same way.
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT 1"))), DatabaseOpenException);
    db.reset();
    // Compares raw bytes, so even a rewrite that kept the same content would show.
    EXPECT_EQ(fileBytes(path), original);
}

// A lost or damaged key file must not be replaced while the database it
// opens exists: the new key could never open that database again.
class UnusableKeyFile : public EncryptedDatabase, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableKeyFile, NeverReplacesTheKeyOfAnExistingEncryptedDatabase) {
    {
        // The inner scope destroys the worker, so the database and its key file are complete and
        // closed before one of them is damaged.
        auto db = start();
        syncWait(db->execute(QStringLiteral("CREATE TABLE notes (body TEXT)")));
    }
    const QByteArray databaseBefore = fileBytes(path);
    const QString damage = QString::fromLatin1(GetParam());
    if (damage == QLatin1String("missing")) {
        QFile::remove(keys->keyFilePath());
    } else {
        QByteArray bytes = fileBytes(keys->keyFilePath());
        // Keeps only the first 28 of the file's bytes.
        if (damage == QLatin1String("short"))
            bytes = bytes.left(28);
        // Flipping a single bit is enough, since AES-GCM authenticates the data and refuses to
        // decrypt it after any change.
        if (damage == QLatin1String("flipped"))
            bytes[40] = static_cast<char>(bytes[40] ^ 0x01);
        // This file is sealed correctly with the real device key, so decryption succeeds and
        // yields "abc". The refusal must therefore come from checking the key itself, not from the
        // decryption.
        if (damage == QLatin1String("short key"))
            bytes = AesGcm::join(AesGcm::seal(*store->read("database"), "abc"));
        // The file object goes out of scope at the end of this branch, which flushes and closes it
        // before the bytes are read back below.
        QFile f(keys->keyFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // In the "missing" case this is empty, and it must still be empty afterwards: a newly made key
    // file would have bytes and fail the comparison.
    const QByteArray keyFileBefore = fileBytes(keys->keyFilePath());

    auto db = start();
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT 1"))), DatabaseOpenException);
    db.reset();
    EXPECT_EQ(fileBytes(path), databaseBefore);
    EXPECT_EQ(fileBytes(keys->keyFilePath()), keyFileBefore);
}

INSTANTIATE_TEST_SUITE_P(Damage, UnusableKeyFile,
                         ::testing::Values("missing", "short", "flipped", "short key"));

// The counterpart of the damaged key tests: nothing is encrypted yet, so no existing data depends
// on an old key and a new one may be made.
TEST_F(EncryptedDatabase, AMissingKeyWithAPlaintextDatabaseMakesANewKey) {
    writePlaintextDatabase(path, 3);
    auto db = start();
    EXPECT_EQ(count(*db), 3);
    EXPECT_EQ(QFileInfo(keys->keyFilePath()).size(), 92);
}

TEST_F(EncryptedDatabase, RecoversTheVerifiedCopyWhenACrashLeftNoDatabaseFile) {
    // An earlier version had renamed the plaintext file away and crashed
    // before the encrypted copy took its place.
    const QString key = createDatabaseKeyHex(*keys);
    // Only the backup path gets a file; the database path itself stays empty, as after a crash
    // between the two renames.
    writePlaintextDatabase(DatabaseEncryptionMigration::backupPath(path), 5);
    {
        auto c = SqlConnection::open(DatabaseEncryptionMigration::backupPath(path));
        // VACUUM INTO writes a complete copy to a new file. The source has no key, so the copy is
        // still plaintext until the next block encrypts it.
        c->exec(QStringLiteral("VACUUM INTO '") +
                escapeSqlString(DatabaseEncryptionMigration::workingPath(path)) + QStringLiteral("'"));
    }
    {
        auto c = SqlConnection::open(DatabaseEncryptionMigration::workingPath(path));
        c->exec(QStringLiteral("PRAGMA rekey = '") + key + QStringLiteral("'"));
    }
    auto db = start();
    EXPECT_EQ(count(*db), 5);
    db.reset();
    EXPECT_FALSE(looksPlaintext(path));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::workingPath(path)));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::backupPath(path)));
}

TEST_F(EncryptedDatabase, RecoversThePlaintextBackupWhenTheCopyIsUnusable) {
    // No key is stored in this test, so the start has to make one before it can encrypt the four
    // recovered rows.
    writePlaintextDatabase(DatabaseEncryptionMigration::backupPath(path), 4);
    QFile partial(DatabaseEncryptionMigration::workingPath(path));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // These bytes carry no SQLite header and do not decrypt to a database, so the copy fails both
    // checks and the backup is the only source left.
    partial.write(QByteArray(5000, '\x33'));
    partial.close();

    auto db = start();
    EXPECT_EQ(count(*db), 4);
    db.reset();
    EXPECT_FALSE(looksPlaintext(path));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::workingPath(path)));
    EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::backupPath(path)));
}

TEST(EncryptedDatabaseHelpers, EscapesQuotesAndFindsTheCipher) {
    // Each single quote is doubled, which is how SQL writes a quote inside a string literal.
    EXPECT_EQ(escapeSqlString(QStringLiteral("it's a 'key'")), QStringLiteral("it''s a ''key''"));
    auto c = SqlConnection::open(QStringLiteral(":memory:"));
    EXPECT_TRUE(debugCheckHasCipher(*c));
    // A quote inside the key survives the literal.
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("q.db"));
    writeEncryptedDatabase(path, QStringLiteral("o'brien"));
    EXPECT_TRUE(DatabaseEncryptionMigration::isEncryptedWithKey(path, QStringLiteral("o'brien")));
    // If the quote were dropped on the way, the key would become "obrien" and this check would
    // succeed.
    EXPECT_FALSE(DatabaseEncryptionMigration::isEncryptedWithKey(path, QStringLiteral("obrien")));
    EXPECT_FALSE(DatabaseEncryptionMigration::isPlaintextDatabase(path));
}

TEST_F(EncryptedDatabase, TheOpeningHookRunsOnceBeforeTheFirstJobAndItsFailureIsAnOpeningFailure) {
    {
        auto db = start();
        std::vector<QString> order;
        // The hook is set before a job is submitted; after the first job has run, setting one
        // throws std::logic_error, as checked below.
        db->setOpeningHook([&order](SqlConnection& c) {
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS notes (body TEXT)"));
            order.push_back(QStringLiteral("hook"));
        });
        auto a = db->run([&order](SqlConnection&) { order.push_back(QStringLiteral("a")); });
        auto b = db->run([&order](SqlConnection&) { order.push_back(QStringLiteral("b")); });
        // Both jobs are queued before either is waited for, so the recorded order is the worker's
        // own and not the order of the waits. The list is read only once both are done.
        syncWait(std::move(a));
        syncWait(std::move(b));
        EXPECT_EQ(order, (std::vector<QString>{"hook", "a", "b"}));
        EXPECT_THROW(db->setOpeningHook([](SqlConnection&) {}), std::logic_error);
    }
    auto db = start();
    // The table does not exist, so the hook throws. The job gets the hook's own SqlException, and
    // a second job fails too instead of running on a database whose hook did not finish.
    db->setOpeningHook([](SqlConnection& c) { c.exec(QStringLiteral("ALTER TABLE missing ADD COLUMN x")); });
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT 1"))), SqlException);
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT 1"))), SqlException);
}

// Commits go to a write-ahead log beside the file. After a crash (the log left
// behind, its pages encrypted like the file's) the next start finds every
// committed row.
TEST_F(EncryptedDatabase, CommitsInTheWriteAheadLogSurviveACrashEncrypted) {
    auto db = start();
    syncWait(db->execute(QStringLiteral("CREATE TABLE notes (body TEXT)")));
    syncWait(db->execute(QStringLiteral("INSERT INTO notes (body) VALUES ('kept after the crash')")));
    const QString log = path + QStringLiteral("-wal");
    // This has to be an assertion: a missing log would read as empty bytes, and the next check
    // would pass without having looked at anything.
    ASSERT_TRUE(QFile::exists(log));
    EXPECT_FALSE(fileBytes(log).contains("kept after the crash"));

    // The files as a crash leaves them: copied while the connection is open.
    const QString crashed = dir.file(QStringLiteral("crashed/velkaris.db"));
    // QFile::copy does not create folders, so the target folder is made first.
    QDir().mkpath(QFileInfo(crashed).absolutePath());
    ASSERT_TRUE(QFile::copy(path, crashed));
    // SQLite finds the log by name, so the copy must be called after the copied database. The
    // shared-memory file is not copied, because SQLite rebuilds it from the log.
    ASSERT_TRUE(QFile::copy(log, crashed + QStringLiteral("-wal")));
    auto again = openEncryptedDatabase(crashed, keys);
    // The original worker is still open, so the copied log was not folded into the main file by a
    // close. Finding the row shows that the log was decrypted and replayed with the same key.
    EXPECT_EQ(count(*again), 1);
    // Each commit is flushed to the log before it returns (2 = FULL).
    auto sync = syncWait(again->query(QStringLiteral("PRAGMA synchronous")));
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(sync.front().values.at(0)), 2);
}

namespace {

// Without a key the file is plaintext; with one, the key is set before the first write. The key
// goes into the literal unescaped, so it must not contain a quote. Zero rows still leave a
// database with an empty entries table, which the recovery tests rely on.
void writeNotes(const QString& path, const std::optional<QString>& key, int rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto c = SqlConnection::open(path);
    if (key)
        c->exec(QStringLiteral("PRAGMA key = '") + *key + QStringLiteral("'"));
    c->exec(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, content TEXT)"));
    for (int i = 0; i < rows; ++i)
        c->execute(QStringLiteral("INSERT INTO entries (content) VALUES (?)"), {QStringLiteral("note %1").arg(i)});
}

// Returns only the permission bits, without the file type, so it can be compared with 0600 or
// 0700. A missing file gives -1, which matches no mode and fails the comparison.
int fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

// A leftover of an interrupted migration may be the only copy of the notes:
// beside a database that holds entries it stays, with a warning.
class LeftoverBesideADatabase : public EncryptedDatabase, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftoverBesideADatabase, StaysWhenTheDatabaseHoldsEntries) {
    // True puts an encrypted copy at the working path, false a plaintext file at the backup path:
    // the two kinds of leftover an interrupted migration can leave.
    const bool encryptedCopy = GetParam();
    const QString key = createDatabaseKeyHex(*keys);
    // The database gets 2 entries and the leftover 7, so the count alone tells which file was
    // opened.
    writeNotes(path, key, 2);
    const QString leftover = encryptedCopy ? DatabaseEncryptionMigration::workingPath(path)
                                           : DatabaseEncryptionMigration::backupPath(path);
    writeNotes(leftover, encryptedCopy ? std::optional<QString>(key) : std::nullopt, 7);
    const QByteArray before = fileBytes(leftover);
    const int warnings = logLinesContaining(QStringLiteral("Kept a leftover of an interrupted migration"));

    // Two starts show that the first does not consume the leftover and that the warning is
    // repeated each time, hence a difference of 2 below. The worker is closed at the end of each
    // round.
    for (int run = 0; run < 2; ++run) {
        auto db = start();
        EXPECT_EQ(count(*db, QStringLiteral("entries")), 2);
    }
    EXPECT_EQ(fileBytes(leftover), before);
    EXPECT_EQ(logLinesContaining(QStringLiteral("Kept a leftover of an interrupted migration")) - warnings, 2);
}

// An earlier start made a fresh database while the notes sat in a leftover:
// they come back, and the empty file is kept under another name.
TEST_P(LeftoverBesideADatabase, GivesTheNotesBackToAnEmptyDatabase) {
    const bool encryptedCopy = GetParam();
    const QString key = createDatabaseKeyHex(*keys);
    // The table exists but has no rows, so it is the absence of entries that makes this database
    // replaceable.
    writeNotes(path, key, 0);
    const QString leftover = encryptedCopy ? DatabaseEncryptionMigration::workingPath(path)
                                           : DatabaseEncryptionMigration::backupPath(path);
    writeNotes(leftover, encryptedCopy ? std::optional<QString>(key) : std::nullopt, 7);

    auto db = start();
    EXPECT_EQ(count(*db, QStringLiteral("entries")), 7);
    db.reset();
    EXPECT_FALSE(looksPlaintext(path));
    EXPECT_FALSE(QFile::exists(leftover));
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("velkaris.db.empty-*")}, QDir::Files);
    // Exactly one file set aside means the empty database was renamed, neither deleted nor copied
    // repeatedly.
    ASSERT_EQ(aside.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, LeftoverBesideADatabase, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "EncryptedCopy" : "PlaintextBackup"; });

TEST_F(EncryptedDatabase, AFreshDatabaseKeepsAnUnreadableLeftoverForALaterStart) {
    // The plaintext backup cannot be read this time (it is no database yet).
    const QString backup = DatabaseEncryptionMigration::backupPath(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile garbage(backup);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x11'));
    garbage.close();
    {
        auto db = start();
        // The job forces the opening, which succeeds with a fresh database even though the backup
        // cannot be read.
        syncWait(db->query(QStringLiteral("SELECT 1")));
    }
    EXPECT_TRUE(QFile::exists(backup));

    // Once it reads, the next start takes the notes from it.
    QFile::remove(backup);
    // The garbage had to be removed first, since SQLite would refuse to create a table in a file
    // that is not a database.
    writeNotes(backup, std::nullopt, 3);
    auto db = start();
    // The first start left a database without any entries table. That counts as empty too, so the
    // 3 notes are taken from the backup.
    EXPECT_EQ(count(*db, QStringLiteral("entries")), 3);
}

TEST_F(EncryptedDatabase, ABusyFileDuringTheOpeningChecksIsWaitedFor) {
    writePlaintextDatabase(path, 5);
    // Another connection holds the file for a moment, as a second program
    // reading it would.
    auto other = SqlConnection::open(path);
    // An exclusive transaction keeps other connections from even reading the file, so the check
    // whether it is plaintext runs into a lock.
    other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // The timer fires from this thread's event loop while the test waits for its job below. The
    // 400 ms are well inside the 8000 ms busy timeout. The connection is captured by reference and
    // so has to outlive the timer.
    QTimer::singleShot(400, [&other] { other->exec(QStringLiteral("COMMIT")); });

    auto db = start();
    EXPECT_EQ(count(*db), 5);
    db.reset();
    EXPECT_FALSE(looksPlaintext(path));
}

TEST_F(EncryptedDatabase, AFileThatCannotBeOpenedIsReportedAsSuchAndNothingIsTouched) {
    // A folder where the file should be: SQLite cannot open it.
    QDir().mkpath(path);
    auto db = start();
    // The two outcomes must stay apart: DatabaseOpenException would tell the user to restore a
    // backup, while here the file could not be opened at all. Only SQLite's own error code passes.
    try {
        syncWait(db->query(QStringLiteral("SELECT 1")));
        FAIL() << "the opening should fail";
    } catch (const DatabaseOpenException& e) {
        FAIL() << "reported as an unreadable database: " << e.what();
    } catch (const SqlException& e) {
        EXPECT_EQ(e.code(), 14) << e.what(); // SQLITE_CANTOPEN
    }
    db.reset();
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(QFile::exists(keys->keyFilePath())) << "no key is made for a file that could not be checked";
}

TEST_F(EncryptedDatabase, TheFilesAndTheirFolderAreTheOwnersAlone) {
    auto db = start();
    syncWait(db->execute(QStringLiteral("CREATE TABLE notes (body TEXT)")));
    syncWait(db->execute(QStringLiteral("INSERT INTO notes VALUES ('x')")));
    // Checked while the worker is still open, because the -wal and -shm files are removed when the
    // last connection closes.
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(path + QStringLiteral("-wal")), 0600);
    EXPECT_EQ(fileMode(path + QStringLiteral("-shm")), 0600);
    EXPECT_EQ(fileMode(QFileInfo(path).absolutePath()), 0700);
    // The storage size counts the write-ahead log, where recent commits are.
    EXPECT_EQ(databaseFileSizeBytes(dirs),
              QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size());
    // Without this the sum above would also hold for an empty log and prove nothing about counting
    // it.
    EXPECT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

TEST_F(EncryptedDatabase, AMissingDeviceKeyNeverLeadsToNewKeys) {
    {
        auto db = start();
        syncWait(db->execute(QStringLiteral("CREATE TABLE notes (body TEXT)")));
    }
    const QByteArray keyFile = fileBytes(keys->keyFilePath());
    // The key file stays intact but can no longer be unsealed. A new device key would not help, as
    // it could not open the existing key file.
    store->remove(QStringLiteral("database"));

    auto db = start();
    EXPECT_THROW(syncWait(db->query(QStringLiteral("SELECT 1"))), DatabaseOpenException);
    db.reset();
    // Making a device key would hide the loss: the old one may come back, for instance when the
    // key store is reachable again.
    EXPECT_FALSE(store->read(QStringLiteral("database")).has_value()) << "no device key was made";
    EXPECT_EQ(fileBytes(keys->keyFilePath()), keyFile);
}

TEST_F(EncryptedDatabase, AnUnusableKeyFileWithoutADatabaseIsKeptAside) {
    // Makes a key file and a device key but no database. Once the device key is gone, the file
    // cannot be read, yet no data depends on it.
    createDatabaseKeyHex(*keys);
    const QByteArray old = fileBytes(keys->keyFilePath());
    store->remove(QStringLiteral("database"));

    auto db = start();
    syncWait(db->query(QStringLiteral("SELECT 1")));
    db.reset();
    const QStringList aside =
        QDir(QFileInfo(keys->keyFilePath()).absolutePath()).entryList({QStringLiteral("key.enc.unusable-*")});
    ASSERT_EQ(aside.size(), 1);
    // The old file is renamed with its bytes unchanged, so it can still be used should the device
    // key return. A new key file takes its place.
    EXPECT_EQ(fileBytes(QFileInfo(keys->keyFilePath()).absolutePath() + QLatin1Char('/') + aside.front()), old);
    EXPECT_EQ(QFileInfo(keys->keyFilePath()).size(), 92);
}

namespace {

// A secret service that takes its time: each call waits 30 s unless the
// caller's work is abandoned.
class SlowSecretService : public SecretServiceClient {
public:
    Answer call(Call, const QString&, const QByteArray&) override {
        // Counted before the wait, so the test can tell that a call is in progress.
        ++calls;
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock<std::mutex> lock(mutex);
        // Nothing can notify this local condition and its predicate stays false, so only the stop
        // token or the 30 seconds end the wait. The next line turns an abandoned wait into an
        // exception instead of an answer.
        never.wait_for(lock, BlockingWaitScope::current(), std::chrono::seconds(30), [] { return false; });
        BlockingWaitScope::throwIfAbandoned();
        return Answer{Error::timedOut, QStringLiteral("slow"), {}};
    }
    bool serviceReachable() override { return true; }
    // Atomic because the worker increments it while the test polls it.
    std::atomic<int> calls{0};
};

} // namespace

TEST_F(EncryptedDatabase, QuittingWhileTheOpeningWaitsForTheKeyStoreEndsAtOnce) {
    auto slow = std::make_shared<SlowSecretService>();
    auto platform = std::make_shared<PlatformKeyStore>(
        dirs.applicationSupport(), std::make_shared<KeychainKeyStore>(slow, KeychainKeyStore::Retry{}));
    auto slowKeys = std::make_shared<DesktopFileDatabaseKeyStorage>(platform, dirs.applicationSupport());
    auto db = openEncryptedDatabase(path, slowKeys);
    auto pending = db->query(QStringLiteral("SELECT 1"));
    // Waits for the opening to be inside the key store call. Resetting earlier could end the
    // worker before it blocks, and the test would not cover the wait.
    for (int i = 0; i < 200 && slow->calls.load() == 0; ++i)
        test::pumpEvents(5);
    ASSERT_EQ(slow->calls.load(), 1);

    QElapsedTimer clock;
    clock.start();
    db.reset();
    // The bound lies far below the 30 seconds of the call, so it can only hold if the wait was cut
    // short.
    EXPECT_LT(clock.elapsed(), 2000);
    // The fixture's storage and the slow one use the same folder and so the same key file path,
    // which makes this check valid for both.
    EXPECT_FALSE(QFile::exists(keys->keyFilePath()));
}
