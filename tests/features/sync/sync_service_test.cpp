/*
 * Runs whole sync passes between in-process devices that share one folder, an in-memory Drive or
 * an iCloud container, and checks what ends up in each device's store and in the shared medium.
 * Tests add entries, drive the passes through syncWait and then compare fingerprints, contents,
 * file names and recorded push state. The order of passes matters: a device pushes to a peer only
 * once that peer has published an index, so convergence takes several alternating runs. Failure
 * tests replace a transport to stall, refuse or cancel work at a chosen step, then check that
 * nothing was recorded too early.
 */
#include "core/network/network_exceptions.h"
#include "features/sync/domain/sync_exception.h"
#include "sync_device_fixture.h"
#include "sync_note_snapshot.h"

#include <QDir>
#include <QFile>

namespace velkaris::test {
namespace {

using Session = std::shared_ptr<CloudSyncSessionController>;

// A folder whose index listing or delta writes can be held until released.
class HoldingFolderTransport : public FolderSyncTransport {
public:
    // The directory name and extension must match the ones deltaFiles() and indexFiles() look for,
    // or the assertions on published files would search the wrong place.
    HoldingFolderTransport()
        : FolderSyncTransport(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta")) {}
    // With holdListing set, the call suspends until release is completed, which keeps a run in its
    // planning step for as long as a test wants. The awaited signal is a copy living in the
    // coroutine's own frame.
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderPath) override {
        if (holdListing) {
            const CompletionSignal wait = release;
            co_await wait;
        }
        auto files = co_await FolderSyncTransport::listIndices(folderPath);
        co_return files;
    }
    QCoro::Task<> writeDelta(QByteArray bytes, QString fileName, QString folderPath,
                             bool nameLater = false) override {
        // Other names, such as index files, pass straight through uncounted, so deltaWrites is the
        // number of delta chunks started and not the number of files written.
        if (fileName.endsWith(QLatin1String(".tarvodelta"))) {
            ++deltaWrites;
            // The hook runs before the hold and before the base write, so a test can cancel the
            // session or arm a timer while this chunk is not yet on disk.
            if (onDeltaWrite)
                onDeltaWrite(deltaWrites);
            // Counting is one-based because the increment comes first; the default of 0 therefore
            // never matches and holds nothing.
            if (deltaWrites == holdDeltaWrite) {
                const CompletionSignal wait = release;
                co_await wait;
            }
        }
        co_await FolderSyncTransport::writeDelta(bytes, fileName, folderPath, nameLater);
    }
    QCoro::Task<> settleNames(QString folderPath) override {
        // Recorded before the possible throw, so a refused settle still shows when it was
        // attempted.
        settledAfterWrites.push_back(deltaWrites);
        if (failSettle)
            throw FolderSyncException(QStringLiteral("flush refused"));
        co_await FolderSyncTransport::settleNames(folderPath);
    }
    std::vector<int> settledAfterWrites; // delta writes done at each settle
    bool failSettle = false;
    bool holdListing = false;
    int holdDeltaWrite = 0;
    int deltaWrites = 0;
    std::function<void(int)> onDeltaWrite;
    CompletionSignal release;
};

class SyncServiceTest : public SyncGroupTest {
protected:
    // Points the device at the fixture's shared folder, which makes it a peer of the other joined
    // devices. Tests that need an unconfigured device call device() directly.
    SyncTestDevice& joined(const QString& name) {
        SyncTestDevice& d = device(name);
        syncWait(d.state->setSyncFolderPath(folder()));
        return d;
    }
    // The default session is evaluated anew on each call, so a cancelled session cannot leak into
    // a later run. With seen null the progress reports are dropped; otherwise the vector must
    // outlive the call, which it does because syncWait blocks until the run ends.
    SyncRunResult run(SyncTestDevice& d, std::vector<CloudSyncProgress>* seen = nullptr,
                      Session session = std::make_shared<CloudSyncSessionController>()) {
        return syncWait(d.sync->syncFolderNow(
            [seen](const CloudSyncProgress& p) {
                if (seen)
                    seen->push_back(p);
            },
            kSyncPassword, session));
    }
    // Turns a failed run into its error code. A QCoro task starts when it is created and keeps its
    // exception until awaited, so the throw surfaces inside this try block. Exceptions of another
    // type pass through and fail the test.
    QString failureOf(QCoro::Task<SyncRunResult> task) {
        try {
            syncWait(std::move(task));
        } catch (const SyncException& e) {
            return e.code();
        }
        // Not an error code, so a run that unexpectedly succeeds fails the comparison with a
        // readable message.
        return QStringLiteral("(no failure)");
    }
    static QStringList fingerprints(SyncTestDevice& d) {
        QStringList out;
        for (const QString& fp : syncWait(d.index->localFingerprintSet()))
            out << fp;
        // Sorted so that two devices holding the same fingerprints give equal lists, whatever
        // order the set is iterated in.
        out.sort();
        return out;
    }
    // Compares by text because row ids are local to each device. Duplicates stay in the list, so
    // an entry imported twice would make two devices differ.
    static QStringList contents(SyncTestDevice& d) {
        QStringList out;
        for (const auto& e : syncWait(d.entries->getAllEntriesWithTags()))
            out << e.entry.content;
        out.sort();
        return out;
    }
    // Sorted by name, which puts the chunks of one push in order (c1of3, c2of3, c3of3). A folder
    // that does not exist yet gives an empty list.
    QStringList deltaFiles() const {
        return QDir(folder() + QStringLiteral("/velkaris-sync"))
            .entryList({QStringLiteral("*.tarvodelta")}, QDir::Files, QDir::Name);
    }
    QStringList indexFiles() const {
        return QDir(folder() + QStringLiteral("/velkaris-sync"))
            .entryList({QStringLiteral("*.tarvoidx")}, QDir::Files, QDir::Name);
    }
};

TEST_F(SyncServiceTest, twoDevicesConvergeThroughTheSharedFolderWithPicturesRevisionsAndLaterEdits) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    const auto root = a.add("Trip notes", {"travel"}, QStringLiteral("Trip"));
    QFile pic(a.storage->folderPath() + QStringLiteral("/harbour.png"));
    QDir().mkpath(a.storage->folderPath());
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    // The length is given explicitly: one 0x89 byte plus 17 characters makes 18, the same size
    // that is passed to insertAttachment below.
    pic.write(QByteArray("\x89PNG picture bytes", 18));
    pic.close();
    syncWait(a.entries->insertAttachment(root, "harbour.png", "image", "image/png", "harbour.png", 18));
    // Forked after the picture is attached, so the revision carries a picture row of its own and
    // the attachment check below covers both entries.
    const auto revision = syncWait(a.entries->forkRevisionFromRoot(root));
    syncWait(a.entries->updateEntry(revision, "Trip notes, day two", QStringLiteral("Trip"), QString(),
                                    {"travel"}));
    a.add("Shopping list", {"home"});
    b.add("Idea from the laptop", {"ideas"});

