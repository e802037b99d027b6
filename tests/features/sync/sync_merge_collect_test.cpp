/*
 * Tests how the sync merge service gathers a library into a backup bundle, first as a whole and
 * then for a chosen set of fingerprints. A test plants rows and files through the repository
 * fixture, runs a collection, then checks the bundle's rows, links, proofs and attachment bytes
 * against what was planted. Row counts are checked beside the bundles, since both must choose the
 * same rows. Warnings and trace lines are read back from the shared log buffer, so a check that a
 * line is absent has to come before the step that writes it.
 */
#include "core/debug/app_log_buffer.h"
#include "core/entry/entries_repository_fixture.h"
#include "core/attachments/attachment_storage.h"
#include "features/sync/data/sync_auto_trace.h"
#include "features/sync/data/sync_merge_service.h"
#include "features/sync/domain/entry_catalog.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace velkaris::test {
namespace {

class SyncMergeCollectTest : public EntriesRepositoryTest {
protected:
    // The base set-up comes first because everything built here uses the fixture's directory,
    // worker and clock. The order below matters too: the repository's digest function needs the
    // storage folder, and the service takes both objects.
    void SetUp() override {
        EntriesRepositoryTest::SetUp();
        storage = std::make_shared<AttachmentStorage>(m_dir.path());
        entries = std::make_shared<EntriesRepository>(
            m_worker, m_clock, AttachmentDedupe::storedFileDigest(storage->folderPath()));
        service = std::make_shared<SyncMergeService>(
            m_worker, entries, storage, [] {}, m_clock, QStringLiteral("2.3.4"));
    }

    // Moves the clock on one second before adding, so rows added one after another do not share a
    // clock time.
    std::int64_t addRoot(const QString& content, const QStringList& tags = {}) {
        m_clock->advanceMillis(1000);
        return add(content, tags);
    }
    // The clock moves before now() is read, which gives a revision a later time than the root or
    // revision added before it. Tests rely on this when the last revision decides how a note is
    // shown.
    std::int64_t revision(std::int64_t root, const QString& content, const QStringList& tags) {
        m_clock->advanceMillis(1000);
        return addRevision(root, content, tags, m_clock->now());
    }
    BackupBundle collect(bool withTrash = true) { return syncWait(service->collectFullBundle(withTrash)); }
    BackupEntryCounts counts(bool withTrash) { return syncWait(service->countEntryCounts(withTrash)); }

