/*
 * Runs the backup service end to end between two libraries: a source that is exported into an
 * encrypted file and a target that previews and imports it. An export passes through collecting,
 * encrypting and writing, and the tests record these phases to show how far a failed run got. An
 * import has two steps: a preview is decoded with the password from a path or from picked bytes,
 * then that preview is merged. Refusals are checked together with what they must leave behind: no
 * file, no folder and no dialog call.
 */
#include "backup_library_fixture.h"

#include "core/backup/tarvo_file_codec.h"
#include "core/backup/tarvo_format_exception.h"
#include "core/backup/tarvo_payload_too_large_exception.h"
#include "features/backup/presentation/backup_texts.h"
#include "features/backup/domain/backup_export_exception.h"
#include "features/backup/domain/backup_import_exception.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

const QString kPassword = QStringLiteral("correct horse");

// Strips the reports down to their phases, so a test can compare the whole order in one go and
// notice a missing, repeated or extra phase.
std::vector<BackupPhase> phases(const std::vector<BackupProgress>& reports) {
    std::vector<BackupPhase> out;
    for (const auto& r : reports)
        out.push_back(r.phase);
    return out;
}

// A file that can't be opened reads as empty, so a missing backup shows up as a failed comparison
// and not as a crash.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BackupServiceTest : public ::testing::Test {
protected:
    // A small library: a note with a document, a proven entry with two
    // revisions and a confirmed proof, a trashed note with a picture.
    void seed() {
        const auto note = source.add("note", {"WORK"});
        source.attach(note, "pdf bytes", "Paper.pdf", "application/pdf");
        const auto proven = source.add("proven", {"IDEA"});
        // The revisions and the proof are inserted as rows by SQL, with the id of the proven entry
        // as their parent. Uuids and times come from the loop index, so the two revisions differ
        // from each other.
        source.sql([proven](SqlConnection& c) {
            for (int i = 1; i <= 2; ++i) {
                c.execute(
                    "INSERT INTO entries (uuid, content, created_at, updated_at, derived_from_entry_id) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {QStringLiteral("rev-%1").arg(i), QStringLiteral("proven v%1").arg(i),
                     std::int64_t(1772356600 + i), std::int64_t(1772356700 + i), proven});
            }
            c.execute(
                "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                "created_at) VALUES (?, 'hc', 'b', '', 'confirmed', 1)",
                {proven});
        });
        const auto binned = source.add("binned", {"TRASH"});
        source.attach(binned, "<svg/>", "sketch.svg", "image/svg+xml");
    }

    BackupLibrary source;
    BackupLibrary target;
};

