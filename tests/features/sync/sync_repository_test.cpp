// The device's sync identity and memory on a real database.

#include "core/database/app_database.h"
#include "features/sync/data/sync_repository.h"
#include "support/test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// gtest builds a new fixture for each test, so each one starts with its own directory, database
// file, clock and repository. AppDatabase's opening hook prepares the connection, and the tests
// can then query the tables the application uses with plain SQL.
class SyncRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("sync.db");
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_clock = std::make_shared<FakeClock>(Instant::fromSeconds(1709632800));
        // The host name is read through this at the moment the repository asks, so a test can
        // change m_hostName after SetUp and see the effect.
        m_repo = std::make_unique<SyncRepository>(m_worker, m_clock, [this] { return m_hostName; });
    }
    // gtest calls TearDown before the members are destroyed, so the worker is closed while the
    // directory holding its file still exists.
    void TearDown() override { syncWait(m_worker->close()); }

    // Runs on the worker, so the statement is captured by value. It must yield an integer in its
    // first row; std::get throws for another type. It therefore also serves to read a single
    // integer column.
    std::int64_t count(const QString& sql) {
        auto job = [sql](SqlConnection& c) { return std::get<std::int64_t>(*c.scalar(sql)); };
        return syncWait(m_worker->run(std::move(job)));
    }
    // The fingerprint must already have a row, in the trimmed form in which it is stored.
    std::int64_t publishedAt(const QString& fp) {
        auto job = [fp](SqlConnection& c) {
            return std::get<std::int64_t>(*c.scalar(
                "SELECT published_at FROM published_sync_fingerprints WHERE fingerprint = ?", {fp}));
        };
        return syncWait(m_worker->run(std::move(job)));
    }

    // Declared first and so destroyed last, after the worker and the repository that use the file
    // inside it.
    velkaris::test::TempDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<FakeClock> m_clock;
    std::unique_ptr<SyncRepository> m_repo;
    QString m_hostName = QStringLiteral("studio");
};

TEST_F(SyncRepositoryTest, StateRowIsMadeOnceWithAVersionFourDeviceId) {
    const SyncState first = syncWait(m_repo->getOrCreateState());
    // The third group must begin with 4, the UUID version, and the fourth with 8, 9, a or b, the
    // variant bits. Upper-case digits would not match.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(v4.match(first.deviceId).hasMatch()) << first.deviceId.toStdString();
    EXPECT_EQ(first.id, 1);
    EXPECT_FALSE(first.icloudSyncEnabled);
    EXPECT_FALSE(first.syncInstanceKey);
    // Compares the whole state, so a second call that made a new device id would fail here even if
    // the row count stayed at one.
    EXPECT_EQ(syncWait(m_repo->getOrCreateState()), first);
    EXPECT_EQ(count("SELECT count(*) FROM sync_states"), 1);
}

// Two first calls queued before either has run both find no row; the second
// insert is ignored and both read the one device id.
TEST_F(SyncRepositoryTest, OverlappingFirstCallsShareOneDeviceId) {
    // Both calls are made before either is awaited. Awaiting the first one here would let the
    // second find a finished row, and the overlap would go untested.
    auto a = m_repo->getOrCreateState();
    auto b = m_repo->getOrCreateState();
    const SyncState sa = syncWait(std::move(a));
    const SyncState sb = syncWait(std::move(b));
    EXPECT_EQ(sa.deviceId, sb.deviceId);
    EXPECT_EQ(count("SELECT count(*) FROM sync_states"), 1);
}

TEST_F(SyncRepositoryTest, InstanceKeyIsMadeOnceAndAnEmptyOneIsReplaced) {
    const QString key = syncWait(m_repo->getOrCreateInstanceKey());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch());
    EXPECT_EQ(syncWait(m_repo->getOrCreateInstanceKey()), key);
    EXPECT_EQ(syncWait(m_repo->getOrCreateState()).syncInstanceKey, key);

    // Stores an empty text, not NULL, so the next call has to treat a present but empty key as a
    // missing one.
    auto blank = [](SqlConnection& c) { c.execute("UPDATE sync_states SET sync_instance_key = ''"); };
    syncWait(m_worker->run(std::move(blank)));
    const QString fresh = syncWait(m_repo->getOrCreateInstanceKey());
    EXPECT_EQ(fresh.size(), 32);
    EXPECT_NE(fresh, key);
}

