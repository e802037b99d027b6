/*
 * Checks how the entry store avoids, hides and removes duplicate attachment rows, against a real
 * database and real files. Rows go in either through the store's own insert, which may return an
 * existing row, or through plantAttachment, which bypasses that check so that duplicates exist for
 * the listing and the clean-up to handle. Documents are matched by their stored path, pictures
 * also by file name without extension plus equal bytes, so picture files have to be stored before
 * the call that compares them. The clean-up removes rows first and then hands the paths no row
 * uses any more to a deleter, which the tests replace by one that records or throws.
 */
#include "core/entry/entries_repository_fixture.h"

#include <QCoroTask>

using namespace velkaris;
using velkaris::test::kStart;
using velkaris::test::syncWait;

namespace {

class AttachmentRowsTest : public velkaris::test::EntriesRepositoryTest {
protected:
    // The MIME type and size are fixed, so they play no part in telling rows apart. An error
    // inside the store comes out of syncWait as an exception.
    Attachment insert(std::int64_t entryId, const QString& fileName, const QString& kind, const QString& path) {
        return syncWait(m_repo->insertAttachment(entryId, fileName, kind, QStringLiteral("x/y"), path, 10));
    }
    std::vector<std::int64_t> ids(const std::vector<Attachment>& rows) {
        std::vector<std::int64_t> out;
        for (const Attachment& a : rows) out.push_back(a.id);
        return out;
    }
    // Runs the clean-up with a deleter that records the files it was asked to delete.
    AttachmentCleanupResult cleanup(QStringList& deletedFiles) {
        // The path is taken by value because a coroutine may run on after its caller's argument is
        // gone. The captures live in the lambda object and not in the coroutine, so the deleter
        // has to outlive the whole wait.
        EntriesRepository::AttachmentFileDeleter deleter = [&deletedFiles](QString path) -> QCoro::Task<> {
            deletedFiles << path;
            co_return;
        };
        return syncWait(m_repo->cleanupDuplicateAttachments(deleter));
    }
    std::vector<std::int64_t> remainingIds() {
        return ids(syncWait(m_repo->listAllAttachments()));
    }
};

// Each step inserts into the same entry; `sameAs` names the step whose row
// must come back (no new row), or -1 for a new row.
struct InsertStep {
    // sameAs counts steps from 0 and must name an earlier step, since its row is looked up among
    // those already inserted.
    const char* fileName;
    const char* kind;
    const char* path;
    int sameAs;
};

TEST_F(AttachmentRowsTest, InsertReturnsTheExistingRowForTheSamePictureOrFile) {
    // Steps 0, 3, 4, 5 and 7 make new rows, which gives the five rows counted at the end. The two
    // PDF paths need no file on disk, because documents are compared by path.
    const std::vector<InsertStep> steps{
        {"photo.jpg", "image", "p1.webp", -1},
        {"photo.jpg", "image", "p2.webp", 0},  // the same picture stored again
        {"Photo.PNG", "image", "p3.webp", 0},  // same logical name, same bytes
        {"photo.jpg", "image", "q1.webp", -1}, // another picture under the same name
        {"image.png", "image", "q2.webp", -1}, // nothing of that name yet
        {"report.pdf", "document", "d1.pdf", -1},
        {"renamed.pdf", "document", "d1.pdf", 5}, // same stored file
        {"report.pdf", "document", "d2.pdf", -1}, // another file, same name
        {"photo.txt", "other", "p1.webp", 0},     // not a picture, but the same file
    };
    for (const char* path : {"p1.webp", "p2.webp", "p3.webp"}) storeFile(path, "the first photo");
    storeFile("q1.webp", "another photo");
    // The same bytes as photo.jpg, yet image.png gets its own row: equal content is not enough
    // when the logical names differ.
    storeFile("q2.webp", "the first photo");
    const auto entry = add("e");
    std::vector<Attachment> rows;
    for (size_t i = 0; i < steps.size(); ++i) {
        const InsertStep& s = steps[i];
        // Without moving the clock, a touched entry would keep the same update time and the two
        // branches below could not be told apart.
        m_clock->advanceMillis(5000);
        const Instant before = get(entry).entry.updatedAt;
        rows.push_back(insert(entry, s.fileName, s.kind, s.path));
        SCOPED_TRACE(s.fileName);
        if (s.sameAs < 0) {
            EXPECT_EQ(rows[i].fileName, QString::fromLatin1(s.fileName));
            // Creation times of attachments are stored in whole seconds, so the expected value is
            // cut down the same way.
            EXPECT_EQ(rows[i].createdAt, Instant::fromSeconds(m_clock->now().seconds()));
            EXPECT_GT(get(entry).entry.updatedAt, before);
        } else {
            // The whole earlier row comes back, with its first file name and path. For step 2 that
            // is photo.jpg and p1.webp, not Photo.PNG and p3.webp.
            EXPECT_EQ(rows[i], rows[static_cast<size_t>(s.sameAs)]);
            // Reusing a row is no change to the entry, so its update time must not move.
            EXPECT_EQ(get(entry).entry.updatedAt, before);
        }
    }
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 5);
    EXPECT_EQ(rows[0].kind, "image");
    EXPECT_EQ(rows[0].mimeType, "x/y");
    EXPECT_EQ(rows[0].sizeBytes, 10);
}

