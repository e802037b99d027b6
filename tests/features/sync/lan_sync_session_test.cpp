/*
 * Runs whole Wi-Fi sync sessions through the sync service, with real devices on both ends but a
 * scripted transport between them. The service hands the transport its callbacks; the transport
 * calls them in protocol order and returns the result that the service then merges, records and
 * counts. A test sets the script's fields first, runs a session as client or host, and then looks
 * at the reported progress, the result and the stored state of the device. A client session is one
 * call, while a host session is started, met by the peer and then finalized, in that order. Many
 * tests run for both roles, since the outcome should be the same.
 */
#include "core/backup/backup_bundle_identity.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/domain/sync_exception.h"
#include "sync_device_fixture.h"

namespace velkaris::test {
namespace {

// A Wi-Fi transport that plays the peer from a script: it reads this
// device's catalog, asks the preparation for what the peer lacks (when the
// script says so), takes the prepared files or not, and hands over the files
// the peer sends. As host it waits until the test lets the peer arrive.
class ScriptedLanTransport : public LanSyncTransport {
public:
    // Handed to the service as the files received, and only if the session gets to its end.
    std::vector<LanReceivedBlob> incoming;
    // Without a value the preparation is never asked for, which differs from a peer that lacks an
    // empty set.
    std::optional<QSet<QString>> peerLacks;
    bool peerTakesFiles = true;
    // The code of the failure that ends the session after the preparation and before any received
    // file is handed over.
    std::optional<QString> failure;
    // Runs immediately before the preparation is asked for, the moment at which the tests cancel a
    // session or drop its connection.
    std::function<void()> beforePrepare;
    // What the preparation is told to stop by; none: the caller's own.
    std::shared_ptr<LanSyncSessionController> sessionGiven;

    // Kept from the latest call, so a test can look at what the service passed in once the session
    // is over.
    Callbacks local;
    std::optional<LanQrPayload> payload;
    // Filled only when a preparation succeeds; one that was stopped throws and leaves it as it
    // was.
    std::optional<LanHostPreparedOutbound> prepared;
    std::shared_ptr<LanHostHandle> host;
    // Stays at -1 until a session has loaded the catalog, which tells an empty catalog from one
    // never asked for.
    int catalogSize = -1;
    bool stopped = false;

    // Runs the whole script at once. The controller is ignored here, so a client's cancellation
    // takes effect only through the preparation that the service carries out.
    QCoro::Task<LanSyncSessionResult> connectClient(Callbacks callbacks, LanQrPayload scanned,
                                                    std::shared_ptr<LanSyncSessionController>) override {
        local = std::move(callbacks);
        payload = scanned;
        LanSyncSessionResult result = co_await session();
        co_return result;
    }
    // Only makes the handle and keeps it; the script itself waits for peerArrives(). Cancelling
    // the handle leads to stop(), which notes that it was called.
    QCoro::Task<std::shared_ptr<LanHostHandle>> startHost(Callbacks callbacks) override {
        local = std::move(callbacks);
        LanQrPayload code{QStringLiteral("192.168.1.20"),  40404,          QStringLiteral("session-1"),
                          QStringLiteral("secret"),        local.deviceId, local.deviceLabel,
                          Instant::fromSeconds(1709633100)};
        host = std::make_shared<LanHostHandle>(code, [this] { return stop(); });
        // A copy: co_return would move the member out.
        std::shared_ptr<LanHostHandle> started = host;
        co_return started;
    }
    // Plays the host's session and puts its outcome, good or bad, into the handle, where the
    // finalizing call picks it up. Needs a started host, since the handle comes from there.
    // Exceptions of the session go into the handle and not to whoever awaits this task.
    QCoro::Task<> peerArrives() {
        try {
            LanSyncSessionResult result = co_await session();
            host->complete(std::move(result));
        } catch (...) {
            host->fail(std::current_exception());
        }
    }

private:
    QCoro::Task<> stop() {
        stopped = true;
        co_return;
    }
    // The script for both roles, in fixed order: report the phase, load the catalog, prepare what
    // the peer lacks, fail if told to, hand over the files. A failure therefore comes after the
    // preparation, and the incoming files are then never seen by the service.
    QCoro::Task<LanSyncSessionResult> session() {
        if (local.onProgress)
            local.onProgress(LanSyncProgress::of(LanSyncPhase::preparing));
        const EntryCatalog catalog = co_await local.loadLocalCatalog();
        catalogSize = static_cast<int>(catalog.fingerprints.size());
        LanSyncSessionResult result;
        if (peerLacks) {
            if (beforePrepare)
                beforePrepare();
            auto preparing = local.prepareOutbound(*peerLacks, sessionGiven);
            prepared = co_await std::move(preparing);
            // The entry count is reported even if the peer takes nothing; the number of files sent
            // is what tells the two cases apart.
            result.outboundEntryCount = prepared->entryCount;
            if (peerTakesFiles)
                result.sentFileCount = static_cast<int>(prepared->blobs.size());
        }
        if (failure)
            throw LanSyncException(*failure);
        result.receivedBlobs = incoming;
        co_return result;
    }
};

enum class Role { client, host };

// "me" runs the session; "peer" only writes the files that arrive.
class LanSessionTest : public SyncGroupTest {
protected:
    // Three entries against two, so the counts tell where entries came from: 2 means nothing was
    // merged, 5 means all of the peer's were added.
    void SetUp() override {
        peer = &device("peer");
        me = &device("me");
        for (const char* text : {"Peer one", "Peer two", "Peer three"})
            peer->add(text);
        me->add("Mine one");
        me->add("Mine two");
        // The service gets the same transport object that the fixture holds, so a test can still
        // change the script after this.
        service = std::make_shared<SyncService>(me->merge, me->state, m_folder, m_drive, m_icloud, me->index,
                                                me->plans, me->clock, nullptr, m_timers.sleeper(),
                                                SyncService::ICloudAvailability{}, lan);
    }

