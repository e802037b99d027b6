// Index files between devices sharing a folder, Drive and iCloud, and the
// pruning of own delta files.

#include "features/sync/data/transport_timeout_exception.h"
#include "sync_device_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class SyncIndexServiceTest : public SyncGroupTest {};

TEST_F(SyncIndexServiceTest, PeersReadEachOthersIndexButNeverTheirOwn) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    a.add("From A");
    a.add("Also A", {"WORK"});
    b.add("From B");

    // The arguments choose the media: a folder, no Drive folder and no iCloud. The result holds
    // the fingerprints that were published, here one for each of the two entries.
    const OrderedStringSet published =
        syncWait(a.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));
    EXPECT_EQ(published.size(), 2);
    // The file is named after the instance key, not the device id, and lies in the subfolder whose
    // name the fixture gave to the folder transport.
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("velkaris-sync/" + a.instanceKey() + ".tarvoidx")));
    // With b's own index in the folder as well, a peer count of 1 below proves that b left its own
    // file out.
    syncWait(b.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));

    std::vector<std::pair<int, int>> reported;
    const PeerSyncCatalog peers =
        syncWait(b.index->loadPeerCatalog(folder(), std::nullopt, false, b.instanceKey(), kSyncPassword,
                                          [&](int n, int count) { reported.emplace_back(n, count); }));
    EXPECT_EQ(peers.peerCount, 1);
    // The published set keeps its own order, while an index with an entries map is read back with
    // sorted fingerprints, so the expected list is sorted first.
    EXPECT_EQ(peers.fingerprints.toList(), [&] {
        QStringList sorted = published.toList();
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
    EXPECT_EQ(peers.entriesByUuid.size(), 2);
    // Progress is reported as position and total. The reader's own index is not part of the total,
    // so one peer gives a single report of 1 of 1.
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(SyncIndexServiceTest, AnIndexUnderAnotherPasswordIsSkippedWithAWarning) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    SyncTestDevice& c = device("c");
    a.add("A");
    syncWait(a.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));
    // c has no entries, but it still publishes an index, and b cannot open that one with the
    // shared password.
    syncWait(c.index->publishIndex(folder(), std::nullopt, false, "another password"));
    AppLogBuffer::instance().clear();
    const PeerSyncCatalog peers =
        syncWait(b.index->loadPeerCatalog(folder(), std::nullopt, false, b.instanceKey(), kSyncPassword));
    EXPECT_EQ(peers.peerCount, 1);
    EXPECT_TRUE(
        syncLogLines().contains("[Sync] WRN Skipped 1 peer index file(s) (decode failed); 1 usable peer(s)"))
        << syncLogLines().join('\n').toStdString();
    // Each index costs one derivation; reading them again costs none.
    const int first = b.index->keyMemo().derivations();
    // The memo also covers the index of c that failed to decode, so a file under another password
    // does not cost a derivation on each load.
    syncWait(b.index->loadPeerCatalog(folder(), std::nullopt, false, b.instanceKey(), kSyncPassword));
    EXPECT_EQ(b.index->keyMemo().derivations(), first);
}

