// Attaching, opening, sharing and removing attachments, and the clean-up job.

#include "features/capture/data/attachment_maintenance_service.h"
#include "shared/attachments/attachment_image_viewer_screen.h"
#include "core/attachments/attachment_service.h"
#include "features/capture/service/service_fixture.h"

#include <QDialog>
#include <QTest>

namespace velkaris {
namespace {

using test::pumpEvents;
using test::syncWait;

// Runs the event loop in slices of 10 ms until the condition holds or the slices add up to `ms`,
// so the default allows 500 of them. The limit counts slices, not real time, and slow event
// handlers can stretch it. The condition is asked once more at the end, which lets a change made
// in the last slice count; it therefore has to bear being called again after it was true.
bool waitForAttachments(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms && !done(); waited += 10) pumpEvents(10);
    return done();
}

class AttachmentServiceTest : public test::AttachmentServiceFixture {
protected:
    // Held by the fixture as well as by the service, so what was recorded can still be read after
    // a test has destroyed the service.
    std::shared_ptr<test::RecordingSystemOpener> opener = std::make_shared<test::RecordingSystemOpener>();
    std::shared_ptr<test::RecordingShareSheet> shareSheet = std::make_shared<test::RecordingShareSheet>();
    std::unique_ptr<AttachmentService> service;
    std::unique_ptr<AttachmentMaintenanceService> maintenance;

    void SetUp() override {
        // The base SetUp has to come first: it creates the store and the storage that both
        // services are built from.
        AttachmentServiceFixture::SetUp();
        service = std::make_unique<AttachmentService>(store, storage, opener, shareSheet, imports);
        // Gets the same store, storage and import tracker as the service, so the clean-up sees the
        // rows the service wrote and the imports it has running.
        maintenance = std::make_unique<AttachmentMaintenanceService>(store, storage, imports);
    }