    // A delta of a device's whole library as a received file; the announced
    // hash is not the bytes' own, so the test sees which one is recorded.
    LanReceivedBlob fileOf(SyncTestDevice& from, const QString& deviceId, bool withFingerprints = true,
                           const QString& password = kSyncPassword, int number = 1) {
        // The given device id decides whether the receiver takes the file for its own or for a
        // peer's, whatever library the entries come from. The number moves the export time by a
        // second and changes the announced hash, so two files of one test stay distinct.
        SyncDelta delta;
        delta.deviceId = deviceId;
        delta.exportedAt = Instant::fromSeconds(1709632800 + number);
        delta.bundle = syncWait(from.merge->collectFullBundle());
        delta.appVersion = delta.bundle.appVersion;
        // Without the list, the receiver has to work the fingerprints out from the entries.
        if (withFingerprints)
            delta.entryFingerprints = fingerprintsOf(delta.bundle);
        LanReceivedBlob blob;
        blob.bytes = syncWait(SyncDeltaCodec::encodeInBackground(delta, password));
        blob.meta.fileName = delta.fileName();
        blob.meta.deviceId = deviceId;
        blob.meta.sha256 = QStringLiteral("announced-%1").arg(number);
        blob.meta.exportedAt = delta.exportedAt;
        blob.meta.byteLength = blob.bytes.size();
        return blob;
    }
    // Sorted and without repeats, so the result can be compared directly with the list inside a
    // delta, whatever order the map had.
    static QStringList fingerprintsOf(const BackupBundle& bundle) {
        QStringList out;
        const auto fps = BackupBundleIdentity::backupFingerprints(bundle);
        for (auto it = fps.cbegin(); it != fps.cend(); ++it)
            out << it.value();
        out.sort();
        out.removeDuplicates();
        return out;
    }