    // Four alternating runs are needed. A first finds no peer and only publishes its index; B then
    // sees it, pushes its idea and publishes its own index; A now imports the idea and pushes its
    // three entries; B's second run imports those.
    run(a);
    run(b);
    run(a);
    const SyncRunResult last = run(b);
    EXPECT_EQ(fingerprints(a), fingerprints(b));
    EXPECT_EQ(contents(a), contents(b));
    EXPECT_TRUE(contents(b).contains("Trip notes, day two"));
    EXPECT_EQ(last.importedEntries, 3); // A's root, revision and list arrive on B's second run
    EXPECT_EQ(run(a), SyncRunResult{}); // then nothing is left to do
    EXPECT_EQ(run(b), SyncRunResult{});
    // The picture rows (root and revision) point at B's own copy of the bytes.
    const auto pictures = syncWait(b.entries->listAllImageAttachments());
    ASSERT_EQ(pictures.size(), syncWait(a.entries->listAllImageAttachments()).size());
    // Without this check two empty lists would match and the loop below would pass without
    // comparing a single picture.
    ASSERT_FALSE(pictures.empty());
    for (const auto& picture : pictures) {
        QFile copy(b.storage->folderPath() + QLatin1Char('/') + picture.relativePath);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("\x89PNG picture bytes", 18));
    }