TEST_F(BackupServiceTest, aBackupWrittenIntoAFolderRestoresIntoAnEmptyLibraryOnce) {
    seed();
    std::vector<BackupProgress> reports;
    // None of these nested folders exists yet, so the export has to create the whole path.
    const QString folder = source.dir.file("deep/new/folder");
    const QString path = syncWait(source.service().exportToPath(
        folder, "velkaris-backup-2026-03-01.tarvo", true,
        [&](const BackupProgress& p) { reports.push_back(p); }, kPassword));
    EXPECT_EQ(path, folder + "/velkaris-backup-2026-03-01.tarvo");
    EXPECT_EQ(phases(reports), (std::vector<BackupPhase>{BackupPhase::collecting, BackupPhase::encrypting,
                                                         BackupPhase::writing}));
    // With the trash included the count is five: the note, the proven entry, its two revisions and
    // the trashed note.
    EXPECT_EQ(reports[1].count, 5);
    EXPECT_EQ(readFile(path).left(5), "TARVO");

    const BackupImportPreview preview = syncWait(target.service().loadImportPreviewFromPath(kPassword, path));
    EXPECT_EQ(preview.path, path);
    EXPECT_EQ(preview.fileName, "velkaris-backup-2026-03-01.tarvo");
    EXPECT_EQ(preview.entryCounts(), (BackupEntryCounts{4, 1, 3}));
    EXPECT_EQ(preview.attachmentCount(), 2);
    EXPECT_EQ(preview.proofCount(), 1);

    std::vector<BackupImportProgress> progress;
    const BackupImportResult first = syncWait(target.service().importPreview(
        preview, [&](const BackupImportProgress& p) { progress.push_back(p); }));
    // The first import brings in five entries, two attachments and one proof. Importing the same
    // preview again further down moves the five to the second field and leaves the rest at zero.
    EXPECT_EQ(first, (BackupImportResult{5, 0, 2, 1, 0}));
    // This has to stop the test, because reading the first and last report below is undefined on
    // an empty vector.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[0], BackupImportProgress::merging(5, MergeBundlePhase::entries, 0, 5));
    for (const auto& p : progress) {
        EXPECT_EQ(p.phase, BackupImportPhase::merging);
        EXPECT_EQ(p.entryCount, 5);
    }
    EXPECT_EQ(progress.back().mergePhase, MergeBundlePhase::proofs);
    // The proof was confirmed in the source but arrives as pending, and a request is left waiting
    // for it, so the confirmed status is not carried over.
    EXPECT_TRUE(target.proofs->isRequestPending());
    EXPECT_EQ(target.count("SELECT count(*) FROM entry_proofs WHERE status = 'pending'"), 1);
    // Both seeded revisions name the same parent, yet one row with a parent is what the import is
    // expected to leave.
    EXPECT_EQ(target.count("SELECT count(*) FROM entries WHERE derived_from_entry_id IS NOT NULL"), 1);
    const QStringList files = target.storedFiles();
    EXPECT_EQ(files.size(), 2);

    // The same preview object is merged a second time. Nothing may be added, and the list of
    // stored files must stay identical, so no second copy of an attachment appears under another
    // name.
    const BackupImportResult again = syncWait(target.service().importPreview(preview, {}));
    EXPECT_EQ(again, (BackupImportResult{0, 5, 0, 0, 0}));
    EXPECT_EQ(target.storedFiles(), files);

    // Writing again under the same name replaces the file whole.
    const QByteArray before = readFile(path);
    // This export leaves out the trash, so its content differs from the first one. The preview
    // below then counts 5 - 1 = 4 entries, which proves that the new content is what the file now
    // holds.
    syncWait(source.service().exportToPath(folder, "velkaris-backup-2026-03-01.tarvo", false, {}, kPassword));
    EXPECT_NE(readFile(path), before);
    // A single file in the folder rules out both a renamed second backup and a leftover temporary
    // file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(syncWait(target.service().loadImportPreviewFromPath(kPassword, path)).entryCounts().total(), 4);
}

TEST_F(BackupServiceTest, nothingToBackUpFailsAfterCollectingWithoutDialogOrFile) {
    // The trash is excluded in both exports below, so this entry doesn't count as content.
    source.add("only trash", {"TRASH"});
    // The hidden topics entry alone is no backup either.
    source.add(R"({"v":1,"topics":[]})", {"SYSTEM_TOPICS_SYNC"});
    std::vector<BackupProgress> reports;
    const auto record = [&](const BackupProgress& p) { reports.push_back(p); };
    try {
        syncWait(source.service().exportToFile("x.tarvo", false, std::nullopt, record, kPassword));
        // Reached when the export returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const BackupExportException& e) {
        EXPECT_EQ(e.code(), "empty");
        EXPECT_STREQ(e.what(), "empty");
    }
    // The failure comes before encrypting is reported, so emptiness is decided from the collected
    // entries alone.
    EXPECT_EQ(phases(reports), std::vector<BackupPhase>{BackupPhase::collecting});
    EXPECT_EQ(source.dialogs->saveCalls, 0);
    EXPECT_THROW(
        syncWait(source.service().exportToPath(source.dir.file("out"), "x.tarvo", false, {}, kPassword)),
        BackupExportException);
    // The output folder must not be created before the content is known to be worth writing.
    EXPECT_FALSE(QDir(source.dir.file("out")).exists());
}