TEST_F(SyncRepositoryTest, UpdatesWriteOnlyTheirColumns) {
    // No state row has been asked for yet, so the first setter also has to work on a database
    // without one.
    syncWait(m_repo->setSyncFolderPath("/data/sync"));
    syncWait(m_repo->setGDriveState(QStringLiteral("me@example.org"), QStringLiteral("folder-1")));
    syncWait(m_repo->setICloudState(true));
    syncWait(m_repo->updatePullState(Instant::fromSeconds(500)));
    // The push follows the pull, so a push that also wrote the pull column would lose the 500
    // checked below. The cursor and the push time differ, 100 and 200, to reveal swapped
    // arguments.
    syncWait(m_repo->updatePushState(Instant::fromSeconds(100), Instant::fromSeconds(200)));
    SyncState s = syncWait(m_repo->getOrCreateState());
    EXPECT_EQ(s.lastExportCursor, Instant::fromSeconds(100));
    EXPECT_EQ(s.lastPushAt, Instant::fromSeconds(200));
    EXPECT_EQ(s.lastPullAt, Instant::fromSeconds(500));
    EXPECT_EQ(s.syncFolderPath, QStringLiteral("/data/sync"));
    EXPECT_EQ(s.gdriveFolderId, QStringLiteral("folder-1"));
    EXPECT_TRUE(s.icloudSyncEnabled);

    // An account without a folder id clears the stored folder id.
    syncWait(m_repo->setGDriveState(QStringLiteral("other@example.org"), std::nullopt));
    s = syncWait(m_repo->getOrCreateState());
    EXPECT_EQ(s.gdriveAccountEmail, QStringLiteral("other@example.org"));
    EXPECT_FALSE(s.gdriveFolderId);
    syncWait(m_repo->clearGDriveState());
    syncWait(m_repo->clearICloudState());
    s = syncWait(m_repo->getOrCreateState());
    EXPECT_FALSE(s.gdriveAccountEmail);
    EXPECT_FALSE(s.icloudSyncEnabled);
    EXPECT_EQ(s.syncFolderPath, QStringLiteral("/data/sync"));
}

TEST_F(SyncRepositoryTest, FingerprintsAreTrimmedFoldedAndKeepTheirFirstTime) {
    // Four inputs leave one row: two become "abc" once trimmed, and the null and the blank one are
    // dropped.
    syncWait(m_repo->markFingerprintsPublished(
        {QStringLiteral("  abc "), QStringLiteral("abc"), QString(), QStringLiteral("   ")}));
    EXPECT_EQ(syncWait(m_repo->publishedFingerprints()), QSet<QString>{QStringLiteral("abc")});
    const std::int64_t first = publishedAt("abc");
    // The clock moves 60000 ms while the column counts seconds, so "def" is stored at first + 60.
    // "abc" already has a row and keeps its time.
    m_clock->advanceMillis(60000);
    syncWait(m_repo->markFingerprintsPublished({QStringLiteral("abc"), QStringLiteral("def")}));
    EXPECT_EQ(publishedAt("abc"), first);
    EXPECT_EQ(publishedAt("def"), first + 60);
    EXPECT_TRUE(syncWait(m_repo->absorbedFingerprints()).isEmpty());

    syncWait(m_repo->absorbFingerprints({QStringLiteral(" "), QString()}));
    EXPECT_EQ(count("SELECT count(*) FROM absorbed_sync_fingerprints"), 0);
    syncWait(m_repo->absorbFingerprints({QStringLiteral("x1")}));
    EXPECT_EQ(syncWait(m_repo->absorbedFingerprints()), QSet<QString>{QStringLiteral("x1")});
}

TEST_F(SyncRepositoryTest, AFileProcessedAgainKeepsOneRowWithTheNewHash) {
    // The file name identifies the row: the second call replaces h1 with h2 and 10 with 20.
    syncWait(m_repo->markFileProcessed("a.tarvodelta", Instant::fromSeconds(10), "h1"));
    syncWait(m_repo->markFileProcessed("a.tarvodelta", Instant::fromSeconds(20), "h2"));
    EXPECT_EQ(count("SELECT count(*) FROM processed_sync_files"), 1);
    EXPECT_EQ(count("SELECT processed_at FROM processed_sync_files"), 20);
    // This check needs name and hash to match, so the replaced h1 no longer counts, while the
    // check by name alone still succeeds.
    EXPECT_FALSE(syncWait(m_repo->isFileProcessed("a.tarvodelta", "h1")));
    EXPECT_TRUE(syncWait(m_repo->isFileProcessed("a.tarvodelta", "h2")));
    EXPECT_TRUE(syncWait(m_repo->isFileNameProcessed("a.tarvodelta")));
    EXPECT_FALSE(syncWait(m_repo->isFileNameProcessed("b.tarvodelta")));
    EXPECT_EQ(syncWait(m_repo->processedFileNames()), QSet<QString>{QStringLiteral("a.tarvodelta")});
}

TEST_F(SyncRepositoryTest, DeviceLabelFallsBackWhenTheHostNameIsMissing) {
    EXPECT_EQ(m_repo->deviceLabel(), "studio");
    m_hostName.clear();
    EXPECT_EQ(m_repo->deviceLabel(), "Velkaris");
    // A host name lookup that throws must not escape from deviceLabel(); it gives the same
    // fallback as an empty name.
    SyncRepository failing(m_worker, m_clock, []() -> QString { throw std::runtime_error("no host"); });
    EXPECT_EQ(failing.deviceLabel(), "Velkaris");
}

} // namespace