    // Draws the same plain picture on every call, whatever the name, so tests that need two
    // different pictures have to draw their own.
    QString picturePath(const QString& name) {
        const QString path = m_dir.file(name);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 160));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The bytes need not fit the name: "r.pdf" holds just the word "text" and is still expected to
    // be attached as application/pdf. The file is flushed and closed when `file` goes out of
    // scope, before the caller uses the returned path.
    QString textFile(const QString& name, const QByteArray& bytes = "text") {
        QFile file(m_dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

};

TEST_F(AttachmentServiceTest, AttachingTheSamePhotoTwiceKeepsOneRowUntilTheCleanUpTakesTheSpareFile) {
    const auto entry = addEntry("holiday");
    const QString source = picturePath("Photo.PNG");
    const Attachment first = syncWait(service->importAndAttach(entry, "Photo.PNG", source));
    const Attachment second = syncWait(service->importAndAttach(entry, "Photo.PNG", source));

    EXPECT_EQ(first.fileName, "Photo.webp");
    EXPECT_EQ(first.mimeType, "image/webp");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(syncWait(service->list(entry)).size(), 1u);
    // One row but two files: the second import stored its own copy before the first row was given
    // back for it, and no row names that copy.
    EXPECT_EQ(storedFiles().size(), 2);
    // An import still listed as running would hold back the age limit of the sweep below, and the
    // spare file would stay.
    EXPECT_EQ(imports->runningCount(), 0);

    // The sweep spares files changed shortly before it starts, so without this step the spare copy
    // would be too young to go.
    ageStoredFiles();
    const AttachmentCleanupResult result = syncWait(maintenance->cleanupAll());
    EXPECT_EQ(result.attachmentRowsScanned, 1);
    EXPECT_EQ(result.unreferencedFilesDeleted, 1);
    EXPECT_EQ(storedFiles(), QStringList{first.relativePath});
}

TEST_F(AttachmentServiceTest, TwoDifferentPicturesWithOneNameAreBothKept) {
    const auto entry = addEntry("screenshots");
    // Both pictures have the same size in pixels and are attached under the same name, so the
    // colour alone tells them apart. A duplicate check that went by name or dimensions would lose
    // one of them.
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(m_dir.file("one.png"), "PNG"));
    ASSERT_TRUE(blue.save(m_dir.file("two.png"), "PNG"));
    const Attachment first = syncWait(service->importAndAttach(entry, "image.png", m_dir.file("one.png")));
    const Attachment second = syncWait(service->importAndAttach(entry, "image.png", m_dir.file("two.png")));

    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(syncWait(service->list(entry)).size(), 2u);
    ageStoredFiles();
    const AttachmentCleanupResult result = syncWait(maintenance->cleanupAll());
    // The clean-up has its own search for duplicate rows, which must agree with the check made on
    // attaching: an equal name is not enough to drop a row.
    EXPECT_EQ(result.duplicateRowsRemoved, 0);
    EXPECT_EQ(result.unreferencedFilesDeleted, 0);
    EXPECT_EQ(storedFiles().size(), 2);
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(AttachmentServiceTest, AFailedImportWritesNoRow) {
    const auto entry = addEntry("x");
    // "gone.pdf" was never written, so the import fails on its source file.
    EXPECT_THROW(syncWait(service->importAndAttach(entry, "notes.pdf", m_dir.file("gone.pdf"))),
                 AttachmentStorageException);
    EXPECT_EQ(rowCount(), 0);
    // The import has to sign off on the way out of an exception too. If it stayed listed, later
    // sweeps would keep every file changed since it began.
    EXPECT_EQ(imports->runningCount(), 0);
}

TEST_F(AttachmentServiceTest, DocumentsOpenInTheirApplicationPicturesInTheViewerAndNothingOnceTheScreenIsGone) {
    const auto entry = addEntry("x");
    const Attachment pdf = syncWait(service->importAndAttach(entry, "Report.pdf", textFile("r.pdf")));
    const Attachment photo = syncWait(service->importAndAttach(entry, "Photo.png", picturePath("p.png")));

    QWidget window;
    window.resize(640, 480);
    window.show();
    // A QPointer turns null when its widget is destroyed, so a task that waits for a long time can
    // tell whether the screen still exists.
    const QPointer<QWidget> context(&window);

    syncWait(service->open(context, pdf));
    EXPECT_EQ(opener->opened, QStringList{storage->resolve(pdf.relativePath)});

    bool closed = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda needs
    // a name and must outlive the task. Called as a temporary, it would leave `closed` and
    // `context` dangling after the first suspension.
    auto viewPhoto = [&]() -> QCoro::Task<> {
        QCoro::Task<> task = service->open(context, photo);
        co_await task;
        closed = true;
    };
    // Not passed to syncWait, because opening a picture is expected to finish when its viewer is
    // closed, and the test still has to click in that viewer.
    QCoro::Task<> viewing = viewPhoto();
    AttachmentImageViewerScreen* viewer = nullptr;
    // Finding the viewer is not enough: it must also be visible before mouse clicks are sent to
    // its buttons.
    ASSERT_TRUE(waitForAttachments([&] {
        viewer = window.findChild<AttachmentImageViewerScreen*>();
        return viewer != nullptr && viewer->isVisible();
    }));
    // The viewer's share action reaches the share sheet, also after an erase
    // or a restore rebuilt the service while the viewer stayed open.
    ASSERT_NE(viewer->shareButton(), nullptr);
    // Destroys the service while its open() is still suspended. From here on neither the pending
    // task nor the viewer's share action may reach back into the service object; they have to hold
    // what they need themselves.
    service.reset();
    QTest::mouseClick(viewer->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForAttachments([&] { return shareSheet->shared.size() == 1; }));
    // value(0) gives an empty list when nothing was shared, so the check fails instead of reading
    // out of range. The parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(shareSheet->shared.value(0),
              (QStringList{storage->resolve(photo.relativePath), "Photo.webp", "image/webp"}));
    QTest::mouseClick(viewer->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForAttachments([&] { return closed; }));
    EXPECT_EQ(opener->opened.size(), 1);

    // The window is hidden but not destroyed, so `context` is still set. The open() below must
    // notice that the window is no longer visible.
    window.hide();
    // The service was destroyed above and is needed again. It gets the same opener, whose count of
    // 1 from the first document must not rise.
    service = std::make_unique<AttachmentService>(store, storage, opener, shareSheet, imports);
    syncWait(service->open(context, pdf));
    EXPECT_EQ(opener->opened.size(), 1);
}

TEST_F(AttachmentServiceTest, RemoveDeletesTheRowAndOnlyAFileNoOtherRowNames) {
    const auto root = addEntry("proven text");
    writeStored("shared.png", "png");
    writeStored("own.pdf", "pdf");
    const Attachment rootRow = attach(root, "Photo.png", "shared.png");
    // The revision of a proven root copies the root's rows: both name one file.
    const auto revision = addRevision(root, "edited text", std::nullopt);
    const Attachment revisionRow = attach(revision, "Photo.png", "shared.png");
    const Attachment own = attach(revision, "Own.pdf", "own.pdf", "application/pdf", "document");

    // Three rows name two files here. Removing this one leaves rootRow naming shared.png, so the
    // file stays; own.pdf below has a single row and goes with it.
    syncWait(service->remove(revisionRow));
    EXPECT_TRUE(QFile::exists(storage->resolve("shared.png")));
    EXPECT_EQ(syncWait(service->list(root)).size(), 1u);

    syncWait(service->remove(own));
    EXPECT_FALSE(QFile::exists(storage->resolve("own.pdf")));

    // A file that is already gone does not keep the row.
    QFile::remove(storage->resolve("shared.png"));
    // The last of the three rows goes although there is no file left to delete, which brings the
    // count to 0.
    syncWait(service->remove(rootRow));
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(AttachmentServiceTest, DeleteAllForEntryTakesTheFamilysFilesButKeepsThoseOtherEntriesUse) {
    const auto doomed = addEntry("in the trash");
    const auto other = addEntry("keeps a copy");
    writeStored("shared.png", "png");
    writeStored("mine.txt", "txt");
    writeStored("family.png", "png");
    attach(doomed, "Photo.png", "shared.png");
    attach(doomed, "notes.txt", "mine.txt", "text/plain", "document");
    attach(doomed, "Beach.png", "family.png");
    attach(other, "Photo.png", "shared.png");
    // The root's revision goes with it, and names the root's picture too.
    attach(addRevision(doomed, "edited", std::nullopt), "Beach.png", "family.png");

    // Five rows name three files. family.png is named twice, but by the root and its own revision,
    // so nothing outside the family holds it; shared.png is also named by `other` and stays. The
    // row count is checked after both calls, so it does not show which of them removed the four
    // rows.
    syncWait(service->deleteAllForEntry(doomed));
    syncWait(store->deleteEntry(doomed));
    EXPECT_EQ(storedFiles(), QStringList{"shared.png"});
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(AttachmentServiceTest, ShareHandsTheFileToTheSheetWithItsMimeType) {
    const auto entry = addEntry("x");
    const Attachment pdf = syncWait(service->importAndAttach(entry, "Report.pdf", textFile("r.pdf")));
    syncWait(service->share(pdf));
    EXPECT_EQ(shareSheet->shared.value(0),
              (QStringList{storage->resolve(pdf.relativePath), "Report.pdf", "application/pdf"}));

    Attachment escaping = pdf;
    // Resolved against the attachments folder, this path leads out of it. share() must throw
    // before it reaches the sheet, whose count therefore stays at 1.
    escaping.relativePath = "../entries.db";
    EXPECT_THROW(syncWait(service->share(escaping)), AttachmentStorageException);
    EXPECT_EQ(shareSheet->shared.size(), 1);
}

TEST_F(AttachmentServiceTest, CleanUpOfAnEmptyLibraryCountsNothing) {
    EXPECT_EQ(syncWait(maintenance->cleanupAll()), AttachmentCleanupResult{});
}

TEST_F(AttachmentServiceTest, WithoutRowsEveryOldFileGoesButFreshFilesStay) {
    writeStored("a.pdf", QByteArray(100, 'a'));
    writeStored("b.webp", QByteArray(23, 'b'));
    // storedFiles() lists plain files only, so the folder does not show up there and is checked by
    // itself at the end.
    QDir().mkpath(storage->resolve("folder"));
    ageStoredFiles();
    // Written just now, as by an import whose row is not recorded yet.
    writeStored("c.png", "fresh");

    const AttachmentCleanupResult result = syncWait(maintenance->cleanupAll());
    // No rows and no duplicates, then two files deleted with 100 + 23 = 123 bytes between them.
    // The fresh file appears in neither figure.
    EXPECT_EQ(result, (AttachmentCleanupResult{0, 0, 0, 2, 123}));
    EXPECT_EQ(storedFiles(), QStringList{"c.png"});
    EXPECT_TRUE(QFileInfo(storage->resolve("folder")).isDir());
}

TEST(AttachmentImportTracker, TheSweepLeavesFilesAloneBackToTheOldestRunningImport) {
    AttachmentImportTracker imports;
    // Placed a minute ahead, so that the limit without imports (this time less 2 seconds) is far
    // from the limit with one running, which lies about 2 seconds before now.
    const QDateTime sweepStart = QDateTime::currentDateTimeUtc().addSecs(60);
    EXPECT_EQ(imports.keepModifiedSince(sweepStart), sweepStart.addSecs(-2));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    {
        // Each returned handle stands for one running import and signs it off when destroyed. The
        // handles need names: a discarded one would end its import at once.
        auto running = imports.begin();
        auto later = imports.begin();
        const QDateTime limit = imports.keepModifiedSince(sweepStart);
        // The import began somewhere between `before` and now, so the limit must lie between those
        // two times, each less 2 seconds. The exact start is not known to the test.
        EXPECT_GE(limit, before.addSecs(-2));
        EXPECT_LE(limit, QDateTime::currentDateTimeUtc().addSecs(-2));
        EXPECT_EQ(imports.runningCount(), 2);
    }
    EXPECT_EQ(imports.runningCount(), 0);
    EXPECT_EQ(imports.keepModifiedSince(sweepStart), sweepStart.addSecs(-2));
}

TEST_F(AttachmentServiceTest, DuplicateRowsGoFirstAndTheirFilesWithThem) {
    const auto entry = addEntry("x");
    writeStored("one.webp", "the picture");
    // The same bytes as one.webp under another name, which is what makes the two rows duplicates.
    writeStored("two.webp", "the picture");
    attach(entry, "IMG_1.webp", "one.webp", "image/webp");
    // A second row of the same picture, written past the store's duplicate check.
    auto job = [entry](SqlConnection& c) {
        // The name differs from the first row's in case and extension and the recorded size is not
        // the real one, yet the clean-up is expected to see the same picture.
        c.execute(QStringLiteral("INSERT INTO attachments (entry_id, file_name, relative_path, mime_type, kind, "
                                 "size_bytes, created_at) VALUES (%1, 'img_1.jpg', 'two.webp', 'image/webp', 'image', "
                                 "1, 1709640000)")
                      .arg(entry));
    };
    syncWait(worker->run(std::move(job)));
    ageStoredFiles();

    QList<std::pair<int, int>> progress;
    const AttachmentCleanupResult result =
        syncWait(maintenance->cleanupAll([&](int done, int total) { progress.append({done, total}); }));
    // Two rows are scanned and one goes, together with its file two.webp. That file is counted
    // with its row, so the sweep for unreferenced files finds nothing and its file and byte counts
    // stay 0.
    EXPECT_EQ(result, (AttachmentCleanupResult{2, 1, 1, 0, 0}));
    EXPECT_EQ(storedFiles(), QStringList{"one.webp"});
    // An assertion that ends the test, because last() must not be called on an empty list.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (std::pair<int, int>{2, 2}));
}

} // namespace
} // namespace velkaris