// The header's cost fields are not covered by the tag: a peer file may ask
// for at most twice the memory and twice the work of what this program writes
// (64 MiB x 3 passes), and is refused before any derivation beyond that.
TEST_F(SyncIndexServiceTest, APeerIndexAskingForMoreKeyWorkThanThisProgramWritesIsNotDerived) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    a.add("A");
    syncWait(a.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));
    const QString path = QDir(folder()).filePath("velkaris-sync/" + a.instanceKey() + ".tarvoidx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Starts from the bytes as written, so changes do not add up over the cases. Both numbers are
    // stored with the highest byte first, memory at offset 8 and passes at 12: 65536 becomes 00 01
    // 00 00. The local QFile is closed when the lambda returns, so the bytes are on file before b
    // reads them.
    const auto withCost = [&](std::uint32_t memoryKiB, std::uint32_t passes) {
        QByteArray bytes = written;
        for (int i = 0; i < 4; ++i) {
            bytes[8 + i] = char(memoryKiB >> (24 - 8 * i));
            bytes[12 + i] = char(passes >> (24 - 8 * i));
        }
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    struct Case {
        std::uint32_t memoryKiB;
        std::uint32_t passes;
        bool derived;
    };
    // Within the bound a changed header is derived (and then fails its tag).
    for (const Case& c : {Case{65536, 7, false}, Case{131073, 1, false}, Case{65536, 4, true}}) {
        withCost(c.memoryKiB, c.passes);
        // The counter runs on over the cases, so only its difference tells what one load cost.
        const int before = b.index->keyMemo().derivations();
        const PeerSyncCatalog peers =
            syncWait(b.index->loadPeerCatalog(folder(), std::nullopt, false, b.instanceKey(), kSyncPassword));
        // No case gives a usable peer, so only the derivation count separates a refused header
        // from a failed tag. Against the limit of 393216, 65536 x 7 = 458752 is refused and 65536
        // x 4 = 262144 is derived.
        EXPECT_EQ(peers.peerCount, 0);
        EXPECT_EQ(b.index->keyMemo().derivations() - before, c.derived ? 1 : 0)
            << c.memoryKiB << " KiB x " << c.passes;
    }
}

TEST_F(SyncIndexServiceTest, IndexesOnDriveAndICloudAreReadThroughTheirMedia) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    a.add("A");
    // Published twice because Drive allows several files of one name in a folder, so a second
    // publish could leave a duplicate there.
    syncWait(a.index->publishIndex(std::nullopt, QStringLiteral("drive-folder"), true, kSyncPassword));
    syncWait(a.index->publishIndex(std::nullopt, QStringLiteral("drive-folder"), true, kSyncPassword));
    EXPECT_EQ(m_drive->live("drive-folder").size(), 1u); // the index is replaced, not added
    // A trashed copy and a download still pending for the first reads.
    m_drive->plant("drive-folder", "stale.tarvoidx", "old").trashed = true;
    // The entry is looked up by the file name that the publish used; the read has to be repeated
    // until the content has arrived.
    m_icloud->files[a.instanceKey() + ".tarvoidx"].pendingReads = 2;
    const PeerSyncCatalog peers = syncWait(b.index->loadPeerCatalog(
        std::nullopt, QStringLiteral("drive-folder"), true, b.instanceKey(), kSyncPassword));
    // One device reachable over two media counts as two peers.
    EXPECT_EQ(peers.peerCount, 2);
}

TEST_F(SyncIndexServiceTest, AStalledDriveListingEndsAfterNinetySeconds) {
    SyncTestDevice& b = device("b");
    m_drive->stallIndexListing = true;
    AppLogBuffer::instance().clear();
    bool finished = false;
    std::string failure;
    // The coroutine reads its captures through this lambda object, which therefore has to stay
    // alive until the task has ended; a temporary would be gone by the time the timeout resumes
    // it.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await b.index->loadPeerCatalog(std::nullopt, QStringLiteral("drive-folder"), false, "key",
                                              kSyncPassword);
        } catch (const TransportTimeoutException& e) {
            failure = e.message().toStdString();
        }
        finished = true;
    };
    auto task = run();
    // Lets the load get as far as its timeout wait. Time advanced before that wait exists would
    // not count towards the 90 seconds.
    pumpEvents(5);
    m_timers.advance(std::chrono::seconds(89));
    pumpEvents(5);
    EXPECT_FALSE(finished);
    // 89 + 1 seconds reaches the limit exactly, so the wait must end at 90 and not only after it.
    m_timers.advance(std::chrono::seconds(1));
    syncWait(std::move(task));
    EXPECT_EQ(failure, "gdrive_list_indices");
    EXPECT_TRUE(syncLogLines().contains("[Sync] WRN GDrive listIndices timed out"));
    // The stalled listing stays abandoned: releasing it after the fixture
    // is gone would resume it on a destroyed transport.
}

class SyncPruneTest : public SyncGroupTest {
protected:
    // Tests in this suite need no entries in the database: the live fingerprints are handed to the
    // prune as an argument.
    void SetUp() override {
        SyncTestDevice& d = device("own");
        m_device = d.deviceId();
        m_index = d.index;
    }
    // An own push in the folder: chunk files named as the push writes them.
    void folderPush(int secondsAt, const std::vector<QStringList>& chunks, int dropChunk = -1) {
        // Counted from the start of the device clock, so folderPush(100, ...) makes files dated
        // 1709632900.
        const Instant at = Instant::fromSeconds(1709632800 + secondsAt);
        for (int i = 0; i < int(chunks.size()); ++i) {
            if (i == dropChunk)
                continue;
            // The name carries the full chunk count even when one chunk is left out, which is how
            // an incomplete push can be recognised.
            const QString name = SyncDelta::fileNameFor(m_device, at, i, std::int64_t(chunks.size()));
            syncWait(m_folder->writeDelta(deltaBytes(m_device, chunks[std::size_t(i)]), name, folder()));
            QFile f(QDir(folder()).filePath("velkaris-sync/" + name));
            // setFileTime works only on an open file. A failed ASSERT_TRUE ends this helper, not
            // the test that called it.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Without this the files would all carry the time of the test run, at odds with the
            // push times in their names.
            f.setFileTime(at.toUtcDateTime(), QFileDevice::FileModificationTime);
        }
    }
    QStringList folderFiles() {
        // Sorted by name, which for the files of one device means oldest push first, as the time
        // follows the id in a fixed width.
        return QDir(QDir(folder()).filePath("velkaris-sync")).entryList(QDir::Files, QDir::Name);
    }
    // Returns the number of deleted files. The folder is always included, Drive only when given,
    // and iCloud is off.
    int prune(QSet<QString> live, std::vector<EntryCatalog> peers = {}, QSet<QString> keep = {},
              std::optional<QString> drive = std::nullopt) {
        return syncWait(
            m_index->pruneOwnDeltas(live, m_device, folder(), drive, false, keep, kSyncPassword, peers));
    }