    static std::vector<std::int64_t> entryIds(const BackupBundle& b) {
        std::vector<std::int64_t> ids;
        for (const auto& e : b.entries)
            ids.push_back(e.id);
        return ids;
    }
    static std::vector<QString> fileNames(const BackupBundle& b) {
        std::vector<QString> names;
        for (const auto& a : b.attachments)
            names.push_back(a.fileName);
        return names;
    }

    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<SyncMergeService> service;
};

// With no rows the bundle still carries its format version, export time and app version. The
// export time can be compared exactly because the fixture's clock moves when a test advances it.
TEST_F(SyncMergeCollectTest, emptyLibraryGivesAnEmptyBundleWithItsHead) {
    const BackupBundle bundle = collect();
    EXPECT_EQ(bundle.formatVersion, 1);
    EXPECT_EQ(bundle.exportedAt, m_clock->now());
    EXPECT_EQ(bundle.appVersion, "2.3.4");
    EXPECT_TRUE(bundle.entries.empty() && bundle.tags.empty() && bundle.entryTags.empty() &&
                bundle.attachments.empty() && bundle.entryProofs.empty());
    EXPECT_EQ(counts(true), (BackupEntryCounts{0, 0, 0}));
}

TEST_F(SyncMergeCollectTest, fullBundleCopiesEveryRowAndTheFilesBytes) {
    const auto root = addRoot("root", {"WORK"});
    const auto rev = revision(root, "newer", {"WORK", "IDEA"});
    addRoot("untagged");
    addProof(root, "confirmed");
    // The length is passed explicitly because the data holds a zero byte: nine characters of text,
    // the zero and one more byte make 11. Without it the array would end at the zero and the test
    // would not cover binary content.
    storeFile("a.pdf", QByteArray("pdf bytes\0\x01", 11));
    plantAttachment(rev, "Report.pdf", "a.pdf", "document");
    // Inserted by SQL and linked to no entry, to show that a bundle takes the tags its entries use
    // and not the whole tag table.
    const auto unusedTag = sql([](SqlConnection& c) {
        c.execute("INSERT INTO tags (name) VALUES ('UNUSED')");
        return c.lastInsertRowId();
    });

    const BackupBundle bundle = collect();
    ASSERT_EQ(bundle.entries.size(), 3u);
    EXPECT_EQ(bundle.entries[1].id, rev);
    EXPECT_EQ(bundle.entries[1].derivedFromEntryId, root);
    EXPECT_EQ(bundle.entries[1].content, "newer");
    EXPECT_EQ(bundle.entries[1].uuid, get(rev).entry.uuid);
    // One link for the root and two for its revision; the untagged note adds none.
    EXPECT_EQ(bundle.entryTags.size(), 3u);
    std::vector<QString> tagNames;
    for (const auto& t : bundle.tags)
        tagNames.push_back(t.name);
    EXPECT_EQ(tagNames, (std::vector<QString>{"WORK", "IDEA"}));
    EXPECT_TRUE(
        std::none_of(bundle.tags.begin(), bundle.tags.end(), [&](auto& t) { return t.id == unusedTag; }));
    ASSERT_EQ(bundle.entryProofs.size(), 1u);
    EXPECT_EQ(bundle.entryProofs[0].entryId, root);
    EXPECT_EQ(bundle.entryProofs[0].status, "confirmed");
    ASSERT_EQ(bundle.attachments.size(), 1u);
    EXPECT_EQ(bundle.attachments[0].decodedData(), QByteArray("pdf bytes\0\x01", 11));
    // The attachment stays tied to the revision it was planted on and is not moved to the root.
    EXPECT_EQ(bundle.attachments[0].entryId, rev);
}

// Images sharing a file name are reduced to one, even across entries, while documents sharing a
// name are all kept. A row whose file is absent still travels, without data, and leaves a warning.
TEST_F(SyncMergeCollectTest, picturesOfOneNameTravelOnceAndMissingFilesTravelWithoutBytes) {
    const auto first = addRoot("first");
    const auto second = addRoot("second");
    storeFile("p1.jpg", "jpeg");
    storeFile("p2.webp", "webp");
    storeFile("p3.webp", "other entry");
    storeFile("d1.txt", "doc one");
    storeFile("d2.txt", "doc two");
    plantAttachment(first, "Photo.JPG", "p1.jpg", "image");
    plantAttachment(first, "photo.webp", "p2.webp", "image");
    plantAttachment(second, "photo.webp", "p3.webp", "image");
    plantAttachment(first, "notes.txt", "d1.txt", "document");
    plantAttachment(first, "notes.txt", "d2.txt", "document");
    // No file called deleted.pdf is stored, so this row points at nothing on disk.
    plantAttachment(second, "gone.pdf", "deleted.pdf", "document");

    const BackupBundle bundle = collect();
    EXPECT_EQ(fileNames(bundle),
              (std::vector<QString>{"Photo.JPG", "photo.webp", "notes.txt", "notes.txt", "gone.pdf"}));
    EXPECT_EQ(bundle.attachments[0].decodedData(), QByteArray("jpeg"));
    // Two images are called photo.webp, and the later row wins: the bytes are those of p3.webp
    // from the second entry, not p2.webp from the first. Photo.JPG has another extension and so
    // counts as a different name.
    EXPECT_EQ(bundle.attachments[1].decodedData(), QByteArray("other entry"));
    EXPECT_EQ(bundle.attachments[3].decodedData(), QByteArray("doc two"));
    EXPECT_FALSE(bundle.attachments[4].dataBase64.has_value());

    const QString warning =
        QStringLiteral("attachment bytes missing on disk: entry=%1 file=gone.pdf path=deleted.pdf")
            .arg(second);
    const auto log = AppLogBuffer::instance().entries();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const AppLogEntry& e) {
        return e.tag == "Sync" && e.level == LogLevel::warn && e.line.contains(warning);
    }));
}

