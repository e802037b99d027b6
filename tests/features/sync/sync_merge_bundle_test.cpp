/*
 * Tests the merging of a bundle of entries, tags, attachments and proofs into the local library
 * database. BundleBuilder makes the incoming rows, the fixture writes the local ones, and
 * SyncMergeService inserts, overwrites or counts each entry as a duplicate; attachments and proofs
 * then follow the local row their entry was mapped onto. A table covers the single entry
 * decisions. The tests after it cover repeated imports, progress, cancellation, the merge lock,
 * the index kept over several files, and a whole library collected and restored.
 */
#include "core/debug/app_log_buffer.h"
#include "core/entry/entries_repository_fixture.h"
#include "core/entry/entry_store_statements.h"
#include "core/tags/tag_utils.h"
#include "core/attachments/attachment_storage.h"
#include "features/sync/data/merge_bundle_mutex.h"
#include "features/sync/data/sync_merge_local_index.h"
#include "features/sync/data/sync_merge_service.h"
#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/sync_cancelled.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>

namespace velkaris::test {
namespace {

// The text order matters: A sorts before B, and the fingerprint cases expect the smaller uuid to
// win.
const QString kUuidA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kUuidB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

// Lets the tests use small numbers: at(50) is 50,000 ms after kStart. The cast comes before the
// multiplication, so the product is computed in 64 bits.
Instant at(int seconds) {
    return kStart.plusMillis(std::int64_t(seconds) * 1000);
}

// Builds a bundle row by row; tags get bundle ids of their own.
struct BundleBuilder {
    BackupBundle bundle;
    QHash<QString, std::int64_t> tagIds;

    // Ids given here are bundle ids, and root names another bundle id. A tag gets one id per exact
    // spelling, counting from 100, so "A" and "a " become two bundle tags. The returned reference
    // is to the builder itself: with a temporary builder, .bundle must be copied or used within
    // the same expression.
    BundleBuilder& entry(std::int64_t id, const QString& content, int created, int updated,
                         std::optional<QString> uuid = std::nullopt, QStringList tags = {},
                         std::optional<std::int64_t> root = std::nullopt,
                         std::optional<QString> title = std::nullopt) {
        BackupEntry e;
        e.id = id;
        e.uuid = std::move(uuid);
        e.title = std::move(title);
        e.content = content;
        e.createdAt = at(created);
        e.updatedAt = at(updated);
        e.derivedFromEntryId = root;
        bundle.entries.push_back(e);
        for (const QString& tag : tags) {
            if (!tagIds.contains(tag)) {
                tagIds.insert(tag, 100 + tagIds.size());
                bundle.tags.push_back(BackupTag{tagIds.value(tag), tag});
            }
            bundle.entryTags.push_back(BackupEntryTag{id, tagIds.value(tag)});
        }
        return *this;
    }
    // The relative path climbs out of the attachment folder, so a stored path containing "outside"
    // would show that the bundle's path was taken over. A negative size means the length of bytes;
    // size 2048 without bytes makes an attachment that claims a size but carries no data.
    BundleBuilder& file(std::int64_t entryId, const QString& name, const QString& kind,
                        std::optional<QByteArray> bytes, std::int64_t size = -1) {
        BackupAttachment a;
        a.id = 500 + std::int64_t(bundle.attachments.size());
        a.entryId = entryId;
        a.fileName = name;
        a.relativePath = QStringLiteral("../../outside-") + name;
        a.kind = kind;
        a.sizeBytes = size >= 0 ? size : (bytes ? bytes->size() : 0);
        a.createdAt = at(1);
        if (bytes)
            a.dataBase64 = bytes->toBase64();
        bundle.attachments.push_back(a);
        return *this;
    }
    // The binding hash is derived from the content hash alone, so two calls with the same hash
    // differ just in id and status. That is how a test offers one proof twice.
    BundleBuilder& proof(std::int64_t entryId, const QString& hash, const QString& status) {
        BackupEntryProof p;
        p.id = 900 + std::int64_t(bundle.entryProofs.size());
        p.entryId = entryId;
        p.contentHash = hash;
        p.bindingHash = QStringLiteral("binding-") + hash;
        p.submitterAddress = QStringLiteral("0xabc");
        p.txHash = QStringLiteral("0xtx");
        p.chainId = 8453;
        p.status = status;
        p.createdAt = at(2);
        bundle.entryProofs.push_back(p);
        return *this;
    }
};

// Sets up a merge service over the fixture's database worker and a storage rooted at m_dir. The
// members are public, and the using line lifts get, because the lambdas in the case table call
// them from outside the class.
class SyncMergeBundleTest : public EntriesRepositoryTest {
public:
    using EntriesRepositoryTest::get;

    void SetUp() override {
        EntriesRepositoryTest::SetUp();
        storage = std::make_shared<AttachmentStorage>(m_dir.path());
        // The repository and the service share one worker, clock and storage, so each sees what
        // the other wrote. The two callbacks below record what a merge asks for: proofRequests
        // counts the wanted proof checks, appliedPayloads keeps the topic payloads in order.
        entries = std::make_shared<EntriesRepository>(
            m_worker, m_clock, AttachmentDedupe::storedFileDigest(storage->folderPath()));
        service = std::make_shared<SyncMergeService>(
            m_worker, entries, storage, [this] { ++proofRequests; }, m_clock, QStringLiteral("2.0.0"),
            [this](TopicsSyncPayload payload) -> QCoro::Task<> {
                appliedPayloads.push_back(std::move(payload));
                co_return;
            });
    }

    BackupImportResult merge(const BackupBundle& bundle, MergePolicy policy) {
        return syncWait(service->mergeBundle(bundle, policy));
    }