    // An edit made on B reaches A after runs B, A.
    std::int64_t onB = 0;
    // The id has to be looked up by text on B, since the id returned by an add on one device means
    // nothing on another. A result of 0 means no match.
    for (const auto& e : syncWait(b.entries->getAllEntriesWithTags()))
        if (e.entry.content == "Idea from the laptop")
            onB = e.entry.id;
    ASSERT_NE(onB, 0);
    // Moves B's clock on by one minute, so the edit does not share its time with the entry's first
    // version.
    b.clock->advanceMillis(60000);
    syncWait(
        b.entries->updateEntry(onB, "Idea from the laptop, refined", std::nullopt, QString(), {"ideas"}));
    const SyncRunResult pushed = run(b);
    EXPECT_GE(pushed.pushedEntries, 1);
    ASSERT_TRUE(pushed.firstDeltaFileName.has_value());
    const SyncRunResult pulled = run(a);
    EXPECT_GE(pulled.importedEntries, 1);
    EXPECT_TRUE(contents(a).contains("Idea from the laptop, refined"));
    EXPECT_EQ(fingerprints(a), fingerprints(b));
}

// With no peer index there is nobody to push to, so the run result stays at its default value
// although the device holds an entry. The entry shows up in the published index only.
TEST_F(SyncServiceTest, aDeviceAloneOnlyPublishesItsIndexAndReportsPlanningThenFinalizing) {
    SyncTestDevice& a = joined("a");
    a.add("Only here");
    std::vector<CloudSyncProgress> seen;
    EXPECT_EQ(run(a, &seen), SyncRunResult{});
    // Guards front() and back(), and requires separate first and last reports.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().phase, CloudSyncPhase::planning);
    EXPECT_EQ(seen.back().phase, CloudSyncPhase::finalizing);
    EXPECT_TRUE(seen.back().planIndexOnly);
    EXPECT_EQ(indexFiles(), QStringList{a.instanceKey() + ".tarvoidx"});
    EXPECT_TRUE(deltaFiles().isEmpty());
}

// Uses device() instead of joined(), so no medium is set up. Each of the three entry points must
// refuse with its own code before its first progress report, and the yield priority must be back
// at interactive afterwards.
TEST_F(SyncServiceTest, unconfiguredMediaFailBeforeAnythingIsReportedAndThePriorityComesBack) {
    SyncTestDevice& a = device("a");
    int reports = 0;
    const auto count = [&reports](const CloudSyncProgress&) { ++reports; };
    const auto session = std::make_shared<CloudSyncSessionController>();
    EXPECT_EQ(failureOf(a.sync->syncFolderNow(count, kSyncPassword, session)), "no_folder");
    EXPECT_EQ(failureOf(a.sync->syncGDriveNow(count, kSyncPassword, session, true)), "no_gdrive");
    EXPECT_EQ(failureOf(a.sync->syncICloudNow(count, kSyncPassword, session, true)), "no_icloud");
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(a.sync->activeYieldPriority(), UiYieldPriority::interactive);
    EXPECT_TRUE(indexFiles().isEmpty());
}

// Fails at the index listing, the way a Drive that cannot be reached would, with the low-level
// exception the service has to translate.
class SocketFailingDrive : public InMemoryGDriveSyncTransport {
public:
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString) override {
        throw SocketException(QStringLiteral("Connection refused"));
        // Never reached, but its co_return makes the function a coroutine. The exception is then
        // stored in the task and rethrown where it is awaited, not thrown at the call itself.
        co_return {};
    }
};

TEST_F(SyncServiceTest, aDriveSocketFailureBecomesNetworkUnavailable) {
    SyncTestDevice& a = device("a");
    auto drive = std::make_shared<SocketFailingDrive>();
    // A second service is built over the device's own state and entries. The index service, the
    // plan service built on it and the sync service must all work with the failing drive, or the
    // listing would go to another transport.
    auto index = std::make_shared<SyncIndexService>(a.state, a.entries, m_folder, drive, m_icloud, a.clock,
                                                    m_timers.sleeper());
    auto plans = std::make_shared<SyncPlanService>(index, a.entries, a.state);
    auto service = std::make_shared<SyncService>(a.merge, a.state, m_folder, drive, m_icloud, index, plans,
                                                 a.clock, nullptr, m_timers.sleeper());
    // A configured Drive account gets the run past the no_gdrive check, so it reaches the listing
    // that throws.
    syncWait(a.state->setGDriveState(QStringLiteral("me@example.org"), QStringLiteral("folder-1")));
    EXPECT_EQ(
        failureOf(service->syncGDriveNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>())),
        "network_unavailable");
}