TEST_F(AttachmentRowsTest, InsertForAMissingEntryFailsAndWritesNothing) {
    // The database is new for each test and no entry was added, so id 42 does not exist.
    EXPECT_ANY_THROW(insert(42, "a.pdf", "document", "a.pdf"));
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
}

TEST_F(AttachmentRowsTest, ListingFoldsDuplicatesOldestFirst) {
    const auto entry = add("e");
    const auto other = add("o");
    const auto docA = plantAttachment(entry, "a.pdf", "d.pdf", "document", 1);
    const auto docB = plantAttachment(entry, "b.pdf", "d.pdf", "document", 2); // same file, other name: shown
    plantAttachment(entry, "a.pdf", "d.pdf", "document", 3);                  // same file and name: folded
    storeFile("i1.webp", "picture a");
    storeFile("i2.webp", "picture a");
    storeFile("i4.webp", "another picture a");
    // Planted before a.jpg and so lower in id, but four seconds younger. The listing must go by
    // creation time to fold this row and keep the other.
    const auto webp = plantAttachment(entry, "a.webp", "i2.webp", "image", 4); // same picture as i1: folded
    const auto jpg = plantAttachment(entry, "a.jpg", "i1.webp", "image", 0); // oldest picture of key "a"
    plantAttachment(other, "a.jpg", "i3.webp", "image", 0);
    const auto another = plantAttachment(entry, "A.png", "i4.webp", "image", 5); // same name, other picture
    const auto missing = plantAttachment(entry, "a.gif", "gone.webp", "image", 6); // unreadable: kept

    // By creation second the rows shown are 0, 1, 2, 5 and 6; the other entry's picture does not
    // appear.
    EXPECT_EQ(ids(syncWait(m_repo->getAttachments(entry))),
              (std::vector<std::int64_t>{jpg, docA, docB, another, missing}));
    // The lookup has no bytes to compare, just the name without case and extension. Of the
    // pictures that share it, the oldest is returned, not the row really called a.gif.
    const auto found = syncWait(m_repo->findDuplicateImageAttachment(entry, "A.gif"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, jpg);
    // The entry does have a b.pdf, but as a document it does not count as a picture of that name.
    EXPECT_FALSE(syncWait(m_repo->findDuplicateImageAttachment(entry, "b.jpg")).has_value());
    // The whole-table lists: every row in id order; pictures only.
    EXPECT_EQ(remainingIds().size(), 8u);
    // Id order puts webp before the older jpg. jpg + 1 is the other entry's picture, planted
    // directly after it.
    const auto images = ids(syncWait(m_repo->listAllImageAttachments()));
    EXPECT_EQ(images, (std::vector<std::int64_t>{webp, jpg, jpg + 1, another, missing}));
}

TEST_F(AttachmentRowsTest, ReEncodedFileMetaReachesEveryRowOfThatFile) {
    const auto a = add("a");
    const auto b = add("b");
    const auto first = plantAttachment(a, "x.png", "old.png", "image", 1);
    plantAttachment(b, "x.png", "old.png", "image", 2);
    const auto untouched = plantAttachment(b, "y.png", "other.png", "image", 3);

    // The arguments are the new file name, the new MIME type, the old path to look for, the new
    // path and the new size. The result is the number of rows changed, here one on each entry.
    EXPECT_EQ(syncWait(m_repo->updateAllAttachmentFileMetaForRelativePath("x.webp", "image/webp", "old.png",
                                                                          "new.webp", 77)),
              2);
    const auto rows = syncWait(m_repo->listAllAttachments());
    for (const Attachment& row : rows) {
        if (row.id == untouched) {
            EXPECT_EQ(row.relativePath, "other.png");
            continue;
        }
        EXPECT_EQ(row.fileName, "x.webp");
        EXPECT_EQ(row.relativePath, "new.webp");
        EXPECT_EQ(row.mimeType, "image/webp");
        EXPECT_EQ(row.sizeBytes, 77);
        EXPECT_EQ(row.kind, "image");
    }
    // Only the file's data is rewritten: row id, entry and creation time stay as planted.
    EXPECT_EQ(rows.front().id, first);
    EXPECT_EQ(rows.front().entryId, a);
    EXPECT_EQ(rows.front().createdAt, kStart.plusSeconds(1));

    // Two rows use new.webp, but the set names it once.
    EXPECT_EQ(syncWait(m_repo->referencedAttachmentRelativePaths()), (QSet<QString>{"new.webp", "other.png"}));
    EXPECT_TRUE(syncWait(m_repo->_isAttachmentPathReferenced("other.png")));
    // The result is the number of rows deleted, so deleting the same id again gives 0 and is no
    // error.
    EXPECT_EQ(syncWait(m_repo->deleteAttachmentRow(untouched)), 1);
    EXPECT_EQ(syncWait(m_repo->deleteAttachmentRow(untouched)), 0);
    EXPECT_FALSE(syncWait(m_repo->_isAttachmentPathReferenced("other.png")));
}

TEST_F(AttachmentRowsTest, CleanupKeepsTheOldestRowOfOneFileAndItsFile) {
    const auto entry = add("e");
    const auto oldest = plantAttachment(entry, "a.pdf", "d.pdf", "document", 0);
    plantAttachment(entry, "a.pdf", "d.pdf", "document", 1);
    // Another name does not save this row: within one entry the clean-up goes by the stored path,
    // whereas the listing would show both names.
    plantAttachment(entry, "copy.pdf", "d.pdf", "document", 2);
    std::vector<std::pair<int, int>> progress;
    QStringList deleted;
    EntriesRepository::AttachmentFileDeleter deleter = [&deleted](QString path) -> QCoro::Task<> {
        deleted << path;
        co_return;
    };
    EntriesRepository::ProgressCallback onProgress = [&progress](int done, int total) {
        progress.emplace_back(done, total);
    };
    const auto result = syncWait(m_repo->cleanupDuplicateAttachments(deleter, onProgress));
    // The first three numbers are rows looked at, rows removed and files deleted. No file goes
    // here, because the row that stays still uses d.pdf.
    EXPECT_EQ(result, (AttachmentCleanupResult{3, 2, 0, 0, 0}));
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(remainingIds(), std::vector<std::int64_t>{oldest});
    ASSERT_FALSE(progress.empty());
    // Progress is reported after a row is counted, so it runs from 1 of 3 to 3 of 3 and does not
    // start at 0.
    EXPECT_EQ(progress.front(), std::make_pair(1, 3));
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
}

TEST_F(AttachmentRowsTest, CleanupDeletesAPictureFileOnlyWhenNoRowUsesItAnyMore) {
    const auto alone = add("alone");
    const auto shared = add("shared");
    const auto neighbour = add("neighbour");
    storeFile("cat1.webp", "cat");
    storeFile("cat2.webp", "cat");
    storeFile("dog1.webp", "dog");
    storeFile("dog2.webp", "dog");
    const auto keptAlone = plantAttachment(alone, "cat.jpg", "cat1.webp", "image", 0);
    plantAttachment(alone, "cat.webp", "cat2.webp", "image", 1); // nothing else uses cat2.webp
    const auto keptShared = plantAttachment(shared, "dog.jpg", "dog1.webp", "image", 0);
    plantAttachment(shared, "dog.webp", "dog2.webp", "image", 1);
    // Has the bytes of both dog files but belongs to an unrelated entry, so it is no duplicate. It
    // still keeps dog2.webp on disk after the shared entry's second row is removed.
    const auto neighbourRow = plantAttachment(neighbour, "puppy.webp", "dog2.webp", "image", 2);

    QStringList deleted;
    const auto result = cleanup(deleted);
    EXPECT_EQ(result, (AttachmentCleanupResult{5, 2, 1, 0, 0}));
    EXPECT_EQ(deleted, QStringList{"cat2.webp"});
    EXPECT_EQ(remainingIds(), (std::vector<std::int64_t>{keptAlone, keptShared, neighbourRow}));
}

TEST_F(AttachmentRowsTest, CleanupKeepsOneRowPerFamilyPreferablyOnTheCanonicalEntry) {
    // Root with a revision: the revision is the canonical entry and keeps the row.
    const auto root = add("root");
    const auto revision = addRevision(root, "rev", {}, kStart.plusSeconds(60));
    plantAttachment(root, "a.pdf", "shared.pdf", "document", 0);
    // Five seconds younger than the root's row and kept all the same: the canonical entry comes
    // before age.
    const auto onRevision = plantAttachment(revision, "a.pdf", "shared.pdf", "document", 5);
    // Same picture under two stored files across the family: the revision's stays.
    storeFile("p-old.webp", "p");
    storeFile("p-new.webp", "p");
    plantAttachment(root, "p.jpg", "p-old.webp", "image", 0);
    const auto pictureOnRevision = plantAttachment(revision, "p.webp", "p-new.webp", "image", 6);

    // A family whose canonical entry has no rows: the oldest row stays.
    const auto root2 = add("root2");
    const auto older = addRevision(root2, "r1", {}, kStart.plusSeconds(10));
    addRevision(root2, "r2", {}, kStart.plusSeconds(20)); // canonical, no rows
    // r2 is the newest revision and therefore canonical, but has no attachment, so age decides:
    // second 1 on r1 beats second 2 on the root.
    const auto oldest = plantAttachment(older, "b.pdf", "b.pdf", "document", 1);
    plantAttachment(root2, "b.pdf", "b.pdf", "document", 2);

    QStringList deleted;
    const auto result = cleanup(deleted);
    // Each of the three pairs loses one row. shared.pdf and b.pdf are still used by the rows that
    // stay, so p-old.webp is the one file to go.
    EXPECT_EQ(result, (AttachmentCleanupResult{6, 3, 1, 0, 0}));
    EXPECT_EQ(deleted, QStringList{"p-old.webp"});
    EXPECT_EQ(remainingIds(), (std::vector<std::int64_t>{onRevision, pictureOnRevision, oldest}));
}

TEST_F(AttachmentRowsTest, CleanupOfNothingAndAFailingDeleter) {
    QStringList deleted;
    EXPECT_EQ(cleanup(deleted), AttachmentCleanupResult{});

    const auto entry = add("e");
    storeFile("a1.webp", "a");
    storeFile("a2.webp", "a");
    plantAttachment(entry, "a.jpg", "a1.webp", "image", 0);
    plantAttachment(entry, "a.png", "a2.webp", "image", 1);
    // The co_return is never reached but makes the lambda a coroutine, so the exception travels
    // through the task and appears when the clean-up awaits it.
    EntriesRepository::AttachmentFileDeleter failing = [](QString) -> QCoro::Task<> {
        throw std::runtime_error("disk gone");
        co_return;
    };
    // The store passes the deleter's error on. As the row is removed before its file, a failure
    // can leave an unused file behind but no row pointing to a deleted one.
    EXPECT_THROW(syncWait(m_repo->cleanupDuplicateAttachments(failing)), std::runtime_error);
    // The removed row stays removed.
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
}

TEST_F(AttachmentRowsTest, CleanupKeepsDifferentPicturesThatShareAName) {
    // Screenshots and phone pictures all come as "image.png": only the same
    // bytes make two rows one picture, on one entry and across a family.
    const auto entry = add("e");
    const auto root = add("root");
    const auto revision = addRevision(root, "rev", {}, kStart.plusSeconds(60));
    storeFile("s1.webp", "first screenshot");
    storeFile("s2.webp", "second screenshot");
    storeFile("s3.webp", "first screenshot");
    storeFile("r1.webp", "root picture");
    storeFile("r2.webp", "revision picture");
    const auto first = plantAttachment(entry, "image.png", "s1.webp", "image", 0);
    const auto second = plantAttachment(entry, "image.png", "s2.webp", "image", 1);
    plantAttachment(entry, "Image.webp", "s3.webp", "image", 2); // the first one again
    // The same name within one family, but different bytes: both rows stay, although the revision
    // is the canonical entry.
    const auto onRoot = plantAttachment(root, "Screenshot.png", "r1.webp", "image", 0);
    const auto onRevision = plantAttachment(revision, "Screenshot.png", "r2.webp", "image", 1);

    QStringList deleted;
    const auto result = cleanup(deleted);
    // Of five rows only the repeated first screenshot goes, and its file with it.
    EXPECT_EQ(result, (AttachmentCleanupResult{5, 1, 1, 0, 0}));
    EXPECT_EQ(deleted, QStringList{"s3.webp"});
    EXPECT_EQ(remainingIds(), (std::vector<std::int64_t>{first, second, onRoot, onRevision}));
}

} // namespace
