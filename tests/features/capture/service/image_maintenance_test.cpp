// Re-optimising stored pictures and the per-entry preview of that job.

#include "core/debug/app_log_buffer.h"
#include "core/tasks/ui_yield.h"
#include "core/attachments/test_images.h"
#include "features/capture/data/image_attachment_maintenance_service.h"
#include "features/capture/service/service_fixture.h"

#include <QImageReader>

namespace velkaris {
namespace {

using test::syncWait;

// Looks for a part of a line, so a caller can leave out a prefix or a varying ending. The buffer
// is shared by the whole process, so the text searched for should name something particular to its
// test, such as a file.
bool logHas(const QString& line) {
    for (const auto& entry : AppLogBuffer::instance().entries()) {
        if (entry.line.contains(line)) return true;
    }
    return false;
}

class ImageMaintenanceTest : public test::AttachmentServiceFixture {
protected:
    // uiYieldLimits() hands out a reference to shared settings. They are saved here and put back
    // in the destructor, which runs even when an assertion ends the test early, so other tests
    // keep their own pauses.
    ImageMaintenanceTest() {
        // The run's pauses between files need not wait for idle time here.
        m_savedLimits = uiYieldLimits();
        uiYieldLimits() = UiYieldLimits{std::chrono::milliseconds(0), std::chrono::milliseconds(1),
                                        std::chrono::milliseconds(0), std::chrono::milliseconds(5)};
    }
    ~ImageMaintenanceTest() override { uiYieldLimits() = m_savedLimits; }

    // For a file that is gone or unreadable this gives an invalid size, which equals none of the
    // sizes expected here.
    QSize sizeOf(const QString& relativePath) { return QImageReader(storage->resolve(relativePath)).size(); }

    void SetUp() override {
        AttachmentServiceFixture::SetUp();
        service = std::make_unique<ImageAttachmentMaintenanceService>(store, storage);
    }

    std::unique_ptr<ImageAttachmentMaintenanceService> service;
    UiYieldLimits m_savedLimits;
};

TEST_F(ImageMaintenanceTest, EachStoredPictureIsHandledOnceAndCountedByWhatHappened) {
    const auto e1 = addEntry("one");
    const auto e2 = addEntry("two");
    const auto e3 = addEntry("three");
    // Already within the size limit, so the format alone is the reason to convert it.
    const QByteArray png = test::encoded(test::photoLike(800, 600), "PNG");
    writeStored("a-old.png", png);
    const QByteArray smallWebp = test::encoded(test::photoLike(800, 600), "WEBP");
    writeStored("b-small.webp", smallWebp);
    // Already WebP, so the dimensions alone are the reason to rewrite it.
    const QByteArray largeWebp = test::encoded(test::photoLike(2400, 1600), "WEBP");
    writeStored("c-large.webp", largeWebp);
    writeStored("d-broken.png", "not a picture");

    attach(e1, "Scan.png", "a-old.png");
    attach(e2, "Scan copy.png", "a-old.png"); // the same file, handled once
    attach(e1, "Small.webp", "b-small.webp", "image/webp");
    attach(e2, "Large.webp", "c-large.webp", "image/webp");
    attach(e1, "Broken.png", "d-broken.png");
    // Three rows of one file that was never written. They count as three rows but as one file and
    // one failure.
    for (const auto entry : {e1, e2, e3}) attach(entry, "Gone.jpg", "e-missing.jpg", "image/jpeg");
    attach(e3, "notes.pdf", "f.pdf", "application/pdf", "document"); // not a picture row

    QList<ImageMaintenanceProgress> progress;
    const ImageMaintenanceResult result =
        syncWait(service->optimizeAllImages([&](ImageMaintenanceProgress p) { progress.append(p); }));

    // The eight picture rows are Scan, Scan copy, Small, Large, Broken and three times Gone; the
    // pdf row is left out. They name five files: a-old and c-large are updated, b-small is already
    // optimal, d-broken and e-missing fail, and 2 + 1 + 2 gives the five again.
    EXPECT_EQ(result.entriesScanned, 3);
    EXPECT_EQ(result.imageRows, 8);
    EXPECT_EQ(result.imageFilesScanned, 5);
    EXPECT_EQ(result.filesUpdated, 2);
    EXPECT_EQ(result.filesAlreadyOptimal, 1);
    EXPECT_EQ(result.filesFailed, 2);
    // A file that takes long repeats the count before it; those repeats aside,
    // one report before the first file and one after each.
    progress.erase(std::unique(progress.begin(), progress.end()), progress.end());
    // One report before the first file and five after it make six.
    ASSERT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.first(), (ImageMaintenanceProgress{0, 5}));
    EXPECT_EQ(progress.last(), (ImageMaintenanceProgress{5, 5}));