    // A local row written as it stands (times in whole seconds after the start).
    std::int64_t local(const QString& content, int created, int updated,
                       std::optional<QString> uuid = std::nullopt, QStringList tags = {},
                       std::optional<std::int64_t> root = std::nullopt) {
        // Uses the insert statement and not the repository's addEntry, which takes no times. The
        // uuid is set by a separate UPDATE, and the row is left alone when none is given.
        return sql([=](SqlConnection& c) {
            NewEntry n{content, tags, std::nullopt, {}, {}, at(created), at(updated), root};
            const auto id = EntryStoreStatements(c).insertEntry(n);
            if (uuid)
                c.execute("UPDATE entries SET uuid = ? WHERE id = ?", {*uuid, id});
            return id;
        });
    }
    std::vector<Entry> rows() {
        return sql([](SqlConnection& c) { return EntryStoreStatements(c).allEntryRows(); });
    }
    // Sorted, so a comparison does not depend on the order in which the tags were stored.
    QStringList tagsOf(std::int64_t id) {
        QStringList tags = get(id).tags;
        tags.sort();
        return tags;
    }
    QStringList storedFiles() { return QDir(storage->folderPath()).entryList(QDir::Files, QDir::Name); }
    // Searches the shared log buffer for a substring. The text should be specific to its test,
    // above all where the check is that something was not logged.
    bool logged(LogLevel level, const QString& text) {
        const auto log = AppLogBuffer::instance().entries();
        return std::any_of(log.begin(), log.end(), [&](const AppLogEntry& e) {
            return e.tag == "Sync" && e.level == level && e.line.contains(text);
        });
    }

    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<SyncMergeService> service;
    int proofRequests = 0;
    std::vector<TopicsSyncPayload> appliedPayloads;
};

// ---- The entry decision ----

struct EntryCase {
    const char* name;
    MergePolicy policy;
    // Writes the local rows; returns the id the checks look at (or 0).
    std::function<std::int64_t(SyncMergeBundleTest&)> arrange;
    // A function and not a ready bundle, like arrange and check: the table is built before main
    // runs, and these are called once the fixture and its database exist.
    std::function<BackupBundle()> bundle;
    // Overwritten entries count here as well as new rows: the sync overwrite case expects 1
    // although it adds no row.
    int imported;
    int duplicates;
    std::function<void(SyncMergeBundleTest&, std::int64_t)> check;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncMergeEntryDecisionTest : public SyncMergeBundleTest,
                                   public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SyncMergeEntryDecisionTest, decidesAndCountsEachIncomingEntryOnce) {
    const EntryCase& c = GetParam();
    // The local rows must be in place before the merge. The returned id is handed to check, which
    // looks at the same row afterwards.
    const std::int64_t id = c.arrange(*this);
    const BackupImportResult result = merge(c.bundle(), c.policy);
    EXPECT_EQ(result.imported, c.imported);
    EXPECT_EQ(result.duplicates, c.duplicates);
    c.check(*this, id);
}

// The cases go from uuid matches through fingerprint and content matches to revisions. In the
// first, the incoming time 40 is below the local 50, so the entry is skipped. In the second, 90 is
// newer, but the same text with tag "a " for "A" counts as equal, so updatedAt stays at 50.
const std::vector<EntryCase> kEntryCases = {
    {"uuidSyncOlderIsSkipped", MergePolicy::sync,
     [](SyncMergeBundleTest& t) { return t.local("mine", 0, 50, kUuidA, {"A"}); },
     [] { return BundleBuilder().entry(7, "theirs", 0, 40, kUuidA).bundle; }, 0, 1,
     [](SyncMergeBundleTest& t, std::int64_t id) {
         EXPECT_EQ(t.get(id).entry.content, "mine");
         EXPECT_EQ(t.rows().size(), 1u);
     }},
    {"uuidSyncNewerButEqualIsSkipped", MergePolicy::sync,
     [](SyncMergeBundleTest& t) { return t.local("same", 0, 50, kUuidA, {"A"}); },
     [] { return BundleBuilder().entry(7, "same", 0, 90, kUuidA, {"a "}).bundle; }, 0, 1,
     [](SyncMergeBundleTest& t, std::int64_t id) { EXPECT_EQ(t.get(id).entry.updatedAt, at(50)); }},
    {"uuidSyncNewerAndDifferentOverwritesButKeepsIdentity", MergePolicy::sync,
     [](SyncMergeBundleTest& t) {
         // The local row is a revision while the incoming entry names no root, so the case also
         // shows that an overwrite does not cut the link to the root.
         const auto root = t.local("root", 0, 10);
         return t.local("mine", 5, 50, kUuidA, {"A"}, root);
     },
     [] { return BundleBuilder().entry(7, "theirs", 30, 90, kUuidA, {"B"}, std::nullopt, "Title").bundle; },
     1, 0,
     [](SyncMergeBundleTest& t, std::int64_t id) {
         const EntryWithTags row = t.get(id);
         // Content, title, tags and updatedAt come from the bundle. createdAt stays 5 although the
         // bundle says 30, and the uuid and the root stay too.
         EXPECT_EQ(row.entry.content, "theirs");
         EXPECT_EQ(row.entry.title, "Title");
         EXPECT_EQ(row.entry.updatedAt, at(90));
         EXPECT_EQ(row.entry.createdAt, at(5));
         EXPECT_EQ(row.entry.uuid, kUuidA);
         EXPECT_TRUE(row.entry.derivedFromEntryId.has_value());
         EXPECT_EQ(t.tagsOf(id), QStringList{"B"});
     }},
    {"uuidBackupImportNeverOverwrites", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) { return t.local("mine", 0, 50, kUuidA, {"A"}); },
     [] { return BundleBuilder().entry(7, "theirs", 0, 90, kUuidA, {"B"}).bundle; }, 0, 1,
     [](SyncMergeBundleTest& t, std::int64_t id) {
         // With 90 against 50 and another text, a sync merge would overwrite this row. A backup
         // import leaves a row it knows by uuid alone and counts a duplicate.
         EXPECT_EQ(t.get(id).entry.content, "mine");
         EXPECT_EQ(t.tagsOf(id), QStringList{"A"});
     }},
    {"fingerprintTakesTheSmallerIncomingUuid", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) { return t.local("same", 0, 0, kUuidB, {"A"}); },
     [] { return BundleBuilder().entry(7, "same", 0, 0, kUuidA, {"A"}).bundle; }, 0, 1,
     [](SyncMergeBundleTest& t, std::int64_t id) {
         // Text, times and tags agree, so this is one entry under two uuids. Taking the smaller
         // lets two devices that merge in opposite directions end on the same uuid; the next case
         // is the mirror image.
         EXPECT_EQ(t.get(id).entry.uuid, kUuidA);
         EXPECT_EQ(t.rows().size(), 1u);
     }},
    {"fingerprintKeepsTheSmallerLocalUuid", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) { return t.local("same", 0, 0, kUuidA, {"A"}); },
     [] { return BundleBuilder().entry(7, "same", 0, 0, kUuidB, {"A"}).bundle; }, 0, 1,
     [](SyncMergeBundleTest& t, std::int64_t id) { EXPECT_EQ(t.get(id).entry.uuid, kUuidA); }},
    {"sameContentAtAnotherTimeMapsOntoTheRoot", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) {
         // The creation times lie 300 seconds apart and the incoming tags differ in order and
         // case, yet the entry counts as already present.
         return t.local("same", 0, 0, kUuidB, {"A", "B"});
     },
     [] {
         return BundleBuilder().entry(7, "same", 300, 300, std::nullopt, {"b", "A"}).bundle;
     },
     0, 1, [](SyncMergeBundleTest& t, std::int64_t) { EXPECT_EQ(t.rows().size(), 1u); }},
    {"sameTextsOtherTagsIsInsertedWithANewUuid", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) { return t.local("same", 0, 0, kUuidB, {"A"}); },
     [] { return BundleBuilder().entry(7, "same", 300, 300, std::nullopt, {"C"}).bundle; }, 1, 0,
     [](SyncMergeBundleTest& t, std::int64_t) {
         const auto all = t.rows();
         // Tag C against the local tag A prevents a match, so a second row is added. ASSERT ends
         // the test on a wrong count, because the next lines index all[1].
         ASSERT_EQ(all.size(), 2u);
         ASSERT_TRUE(all[1].uuid.has_value());
         EXPECT_EQ(all[1].uuid->size(), 36);
         EXPECT_NE(all[1].uuid, kUuidB);
     }},
    {"revisionWithoutItsRootIsStoredAsARoot", MergePolicy::sync, [](SyncMergeBundleTest&) { return 0; },
     [] { return BundleBuilder().entry(8, "lonely", 0, 5, kUuidA, {}, 3).bundle; }, 1, 0,
     [](SyncMergeBundleTest& t, std::int64_t) {
         // Bundle entry 8 names root 3, which the bundle does not hold. The link would lead to no
         // row, so the entry must stand as a root of its own.
         const auto all = t.rows();
         ASSERT_EQ(all.size(), 1u);
         EXPECT_FALSE(all[0].derivedFromEntryId.has_value());
     }},
    {"newerLocalRevisionTakesTheIncomingOne", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) {
         // The root is matched by uuid. The incoming revision has an unknown uuid but meets the
         // local revision of the same root: 50 is older than 100, so it changes nothing and is the
         // second duplicate.
         const auto root = t.local("root", 0, 0, kUuidA);
         return t.local("local rev", 10, 100, std::nullopt, {}, root);
     },
     [] {
         return BundleBuilder()
             .entry(1, "root", 0, 0, kUuidA)
             .entry(2, "older rev", 20, 50, kUuidB, {}, 1)
             .bundle;
     },
     0, 2,
     [](SyncMergeBundleTest& t, std::int64_t rev) {
         EXPECT_EQ(t.get(rev).entry.content, "local rev");
         EXPECT_EQ(t.rows().size(), 2u);
     }},
    {"olderLocalRevisionIsOverwrittenEvenByABackup", MergePolicy::backupImport,
     [](SyncMergeBundleTest& t) {
         // Two local revisions, updated at 30 and 40. The incoming 90 beats the newer one, which
         // takes the text and tags and keeps its createdAt of 10. The root is the duplicate
         // counted, the revision the import.
         const auto root = t.local("root", 0, 0, kUuidA);
         t.local("oldest local rev", 5, 30, std::nullopt, {}, root);
         return t.local("local rev", 10, 40, std::nullopt, {}, root);
     },
     [] {
         return BundleBuilder()
             .entry(1, "root", 0, 0, kUuidA)
             .entry(2, "newer rev", 20, 90, kUuidB, {"X"}, 1)
             .bundle;
     },
     1, 1,
     [](SyncMergeBundleTest& t, std::int64_t rev) {
         // Only the newest revision is the slot; no second revision is added.
         EXPECT_EQ(t.get(rev).entry.content, "newer rev");
         EXPECT_EQ(t.tagsOf(rev), QStringList{"X"});
         EXPECT_EQ(t.get(rev).entry.createdAt, at(10));
         EXPECT_EQ(t.rows().size(), 2u); // the compaction removed the oldest copy
     }},
    {"rootAndThreeRevisionsFoldIntoOneSlot", MergePolicy::sync, [](SyncMergeBundleTest&) { return 0; },
     [] {
         // The bundle lists the revisions out of order, and the result shows they are taken as
         // first, second, third. The first is inserted and the later two overwrite it in turn, so
         // the slot has the text of "third" under uuid r1 and createdAt 10. The root, one insert
         // and two overwrites make four imports but two rows.
         return BundleBuilder()
             .entry(1, "root", 0, 0, QStringLiteral("r0"))
             .entry(4, "third", 30, 30, QStringLiteral("r3"), {}, 1)
             .entry(2, "first", 10, 10, QStringLiteral("r1"), {}, 1)
             .entry(3, "second", 20, 20, QStringLiteral("r2"), {}, 1)
             .bundle;
     },
     4, 0,
     [](SyncMergeBundleTest& t, std::int64_t) {
         const auto all = t.rows();
         ASSERT_EQ(all.size(), 2u);
         EXPECT_EQ(all[0].content, "root");
         EXPECT_EQ(all[1].content, "third");
         EXPECT_EQ(all[1].uuid, "r1");
         EXPECT_EQ(all[1].createdAt, at(10));
         EXPECT_EQ(all[1].derivedFromEntryId, all[0].id);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SyncMergeEntryDecisionTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncMergeBundleTest, aSecondImportOfTheSameBundleFindsOnlyDuplicates) {
    BundleBuilder b;
    b.entry(1, "root", 0, 0, kUuidA, {"WORK"})
        .entry(2, "rev", 10, 20, kUuidB, {"WORK", "IDEA"}, 1)
        .entry(3, "no uuid", 5, 5, std::nullopt, {"IDEA"})
        .file(1, "doc.pdf", "document", QByteArray("pdf"))
        .file(3, "Photo.png", "image", QByteArray("not really a png"))
        .proof(1, "h1", "confirmed")
        .proof(3, "h3", "failed");
    const BackupImportResult first = merge(b.bundle, MergePolicy::backupImport);
    // The five numbers are entries imported, duplicates, attachments, proofs and old revisions
    // removed by the compaction.
    EXPECT_EQ(first, (BackupImportResult{3, 0, 2, 2, 0}));
    const QStringList files = storedFiles();
    const BackupImportResult second = merge(b.bundle, MergePolicy::backupImport);
    EXPECT_EQ(second, (BackupImportResult{0, 3, 0, 0, 0}));
    EXPECT_EQ(storedFiles(), files);
    EXPECT_EQ(rows().size(), 3u);
    // The first import asked for a proof check; the second added no proof and so asked for none.
    EXPECT_EQ(proofRequests, 1);
}

TEST_F(SyncMergeBundleTest, uuidSkipsAreLoggedWithTheirFirstEightCharacters) {
    // With five characters this uuid is shorter than the eight to be shown, so it must be logged
    // whole.
    local("x", 0, 0, QStringLiteral("abcde"));
    local("y", 0, 0, kUuidA);
    merge(BundleBuilder().entry(1, "x", 0, 0, QStringLiteral("abcde")).entry(2, "y", 0, 0, kUuidA).bundle,
          MergePolicy::backupImport);
    EXPECT_TRUE(logged(LogLevel::debug, "Merge skip uuid abcde…: no newer or different content"));
    EXPECT_TRUE(logged(LogLevel::debug, "Merge skip uuid aaaaaaaa…: no newer or different content"));
}

TEST_F(SyncMergeBundleTest, theTopicsEntryIsAppliedWhenInsertedAndMergedWhenUpdated) {
    TopicsSyncTopic mineTopic{
        QStringLiteral("u1"), QStringLiteral("Mine"), QStringLiteral("user"), false, false, at(0), {}};
    TopicsSyncTopic theirTopic{
        QStringLiteral("u2"), QStringLiteral("Theirs"), QStringLiteral("user"), false, false, at(0), {}};
    const QString mine = TopicsSyncPayload{1, {mineTopic}}.encode();
    const QString theirs = TopicsSyncPayload{1, {theirTopic}}.encode();
    const QString tag = SystemTags::kTopicsSync;

    // Inserted: its payload is applied as it came.
    merge(BundleBuilder().entry(1, theirs, 0, 10, kUuidB, {tag}).bundle, MergePolicy::sync);
    ASSERT_EQ(appliedPayloads.size(), 1u);
    EXPECT_EQ(appliedPayloads[0].topics.size(), 1u);

    // Updated under sync: merged with the local payload first.
    appliedPayloads.clear();
    const auto id = rows()[0].id;
    // Replaces the content but not updatedAt, which stays at 10, so the incoming entry at 20 is
    // both newer and different. The local side now holds topic u1, the bundle u2.
    sql([=](SqlConnection& c) { c.execute("UPDATE entries SET content = ? WHERE id = ?", {mine, id}); });
    merge(BundleBuilder().entry(1, theirs, 0, 20, kUuidB, {tag}).bundle, MergePolicy::sync);
    ASSERT_EQ(appliedPayloads.size(), 1u);
    // The callback gets the union of u1 and u2, and the next line checks that the same union was
    // written into the entry.
    EXPECT_EQ(appliedPayloads[0].topics.size(), 2u);
    EXPECT_EQ(TopicsSyncPayload::tryDecode(get(id).entry.content)->topics.size(), 2u);

    // A backup import skips the known entry and applies nothing.
    appliedPayloads.clear();
    merge(BundleBuilder().entry(1, theirs, 0, 30, kUuidB, {tag}).bundle, MergePolicy::backupImport);
    EXPECT_TRUE(appliedPayloads.empty());
}

// ---- Progress, pauses and cancellation ----

TEST_F(SyncMergeBundleTest, anEmptyBundleReportsEveryPhaseAndStillCompacts) {
    // One root with two revisions: there is nothing to import, but "old copy" must still go, which
    // is the 1 at the end of the expected result.
    const auto root = local("root", 0, 0);
    local("old copy", 1, 1, std::nullopt, {}, root);
    local("new copy", 2, 2, std::nullopt, {}, root);
    std::vector<MergeBundleProgress> reports;
    const auto onProgress = [&](const MergeBundleProgress& p) { reports.push_back(p); };
    const BackupImportResult result =
        syncWait(service->mergeBundle(BackupBundle{}, MergePolicy::sync, onProgress));
    EXPECT_EQ(result, (BackupImportResult{0, 0, 0, 0, 1}));
    // The phases come in this order, and each is reported even at 0 of 0, so a listener sees all
    // three without any rows.
    EXPECT_EQ(reports, (std::vector<MergeBundleProgress>{{MergeBundlePhase::entries, 0, 0},
                                                         {MergeBundlePhase::attachments, 0, 0},
                                                         {MergeBundlePhase::proofs, 0, 0}}));
    EXPECT_EQ(proofRequests, 0);
}

TEST_F(SyncMergeBundleTest, cancellationIsTestedOnlyAtTheFifteenthEntry) {
    // The cancel test answers true whenever it is asked, so the number of entries alone decides:
    // 14 finish without the question being put, 15 reach it.
    for (const int n : {14, 15}) {
        BundleBuilder b;
        // Texts and ids carry n, so the second round meets no duplicates of the first: "n14-1" and
        // "n15-1" are different entries.
        for (int i = 1; i <= n; ++i)
            b.entry(n * 100 + i, QStringLiteral("n%1-%2").arg(n).arg(i), i, i);
        int lastDone = 0;
        const auto onProgress = [&](const MergeBundleProgress& p) { lastDone = p.done; };
        const auto cancel = [] { return true; };
        if (n == 14) {
            EXPECT_EQ(
                syncWait(service->mergeBundle(b.bundle, MergePolicy::sync, onProgress, cancel)).imported, 14);
        } else {
            // The 14 rows of the first round are still in the database, so the check below has to
            // count from here.
            const auto before = rows().size();
            EXPECT_THROW(syncWait(service->mergeBundle(b.bundle, MergePolicy::sync, onProgress, cancel)),
                         SyncCancelled);
            EXPECT_EQ(lastDone, 15);
            // The fourteen before the pause were committed; the fifteenth was never decided.
            EXPECT_EQ(rows().size(), before + 14);
        }
    }
}

TEST_F(SyncMergeBundleTest, overlappingMergesRunOneAfterAnotherAndDoubleNothing) {
    BundleBuilder b;
    // Forty entries take a merge past its pause at the fifteenth, where another merge could step
    // in if no lock held it back.
    for (int i = 1; i <= 40; ++i)
        b.entry(i, QStringLiteral("entry %1").arg(i), i, i);
    // The same bundle twice at once (a restore beside a sync pull): the second
    // waits for the first and then finds only duplicates.
    auto first = service->mergeBundle(b.bundle, MergePolicy::sync);
    auto second = service->mergeBundle(b.bundle, MergePolicy::sync);
    const BackupImportResult a = syncWait(std::move(first));
    const BackupImportResult c = syncWait(std::move(second));
    EXPECT_EQ(a.imported + c.imported, 40);
    EXPECT_EQ(a.duplicates + c.duplicates, 40);
    EXPECT_EQ(rows().size(), 40u);

    // A merge waiting for the lock still answers its cancel test.
    auto guard = syncWait(MergeBundleMutex::instance().lock());
    bool cancelled = false;
    auto waiting = service->mergeBundle(b.bundle, MergePolicy::sync, SyncMergeService::ProgressCallback(),
                                        [&] { return cancelled; });
    // Lets the merge run up to the lock first. With the flag set earlier, the cancellation would
    // not be tested while waiting.
    pumpEvents(50);
    cancelled = true;
    EXPECT_THROW(syncWait(std::move(waiting)), SyncCancelled);
    guard.release();
    // The cancelled merge must not pick up the lock once the guard has let go of it.
    EXPECT_FALSE(MergeBundleMutex::instance().isLocked());
}

// ---- Attachments and proofs ----

TEST_F(SyncMergeBundleTest, attachmentsLandOnTheMappedEntryUnlessAlreadyThere) {
    // The incoming entry has the same uuid and changes nothing in this row, but its attachments
    // are still added to it.
    const auto id = local("mine", 0, 0, kUuidA);
    storeFile("p.webp", "picture");
    storeFile("r.pdf", QByteArray(1000, 'r'));
    plantAttachment(id, "Photo.webp", "p.webp", "image");
    plantAttachment(id, "report.pdf", "r.pdf", "document");
    // Records 1000 bytes for the local report.pdf, so the incoming one with 1200 differs in size
    // under the same name and has to be stored beside it.
    sql([=](SqlConnection& c) {
        c.execute("UPDATE attachments SET size_bytes = 1000 WHERE relative_path = 'r.pdf'");
    });

    BundleBuilder b;
    b.entry(1, "theirs", 0, 5, kUuidA)
        .file(1, "photo.JPG", "image", QByteArray("other picture")) // same logical picture: present
        .file(1, "report.pdf", "document", QByteArray(1200, 'n'))   // another size: stored
        .file(1, "gone.txt", "document", std::nullopt, 0)           // no bytes, no size: silent
        .file(1, "lost.bin", "document", std::nullopt, 2048)        // no bytes: warned
        .file(99, "stray.txt", "document", QByteArray("x"))         // no such entry: silent
        .file(1, "odd name.ph p", "document", QByteArray("a"))      // unsafe extension dropped
        .file(1, "x.thisextensionistoolong", "document", QByteArray("b"));
    const BackupImportResult result = merge(b.bundle, MergePolicy::backupImport);
    // The three are the larger report.pdf and the two files with unusable extensions. photo.JPG is
    // taken for the local Photo.webp although letter case, extension and bytes differ.
    EXPECT_EQ(result.attachmentsImported, 3);

    const auto rows = syncWait(entries->getAttachments(id));
    QStringList names;
    for (const Attachment& row : rows) {
        names << row.fileName;
        // The path must come from the local storage: the bundle's own paths all contain
        // "outside-".
        EXPECT_FALSE(row.relativePath.contains("outside"));
        EXPECT_TRUE(QFile::exists(storage->resolve(row.relativePath))) << row.relativePath.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Photo.webp", "report.pdf", "report.pdf", "odd name.ph p",
                                  "x.thisextensionistoolong"}));
    for (const Attachment& row : rows) {
        // "ph p" contains a space and the other extension is too long, so neither may reach the
        // disk. The display name keeps its extension while the stored path has none.
        if (row.fileName.startsWith("odd") || row.fileName.startsWith("x.")) {
            EXPECT_FALSE(row.relativePath.contains('.')) << row.relativePath.toStdString();
        }
    }
    EXPECT_TRUE(
        logged(LogLevel::warn, "skipping attachment without bytes: lost.bin (2048 bytes) entry remote=1"));
    EXPECT_FALSE(logged(LogLevel::warn, "skipping attachment without bytes: gone.txt"));
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath("outside-report.pdf")));
}

