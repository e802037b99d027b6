/*
 * Runs proof reconciliation scans against a real database and a fake clock, with the chain queries
 * replaced by lambdas over the fixture's tables. A test adds entries and proof rows, says what the
 * chains know through the registered hashes, failing chains and failed operations, and scans; the
 * summary, the rows, the recorded checks and the lookups made are then examined. The last test
 * puts the auto runner on top of the same service and checks when it starts a scan: not while an
 * editor is open, and unforced only once an hour has passed.
 */
#include "core/database/app_database.h"
#include "core/entry/proof_repository.h"
#include "core/settings/preference_store.h"
#include "core/tasks/interactive_work_gate.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "features/proof/data/proof_reconciliation_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// 2024-03-05 10:00:00 UTC
const Instant kNow = Instant::fromSeconds(1709632800);
constexpr std::int64_t kSepolia = 11155111;
constexpr std::int64_t kGnosis = 100;

// One question put to a chain, kept in the order asked, so tests can check which chain came first
// and which hashes were not sent.
struct LookupCall {
    std::int64_t chainId;
    QString contentHash;
    std::optional<QString> submitter;
};

// Entries and proof rows in a real database; the chains are stand-ins that
// answer from a table of registered hashes.
class ProofReconciliationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("r.db");
        db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        db->setOpeningHook(AppDatabase::openingHook());
        clock = std::make_shared<FakeClock>(kNow);
        entries = std::make_shared<EntriesRepository>(db, clock, AttachmentDedupe::storedFileDigest(m_dir.file("a")));
    }

    // Builds a service whose callbacks read the fixture's members at call time, so a test can
    // change the chain set-up between scans. They hold this, so the fixture must outlive the
    // service.
    ProofReconciliationService service() {
        ProofReconciliationService::Dependencies d;
        d.db = db;
        d.entries = entries;
        d.clock = clock;
        d.profiles = [this](ProofChainId id) {
            ProofChainProfile p = ProofChainProfile::defaults(id);
            // Set explicitly so that rows, registered hashes and lookups can all be keyed by the
            // two constants, whatever the default profile holds.
            p.chainId = id == ProofChainId::gnosis ? kGnosis : kSepolia;
            const bool configured = id == ProofChainId::gnosis ? gnosisConfigured : sepoliaConfigured;
            if (configured) {
                p.registryAddress = QStringLiteral("0x00000000000000000000000000000000000000aa");
                p.bundlerUrl = QStringLiteral("https://127.0.0.1:1/");
                p.paymasterAddress = p.registryAddress;
                p.accountImplAddress = p.registryAddress;
            }
            return p;
        };
        d.lookup = [this](ProofChainProfile chain, QString content, QString, std::optional<QString> submitter)
            -> QCoro::Task<std::optional<OnChainProofLookup>> {
            // Recorded before the failure check, so a lookup that throws still counts as asked.
            lookups.push_back({chain.chainId, content, submitter});
            // A throw means the chain gave no answer, while null below means it answered that the
            // hash is not registered. The service has to keep the two apart: only a real answer
            // may fail a row or be recorded as a check.
            if (failingChains.contains(chain.chainId)) throw std::runtime_error("chain down");
            const auto it = registered.find({chain.chainId, content});
            if (it == registered.end()) co_return std::nullopt;
            co_return it->second;
        };
        d.receipt = [this](ProofChainProfile, QString hash) -> QCoro::Task<std::optional<UserOpReceipt>> {
            if (!failedOps.contains(hash)) co_return std::nullopt;
            UserOpReceipt r;
            r.success = false;
            co_return r;
        };
        return ProofReconciliationService(std::move(d));
    }

    // Uses a new service for each scan, so what one scan leaves for the next has to be in the
    // database. The local keeps the service alive until its coroutine has finished.
    ProofReconciliationSummary scan(bool force) {
        ProofReconciliationService s = service();
        return syncWait(s.reconcile(force));
    }

    std::int64_t addEntry(const QString& content, QStringList tags = {"NOTE"}) {
        return syncWait(entries->addEntry(content, tags, std::nullopt, {}));
    }
    // Taken from the entry as stored at the time of the call, so the same id gives different
    // hashes after an edit.
    SnapshotHashes hashesOf(std::int64_t id) {
        return ProofVerifier::hashesFor(*syncWait(entries->getEntryWithTags(id)));
    }
    // Runs f on the worker with a repository that lives only for that call, so f must return
    // values and not references into the repository.
    template <class F> auto proofs(F f) {
        return syncWait(db->run([f](SqlConnection& c) {
            ProofRepository repo(c);
            return f(repo);
        }));
    }
    // Takes the row through the repository's own transitions: pending first, then submitted if
    // there is an operation hash, then confirmed or failed. The row stores the hashes of the
    // current text, so a test for an edited entry adds its row before the edit.
    std::int64_t addRow(std::int64_t entryId, ProofStatus status, Instant created,
                        std::optional<QString> userOpHash = std::nullopt, std::optional<std::int64_t> chainId = kSepolia,
                        bool verified = false) {
        const SnapshotHashes h = hashesOf(entryId);
        return proofs([=](ProofRepository& r) {
            const auto id = r.insertPending(entryId, h.contentHash, h.bindingHash, "0xabc", chainId, created);
            if (userOpHash) r.markSubmittedPending(id, *userOpHash);
            if (status == ProofStatus::confirmed) r.markVerified(id, 1, created, created);
            if (status == ProofStatus::confirmed && !verified) {
                // as a row reads after a registration confirmed elsewhere
                return id;
            }
            if (status == ProofStatus::failed) r.markFailed(id);
            return id;
        });
    }
    ProofRecord latest(std::int64_t entryId) {
        // Dereferenced without a check, so the entry must have at least one proof row.
        return *proofs([=](ProofRepository& r) { return r.getLatestProof(entryId); });
    }
    void registerOn(std::int64_t chainId, std::int64_t entryId, std::int64_t proofId) {
        // Keyed by the hash of the current text; calling this after an edit registers the new
        // text, not the one an older row was made for.
        registered[{chainId, hashesOf(entryId).contentHash}] = OnChainProofLookup{proofId, kNow.plusSeconds(-60), std::nullopt};
    }

    TempDir m_dir;
    std::shared_ptr<DbWorker> db;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<EntriesRepository> entries;
    bool sepoliaConfigured = true;
    bool gnosisConfigured = false;
    std::map<std::pair<std::int64_t, QString>, OnChainProofLookup> registered;
    QSet<std::int64_t> failingChains;
    QSet<QString> failedOps;
    std::vector<LookupCall> lookups;
};

