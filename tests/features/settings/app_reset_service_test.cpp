/*
 * Fills a library with data of many kinds, runs erase-all on it and checks what is gone and what
 * is left. ResetLibrary builds the starting state in its constructor: database rows, secrets,
 * preferences and files in several folders, some of which have to survive. The parameterised test
 * runs one erase for each combination of the three options and compares the outcome with the
 * option flags. The tests after it cover single rules: which file names count as backups, cloud
 * storage that fails, cloud storage that works, and check rows without an entry. Each test that
 * uses ResetLibrary gets a new one, so no test sees the erased state of another.
 */
#include "features/backup/backup_library_fixture.h"

#include "core/backup/backup_password_storage.h"
#include "core/private_session/private_pin_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "features/email/data/pending_email_store.h"
#include "features/settings/data/app_reset_service.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/fixed_gdrive_auth.h"
#include "features/sync/folder_icloud_document_storage.h"
#include "support/drive_test_server.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Creates the parent folders first, because QFile does not create them when it opens a file for
// writing. The ASSERT only leaves this function, so after a failed open the calling test runs on
// with the failure recorded. The file is closed when f goes out of scope, so the bytes are written
// out by the time the call returns.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A Google sign-in that never has a usable session and only counts how often it is signed out. A
// Drive access that asks for a session therefore finds none, which
// UnreachableDriveAndICloudAreLoggedAndTheRestGoesOn relies on.
struct CountingSignOut : GDriveAuthService {
    int signOuts = 0;
    QCoro::Task<QString> signIn() override { co_return QString(); }
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_return;
    }
    QCoro::Task<bool> hasUsableSession() override { co_return false; }
};

// A library with everything erase-all can touch: entries with tags, an
// attachment file, a proof and its check row, the PIN, the password, a
// backup in the last export folder and one in the automatic folder, a sync
// folder, preferences, queued e-mails; and files beside all of them that
// must survive.
struct ResetLibrary {
    BackupLibrary lib;
    TempDir outside;
    // Shared with the container, so the test can still read the counter after the service has used
    // the object.
    std::shared_ptr<CountingSignOut> google = std::make_shared<CountingSignOut>();
    QString exportDir, autoDir, picked, syncDir;

    ResetLibrary() {
        // Set before the first read from the container in this constructor, so that services
        // created further down get the counting sign-in.
        lib.container.overrideWithValue<GDriveAuthService>(gdriveAuthServiceProvider, google);
        exportDir = outside.file("exports");
        // No preference set here points to this folder, unlike exportDir, which is stored as the
        // last export directory below.
        autoDir = lib.dirs.applicationSupport() + "/auto-backups";
        picked = outside.file("shared");
        // A child of the folder that is handed to setSyncFolderPath. The tests expect the child to
        // go and the picked folder to stay.
        syncDir = picked + "/velkaris-sync";

        const auto id = lib.add("a note", {"WORK", "TODO"});
        lib.add("another", {"HOME"});
        lib.attach(id, "picture bytes", "note.txt", "text/plain");
        lib.sql([id](SqlConnection& c) {
            c.execute("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                      "created_at) VALUES (?, 'h', 'b', '', 'confirmed', 10)",
                      {SqlValue(id)});
            // The only check row of the starting state. ProofChecksGoEvenWithoutTheirEntry adds
            // one more and expects exactly 2, so another row here would break that test.
            c.execute("INSERT INTO entry_proof_checks (entry_id, content_hash, checked_at) VALUES (?, 'h', 10)",
                      {SqlValue(id)});
            return 0;
        });
        syncWait(lib.container.read(privatePinStorageProvider)->setPin("4711"));
        // Stored with the remember choice on, so that hasPassword() is true when the settings are
        // not erased.
        syncWait(lib.container.read(backupPasswordStorageProvider)->persistRememberChoice("secret pw", true));

        writeFile(exportDir + "/velkaris-backup-2026.tarvo");
        // Lies next to a real backup in the same folder, so deleting by folder instead of by name
        // would be noticed.
        writeFile(exportDir + "/holiday-photos.zip");
        writeFile(autoDir + "/velkaris-backup-auto-1.tarvo");
        // This folder is neither the export folder nor the automatic one, so the registry entry is
        // what leads to the file.
        const QString registered = outside.file("elsewhere/velkaris-backup-registered.tarvo");
        writeFile(registered);
        lib.container.read(backupRegistryProvider)->registerPath(registered);
        auto backupPrefs = lib.container.read(backupPreferencesProvider);
        backupPrefs->setLastExportDirectory(exportDir);
        backupPrefs->setAutoInterval(PeriodicInterval::days1);
        lib.container.read(syncPreferencesProvider)->setGdriveAutoInterval(PeriodicInterval::hours1);
        // A preference that none of the three options covers; it has to keep its value even when
        // the settings are erased.
        lib.prefs->setString("app_locale", "de");

        writeFile(syncDir + "/dev_1.tarvodelta");
        writeFile(picked + "/my-own-notes.txt");
        syncWait(lib.container.read(syncRepositoryProvider)->setSyncFolderPath(picked));