TEST_F(SyncServiceTest, cancelWhilePlanningEndsAtOnceWithoutFinalize) {
    auto holding = std::make_shared<HoldingFolderTransport>();
    // Replaced before the device is created, so that the device's services are built on the
    // holding transport.
    m_folder = holding;
    SyncTestDevice& a = joined("a");
    holding->holdListing = true;
    const auto session = std::make_shared<CloudSyncSessionController>();
    // The timer fires while syncWait waits for the run, when the listing is already suspended. The
    // run must end although the listing has not returned.
    QTimer::singleShot(20, [session] { session->cancel(); });
    EXPECT_EQ(failureOf(a.sync->syncFolderNow({}, kSyncPassword, session)), "cancelled");
    EXPECT_TRUE(indexFiles().isEmpty());
    // Lets the held listing resume and finish instead of staying suspended at the end of the test.
    holding->release.complete();
}

// B has published its index, so A's run pushes its entries in chunks of 25.
class SyncPushTest : public SyncServiceTest {
protected:
    // Sixty entries at 25 a chunk give three chunks of 25, 25 and 10. The holding transport is
    // installed before either device exists. B has no entries, so its run writes no delta and
    // deltaWrites still stands at 0 when A starts pushing.
    void SetUp() override {
        m_folder = holding;
        a = &joined("a");
        b = &joined("b");
        for (int i = 0; i < 60; ++i)
            a->add(QStringLiteral("Entry number %1").arg(i));
        run(*b);
    }
    std::shared_ptr<HoldingFolderTransport> holding = std::make_shared<HoldingFolderTransport>();
    SyncTestDevice* a = nullptr;
    SyncTestDevice* b = nullptr;
};

TEST_F(SyncPushTest, threeChunksShareDeviceAndTimeAndCountOneToThree) {
    std::vector<CloudSyncProgress> seen;
    const SyncRunResult r = run(*a, &seen);
    EXPECT_EQ(r.pushedEntries, 60);
    const QStringList files = deltaFiles();
    ASSERT_EQ(files.size(), 3);
    // Takes the text before the first "_c", so "x_t_c1of3.tarvodelta" gives "x_t". The loop
    // rebuilds each full name from this stem, which proves that the three chunks share it.
    const QString stem = files[0].section(QStringLiteral("_c"), 0, 0);
    EXPECT_TRUE(stem.startsWith(a->deviceId() + "_"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(files[i], QStringLiteral("%1_c%2of3.tarvodelta").arg(stem).arg(i + 1));
    EXPECT_EQ(r.firstDeltaFileName, files[0]);
    // Every pushed fingerprint is marked published, the plan's and the manifests'.
    EXPECT_EQ(syncWait(a->state->publishedFingerprints()).size(), 60);
    EXPECT_TRUE(syncWait(a->state->getOrCreateState()).lastPushAt.has_value());
    const auto pushing = std::find_if(seen.begin(), seen.end(), [](const CloudSyncProgress& p) {
        return p.phase == CloudSyncPhase::pushing && p.pushCompletedChunks == 3;
    });
    // The iterator is dereferenced below, so a missing report has to end the test here.
    ASSERT_NE(pushing, seen.end());
    EXPECT_EQ(pushing->pushTotalChunks, 3);
}

TEST_F(SyncPushTest, aTimeOutOnTheSecondChunkKeepsTheFirstAndRecordsNothing) {
    holding->holdDeltaWrite = 2;
    // The timer is armed from inside the second write but fires only once control is back in the
    // event loop, when that write is already waiting on release. Only then does the simulated
    // clock jump by the upload timeout, so the test never waits that long in real time.
    holding->onDeltaWrite = [this](int n) {
        if (n == 2)
            QTimer::singleShot(10, [this] { m_timers.advance(SyncService::kUploadTimeout); });
    };
    EXPECT_EQ(
        failureOf(a->sync->syncFolderNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>())),
        "transport_timeout");
    // The first chunk was fully written, while the second stopped before reaching the base
    // transport. The file stays, yet no fingerprint or push time may be recorded, because the push
    // as a whole did not complete.
    EXPECT_EQ(deltaFiles().size(), 1);
    EXPECT_TRUE(syncWait(a->state->publishedFingerprints()).isEmpty());
    EXPECT_FALSE(syncWait(a->state->getOrCreateState()).lastPushAt.has_value());
    holding->release.complete();
}

TEST_F(SyncPushTest, theChunkNamesBecomeDurableOnceAllAreWrittenAndBeforeThePushIsRecorded) {
    holding->failSettle = true;
    EXPECT_THROW(syncWait(a->sync->syncFolderNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>())),
                 FolderSyncException);
    // One entry of value 3 means a single settle, made after the third write and not after each
    // chunk.
    EXPECT_EQ(holding->settledAfterWrites, std::vector<int>{3});
    EXPECT_TRUE(syncWait(a->state->publishedFingerprints()).isEmpty());
    EXPECT_FALSE(syncWait(a->state->getOrCreateState()).lastPushAt.has_value());
    // Nothing was recorded, so the next run pushes everything again.
    holding->failSettle = false;
    EXPECT_EQ(run(*a).pushedEntries, 60);
    // The write counter runs on across both runs: three chunks from the refused push plus three
    // written again make 6 at the second settle.
    EXPECT_EQ(holding->settledAfterWrites, (std::vector<int>{3, 6}));
    EXPECT_EQ(syncWait(a->state->publishedFingerprints()).size(), 60);
}