    // Plays one complete session in either role and returns its result; a failure comes out as the
    // service's exception. The controller matters to the client only, as a host is started without
    // one.
    SyncRunResult runSession(
        Role role, std::vector<LanSyncProgress>* seen = nullptr,
        std::shared_ptr<LanSyncSessionController> controller = std::make_shared<LanSyncSessionController>()) {
        // Progress is dropped when no list was given, so the callback is valid in either case.
        const auto onProgress = [seen](const LanSyncProgress& p) {
            if (seen)
                seen->push_back(p);
        };
        if (role == Role::client) {
            const LanQrPayload scanned{QStringLiteral("192.168.1.30"),
                                       40500,
                                       QStringLiteral("s"),
                                       QStringLiteral("secret"),
                                       QStringLiteral("peer-id"),
                                       QStringLiteral("Peer"),
                                       Instant::fromSeconds(1709633100)};
            return syncWait(service->syncLanClient(onProgress, kSyncPassword, scanned, controller));
        }
        const LanHostStart start = syncWait(service->startLanHost(onProgress, kSyncPassword));
        // The peer's coroutine starts running here, before the service is asked to finalize, so
        // the handle may already hold the outcome by then. It is awaited at the end, so it is
        // finished before the result is returned.
        QCoro::Task<> arriving = lan->peerArrives();
        const SyncRunResult result =
            syncWait(service->finalizeLanHostSession(start.handle, onProgress, kSyncPassword));
        syncWait(std::move(arriving));
        return result;
    }
    // Turns the failure into text with its kind in front: a session that broke gives lan:closed,
    // for example, and a file that could not be read gives sync:invalid_format. Exceptions of
    // other types pass through and fail the test.
    QString failureOf(Role role, std::shared_ptr<LanSyncSessionController> controller =
                                     std::make_shared<LanSyncSessionController>()) {
        try {
            runSession(role, nullptr, controller);
        } catch (const LanSyncException& e) {
            return QStringLiteral("lan:") + e.code();
        } catch (const SyncException& e) {
            return QStringLiteral("sync:") + e.code();
        }
        return QStringLiteral("(no failure)");
    }
    // Empty as long as no session has written a pull time.
    std::optional<Instant> lastPullAt() { return syncWait(me->state->getOrCreateState()).lastPullAt; }
    int myEntries() { return static_cast<int>(syncWait(me->entries->getAllEntriesWithTags()).size()); }

    std::shared_ptr<ScriptedLanTransport> lan = std::make_shared<ScriptedLanTransport>();
    SyncTestDevice* peer = nullptr;
    SyncTestDevice* me = nullptr;
    std::shared_ptr<SyncService> service;
};

class LanSessionRoleTest : public LanSessionTest, public ::testing::WithParamInterface<Role> {};

INSTANTIATE_TEST_SUITE_P(Roles, LanSessionRoleTest, ::testing::Values(Role::client, Role::host),
                         [](const auto& info) { return info.param == Role::client ? "client" : "host"; });

TEST_P(LanSessionRoleTest, aPeerThatSendsNothingMergesNothingAndLeavesThePullTimeAlone) {
    // The buffer is shared by the whole program, so a line from an earlier test could otherwise
    // satisfy the search below.
    AppLogBuffer::instance().clear();
    std::vector<LanSyncProgress> seen;
    const SyncRunResult r = runSession(GetParam(), &seen);
    // Equal to a default result, so every count is zero and no file name is set.
    EXPECT_EQ(r, SyncRunResult{});
    EXPECT_FALSE(lastPullAt().has_value());
    EXPECT_TRUE(
        syncLogLines(QStringLiteral("LAN"))
            .contains(QStringLiteral("[LAN] INF Merge complete: 0 file(s), 0 imported, 0 already local")))
        << syncLogLines(QStringLiteral("LAN")).join("\n").toStdString();
    // With no files the merging phase is not reported at all, not even as 0 of 0.
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const LanSyncProgress& p) { return p.phase == LanSyncPhase::merging; }));
    ASSERT_FALSE(seen.empty());
    // The service reports this phase itself, ahead of the first one that comes from the transport.
    EXPECT_EQ(seen.front(), LanSyncProgress::of(GetParam() == Role::client ? LanSyncPhase::connecting
                                                                           : LanSyncPhase::waitingForPeer));
    // The transport got this device's side: its id, label and catalog.
    EXPECT_EQ(lan->local.deviceId, me->deviceId());
    EXPECT_EQ(lan->local.deviceLabel, me->state->deviceLabel());
    EXPECT_EQ(lan->catalogSize, 2);
}

// Which of the received files this device merges, records and counts.
struct ReceivedCase {
    const char* name;
    // The unused second slot of a case with one file is zero-filled and so reads as peerFile. Only
    // the file count tells how many slots are meant.
    enum File { peerFile, peerFileWithoutList, ownFile, wrongPassword } files[2];
    int fileCount;
    // Empty when the session should succeed, otherwise the text that failureOf() returns.
    QString failure;
    // Compared only when the session succeeds, as a failed one returns no result to count from.
    int imported;
    int entriesAfter;
    bool pullTimeWritten;
};