TEST_F(SyncMergeBundleTest, proofsArriveOncePerContentHashAndConfirmedOnesAsPending) {
    BundleBuilder b;
    b.entry(1, "one", 0, 0, kUuidA)
        .proof(1, "h1", "confirmed")
        .proof(1, "h1", "failed")
        .proof(1, "h2", "failed")
        .proof(42, "h9", "confirmed");
    // Four proofs are offered and two added: the second h1 repeats a content hash already taken,
    // and entry 42 is not in the bundle.
    const BackupImportResult result = merge(b.bundle, MergePolicy::sync);
    EXPECT_EQ(result.proofsImported, 2);
    EXPECT_EQ(proofRequests, 1);
    const auto statuses = sql([](SqlConnection& c) {
        QStringList out;
        for (const SqlRow& row : c.query("SELECT content_hash, status, tx_hash, chain_id, verified_at FROM "
                                         "entry_proofs ORDER BY id")) {
            // Writes a row as hash=status/transaction/chain, with "/verified" added when
            // verified_at is set. std::get throws on a null column, so this also proves that the
            // transaction and chain values arrived.
            out << std::get<QString>(row["content_hash"]) + "=" + std::get<QString>(row["status"]) + "/" +
                       std::get<QString>(row["tx_hash"]) + "/" +
                       QString::number(std::get<std::int64_t>(row["chain_id"])) +
                       (std::holds_alternative<std::monostate>(row["verified_at"]) ? "" : "/verified");
        }
        return out;
    });
    // The confirmed proof is stored as pending and without a verification time, and the merge asks
    // for a check; the failed one keeps its status.
    EXPECT_EQ(statuses, (QStringList{"h1=pending/0xtx/8453", "h2=failed/0xtx/8453"}));

    // Every proof already there: none added and no check requested.
    EXPECT_EQ(merge(b.bundle, MergePolicy::sync).proofsImported, 0);
    EXPECT_EQ(proofRequests, 1);
}