        writeFile(lib.container.read(pendingEmailStoreProvider)->filePath(), "{\"pending\":[]}");
    }

    // The table name is joined into the text because SQL cannot bind an identifier as a parameter.
    // Pass only fixed table names.
    std::int64_t rows(const char* table) { return lib.count(QStringLiteral("SELECT count(*) FROM ") + table); }
    // True for folders as well as files, which is why the same helper serves for syncDir and
    // picked.
    bool exists(const QString& path) { return QFileInfo::exists(path); }
};

// The fields stand in the order in which the test passes them to EraseAllDataOptions: backups,
// sync, settings. The later tests write {false, true, false} for an erase with sync alone.
struct EraseCase {
    bool backups, sync, settings;
};

class EraseAllData : public ::testing::TestWithParam<EraseCase> {};

// Each optional item is compared with the negated flag, so one line checks both that it goes when
// chosen and that it stays when not. For {true, false, false} the three backup files must be gone,
// while the sync folder, the password, the preferences and the queued e-mails remain and signOuts
// is 0.
TEST_P(EraseAllData, RemovesTheLibraryAndWhatWasChosenAndNothingElse) {
    const EraseCase c = GetParam();
    ResetLibrary r;
    auto service = r.lib.container.read(appResetServiceProvider);
    syncWait(service->eraseAllData(EraseAllDataOptions{c.backups, c.sync, c.settings}));

    // Always: the whole library, its files and the PIN.
    for (const char* table : {"entries", "tags", "entry_tags", "attachments", "entry_proofs", "entry_proof_checks",
                              "sync_states"})
        EXPECT_EQ(r.rows(table), 0) << table;
    EXPECT_TRUE(r.lib.storedFiles().isEmpty());
    EXPECT_FALSE(syncWait(r.lib.container.read(privatePinStorageProvider)->hasPin()));

    // Per option.
    EXPECT_EQ(r.exists(r.exportDir + "/velkaris-backup-2026.tarvo"), !c.backups);
    EXPECT_EQ(r.exists(r.autoDir + "/velkaris-backup-auto-1.tarvo"), !c.backups);
    EXPECT_EQ(r.exists(r.outside.file("elsewhere/velkaris-backup-registered.tarvo")), !c.backups);
    // The local sync folder itself has to go, not just the files in it.
    EXPECT_EQ(r.exists(r.syncDir), !c.sync);
    EXPECT_EQ(syncWait(r.lib.container.read(backupPasswordStorageProvider)->hasPassword()), !c.settings);
    EXPECT_EQ(r.lib.prefs->contains(BackupPreferences::kAutoInterval), !c.settings);
    EXPECT_EQ(r.lib.prefs->contains(SyncPreferences::kGdriveAutoInterval), !c.settings);
    // With backups erased but settings kept, the registered file is gone while the registry's
    // preference key is still there.
    EXPECT_EQ(r.lib.prefs->contains(BackupRegistry::kKey), !c.settings);
    EXPECT_EQ(r.exists(r.lib.container.read(pendingEmailStoreProvider)->filePath()), !c.settings);
    // Signing out belongs to the settings option: erasing only sync leaves the count at 0, and
    // with settings it happens once, not once for each service involved.
    EXPECT_EQ(r.google->signOuts, c.settings ? 1 : 0);

    // Never: the user's own files beside ours, other settings.
    EXPECT_TRUE(r.exists(r.exportDir + "/holiday-photos.zip"));
    EXPECT_TRUE(r.exists(r.picked + "/my-own-notes.txt"));
    EXPECT_TRUE(r.exists(r.picked));
    EXPECT_EQ(r.lib.prefs->getString("app_locale"), "de");

    // The library works on: a new entry can be written and read.
    r.lib.add("after the erase");
    // Exactly 1, because the table was emptied above; an old row that came back would show here
    // too.
    EXPECT_EQ(r.rows("entries"), 1);
}

// Three flags give 2 x 2 x 2 = 8 combinations, and all eight are listed.
INSTANTIATE_TEST_SUITE_P(EveryOptionCombination, EraseAllData,
                         ::testing::Values(EraseCase{false, false, false}, EraseCase{true, false, false},
                                           EraseCase{false, true, false}, EraseCase{false, false, true},
                                           EraseCase{true, true, false}, EraseCase{true, false, true},
                                           EraseCase{false, true, true}, EraseCase{true, true, true}));