class LanReceivedTest : public LanSessionTest,
                        public ::testing::WithParamInterface<std::tuple<Role, ReceivedCase>> {};

TEST_P(LanReceivedTest, mergesRecordsAndCountsWhatArrived) {
    const auto& [role, c] = GetParam();
    // The files are made in the order of the case and numbered from 1, so each one has its own
    // export time and announced hash.
    for (int i = 0; i < c.fileCount; ++i) {
        switch (c.files[i]) {
        case ReceivedCase::peerFile:
            lan->incoming.push_back(fileOf(*peer, peer->deviceId(), true, kSyncPassword, i + 1));
            break;
        case ReceivedCase::peerFileWithoutList:
            lan->incoming.push_back(fileOf(*peer, peer->deviceId(), false, kSyncPassword, i + 1));
            break;
        case ReceivedCase::ownFile:
            lan->incoming.push_back(fileOf(*me, me->deviceId(), true, kSyncPassword, i + 1));
            break;
        case ReceivedCase::wrongPassword:
            lan->incoming.push_back(fileOf(*peer, peer->deviceId(), true, QStringLiteral("other"), i + 1));
            break;
        }
    }
    std::vector<LanSyncProgress> seen;
    if (c.failure.isEmpty()) {
        const SyncRunResult r = runSession(role, &seen);
        EXPECT_EQ(r.importedEntries, c.imported);
        EXPECT_EQ(r.skippedDuplicates, 0);
        EXPECT_FALSE(r.firstDeltaFileName.has_value());
        std::vector<LanSyncProgress> merging;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(merging),
                     [](const LanSyncProgress& p) { return p.phase == LanSyncPhase::merging; });
        std::vector<LanSyncProgress> expected;
        // One report before the first file and one after each, so one file gives 0 of 1 and 1 of
        // 1. The lists must match exactly, which also rules out repeated or swapped reports.
        for (int i = 0; i <= c.fileCount; ++i)
            expected.push_back(LanSyncProgress::merging(i, c.fileCount));
        EXPECT_EQ(merging, expected);
    } else {
        EXPECT_EQ(failureOf(role), c.failure);
    }
    // Checked after failures too: files merged before the damaged one have to stay.
    EXPECT_EQ(myEntries(), c.entriesAfter);
    EXPECT_EQ(lastPullAt().has_value(), c.pullTimeWritten);

    // A merged or skipped file is recorded under the hash its sender
    // announced; one that failed is not recorded at all.
    for (int i = 0; i < c.fileCount; ++i) {
        const LanReceivedBlob& f = lan->incoming[static_cast<std::size_t>(i)];
        // Looks up the announced hash. As it differs from the hash of the bytes, finding it proves
        // that the announced one was stored.
        const bool recorded = syncWait(me->state->isFileProcessed(f.meta.fileName, f.meta.sha256));
        EXPECT_EQ(recorded, c.files[i] != ReceivedCase::wrongPassword) << "file " << i;
    }
    // The peer's fingerprints are absorbed, from the file's list or, without
    // one, from its rows; an own file absorbs nothing.
    const QSet<QString> absorbed = syncWait(me->state->absorbedFingerprints());
    // Two own entries plus three of the peer's make 5, so this holds exactly for the cases in
    // which a peer file was merged, including the one that fails on its second file.
    const bool peerMerged = c.entriesAfter == 5;
    for (const QString& fp : fingerprintsOf(syncWait(peer->merge->collectFullBundle())))
        EXPECT_EQ(absorbed.contains(fp), peerMerged);
    // A session never records what it sent.
    EXPECT_FALSE(syncWait(me->state->getOrCreateState()).lastPushAt.has_value());
}

