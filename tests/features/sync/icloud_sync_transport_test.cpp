// The iCloud transport over a folder-backed document storage that can hold
// content back the way iCloud does before a file has reached this device.

#include "features/backup/backup_library_fixture.h"
#include "features/sync/data/document_storage_icloud_sync_transport.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/domain/sync_exception.h"
#include "features/sync/data/icloud_auth_service.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/transport_timeout_exception.h"
#include "folder_icloud_document_storage.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Each test gets two temporary folders: container plays the iCloud container behind storage, and
// temp is where the transport stages its files. Tests seed or inspect container directly and act
// through transport, so a check on one side confirms what happened on the other.
class ICloudSyncTransportTest : public ::testing::Test {
protected:
    ICloudSyncTransportTest() {
        storage = std::make_shared<FolderICloudDocumentStorage>(container.path());
        transport = over(storage);
    }
    // Builds a transport over whichever storage a test supplies. The delay function records each
    // requested wait and returns at once, so retry tests run without real sleeping. It captures
    // the fixture, so the transport must not outlive it.
    std::shared_ptr<DocumentStorageICloudSyncTransport> over(std::shared_ptr<ICloudDocumentStorage> on) {
        return std::make_shared<DocumentStorageICloudSyncTransport>(
            std::move(on), temp.path(), std::chrono::milliseconds(300),
            [this](std::chrono::milliseconds d) -> QCoro::Task<> {
                waits.push_back(int(d.count()));
                co_return;
            });
    }
    // Writes past the transport, as if another device had synced the file. The ASSERT leaves only
    // this helper when the open fails, so the calling test carries on after a recorded failure.
    void put(const QString& relative, const QByteArray& bytes) {
        const QString path = storage->absolute(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Hidden files count too, so a leftover whose name starts with a dot would still show.
    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }

    TempDir container, temp;
    std::shared_ptr<FolderICloudDocumentStorage> storage;
    std::shared_ptr<DocumentStorageICloudSyncTransport> transport;
    std::vector<int> waits;
};

const QString kDir = QStringLiteral("Documents/velkaris-sync/");

TEST_F(ICloudSyncTransportTest, TheMarkerMakesTheFolderAndIsNeverListed) {
    syncWait(transport->ensureSyncDirectory());
    QFile marker(storage->absolute(kDir + "velkaris_sync_root"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), "ok");
    // The marker is in the folder at this point, so empty results mean it was filtered out.
    EXPECT_TRUE(syncWait(transport->listDeltas()).empty());
    EXPECT_TRUE(syncWait(transport->listIndices()).empty());

    syncWait(transport->deleteAllSyncFiles());
    EXPECT_FALSE(QFile::exists(storage->absolute(kDir + "velkaris_sync_root")));
    // The same transport object must write the marker again here, so it cannot simply remember
    // that it once did.
    syncWait(transport->ensureSyncDirectory());
    EXPECT_TRUE(QFile::exists(storage->absolute(kDir + "velkaris_sync_root"))) << "the next connect writes it again";

    storage->hasContainer = false;
    try {
        syncWait(transport->ensureSyncDirectory());
        FAIL();
    } catch (const ICloudSyncException& e) {
        EXPECT_EQ(e.code(), "container_unavailable");
    }
}

TEST_F(ICloudSyncTransportTest, ListingsJoinTheGatherWithTheFolderListing) {
    put(kDir + "aa_1.tarvodelta", "gathered");
    put(kDir + "bb_2.tarvodelta", "listed only");
    put("Documents/cc_3.tarvodelta", "outside the sync folder");
    // A folder that carries a delta's name must not be taken for a file.
    QDir().mkpath(storage->absolute(kDir + "dd_4.tarvodelta"));
    // Present in the folder but kept out of the gather, so only the folder listing can supply it.
    storage->notGathered.insert(kDir + "bb_2.tarvodelta");
    const std::vector<SyncFileMeta> listed = syncWait(transport->listDeltas());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, "aa_1.tarvodelta");
    EXPECT_EQ(listed[0].byteLength, 8);
    EXPECT_NE(listed[0].exportedAt, Instant());
    EXPECT_EQ(listed[0].deviceId, "aa");
    EXPECT_EQ(listed[1].fileName, "bb_2.tarvodelta");
    // The folder listing gives a name and nothing else: the file holds 11 bytes, yet its length is
    // 0 and its time is the default Instant. Zero here means unknown, not empty.
    EXPECT_EQ(listed[1].byteLength, 0);
    EXPECT_EQ(listed[1].exportedAt, Instant());
    EXPECT_TRUE(listed[1].sha256.isEmpty());
}