TEST_F(ProofReconciliationTest, ForcedScanSettlesEveryKindOfRow) {
    const auto provenElsewhere = addEntry("proven on another device");
    const auto abandoned = addEntry("never reached the bundler");
    const auto young = addEntry("registration still starting");
    const auto failedOp = addEntry("bundler says failed");
    const auto submitted = addEntry("submitted, not yet seen");
    const auto settled = addEntry("settled");
    const auto edited = addEntry("proven then edited");

    registerOn(kSepolia, provenElsewhere, 41);
    // Exactly one hour old and without an operation hash, so the scan gives it up. The next row is
    // one second younger and stays pending, which fixes the limit as inclusive.
    addRow(abandoned, ProofStatus::pending, kNow.plusSeconds(-3600));
    addRow(young, ProofStatus::pending, kNow.plusSeconds(-3599));
    // Only a minute old, far below the hour, but its operation has a failed receipt, and that
    // settles it at once.
    addRow(failedOp, ProofStatus::pending, kNow.plusSeconds(-60), QString("0xop1"));
    failedOps.insert("0xop1");
    addRow(submitted, ProofStatus::pending, kNow.plusSeconds(-7200), QString("0xop2"));
    addRow(settled, ProofStatus::confirmed, kNow.plusSeconds(-60));
    const auto editedRow = addRow(edited, ProofStatus::confirmed, kNow.plusSeconds(-60));
    // The proof row still holds the hashes of the old text, and that mismatch makes it outdated.
    syncWait(db->run([edited](SqlConnection& c) {
        c.execute("UPDATE entries SET content = 'changed' WHERE id = ?", {edited});
        return 0;
    }));
    registerOn(kSepolia, edited, 42); // the new text was proven elsewhere too

    const ProofReconciliationSummary summary = scan(true);
    // Seven entries less the settled one make 6. Two were found on a chain, provenElsewhere and
    // edited, and two failed, abandoned and failedOp; young and submitted are counted but stay as
    // they were.
    EXPECT_EQ(summary, (ProofReconciliationSummary{6, 2, 2}));

    const ProofRecord discovered = latest(provenElsewhere);
    EXPECT_EQ(discovered.status, ProofStatus::confirmed);
    EXPECT_EQ(discovered.chainProofId, 41);
    EXPECT_EQ(discovered.chainId, kSepolia);
    // This is the time of the scan; the registration itself was set a minute earlier by
    // registerOn.
    EXPECT_EQ(discovered.verifiedAt, kNow);
    EXPECT_EQ(latest(abandoned).status, ProofStatus::failed);
    EXPECT_EQ(latest(young).status, ProofStatus::pending);
    EXPECT_EQ(latest(failedOp).status, ProofStatus::failed);
    EXPECT_EQ(latest(submitted).status, ProofStatus::pending) << "an operation hash waits for its receipt";
    EXPECT_EQ(latest(edited).chainProofId, 42);
    EXPECT_EQ(proofs([=](ProofRepository& r) { return r.getLatestProofs({edited}); }).size(), 1);
    // Read by its own id, because latest() now gives the newer row that the scan added for the
    // changed text.
    const auto staleStatus = syncWait(db->run([editedRow](SqlConnection& c) {
        return std::get<QString>(*c.scalar("SELECT status FROM entry_proofs WHERE id = ?", {editedRow}));
    }));
    EXPECT_EQ(staleStatus, "stale");
    for (const LookupCall& call : lookups) EXPECT_NE(call.contentHash, hashesOf(settled).contentHash);

    // Lookups without result were recorded for the current text.
    const auto checks = proofs([=](ProofRepository& r) { return r.getProofChecks({young, submitted, provenElsewhere}); });
    EXPECT_EQ(checks.value(young), (ProofCheck{kNow, hashesOf(young).contentHash}));
    EXPECT_TRUE(checks.contains(submitted));
    EXPECT_FALSE(checks.contains(provenElsewhere));
}