TEST_F(BackupServiceTest, theSaveDialogChoosesWhereTheFileGoesOrCancelsQuietly) {
    source.add("note");
    std::vector<BackupProgress> reports;
    const auto record = [&](const BackupProgress& p) { reports.push_back(p); };
    // No answer has been set for the save dialog, which stands for a cancel: the result is nullopt
    // and nothing is thrown. The writing phase is still reported, so seeing that phase does not
    // mean that a file exists.
    EXPECT_EQ(syncWait(source.service().exportToFile("velkaris-backup-2026-03-01.tarvo", true,
                                                     QStringLiteral("/nowhere"), record, kPassword)),
              std::nullopt);
    EXPECT_EQ(phases(reports), (std::vector<BackupPhase>{BackupPhase::collecting, BackupPhase::encrypting,
                                                         BackupPhase::writing}));
    EXPECT_EQ(source.dialogs->lastSuggestedName, "velkaris-backup-2026-03-01.tarvo");
    EXPECT_EQ(source.dialogs->lastInitialDirectory, "/nowhere");

    const QString chosen = source.dir.file("chosen.tarvo");
    source.dialogs->saveAnswer = chosen;
    EXPECT_EQ(syncWait(source.service().exportToFile("x.tarvo", true, std::nullopt, {}, kPassword)), chosen);
    // Only the finished file is there: no temporary file is left beside it.
    EXPECT_EQ(QDir(source.dir.path()).entryList({"chosen*"}, QDir::Files), QStringList{"chosen.tarvo"});
    const BackupBundle bundle = syncWait(BackupService::decodeFile(readFile(chosen), kPassword));
    EXPECT_EQ(bundle.entries.size(), 1u);
}

TEST_F(BackupServiceTest, filesThatAreNoBackupFailWithTheirOwnKind) {
    // This is properly encrypted but holds another kind of document. With the right password the
    // content is read and refused as an import error; with a wrong one the codec fails first, with
    // a format error.
    const QByteArray syncIndex =
        syncWait(TarvoFileCodec::encode(R"({"format":"velkaris-sync-index","v":1})", kPassword));
    EXPECT_THROW(syncWait(BackupService::decodeFile(syncIndex, kPassword)), BackupImportException);
    EXPECT_THROW(syncWait(BackupService::decodeFile(syncIndex, "wrong password")), TarvoFormatException);
    const QByteArray notAnObject = syncWait(TarvoFileCodec::encode("[1]", kPassword));
    EXPECT_THROW(syncWait(BackupService::decodeFile(notAnObject, kPassword)), std::exception);
    // The file signature alone, with nothing after it, must be refused as a format error too.
    EXPECT_THROW(syncWait(BackupService::decodeFile("TARVO", kPassword)), TarvoFormatException);
}

TEST_F(BackupServiceTest, aPickedFileWithoutPathIsReadFromTheDialogsBytes) {
    source.add("note");
    const QString path =
        syncWait(source.service().exportToPath(source.dir.path(), "b.tarvo", true, {}, kPassword));
    // A picked file may come without a path. The bytes it carries are then decoded directly, and
    // the preview keeps the file name but has no path.
    target.dialogs->openAnswer = PickedFile{std::nullopt, "from-elsewhere.tarvo", readFile(path)};
    const auto preview = syncWait(target.service().pickImportPreview(kPassword));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->path, std::nullopt);
    EXPECT_EQ(preview->fileName, "from-elsewhere.tarvo");
    EXPECT_EQ(preview->bundle.entries.size(), 1u);

    // An empty answer is a cancelled dialog, which gives an empty optional and no exception.
    target.dialogs->openAnswer.reset();
    EXPECT_FALSE(syncWait(target.service().pickImportPreview(kPassword)).has_value());
}