    QString m_device;
    std::shared_ptr<SyncIndexService> m_index;
};

TEST_F(SyncPruneTest, AnOlderPushCoveredByANewerCompleteOneGoes) {
    folderPush(100, {{"a", "x"}});
    folderPush(200, {{"a"}, {"b"}});
    ASSERT_EQ(folderFiles().size(), 3);
    // Of the older push only "a" is still live, and the newer push carries it. "x" is no longer
    // live, so its absence from the newer push does not hold the older one back.
    EXPECT_EQ(prune({"a", "b"}), 1);
    EXPECT_EQ(folderFiles().size(), 2);
    EXPECT_FALSE(
        folderFiles().contains(SyncDelta::fileNameFor(m_device, Instant::fromSeconds(1709632900), 0, 1)));
}

TEST_F(SyncPruneTest, AnOlderPushStaysWhileTheNewerLacksAChunk) {
    folderPush(100, {{"a", "x"}});
    // Only the first of two chunks is written. It does carry "a", but a push that lacks a chunk
    // replaces nothing.
    folderPush(200, {{"a"}, {"b"}}, 1);
    EXPECT_EQ(prune({"a", "b"}), 0);
    EXPECT_EQ(folderFiles().size(), 2);
}

TEST_F(SyncPruneTest, TheCurrentPushIsKeptEvenWhenEveryPeerHoldsIt) {
    folderPush(200, {{"a"}, {"b"}, {"c"}});
    EntryCatalog peer;
    for (const char* fp : {"a", "b", "c"})
        peer.fingerprints.insert(fp);
    const QStringList names = folderFiles();
    // The peer holds all three fingerprints, which would let the files go; the last argument, the
    // names to keep, takes precedence.
    EXPECT_EQ(prune({"a", "b", "c"}, {peer}, QSet<QString>(names.begin(), names.end())), 0);
    EXPECT_EQ(folderFiles(), names);
}

TEST_F(SyncPruneTest, ANewestPushWithNothingLiveGoesUnlessKept) {
    // "gone" is not among the live fingerprints passed below, so no newer push is needed for this
    // one to be deleted.
    folderPush(300, {{"gone"}});
    const QStringList names = folderFiles();
    EXPECT_EQ(prune({"a"}, {}, {names.first()}), 0);
    EXPECT_EQ(prune({"a"}), 1);
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(SyncPruneTest, CoveredByAllPeersOnlyWithPeers) {
    folderPush(300, {{"a"}});
    EntryCatalog holds;
    holds.fingerprints.insert("a");
    EntryCatalog lacks;
    // With an empty peer list "held by all peers" would be true of any file, so it must not count
    // as covered. One peer without the fingerprint is also enough to keep the file.
    EXPECT_EQ(prune({"a"}), 0);
    EXPECT_EQ(prune({"a"}, {holds, lacks}), 0);
    EXPECT_EQ(prune({"a"}, {holds}), 1);
    EXPECT_TRUE(folderFiles().isEmpty());
}

// The files a run has just written are judged by the records it wrote them
// with, not read back: only while the listed hash says the bytes are the same.
TEST_F(SyncPruneTest, AFileJustWrittenIsJudgedByItsRecordWhileItsHashHolds) {
    folderPush(100, {{"a"}});
    // The newer push, as the folder lists it: bytes the prune could not
    // decode if it read them.
    const QString newer = SyncDelta::fileNameFor(m_device, Instant::fromSeconds(1709633000), 0, 1);
    // Since these bytes cannot be decoded, the prune can learn what the file carries only from the
    // record.
    const QByteArray bytes("not a delta");
    syncWait(m_folder->writeDelta(bytes, newer, folder()));
    SyncFileMeta written;
    written.fileName = newer;
    written.deviceId = m_device;
    written.fingerprints = {"a"};
    // Only the hash in the record changes between the two calls. The newer file is also in the
    // keep set, so the count can only mean the older push.
    const auto pruneWith = [&](const QByteArray& hashedBytes) {
        written.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(hashedBytes, QCryptographicHash::Sha256).toHex());
        return syncWait(m_index->pruneOwnDeltas({"a"}, m_device, folder(), std::nullopt, false, {newer},
                                                kSyncPassword, {}, {written}));
    };
    // Changed since it was written: read, undecodable, it covers nothing.
    EXPECT_EQ(pruneWith("other bytes"), 0);
    EXPECT_EQ(folderFiles().size(), 2);
    // As written: it carries "a", so the older push is superseded.
    EXPECT_EQ(pruneWith(bytes), 1);
    EXPECT_EQ(folderFiles(), QStringList{newer});
}