TEST_F(ProofReconciliationTest, AnUnansweredLookupDefersWithoutWritingAnything) {
    gnosisConfigured = true;
    failingChains.insert(kGnosis);
    const auto abandoned = addEntry("old pending");
    // Two hours old, without an operation hash or a chain: had both chains answered that nothing
    // is registered, this row would have failed.
    addRow(abandoned, ProofStatus::pending, kNow.plusSeconds(-7200), std::nullopt, std::nullopt);
    // Sepolia does answer, but one chain without an answer is enough to leave the row open: it is
    // counted, and neither confirmed nor failed.
    EXPECT_EQ(scan(true), (ProofReconciliationSummary{1, 0, 0}));
    EXPECT_EQ(latest(abandoned).status, ProofStatus::pending);
    EXPECT_TRUE(proofs([=](ProofRepository& r) { return r.getProofChecks({abandoned}); }).isEmpty());
    // Gnosis first when the row names no chain; the failure moved on to Sepolia.
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[0].chainId, kGnosis);
    EXPECT_EQ(lookups[1].chainId, kSepolia);
    EXPECT_EQ(lookups[0].submitter, "0xabc");
}

TEST_F(ProofReconciliationTest, ChainOrderAndThrottleAndLimit) {
    gnosisConfigured = true;
    const auto onSepolia = addEntry("sepolia row");
    addRow(onSepolia, ProofStatus::failed, kNow.plusSeconds(-10), std::nullopt, kSepolia);
    // Also leaves the recorded check, dated kNow, from which the 59 and 60 minutes below are
    // measured.
    scan(true);
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups[0].chainId, kSepolia) << "the row's own chain is asked first";

    // Checked 59 minutes ago: skipped unless forced; at 60 minutes asked again.
    lookups.clear();
    clock->set(kNow.plusSeconds(59 * 60));
    EXPECT_EQ(scan(false).entries, 0);
    clock->set(kNow.plusSeconds(60 * 60));
    EXPECT_EQ(scan(false).entries, 1);

    // These 29 and the first entry make 30, more than one scan takes. The limit is 25, as the last
    // summary below spells out: 31 entries by then, 25 counted.
    for (int i = 0; i < 29; ++i) addEntry(QString("more %1").arg(i));
    EXPECT_EQ(scan(true).entries, ProofReconciliationService::kMaxCandidates);

    // No chain with a registry: counted, nothing written.
    sepoliaConfigured = gnosisConfigured = false;
    const auto quiet = addEntry("no chains");
    EXPECT_EQ(scan(true), (ProofReconciliationSummary{25, 0, 0}));
    EXPECT_TRUE(proofs([=](ProofRepository& r) { return r.getProofChecks({quiet}); }).isEmpty());
}