TEST_F(SyncMergeCollectTest, withoutTrashATrashedNoteLeavesWithAllItsRows) {
    const auto kept = addRoot("kept");
    // Trashed as the user sees it: its newest revision carries the tag.
    const auto trashedRoot = addRoot("trashed", {"IDEA"});
    const auto trashedRev = revision(trashedRoot, "trashed now", {"IDEA", "TRASH"});
    // The root alone carries the tag, its newest revision does not: shown as active.
    const auto shownRoot = addRoot("shown", {"trash"});
    const auto shownRev = revision(shownRoot, "shown again", {});
    // The proof sits on the revision and the attachment on the root, so the later checks show that
    // rows of the whole note are dropped, whichever of its entries they hang on.
    addProof(trashedRev, "confirmed");
    storeFile("t.txt", "t");
    plantAttachment(trashedRoot, "t.txt", "t.txt", "document");

    const BackupBundle with = collect(true);
    EXPECT_EQ(entryIds(with),
              (std::vector<std::int64_t>{kept, trashedRoot, trashedRev, shownRoot, shownRev}));

    const BackupBundle without = collect(false);
    EXPECT_EQ(entryIds(without), (std::vector<std::int64_t>{kept, shownRoot, shownRev}));
    EXPECT_TRUE(without.entryProofs.empty());
    EXPECT_TRUE(without.attachments.empty());
    std::vector<QString> tagNames;
    for (const auto& t : without.tags)
        tagNames.push_back(t.name);
    // IDEA was used by the trashed note alone and goes with it. TRASH remains because the shown
    // note's root still links to it; that tag was given in lower case and is stored in upper case.
    EXPECT_EQ(tagNames, (std::vector<QString>{"TRASH"}));
    for (const auto& link : without.entryTags)
        EXPECT_EQ(link.entryId, shownRoot);

    // The counts select the same rows; notes stay the display rows.
    EXPECT_EQ(counts(true), (BackupEntryCounts{3, 2, 3}));
    // The first two numbers split the selected rows by whether the row itself carries the trash
    // tag, not by how its note is shown. Here kept and shownRev make 2 and shownRoot makes 1. With
    // trash included, trashedRoot joins the first and trashedRev the second, giving 3 and 2.
    EXPECT_EQ(counts(false), (BackupEntryCounts{2, 1, 3}));
    // Counting from the bundle gives 2 notes instead of 3, because the trashed note is not in the
    // bundle to be counted.
    EXPECT_EQ(BackupEntryCounts::fromBundle(without), (BackupEntryCounts{2, 1, 2}));
}

TEST_F(SyncMergeCollectTest, libraryCountsOfRootsAndRevisions) {
    for (int i = 0; i < 9; ++i)
        addRoot(QStringLiteral("n%1").arg(i));
    addRoot("bin", {"TRASH"});
    EXPECT_EQ(counts(true), (BackupEntryCounts{9, 1, 10}));
    EXPECT_EQ(counts(false), (BackupEntryCounts{9, 0, 10}));
    EXPECT_EQ(counts(true).revisionCopies(), 0);

    const auto root = addRoot("proven");
    revision(root, "one", {});
    revision(root, "two", {});
    const BackupEntryCounts withRevisions = counts(true);
    // Nine plain notes, one in the trash and one with two revisions make 11 notes and 13 rows; the
    // difference of 2 is the revision copies.
    EXPECT_EQ(withRevisions.total(), 13);
    EXPECT_EQ(withRevisions.notes, 11);
    EXPECT_EQ(withRevisions.revisionCopies(), 2);
}

// ---- Plan pushes ----

class SyncMergePlanPushTest : public SyncMergeCollectTest {
protected:
    BackupBundle push(const QSet<QString>& fingerprints) {
        return syncWait(service->collectBundle(fingerprints, true, true));
    }
    // Every row's own fingerprint, by id.
    QHash<std::int64_t, QString> rowFingerprints() {
        // Raw rows include roots and revisions separately, so a revision can be picked by its own
        // fingerprint. Attachments are part of the input, so call this after planting them.
        const auto raw = syncWait(entries->getAllRawEntriesWithTags());
        const auto attachments = syncWait(entries->listAllAttachments());
        return canonicalEntryFingerprints(raw, groupAttachmentsByEntryId(attachments));
    }
    // The catalog's fingerprint of each display row, by root id.
    QHash<std::int64_t, QString> catalogFingerprints() {
        const auto display = syncWait(entries->getAllEntriesWithTags());
        const auto attachments = syncWait(entries->listAllAttachments());
        return canonicalEntryFingerprints(display, groupAttachmentsByEntryId(attachments));
    }
    bool warned(const QString& text) {
        const auto log = AppLogBuffer::instance().entries();
        return std::any_of(log.begin(), log.end(), [&](const AppLogEntry& e) {
            return e.tag == "Sync" && e.level == LogLevel::warn && e.line.contains(text);
        });
    }
};