TEST_F(SyncPruneTest, ADriveManifestOfTwentySevenIsNeverSuperseded) {
    // None of these fingerprints is in the live set {"a"}. A folder push with nothing live is
    // deleted in the test above, but this Drive file stays until a peer holds all 27.
    QStringList fps;
    for (int i = 0; i < 27; ++i)
        fps << QStringLiteral("m%1").arg(i);
    SyncFileMeta meta;
    meta.fileName = SyncDelta::fileNameFor(m_device, Instant::fromSeconds(1709633000), 0, 1);
    meta.deviceId = m_device;
    meta.exportedAt = Instant::fromSeconds(1709633000);
    meta.fingerprints = fps;
    syncWait(m_drive->writeDelta("bytes", "drive-folder", meta));
    EXPECT_EQ(syncWait(m_index->pruneOwnDeltas({"a"}, m_device, std::nullopt, QStringLiteral("drive-folder"),
                                               false, {}, kSyncPassword, {})),
              0);
    EntryCatalog peer;
    for (const QString& fp : fps)
        peer.fingerprints.insert(fp);
    EXPECT_EQ(syncWait(m_index->pruneOwnDeltas({"a"}, m_device, std::nullopt, QStringLiteral("drive-folder"),
                                               false, {}, kSyncPassword, {peer})),
              1);
    EXPECT_TRUE(m_drive->live("drive-folder").empty());
}

TEST_F(SyncPruneTest, TheDeleteBudgetSparesTheNewestAndTheLogSaysMoreFollow) {
    // 301 pushes carry the same "a", so the newest one supersedes the other 300, more than one run
    // may delete.
    for (int i = 0; i <= 300; ++i)
        folderPush(i * 10, {{"a"}});
    for (int i = 0; i <= 10; ++i) {
        SyncFileMeta meta;
        meta.exportedAt = Instant::fromSeconds(1709632800 + i * 10);
        meta.fileName = SyncDelta::fileNameFor(m_device, meta.exportedAt, 0, 1);
        meta.deviceId = m_device;
        meta.fingerprints = {"a"};
        syncWait(m_drive->writeDelta("bytes", "drive-folder", meta));
    }
    const QStringList before = folderFiles();
    AppLogBuffer::instance().clear();
    EXPECT_EQ(prune({"a"}, {}, {}, QStringLiteral("drive-folder")), 250);
    // The 250 oldest folder files went; Drive's superseded files wait.
    EXPECT_EQ(folderFiles(), before.mid(250));
    EXPECT_EQ(m_drive->live("drive-folder").size(), 11u);
    EXPECT_TRUE(
        syncLogLines().contains("[Sync] INF Pruned 250 own delta file(s): 250 superseded, 0 covered by all "
                                "peers (batch limit reached, more follow next run)"))
        << syncLogLines().join('\n').toStdString();
}

TEST_F(SyncPruneTest, OwnDeltasAreListedFromEveryMedium) {
    folderPush(100, {{"a"}});
    SyncFileMeta meta;
    // This file belongs to another device and must not show up in the result, although it lies in
    // the same Drive folder.
    meta.fileName = "other-device_2026.tarvodelta";
    meta.deviceId = "other-device";
    syncWait(m_drive->writeDelta("x", "drive-folder", meta));
    meta.fileName = SyncDelta::fileNameFor(m_device, Instant::fromSeconds(1709633000), 0, 1);
    meta.deviceId = m_device;
    syncWait(m_icloud->writeDelta("y", meta));
    const auto own =
        syncWait(m_index->listOwnRemoteDeltas(m_device, folder(), QStringLiteral("drive-folder"), true));
    // One file from the folder and one from iCloud, in that order. The folder's hash comes from
    // the listing, as folderPush hands over no record with it.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_FALSE(own[0].sha256.isEmpty()); // the folder's
    EXPECT_EQ(own[1].fileName, meta.fileName);
}

} // namespace