TEST_F(SyncMergeBundleTest, aBrokenFileFailsTheMergeAndMergingAgainIsSafe) {
    BundleBuilder b;
    b.entry(1, "kept", 0, 0, kUuidA).file(1, "a.txt", "document", QByteArray("a"));
    // Neither the space nor the "!" belongs to the Base64 alphabet, so the merge must refuse these
    // bytes.
    b.bundle.attachments[0].dataBase64 = QByteArray("not base64!");
    EXPECT_ANY_THROW(merge(b.bundle, MergePolicy::backupImport));
    // The entry was committed before the attachment was handled, so it outlives the failed merge,
    // while no file is left behind.
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_TRUE(storedFiles().isEmpty());

    b.bundle.attachments[0].dataBase64 = QByteArray("a").toBase64();
    // The entry is now found by its uuid and counts as a duplicate, and the attachment that failed
    // before is added.
    EXPECT_EQ(merge(b.bundle, MergePolicy::backupImport), (BackupImportResult{0, 1, 1, 0, 0}));
}

// ---- The files of one pull ----

// A pull keeps the merge's local index over all its files. A file that
// touches what the one before wrote (a newer root whose revisions then hash
// differently, a revision slot, a copy found by text or by fingerprint, an
// edit made between the files) must decide as it would after reading the
// library afresh: the same counts and the same rows as merges that share
// nothing.
TEST_F(SyncMergeBundleTest, theFilesOfOnePullDecideAsIfEachReadTheLibraryAfresh) {
    const QString kUuidR = QStringLiteral("cccccccc-0000-4000-8000-000000000003");
    const QString kUuidC = QStringLiteral("dddddddd-0000-4000-8000-000000000004");
    BundleBuilder first;
    first.entry(1, "root", 0, 10, kUuidA, {"WORK"})
        .entry(2, "same text", 1, 1, std::nullopt, {"IDEA"})
        .entry(3, "rev", 2, 12, kUuidR, {"WORK"}, 1)
        .entry(4, "copied", 3, 3, kUuidB, {"NEW TAG"});
    BundleBuilder second;
    // Each entry leans on something written before it: 11 and 13 meet rows by uuid, 12 matches by
    // its fingerprint, 14 has no uuid and must use the revision slot, 15 offers a known entry
    // under a larger uuid, and 16 meets the row added between the files.
    second.entry(11, "root, edited", 0, 20, kUuidA, {"WORK", "IDEA"})
        .entry(12, "same text", 1, 1, std::nullopt, {"IDEA"})
        .entry(13, "rev, edited", 2, 25, kUuidR, {"WORK"}, 11)
        .entry(14, "another rev", 4, 30, std::nullopt, {"WORK"}, 11)
        .entry(15, "copied", 3, 3, kUuidC, {"NEW TAG"})
        .entry(16, "edited between", 5, 40, QStringLiteral("eeeeeeee-0000-4000-8000-000000000005"));

    struct Outcome {
        std::vector<BackupImportResult> results;
        QStringList rows;
    };
    // Takes one library through merge, local edit and merge, then writes its rows as text. With
    // keep, the local index is held over both merges and the edit; without it, the merges share
    // nothing.
    const auto run = [&](SyncMergeService& service, EntriesRepository& repo, DbWorker& db, bool keep) {
        std::shared_ptr<SyncMergeLocalIndex> kept = keep ? service.keepLocalIndex() : nullptr;
        Outcome out;
        out.results.push_back(syncWait(service.mergeBundle(first.bundle, MergePolicy::sync)));
        // The user edits a row between two files.
        const auto edited = syncWait(repo.addEntry("edited between", {}, std::nullopt));
        // This row does not come from a merge, so a kept index has to learn of it some other way.
        // Its update time 5 is older than the incoming 40, but the text is the same, which makes
        // entry 16 a duplicate.
        syncWait(db.run([edited](SqlConnection& c) {
            c.execute("UPDATE entries SET uuid = 'eeeeeeee-0000-4000-8000-000000000005', created_at = ?, "
                      "updated_at = ? WHERE id = ?",
                      {at(5).seconds(), at(5).seconds(), edited});
        }));
        out.results.push_back(syncWait(service.mergeBundle(second.bundle, MergePolicy::sync)));
        for (const EntryWithTags& row : syncWait(repo.getAllRawEntriesWithTags())) {
            QStringList tags = row.tags;
            tags.sort();
            // A row inserted without a uuid gets a random one.
            const QString uuid = row.entry.uuid.value_or("-");
            // The id is part of the text, so both libraries must also insert their rows in the
            // same order. The uuids set by the test share a middle part; any other, and the "-" of
            // a row without one, is shown as "new", since random values would never agree.
            out.rows << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(row.entry.id)
                            .arg(uuid.contains("-0000-4000-8000-") ? uuid : QStringLiteral("new"),
                                 row.entry.content)
                            .arg(row.entry.derivedFromEntryId.value_or(0))
                            .arg(tags.join(","));
        }
        out.rows.sort();
        return out;
    };

    // Declared before the worker and the storage that use this folder, so it is destroyed after
    // them.
    TempDir freshDir;
    const QString path = freshDir.file("fresh.db");
    auto freshDb = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    freshDb->setOpeningHook(AppDatabase::openingHook());
    auto freshFiles = std::make_shared<AttachmentStorage>(freshDir.path());
    auto freshEntries = std::make_shared<EntriesRepository>(
        freshDb, m_clock, AttachmentDedupe::storedFileDigest(freshFiles->folderPath()));
    SyncMergeService fresh(freshDb, freshEntries, freshFiles, {}, m_clock, QStringLiteral("2.0.0"));

    const Outcome separate = run(fresh, *freshEntries, *freshDb, false);
    // Runs on the fixture's library, which is still empty at this point. Starting from the same
    // state is what makes the ids of the two runs comparable.
    const Outcome shared = run(*service, *entries, *m_worker, true);
    EXPECT_EQ(shared.results, separate.results);
    EXPECT_EQ(shared.rows.join('\n'), separate.rows.join('\n'));
    // The second file found its rows: nothing of it was doubled.
    EXPECT_EQ(separate.results[1].imported + separate.results[1].duplicates, 6);
    // Four rows from the first file and the one added in between; the second file adds none.
    EXPECT_EQ(separate.rows.size(), 5);
}