TEST_F(SyncMergePlanPushTest, nothingPlannedOrNothingMatchedGivesAnEmptyBundle) {
    addRoot("kept");
    const BackupBundle none = push({});
    EXPECT_TRUE(none.entries.empty() && none.tags.empty() && none.attachments.empty() &&
                none.entryProofs.empty());
    // An empty request is not a failed match, so it must leave no warning. This is checked before
    // the next push, which does write one.
    EXPECT_FALSE(warned("planPushOnly: forced fingerprint(s) matched no DB rows"));

    const QString unknown =
        QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(push({unknown, "short"}).entries.empty());
    // A long fingerprint is cut to its first 12 characters and an ellipsis, while a short one is
    // printed whole. The expected text also fixes their order, although the requested set has
    // none.
    EXPECT_TRUE(warned("planPushOnly: forced fingerprint(s) matched no DB rows: 0123456789ab…, short"));
}

TEST_F(SyncMergePlanPushTest, aPlannedNoteTravelsWithItsBytesSmallestFirst) {
    const auto big = addRoot(QString(400, 'b'), {"WORK"});
    const auto small = addRoot("small", {"WORK"});
    const auto other = addRoot("not planned");
    storeFile("b.txt", "big bytes");
    plantAttachment(big, "b.txt", "b.txt", "document");
    storeFile("o.txt", "other bytes");
    plantAttachment(other, "o.txt", "o.txt", "document");
    const auto catalog = catalogFingerprints();

    const BackupBundle bundle = push({catalog.value(big), catalog.value(small)});
    // The small note was added second but comes first, so the order follows size and not id.
    EXPECT_EQ(entryIds(bundle), (std::vector<std::int64_t>{small, big}));
    ASSERT_EQ(bundle.attachments.size(), 1u);
    EXPECT_EQ(bundle.attachments[0].decodedData(), QByteArray("big bytes"));
}

TEST_F(SyncMergePlanPushTest, aForcedRevisionBringsItsRootWhoseFilesStayHome) {
    const auto root = addRoot("root");
    const auto rev = revision(root, "revised", {});
    storeFile("r.txt", "root bytes");
    plantAttachment(root, "r.txt", "r.txt", "document");
    const QString revisionFingerprint = rowFingerprints().value(rev);

    const BackupBundle bundle = push({revisionFingerprint});
    std::vector<std::int64_t> ids = entryIds(bundle);
    // Sorted because this test is about which rows travel, not their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{root, rev}));
    ASSERT_EQ(bundle.attachments.size(), 1u);
    // The root comes along because the revision refers to it. Its attachment row is listed, but
    // the bytes are left out since the root itself was not asked for.
    EXPECT_FALSE(bundle.attachments[0].dataBase64.has_value());

    // The root's own fingerprint forced as well: its files carry their bytes.
    const BackupBundle both = push({revisionFingerprint, rowFingerprints().value(root)});
    ASSERT_EQ(both.attachments.size(), 1u);
    EXPECT_EQ(both.attachments[0].decodedData(), QByteArray("root bytes"));
}

// While an automatic sync is traced, the collection tells which rows a
// forced fingerprint found and how long each attachment read took.
TEST_F(SyncMergePlanPushTest, aTracedPushNamesItsMatchesAndTimesItsReads) {
    const auto big = addRoot("traced", {"WORK"});
    storeFile("t.txt", "traced bytes");
    plantAttachment(big, "t.txt", "t.txt", "document");
    const auto catalog = catalogFingerprints();
    const auto traced = [](const QString& text) {
        const auto log = AppLogBuffer::instance().entries();
        return std::any_of(log.begin(), log.end(),
                           [&](const AppLogEntry& e) { return e.tag == "AutoSync" && e.line.contains(text); });
    };

    push({catalog.value(big)});
    // Must run before tracing begins: the same push logs this text once a trace is active, and the
    // buffer would still hold it.
    EXPECT_FALSE(traced("read attachment entry="));

    SyncAutoTrace::begin("test");
    // Matches no row, which produces the "matches: none" line; the push after it produces the
    // attachment read lines.
    push({QStringLiteral("nothing-like-this")});
    push({catalog.value(big)});
    SyncAutoTrace::end();
    EXPECT_TRUE(traced("fingerprintById matches: none"));
    const QString read = QStringLiteral("read attachment entry=%1 t.txt").arg(big);
    // The size is the one the attachment row records (none was planted).
    EXPECT_TRUE(traced(read + QStringLiteral(" (0 bytes)\u2026")));
    // The check stops before the duration, which differs from run to run.
    EXPECT_TRUE(traced(read + QStringLiteral(" done in ")));
}

} // namespace
} // namespace velkaris::test