    // The PNG is re-encoded in place of the old file, for both of its rows.
    const auto rows = syncWait(store->listAllImageAttachments());
    QHash<QString, int> rowsByPath;
    for (const Attachment& row : rows) rowsByPath[row.relativePath] += 1;
    // The indexes used from here on follow the order of the attach calls above: 0 and 1 share the
    // converted PNG, 2 is the small WebP, 3 the large one and 4 the broken file.
    const Attachment scan = rows.at(0);
    EXPECT_TRUE(scan.relativePath.endsWith(".webp"));
    EXPECT_EQ(scan.fileName, "Scan.webp");
    EXPECT_EQ(scan.mimeType, "image/webp");
    // Both rows must point to the new file. If one still named a-old.png, deleting that file would
    // leave the row without its picture.
    EXPECT_EQ(rowsByPath.value(scan.relativePath), 2);
    // This row was attached as "Scan copy.png". Rows that share a file are given one name
    // together, here the one made from the first row.
    EXPECT_EQ(rows.at(1).fileName, "Scan.webp");
    EXPECT_EQ(scan.sizeBytes, QFileInfo(storage->resolve(scan.relativePath)).size());
    EXPECT_EQ(sizeOf(scan.relativePath), QSize(800, 600));
    EXPECT_FALSE(QFile::exists(storage->resolve("a-old.png")));

    // A stored WebP within the limit is left as it is; a larger one shrinks.
    EXPECT_EQ(rows.at(2).relativePath, "b-small.webp");
    QFile small(storage->resolve("b-small.webp"));
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    EXPECT_EQ(small.readAll(), smallWebp);
    // 2400 x 1600 is halved, so the longer side comes down to 1200 and the proportions stay.
    EXPECT_EQ(sizeOf(rows.at(3).relativePath), QSize(1200, 800));
    EXPECT_FALSE(QFile::exists(storage->resolve("c-large.webp")));
    // The byte totals cover just the two updated files. Neither the small WebP nor the failed
    // files are included, and the PNG counts once although two rows name it.
    EXPECT_EQ(result.bytesBefore, png.size() + largeWebp.size());
    EXPECT_EQ(result.bytesAfter, scan.sizeBytes + rows.at(3).sizeBytes);