// A pull stops chasing what its merges made local, also what their files do
// not list: a root that a merged revision now overlays, a local row an
// incoming copy was matched onto and updated, a root whose file arrived.
// What the merges hand over must hold every fingerprint a full read of the
// library gained, and nothing a full read does not have.
TEST_F(SyncMergeBundleTest, theMergesHandOverEveryFingerprintTheyMadeLocal) {
    local("kept as it was", 0, 0, kUuidB, {"WORK"});
    local("old text", 1, 1, QStringLiteral("cccccccc-0000-4000-8000-000000000003"), {"IDEA"});
    BundleBuilder first;
    // The revision overlays the root, so the displayed row differs from both listed texts' plain
    // roots. Entry 3 is already present, and entry 4, at 20 against 1, rewrites the local "old
    // text".
    first.entry(1, "root", 0, 10, kUuidA, {"WORK"})
        .entry(2, "rev", 2, 12, std::nullopt, {"WORK"}, 1)
        .entry(3, "kept as it was", 0, 0, kUuidB, {"WORK"})
        .entry(4, "new text", 1, 20, QStringLiteral("cccccccc-0000-4000-8000-000000000003"), {"IDEA", "NEW"});
    BundleBuilder second;
    second.entry(11, "root", 0, 10, kUuidA, {"WORK"})
        .entry(12, "newer rev", 3, 30, std::nullopt, {"WORK", "LATE"}, 11)
        .entry(13, "with picture", 4, 4, QStringLiteral("dddddddd-0000-4000-8000-000000000004"))
        .file(13, "notes.txt", "document", QByteArray("text bytes"));

    // Collects the fingerprints a full read of the library gives, from the displayed rows together
    // with their attachments. A set is enough, since only presence is compared.
    const auto catalog = [&] {
        const EntryList display = syncWait(entries->getAllEntriesWithTags());
        const auto files = groupAttachmentsByEntryId(syncWait(entries->listAllAttachments()));
        QSet<QString> out;
        for (const QString& fp : buildCanonicalEntryCatalog(display, files).fingerprints)
            out.insert(fp);
        return out;
    };
    // Held to the end of the test, so both files are merged while the index is kept, as in a pull.
    const std::shared_ptr<SyncMergeLocalIndex> kept = service->keepLocalIndex();
    for (const BackupBundle* bundle : {&first.bundle, &second.bundle}) {
        const QSet<QString> before = catalog();
        merge(*bundle, MergePolicy::sync);
        const QSet<QString> after = catalog();
        const QSet<QString> handed = syncWait(service->takeMergedCatalogFingerprints());
        const QSet<QString> gained = after - before;
        // Without a gain the next check would hold for whatever was handed over, so each file has
        // to change the catalog.
        ASSERT_FALSE(gained.isEmpty());
        EXPECT_TRUE(handed.contains(gained)) << (gained - handed).size() << " gained fingerprint(s) missing";
        // The other bound: fingerprints that existed before the merge may be handed over too, but
        // none that a full read lacks.
        EXPECT_TRUE(after.contains(handed));
        // Taken once: the next call hands over only what merged since.
        EXPECT_TRUE(syncWait(service->takeMergedCatalogFingerprints()).isEmpty());
    }
}