// The runner, with a scan over the test's database.
class TestRunner : public ProofReconciliationAutoRunner {
public:
    // Shortens both waits so that the test gets through them in milliseconds of real time; the
    // hour between scans is measured on the fake clock.
    explicit TestRunner(ProviderContainer* c) : ProofReconciliationAutoRunner(c) {
        setRequestSoonDelayForTest(std::chrono::milliseconds(20));
        setEditorWatchIntervalForTest(std::chrono::milliseconds(10));
    }
};

TEST_F(ProofReconciliationTest, ForcedTickDuringAnEditorRunsOnceTheEditorCloses) {
    ProviderContainer container;
    auto prefs = std::make_shared<PreferenceStore>();
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    container.overrideWithValue<Clock>(clockProvider, clock);
    TestRunner runner(&container);
    int scans = 0;
    // Called when the runner starts a scan, so the counter shows whether a tick led to one.
    runner.setServiceFactory([this, &scans] {
        ++scans;
        return std::make_shared<ProofReconciliationService>(service());
    });
    addEntry("watched");

    // The gate is reached through static calls, so this needs the matching leave below, or later
    // tests would find an editor open.
    InteractiveWorkGate::enter();
    // The tick returns without a scan but is not dropped: the runner remembers it and watches for
    // the editor to close.
    syncWait(runner.runTick(true));
    EXPECT_EQ(scans, 0) << "nothing runs while an editor is open";
    EXPECT_TRUE(runner.isWaitingForEditors());
    pumpEvents(60);
    EXPECT_EQ(scans, 0);
    InteractiveWorkGate::leave();
    // Two waits in this order: first until the scan has started, then until it has ended. Waiting
    // on isRunning() alone could pass before the start, and the last-run time is read right after.
    for (int i = 0; i < 100 && scans == 0; ++i) pumpEvents(10);
    for (int i = 0; i < 100 && runner.isRunning(); ++i) pumpEvents(10);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(prefs->getInt(ProofReconciliationAutoRunner::kLastRunKey), kNow.millis());

    // Not forced and less than an hour later: no scan.
    clock->set(kNow.plusSeconds(3599));
    syncWait(runner.runTick(false));
    EXPECT_EQ(scans, 1);
    // Exactly 3600 seconds after the stored run, so the hourly limit is inclusive; one second less
    // was refused above.
    clock->set(kNow.plusSeconds(3600));
    syncWait(runner.runTick(false));
    EXPECT_EQ(scans, 2);
    runner.stopForegroundTimer();
}

} // namespace
} // namespace velkaris::test