TEST_F(ICloudSyncTransportTest, ReadsWaitForContentThatIsStillOnItsWay) {
    put(kDir + "aa_1.tarvodelta", "arrives");
    // Empty in place, then there by download on the third attempt.
    storage->notDownloaded[kDir + "aa_1.tarvodelta"] = 2;
    EXPECT_EQ(syncWait(transport->readDelta("aa_1.tarvodelta")), "arrives");
    // Two misses mean two waits, each 800 ms times the number of the attempt that just failed. The
    // third attempt succeeds and adds none.
    EXPECT_EQ(waits, (std::vector<int>{800, 1600}));
    EXPECT_TRUE(tempFiles().isEmpty());

    waits.clear();
    put(kDir + "bb_2.tarvodelta", "never");
    // A negative count never runs out, so the content stays away for good.
    storage->notDownloaded[kDir + "bb_2.tarvodelta"] = -1;
    try {
        syncWait(transport->readDelta("bb_2.tarvodelta"));
        FAIL();
    } catch (const ICloudSyncException& e) {
        EXPECT_EQ(e.code(), "icloud_file_pending");
    }
    EXPECT_EQ(waits, (std::vector<int>{800, 1600, 2400, 3200})) << "five attempts, eight seconds of waiting";
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ICloudSyncTransportTest, WritesPassThroughTheTemporaryFolderAndLeaveNothingThere) {
    SyncFileMeta meta;
    meta.fileName = "aa_1.tarvodelta";
    syncWait(transport->writeDelta("delta", meta));
    syncWait(transport->writeIndex("index", "key.tarvoidx"));
    // Same name as the write before, so it must replace that index; the single entry checked below
    // proves it.
    syncWait(transport->writeIndex("index 2", "key.tarvoidx"));
    EXPECT_EQ(syncWait(transport->readDelta("aa_1.tarvodelta")), "delta");
    const auto indices = syncWait(transport->listIndices());
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].bytes, "index 2");
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ICloudSyncTransportTest, NamesNeverLeaveTheirFolders) {
    SyncFileMeta meta;
    meta.fileName = "../../escape.tarvodelta";
    EXPECT_THROW(syncWait(transport->writeDelta("x", meta)), std::invalid_argument);
    // This path would resolve back into the sync folder, yet it is refused all the same: the check
    // is on the name, not on where it ends up.
    EXPECT_THROW(syncWait(transport->readDelta("../velkaris-sync/x.tarvodelta")), std::invalid_argument);
    EXPECT_THROW(syncWait(transport->deleteDelta("..")), std::invalid_argument);
    EXPECT_FALSE(QFile::exists(QDir(temp.path()).filePath("../escape.tarvodelta")));
}