// ---- The whole way: a library collected and merged into an empty one ----

TEST_F(SyncMergeBundleTest, aCollectedLibraryRestoresIntoAnEmptyOneAndOnlyOnce) {
    // The source library in a folder of its own.
    TempDir sourceDir;
    const QString path = sourceDir.file("source.db");
    auto sourceDb = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    sourceDb->setOpeningHook(AppDatabase::openingHook());
    auto sourceFiles = std::make_shared<AttachmentStorage>(sourceDir.path());
    auto sourceEntries = std::make_shared<EntriesRepository>(
        sourceDb, m_clock, AttachmentDedupe::storedFileDigest(sourceFiles->folderPath()));
    SyncMergeService source(sourceDb, sourceEntries, sourceFiles, {}, m_clock, QStringLiteral("1.0.0"));

    const auto note = syncWait(sourceEntries->addEntry("note", {"WORK"}, QStringLiteral("Note")));
    const auto proven = syncWait(sourceEntries->addEntry("proven", {"IDEA"}, std::nullopt));
    const auto binned = syncWait(sourceEntries->addEntry("binned", {"TRASH"}, std::nullopt));
    syncWait(sourceDb->run([=](SqlConnection& c) {
        // Three revisions, created at 1, 2 and 3 and updated at 10, 20 and 30. With the three
        // roots they make the six entries expected in the bundle.
        for (int i = 1; i <= 3; ++i) {
            NewEntry n{QStringLiteral("proven v%1").arg(i),
                       {"IDEA"},
                       std::nullopt,
                       {},
                       {},
                       at(i),
                       at(i * 10),
                       proven};
            EntryStoreStatements(c).insertEntry(n);
        }
        // One confirmed and one failed proof on different entries, so the restore shows what
        // becomes of each status.
        c.execute(
            "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
            "created_at) VALUES (?, 'hc', 'b', '', 'confirmed', 1), (?, 'hf', 'b', '', 'failed', 2)",
            {proven, note});
    }));
    // importBytes stores the file and returns its kind, type, path and size. The attachment row is
    // a separate step that records these values.
    auto stored = syncWait(sourceFiles->importBytes("pdf bytes", "Paper.pdf", "application/pdf"));
    syncWait(sourceEntries->insertAttachment(note, "Paper.pdf", stored.kind, stored.mimeType,
                                             stored.relativePath, stored.sizeBytes));
    stored = syncWait(sourceFiles->importBytes("<svg/>", "sketch.svg", "image/svg+xml"));
    syncWait(sourceEntries->insertAttachment(binned, "sketch.svg", stored.kind, stored.mimeType,
                                             stored.relativePath, stored.sizeBytes));

    const BackupBundle bundle = syncWait(source.collectFullBundle(true));
    // The entry tagged TRASH and all three revisions are in the bundle, not just what the newest
    // state needs.
    ASSERT_EQ(bundle.entries.size(), 6u);
    const BackupImportResult first = merge(bundle, MergePolicy::backupImport);
    // Six imports leave four rows: v1 is inserted, then v2 and v3 overwrite it in the slot. No
    // extra copy remains for the compaction, so the last number is 0.
    EXPECT_EQ(first, (BackupImportResult{6, 0, 2, 2, 0}));
    EXPECT_EQ(proofRequests, 1);

    // The same display rows: roots, newest revision, tags.
    const auto show = [](const EntryList& list) {
        QStringList out;
        for (const EntryWithTags& row : list) {
            QStringList tags = row.tags;
            tags.sort();
            out << row.entry.content + "|" + row.entry.title.value_or("-") + "|" + tags.join(",");
        }
        out.sort();
        return out;
    };
    EXPECT_EQ(show(syncWait(entries->getAllEntriesWithTags())),
              show(syncWait(sourceEntries->getAllEntriesWithTags())));
    // The source keeps three revision rows, the restored library a single slot.
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE derived_from_entry_id IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM entry_proofs WHERE status = 'pending'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM entry_proofs WHERE status = 'failed'"), 1);
    const QStringList files = storedFiles();
    EXPECT_EQ(files.size(), 2);

    // v1 and v2 no longer have rows of their own. They meet the newer text in the slot and count
    // as duplicates, which keeps the total at six.
    const BackupImportResult again = merge(bundle, MergePolicy::backupImport);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.duplicates, 6);
    EXPECT_EQ(again.attachmentsImported + again.proofsImported, 0);
    EXPECT_EQ(storedFiles(), files);
    EXPECT_EQ(proofRequests, 1);
}

} // namespace
} // namespace velkaris::test