// The pull time depends on the session and not on new entries: an own file imports 0 and leaves 2
// entries, yet the time is written, because the file was handled. With a damaged second file the
// count rises to 5 and the time still stays unwritten.
const ReceivedCase kReceivedCases[] = {
    {"peerFile", {ReceivedCase::peerFile}, 1, {}, 3, 5, true},
    {"withoutFingerprintList", {ReceivedCase::peerFileWithoutList}, 1, {}, 3, 5, true},
    {"ownFileCountsAsHandled", {ReceivedCase::ownFile}, 1, {}, 0, 2, true},
    {"wrongPassword", {ReceivedCase::wrongPassword}, 1, "sync:invalid_format", 0, 2, false},
    // The first file stays merged and recorded, the pull time is not written.
    {"damagedSecondFile",
     {ReceivedCase::peerFile, ReceivedCase::wrongPassword},
     2,
     "sync:invalid_format",
     0,
     5,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanReceivedTest,
                         ::testing::Combine(::testing::Values(Role::client, Role::host),
                                            ::testing::ValuesIn(kReceivedCases)),
                         [](const auto& info) {
                             // Gives names such as client_peerFile. Test names must be unique and
                             // made of letters, digits and underscores, which the case names have
                             // to respect as well.
                             return std::string(std::get<0>(info.param) == Role::client ? "client_"
                                                                                        : "host_") +
                                    std::get<1>(info.param).name;
                         });

TEST_P(LanSessionRoleTest, pushedEntriesCountOnlyWhenThePeerTookTheFiles) {
    const OrderedStringSet mine = syncWait(me->index->localFingerprintSet());
    // The peer lacks everything this device has, so both entries have to be prepared.
    lan->peerLacks = QSet<QString>(mine.begin(), mine.end());
    // The refusing peer comes first. As that run records nothing as sent, the second run has to
    // prepare the same two entries again.
    for (const bool takes : {false, true}) {
        lan->peerTakesFiles = takes;
        std::vector<LanSyncProgress> seen;
        const SyncRunResult r = runSession(GetParam(), &seen);
        ASSERT_TRUE(lan->prepared.has_value());
        EXPECT_EQ(lan->prepared->entryCount, 2);
        ASSERT_EQ(lan->prepared->blobs.size(), 1u);
        EXPECT_EQ(lan->prepared->blobs[0].meta.deviceId, me->deviceId());
        EXPECT_TRUE(lan->prepared->newestUpdatedAt.has_value());
        // Both runs prepare two entries, but only files the peer took make them count as pushed.
        EXPECT_EQ(r.pushedEntries, takes ? 2 : 0);
        EXPECT_EQ(r.importedEntries, 0);
        // The preparation reports to the session's own progress.
        EXPECT_NE(std::find(seen.begin(), seen.end(), LanSyncProgress::of(LanSyncPhase::collecting)),
                  seen.end());
        // A single file, reported once before and once after its encryption.
        EXPECT_NE(std::find(seen.begin(), seen.end(), LanSyncProgress::encrypting(0, 1)), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), LanSyncProgress::encrypting(1, 1)), seen.end());
    }
    // The prepared file decodes as this device's delta with its two entries.
    const SyncDelta sent = syncWait(SyncDeltaCodec::decode(lan->prepared->blobs[0].bytes, kSyncPassword));
    EXPECT_EQ(sent.bundle.entries.size(), 2u);
    // The list in the file must equal the sorted fingerprints of the entries it carries, so both
    // content and order are fixed.
    EXPECT_EQ(QStringList(sent.entryFingerprints), fingerprintsOf(sent.bundle));
    // Nothing of what was sent is recorded on this side.
    const SyncState state = syncWait(me->state->getOrCreateState());
    EXPECT_FALSE(state.lastPushAt.has_value());
    EXPECT_FALSE(state.lastExportCursor.has_value());
    EXPECT_TRUE(syncWait(me->state->publishedFingerprints()).isEmpty());
}

TEST_P(LanSessionRoleTest, aSessionFailurePassesUnchangedAndNothingIsMerged) {
    lan->incoming.push_back(fileOf(*peer, peer->deviceId()));
    // Thrown when the file above is ready but not yet handed over, so the service must not find
    // anything to merge.
    lan->failure = QStringLiteral("pairing_failed");
    EXPECT_EQ(failureOf(GetParam()), "lan:pairing_failed");
    EXPECT_EQ(myEntries(), 2);
    EXPECT_FALSE(lastPullAt().has_value());
}