// Content that reaches this device only by download, arriving as a file
// longer than any sync file can be. The file is sparse: it takes no room on
// the disk, and only a reader that reads it whole pays for its length.
class OversizedDownloads : public FolderICloudDocumentStorage {
public:
    using FolderICloudDocumentStorage::FolderICloudDocumentStorage;
    qint64 length = 0;
    // Reports no content in place, which drives the transport on to download().
    QCoro::Task<std::optional<QByteArray>> readInPlace(QString, QString) override {
        ++readInPlaceCalls;
        co_return std::nullopt;
    }
    // Ignores which file was asked for and leaves one of the set length at localPath, extended by
    // resize() without any bytes being written.
    QCoro::Task<> download(QString, QString, QString localPath) override {
        ++downloadCalls;
        QFile f(localPath);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(length))
            throw ICloudStorageException("cannot download");
        co_return;
    }
};

TEST_F(ICloudSyncTransportTest, ADownloadLargerThanItsKindOfSyncFileIsRefusedUnread) {
    struct Case {
        QString name;
        qint64 length;
        bool index;
    };
    // One byte past each limit is the shortest length that must be refused. An index is read while
    // listing and a delta by name, so the two cases go through different calls.
    for (const Case& c : {Case{"aa_1.tarvodelta", SyncFileLimits::maxDeltaFileBytes + 1, false},
                          Case{"peer.tarvoidx", SyncFileLimits::maxIndexFileBytes + 1, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        auto oversized = std::make_shared<OversizedDownloads>(container.path());
        oversized->length = c.length;
        // storage and oversized share the container folder, so the listing finds this file. It
        // sees only these few bytes, so the refusal has to come from the downloaded length.
        put(kDir + c.name, "small on the other device");
        auto onOversized = over(oversized);
        try {
            if (c.index)
                syncWait(onOversized->listIndices());
            else
                syncWait(onOversized->readDelta(c.name));
            FAIL() << "an oversized download was taken";
        } catch (const ICloudSyncException& e) {
            EXPECT_EQ(e.code(), "file_too_large");
        }
        // Waiting would not make it smaller: one download, no retries.
        EXPECT_EQ(oversized->downloadCalls, 1);
        EXPECT_TRUE(tempFiles().isEmpty()) << "the downloaded file is not left behind";
        QFile::remove(storage->absolute(kDir + c.name));
    }
}

TEST_F(ICloudSyncTransportTest, AStorageThatNeverAnswersFailsTheCall) {
    storage->stallAll = true;
    // The transport was given 300 ms, so its own timeout should arrive well before the 5 s bound,
    // which keeps a broken one from hanging the run.
    EXPECT_THROW(syncWait(transport->listDeltas(), std::chrono::seconds(5)), TransportTimeoutException);
    // The stall is lifted first so that the answer below comes from available and not from a call
    // that hangs.
    storage->stallAll = false;
    storage->available = false;
    ICloudAuthService auth(storage);
    EXPECT_FALSE(syncWait(auth.isAvailable()));
}

// The program's own sync service asks the platform before it connects iCloud.
TEST(ICloudConnectionTest, TheSyncServiceConnectsWhereThePlatformOffersICloud) {
    {
        // No storage is overridden in this block, so the service meets the platform's own answer.
        // The block ends this library before the next one is built.
        BackupLibrary lib;
        try {
            syncWait(lib.container.read(syncServiceProvider)->connectICloud());
            FAIL();
        } catch (const SyncException& e) {
            EXPECT_EQ(e.code(), "icloud_unavailable") << "this platform has none";
        }
    }
    BackupLibrary lib;
    TempDir container;
    auto storage = std::make_shared<FolderICloudDocumentStorage>(container.path());
    // Put in place before syncServiceProvider is first read from this container, so the service is
    // built with the folder-backed storage in reach.
    lib.container.overrideWithValue<ICloudDocumentStorage>(icloudDocumentStorageProvider, storage);
    syncWait(lib.container.read(syncServiceProvider)->connectICloud());
    EXPECT_TRUE(syncWait(lib.container.read(syncRepositoryProvider)->getOrCreateState()).icloudSyncEnabled);
    EXPECT_TRUE(QFile::exists(storage->absolute(kDir + "velkaris_sync_root")));
}

} // namespace
} // namespace velkaris::test