    // Failures are logged and the run goes on.
    EXPECT_TRUE(logHas("[ImageMaintenance] WRN Missing image file e-missing.jpg (3 row(s))"));
    // The 13 bytes are the length of the text "not a picture". The file exists, so it is reported
    // differently from the one that is gone.
    EXPECT_TRUE(logHas("[ImageMaintenance] WRN Could not optimize d-broken.png (image/png, 13 bytes, 1 row(s))"));
    EXPECT_EQ(rows.at(4).relativePath, "d-broken.png");
}

TEST_F(ImageMaintenanceTest, AnimationsAreKeptAsTheyCameAndNotCountedAsFailures) {
    const auto entry = addEntry("moving");
    const QByteArray gif = test::animatedGif();
    const QByteArray webp = test::animatedWebp();
    writeStored("a.gif", gif);
    writeStored("b.webp", webp);
    attach(entry, "Wave.gif", "a.gif", "image/gif");
    attach(entry, "Spin.webp", "b.webp", "image/webp");

    // The second run shows that the first left nothing behind that would make a later run treat
    // the files differently.
    for (int run = 0; run < 2; ++run) {
        // The braces pass an empty callback, so the run must also work with nobody to report to.
        const ImageMaintenanceResult result = syncWait(service->optimizeAllImages({}));
        EXPECT_EQ(result.filesAlreadyOptimal, 2) << "run " << run;
        EXPECT_EQ(result.filesFailed, 0) << "run " << run;
        EXPECT_EQ(result.filesUpdated, 0) << "run " << run;
    }
    // Compared byte for byte: a picture that was encoded again could have the same name and
    // dimensions and still have lost its movement.
    EXPECT_EQ(readStored("a.gif"), gif);
    EXPECT_EQ(readStored("b.webp"), webp);
}

TEST_F(ImageMaintenanceTest, AFailedReplacementKeepsTheOldFileAndRows) {
    const auto entry = addEntry("x");
    writeStored("old.png", test::encoded(test::photoLike(40, 30), "PNG"));
    attach(entry, "Old.png", "old.png");
    // The store refuses to re-point the rows.
    auto job = [](SqlConnection& c) { c.execute("CREATE TRIGGER no_update BEFORE UPDATE ON attachments BEGIN "
                                                "SELECT RAISE(ABORT, 'read-only'); END"); };
    // Installed after the row was inserted. It blocks updates and nothing else, so the job can
    // read its rows and fails at the step that points them to the new file.
    syncWait(worker->run(std::move(job)));

    const ImageMaintenanceResult result = syncWait(service->optimizeAllImages());
    EXPECT_EQ(result.filesFailed, 1);
    EXPECT_EQ(result.filesUpdated, 0);
    // The old file may be deleted only after the rows have moved on. With the update refused, the
    // row still names old.png and needs it.
    EXPECT_TRUE(QFile::exists(storage->resolve("old.png")));
    EXPECT_EQ(syncWait(store->listAllImageAttachments()).at(0).relativePath, "old.png");
    // The text stops at the colon because the error message of the database follows there.
    EXPECT_TRUE(logHas("[ImageMaintenance] WRN Failed to optimize old.png (1 row(s)): "));
}

TEST_F(ImageMaintenanceTest, AFileThatCannotBeReadEndsTheRunAndSaysWhichPictureItWas) {
    const auto entry = addEntry("trip");
    writeStored("a.png", test::encoded(test::photoLike(40, 30), "PNG"));
    attach(entry, "Beach.png", "a.png");
    // Something other than a file stands where the picture should be.
    ASSERT_TRUE(QDir().mkpath(storage->resolve("b.png")));
    // A path that exists but cannot be read as a file is treated differently from one that is
    // absent: the absent file in the first test counted as a failure and the run went on, while
    // this one ends it.
    attach(entry, "Harbour.png", "b.png");

    QString failure;
    // Caught by hand because the message matters, not just the type. If nothing is thrown,
    // `failure` stays empty and the check below fails. Only the start is compared, since the
    // reason after it comes from the system.
    try {
        syncWait(service->optimizeAllImages());
    } catch (const AttachmentStorageException& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(failure.startsWith("Could not read Harbour.png (b.png): ")) << failure.toStdString();
    // The picture handled before the failure stays optimised.
    EXPECT_FALSE(QFile::exists(storage->resolve("a.png")));
    // What was done before the exception is not rolled back: the first row already points to the
    // converted file.
    EXPECT_TRUE(syncWait(store->listAllImageAttachments()).at(0).relativePath.endsWith(".webp"));
}

TEST_F(ImageMaintenanceTest, PreviewsListEachRootOnceWithItsRevisionsPictures) {
    EXPECT_TRUE(syncWait(service->listEntryPreviews()).entries.empty());

    const auto older = addEntry("Other entry", QString("Older"));
    // None of the picture files in this test is written to disk, so the previews have to be built
    // from the rows alone.
    attach(older, "IMG_1.JPG", "p1.jpg", "image/jpeg");
    plantAttachment(older, "img_1.webp", "p2.webp", "image"); // the same picture stored twice
    const auto root = addEntry("  \n", QString("Trip"));
    // The title has spaces around it, and the text starts with an empty line and ends its first
    // full line in "\r\n". The preview must skip the empty line and trim both, giving "Trip to the
    // sea" and "First line".
    const auto revision = addRevision(root, "\n  First line  \r\nsecond line", QString("  Trip to the sea "));
    attach(revision, "Beach.webp", "p3.webp", "image/webp");
    attach(revision, "Dune.webp", "p4.webp", "image/webp");
    attach(root, "notes.pdf", "n.pdf", "application/pdf", "document");

    const ImageMaintenancePreviewTotals totals = syncWait(service->listEntryPreviews());
    ASSERT_EQ(totals.entryCount(), 2);
    // The entry with the latest revision is expected ahead of the older one. Its pictures hang on
    // the revision, yet the preview carries the root's id.
    const ImageMaintenanceEntryPreview& trip = totals.entries.at(0);
    EXPECT_EQ(trip.rootEntryId, root);
    EXPECT_EQ(trip.title, QString("Trip to the sea"));
    EXPECT_EQ(trip.firstLine, "First line");
    // The root's notes.pdf is not a picture, so the family counts two and not three.
    EXPECT_EQ(trip.logicalImageCount, 2);
    EXPECT_EQ(trip.storedFileCount, 2);
    EXPECT_EQ(trip.attachmentRowCount, 2);
    const ImageMaintenanceEntryPreview& other = totals.entries.at(1);
    EXPECT_EQ(other.rootEntryId, older);
    // IMG_1.JPG and img_1.webp differ in case and extension only and count as one picture, though
    // they are two files and two rows.
    EXPECT_EQ(other.logicalImageCount, 1);
    EXPECT_EQ(other.storedFileCount, 2);
    // The pictures add up to 2 + 1 = 3 and the rows to 2 + 2 = 4, so the totals keep the two ways
    // of counting apart.
    EXPECT_EQ(totals.logicalImageCount(), 3);
    EXPECT_EQ(totals.attachmentRowCount(), 4);
}

} // namespace
} // namespace velkaris