TEST_F(SyncPushTest, cancelBetweenUploadsStopsBeforeTheNextOne) {
    const auto session = std::make_shared<CloudSyncSessionController>();
    // Cancels just before the first chunk is written. That write still goes through, and the run
    // has to notice the cancel before it starts the second one.
    holding->onDeltaWrite = [session](int n) {
        if (n == 1)
            session->cancel();
    };
    EXPECT_EQ(failureOf(a->sync->syncFolderNow({}, kSyncPassword, session)), "cancelled");
    EXPECT_EQ(holding->deltaWrites, 1);
    EXPECT_TRUE(syncWait(a->state->publishedFingerprints()).isEmpty());
}

TEST_F(SyncServiceTest, restoreReimportsEveryFileAndCountsUnchangedEntriesAsDuplicates) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    const std::int64_t fromA = a.add("From A", {"PRIVATE", "RECEIPTS"});
    attachFile(a, fromA, "till.png", noisePng(64, 5));
    attachFile(a, fromA, "till.txt", QByteArray(4000, 'x'));
    b.add("From B", {"IDEAS"});
    // After these three runs the folder holds deltas from both devices: B pushes in the second
    // run, A in the third. A has both entries by then, which makes it the reference for the fresh
    // device below.
    run(a);
    run(b);
    run(a);

    // A device with nothing configured has no source.
    SyncTestDevice& lone = device("lone");
    try {
        syncWait(lone.sync->restoreFromSyncStorage(kSyncPassword));
        ADD_FAILURE() << "no failure";
    } catch (const SyncException& e) {
        EXPECT_EQ(e.code(), "no_sync_source");
    }

    // A's own files and already processed ones are read again.
    const QStringList files = deltaFiles();
    ASSERT_FALSE(files.isEmpty());
    const SyncRestoreResult again = syncWait(a.sync->restoreFromSyncStorage(kSyncPassword));
    // Every delta file is counted as read even though none of them brings A anything new.
    EXPECT_EQ(again.folderFiles, files.size());
    EXPECT_EQ(again.folderImported, 0);
    EXPECT_EQ(again.gdriveFiles + again.icloudFiles, 0);

    // A fresh device gets everything back.
    SyncTestDevice& fresh = joined("fresh");
    const SyncRestoreResult restored = syncWait(fresh.sync->restoreFromSyncStorage(kSyncPassword));
    EXPECT_EQ(restored.folderFiles, files.size());
    EXPECT_EQ(notesOf(fresh), notesOf(a)); // texts, tags and files

    // The wrong password fails on the first file.
    SyncTestDevice& wrong = joined("wrong");
    try {
        syncWait(wrong.sync->restoreFromSyncStorage(QStringLiteral("not the password")));
        ADD_FAILURE() << "no failure";
    } catch (const SyncException& e) {
        EXPECT_EQ(e.code(), "invalid_format");
    }
    // The failure must leave the store empty, with no entry imported before the error is raised.
    EXPECT_TRUE(contents(wrong).isEmpty());
}

TEST_F(SyncServiceTest, aDamagedPeerFileIsSkippedInThePlannedPullAndTheGoodOnesStillArrive) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    a.add("Good entry");
    // B goes first so that its empty index is there when A runs; A then has a peer that lacks the
    // entry and pushes it.
    run(b);
    run(a);
    // Written through the transport under a delta name, so the pull finds it beside the good file
    // and has to cope with bytes that do not decode.
    syncWait(m_folder->writeDelta(QByteArray("not a sync file"), QStringLiteral("zzzz_broken.tarvodelta"),
                                  folder()));
    AppLogBuffer::instance().clear();
    const SyncRunResult r = run(b);
    EXPECT_EQ(r.importedEntries, 1);
    EXPECT_TRUE(contents(b).contains("Good entry"));
    // The damaged file was a candidate only while something was needed.
    EXPECT_FALSE(syncWait(b.state->isFileNameProcessed(QStringLiteral("zzzz_broken.tarvodelta"))));
}