// Of the five files, two go: the one ending in .TARVO, so the case of the extension does not
// matter, and velkaris-backup.tarvo, so nothing needs to follow the prefix. A wrong prefix or a
// further extension after .tarvo keeps a file.
TEST(EraseAllDataDetails, BackupFolderKeepsAnythingNotNamedLikeOurBackups) {
    TempDir dir;
    for (const char* name : {"velkaris-backup-auto-2.TARVO", "velkaris-backup.tarvo", "other-backup.tarvo",
                             "velkaris-backup-1.tarvo.bak", "notes.txt"})
        writeFile(dir.file(name));
    // The name matches the pattern of a backup, but it is a folder, and folders must stay.
    QDir().mkpath(dir.file("velkaris-backup-folder.tarvo"));
    AppResetService::deleteTarvoFilesInDirectory(dir.path());
    // Comparing the whole listing catches a file deleted by mistake as well as one left over.
    // AllEntries includes the folder, and sorting by name makes the order predictable.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"notes.txt", "other-backup.tarvo", "velkaris-backup-1.tarvo.bak",
                           "velkaris-backup-folder.tarvo"}));
    // A folder that does not exist is nothing to do.
    AppResetService::deleteTarvoFilesInDirectory(dir.file("missing"));
}

// Both cloud targets are marked as connected although neither can be reached. An exception leaving
// eraseAllData would come out of syncWait and fail the test, so reaching the checks shows that the
// failures stayed inside.
TEST(EraseAllDataDetails, UnreachableDriveAndICloudAreLoggedAndTheRestGoesOn) {
    ResetLibrary r;
    syncWait(r.lib.container.read(syncRepositoryProvider)->setGDriveState(QStringLiteral("a@b.c"), QStringLiteral("f1")));
    syncWait(r.lib.container.read(syncRepositoryProvider)->setICloudState(true));
    // Nobody is signed in to Drive and this platform has no iCloud: both
    // fail, as an unreachable Drive would.
    syncWait(r.lib.container.read(appResetServiceProvider)->eraseAllData(EraseAllDataOptions{false, true, false}));
    EXPECT_FALSE(r.exists(r.syncDir));
    EXPECT_EQ(r.rows("entries"), 0);
}

TEST(EraseAllDataDetails, DriveAndICloudLoseTheSyncFilesAndNothingBeside) {
    ResetLibrary r;
    DriveTestServer drive;
    drive.start();
    // Replaces the counting sign-in that the ResetLibrary constructor put in, before the erase
    // service is read, so that Drive calls reach the test server.
    r.lib.container.overrideWithValue<GDriveAuthService>(gdriveAuthServiceProvider,
                                                         std::make_shared<FixedGDriveAuth>(drive));
    TempDir container;
    auto icloud = std::make_shared<FolderICloudDocumentStorage>(container.path());
    r.lib.container.overrideWithValue<ICloudDocumentStorage>(icloudDocumentStorageProvider, icloud);
    const QString folder = drive.addFolder("velkaris-sync");
    drive.addFile("dev_1.tarvodelta", folder, "d");
    drive.addFile("key.tarvoidx", folder, "i");
    // Sits in a folder of its own next to the sync folder; its id is kept so that the file can be
    // looked up after the erase.
    const QString beside = drive.addFile("notes.txt", drive.addFolder("other"), "keep");
    writeFile(container.path() + "/Documents/velkaris-sync/dev_1.tarvodelta");
    writeFile(container.path() + "/Documents/velkaris-sync/velkaris_sync_root", "ok");
    writeFile(container.path() + "/Documents/keep.txt");
    auto state = r.lib.container.read(syncRepositoryProvider);
    // Stores the id of the folder on the test server, not its name; the erase has to find the
    // remote files through this state.
    syncWait(state->setGDriveState(QStringLiteral("a@b.c"), folder));
    syncWait(state->setICloudState(true));
    syncWait(r.lib.container.read(appResetServiceProvider)->eraseAllData(EraseAllDataOptions{false, true, false}));
    EXPECT_TRUE(drive.childrenOf(folder).empty());
    bool kept = false;
    for (const DriveTestFile& f : drive.files())
        kept |= f.id == beside;
    EXPECT_TRUE(kept);
    // isEmpty() is also true for a folder that does not exist, so this holds whether the erase
    // removes the folder or only its files.
    EXPECT_TRUE(QDir(container.path() + "/Documents/velkaris-sync").isEmpty());
    EXPECT_TRUE(QFile::exists(container.path() + "/Documents/keep.txt"));
    EXPECT_FALSE(r.exists(r.syncDir));
}

TEST(EraseAllDataDetails, ProofChecksGoEvenWithoutTheirEntry) {
    // A check row left from a time without foreign keys has no entry that a
    // cascade could follow; it goes all the same.
    ResetLibrary r;
    r.lib.sql([](SqlConnection& c) {
        c.exec("PRAGMA foreign_keys = OFF");
        c.exec("INSERT INTO entry_proof_checks (entry_id, content_hash, checked_at) VALUES (999, 'orphan', 1)");
        // Switched back on so that the erase runs with foreign keys enforced, as it does in the
        // other tests.
        c.exec("PRAGMA foreign_keys = ON");
        return 0;
    });
    // One row from the ResetLibrary constructor plus the orphan. This proves that the orphan was
    // really stored before the erase is judged.
    ASSERT_EQ(r.rows("entry_proof_checks"), 2);
    syncWait(r.lib.container.read(appResetServiceProvider)->eraseAllData({}));
    EXPECT_EQ(r.rows("entry_proof_checks"), 0);
}

} // namespace
} // namespace velkaris::test