// Lowers the largest payload a file may hold for one test: the real bound
// (2 GiB) is out of a test's reach.
struct PayloadLimit {
    // The default initializer of the member below runs before this constructor body, so it saves
    // the old limit before the new one is set. Assigning it inside the body after the call would
    // save the lowered value.
    explicit PayloadLimit(std::uint64_t bytes) { TarvoFileCodec::setMaxPayloadBytes(bytes); }
    // The limit is shared by all users of the codec, so it is put back on each way out of the
    // scope, including the continue and an exception.
    ~PayloadLimit() { TarvoFileCodec::setMaxPayloadBytes(before); }
    std::uint64_t before = TarvoFileCodec::maxPayloadBytes();
};

// A backup the reader would refuse is never written: it could not be opened
// again. At the bound itself the file is written and opens.
TEST_F(BackupServiceTest, contentBeyondWhatTheReaderAcceptsIsRefusedBeforeAnyFileOrDialog) {
    seed();
    // Measures the JSON before encryption, with the trash included as in the exports below. The
    // two cases around the bound depend on this: a different flag would give a different size.
    const auto payloadSize = [&] { return std::uint64_t(syncWait(source.service().collectBundle(true)).toJson().size()); };
    const std::uint64_t exact = payloadSize();
    const QString folder = source.dir.file("out");
    struct Case {
        const char* name;
        std::uint64_t limit;
        bool written;
    };
    // The limit of 8 is already exceeded by the attachments: "pdf bytes" has 9 bytes and "<svg/>"
    // has 6, together 15, before any entry text is counted.
    for (const Case& c : {Case{"one byte over", exact - 1, false}, Case{"at the bound", exact, true},
                          Case{"attachments alone over", 8, false}}) {
        SCOPED_TRACE(c.name);
        const PayloadLimit limit(c.limit);
        // The case at the bound leaves a file here, which would make the check for a missing file
        // in the next case fail.
        QDir(folder).removeRecursively();
        std::vector<BackupProgress> reports;
        const auto record = [&](const BackupProgress& p) { reports.push_back(p); };
        source.dialogs->saveCalls = 0;
        // The dialog is given a usable answer, so an export that wrongly got as far as asking
        // would really write this file and be caught below.
        source.dialogs->saveAnswer = source.dir.file("chosen.tarvo");
        QFile::remove(*source.dialogs->saveAnswer);
        if (c.written) {
            const QString path = syncWait(source.service().exportToPath(folder, "b.tarvo", true, record, kPassword));
            // The lowered limit is still in force while reading, so this shows that writer and
            // reader agree on the exact bound.
            EXPECT_EQ(syncWait(target.service().loadImportPreviewFromPath(kPassword, path)).entryCounts().total(), 5);
            continue;
        }
        try {
            syncWait(source.service().exportToPath(folder, "b.tarvo", true, record, kPassword));
            ADD_FAILURE() << "written";
        } catch (const TarvoPayloadTooLargeException& e) {
            EXPECT_EQ(e.limitBytes(), c.limit);
            EXPECT_GT(e.payloadBytes(), c.limit);
        }
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath("b.tarvo")));
        EXPECT_THROW(syncWait(source.service().exportToFile("b.tarvo", true, std::nullopt, record, kPassword)),
                     TarvoPayloadTooLargeException);
        EXPECT_EQ(source.dialogs->saveCalls, 0);
        EXPECT_FALSE(QFile::exists(*source.dialogs->saveAnswer));
        // Both refused exports add to the same list, so the last report belongs to the dialog
        // export. It stops at encrypting and never reports writing.
        EXPECT_EQ(phases(reports).back(), BackupPhase::encrypting);
    }
    // The screens explain it in the interface's words, with the bound.
    EXPECT_EQ(BackupTexts::failureText(std::make_exception_ptr(
                  TarvoPayloadTooLargeException(3ull << 30, TarvoFileCodec::defaultMaxPayloadBytes))),
              "Backup too large: a backup file holds at most 2 GB of content. Leave out the trash or remove "
              "large attachments.");
}

} // namespace
} // namespace velkaris::test