TEST_F(SyncServiceTest, missingPeerDeltasAreMemoisedUntilThePeerFilesChange) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    a.add("Advertised but lost");
    run(b);
    run(a); // pushes A's entry
    // Only the deltas are removed. A's index stays and still advertises the entry, so B keeps
    // wanting a fingerprint that no file can supply.
    for (const QString& f : deltaFiles())
        QFile::remove(folder() + "/velkaris-sync/" + f);
    // A third device's file that decodes but holds nothing B needs.
    syncWait(m_folder->writeDelta(deltaBytes(QStringLiteral("c0ffee"), {QStringLiteral("unrelated")}),
                                  QStringLiteral("c0ffee_decoy.tarvodelta"), folder()));

    run(b);
    // The memo has a key and holds the one fingerprint that could not be found, which the next run
    // reads to avoid another fruitless search.
    ASSERT_TRUE(b.sync->pullMissMemoKey().has_value());
    EXPECT_EQ(b.sync->pullMissMemoFingerprints().size(), 1);

    // Cleared so that the line searched for below can only come from the second run.
    AppLogBuffer::instance().clear();
    run(b);
    const QStringList lines = syncLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("Pull: not retrying 1 fingerprint(s)");
    })) << lines.join("\n").toStdString();

    // A republishes the lost entry: the peer files change, the memo ends.
    run(a);
    // Republishing changes the set of peer files, so the memo no longer applies: B searches again,
    // imports the entry and drops both key and fingerprints.
    const SyncRunResult r = run(b);
    EXPECT_EQ(r.importedEntries, 1);
    EXPECT_FALSE(b.sync->pullMissMemoKey().has_value());
    EXPECT_TRUE(b.sync->pullMissMemoFingerprints().isEmpty());
}

} // namespace
} // namespace velkaris::test

namespace velkaris::test {
namespace {

// The same exchange over the in-memory Drive: manifests in the file
// properties let the pull fetch only what it needs.
TEST_F(SyncServiceTest, twoDevicesConvergeOverDrive) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    // Both devices get the same folder id, which is what makes them peers here; no local sync
    // folder is set.
    for (SyncTestDevice* d : {&a, &b})
        syncWait(d->state->setGDriveState(QStringLiteral("me@example.org"), QStringLiteral("drive-folder")));
    a.add("Drive entry from A");
    b.add("Drive entry from B");
    // Passes an empty progress callback and a fresh session for each run.
    const auto runDrive = [](SyncTestDevice& d) {
        return syncWait(
            d.sync->syncGDriveNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>(), true));
    };
    runDrive(a);
    runDrive(b);
    runDrive(a);
    runDrive(b);
    EXPECT_EQ(contents(a), contents(b));
    EXPECT_TRUE(contents(b).contains("Drive entry from A"));
    EXPECT_EQ(a.sync->activeYieldPriority(), UiYieldPriority::interactive);
}

// The iCloud container: no hashes and no manifests in its listings, index
// files read back through the container's own reads.
TEST_F(SyncServiceTest, twoDevicesConvergeOverICloud) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    for (SyncTestDevice* d : {&a, &b})
        syncWait(d->state->setICloudState(true));
    a.add("iCloud entry from A", {"cloud"});
    b.add("iCloud entry from B");
    const auto runICloud = [](SyncTestDevice& d) {
        return syncWait(d.sync->syncICloudNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>()));
    };
    // The same A, B, A, B order as over the folder, for the same reason: each side needs the
    // other's index before it can push.
    runICloud(a);
    runICloud(b);
    runICloud(a);
    runICloud(b);
    // A file that does not decode may be skipped without failing the run, so convergence alone
    // would not reveal it and the log is searched as well.
    for (const QString& line : syncLogLines())
        EXPECT_FALSE(line.contains("decode failed")) << line.toStdString();
    EXPECT_EQ(fingerprints(a), fingerprints(b));
    EXPECT_EQ(contents(a), contents(b));
    EXPECT_TRUE(contents(a).contains("iCloud entry from B"));
}

} // namespace
} // namespace velkaris::test