// A client's controller stops the preparation: cancelled by the user, or
// closed when the connection drops while the files are made.
TEST_F(LanSessionTest, anAbortedClientStopsThePreparationWithItsOwnCode) {
    const OrderedStringSet mine = syncWait(me->index->localFingerprintSet());
    lan->peerLacks = QSet<QString>(mine.begin(), mine.end());
    for (const bool cancel : {true, false}) {
        const auto controller = std::make_shared<LanSyncSessionController>();
        // Captured by value, since the transport keeps this function after the turn of the loop
        // that made it has ended.
        lan->beforePrepare = [controller, cancel] {
            cancel ? controller->cancel() : controller->connectionLost();
        };
        // Cleared first, so that being empty below says something about this turn.
        lan->prepared.reset();
        // The script names no controller, so the preparation goes by the one the client was
        // started with. It is already stopped when the preparation begins, and its reason decides
        // the code.
        EXPECT_EQ(failureOf(Role::client, controller), cancel ? "lan:cancelled" : "lan:closed");
        EXPECT_FALSE(lan->prepared.has_value());
    }
}

// A host has no controller of its own: the one its transport gives the
// preparation stops it when the connection goes, and nothing more of it is
// reported.
TEST_F(LanSessionTest, aHostsPreparationStopsWhenItsConnectionGoes) {
    const OrderedStringSet mine = syncWait(me->index->localFingerprintSet());
    lan->peerLacks = QSet<QString>(mine.begin(), mine.end());
    const auto given = std::make_shared<LanSyncSessionController>();
    // Reaches the preparation as an argument from the transport, the only way a host's preparation
    // learns that its connection is gone.
    lan->sessionGiven = given;
    lan->beforePrepare = [given] { given->connectionLost(); };
    std::vector<LanSyncProgress> seen;
    try {
        runSession(Role::host, &seen);
        ADD_FAILURE() << "the host session did not fail";
    } catch (const LanSyncException& e) {
        EXPECT_EQ(e.code(), "closed");
    }
    EXPECT_FALSE(lan->prepared.has_value());
    // The stop comes before the first file is made, so not even 0 of 1 may be reported for
    // encryption.
    for (const LanSyncProgress& p : seen)
        EXPECT_NE(p.phase, LanSyncPhase::encrypting);
}

TEST_F(LanSessionTest, aCancelledHostFailsItsSessionWithCancelledAndStops) {
    lan->incoming.push_back(fileOf(*peer, peer->deviceId()));
    // Started without a peer arriving, so the session stays open until it is cancelled.
    const LanHostStart start = syncWait(service->startLanHost({}, kSyncPassword));
    EXPECT_EQ(start.handle->qrPayload().deviceId, me->deviceId());
    // Fires while the call below is waiting, because that wait runs the event loop. The captured
    // copy keeps the handle alive until then, and the task returned by cancel() is not awaited.
    QTimer::singleShot(10, [handle = start.handle] { (void)handle->cancel(); });
    try {
        syncWait(service->finalizeLanHostSession(start.handle, {}, kSyncPassword));
        ADD_FAILURE() << "the host session did not fail";
    } catch (const LanSyncException& e) {
        EXPECT_EQ(e.code(), "cancelled");
    }
    EXPECT_TRUE(lan->stopped);
    // A peer that still arrives changes nothing.
    syncWait(lan->peerArrives());
    // The late session ran to its end with a file to hand over, but the handle had already failed,
    // so the library keeps its two entries.
    EXPECT_EQ(myEntries(), 2);
}

// Until the Wi-Fi channel exists, no session can be made.
TEST_F(LanSessionTest, theStandInTransportFailsEverySessionWithConnectFailed) {
    // Built without the last arguments, so the service falls back on its default transport.
    auto standIn = std::make_shared<SyncService>(me->merge, me->state, m_folder, m_drive, m_icloud, me->index,
                                                 me->plans, me->clock);
    // Tries the client first and then the host. Both must fail with the same code, and for the
    // host this already happens on starting.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                syncWait(standIn->syncLanClient({}, kSyncPassword, LanQrPayload{},
                                                std::make_shared<LanSyncSessionController>()));
            else
                syncWait(standIn->startLanHost({}, kSyncPassword));
            ADD_FAILURE() << "no failure";
        } catch (const LanSyncException& e) {
            EXPECT_EQ(e.code(), "connect_failed");
        }
    }
}

} // namespace
} // namespace velkaris::test
