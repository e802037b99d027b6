/*
 * Drives the proof widgets against the local chain, with real services behind overridden
 * providers. The first test clicks from the entry panel through confirmation and progress to the
 * proven state; the second exports a proof and feeds it to the verify screen in good, altered and
 * unreachable conditions. The network work runs asynchronously, so the tests pump events while
 * they poll or wait on a task. The container, registry, wallet and database are shared within a
 * test through the fixture and are rebuilt for the next one.
 */
#include "core/blockchain/contract_config.h"
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/wallet_service.h"
#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/entry/entry_store_statements.h"
#include "core/refresh/home_refresh.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/entry_registry_service.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "features/proof/presentation/proof_chain_picker.h"
#include "features/proof/presentation/proof_progress_dialog.h"
#include "features/proof/presentation/proof_testnet_info_banner.h"
#include "features/proof/presentation/provable_proof_badge.h"
#include "features/proof/presentation/verify_proof_screen.h"
#include "features/proof/domain/proof_export_package.h"
#include "features/proof/presentation/prove_confirm_dialog.h"
#include "platform/in_memory_key_store.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/process_timeline.h"

#include "local_chain.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace velkaris {
namespace {

// The first visible top-level dialog of type T, waited for.
template <class T>
T* waitForDialog(int limitMs = 10000) {
    // Polls instead of blocking, because the dialog can appear only while this thread handles
    // events. The caller does not own the result, and a timeout gives null, so it must be checked
    // before use.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
        test::pumpEvents(10);
    }
    return nullptr;
}

// The condition is asked once more after the loop, so one that comes true during the last pump
// still counts. On success it therefore runs at least twice and must give the same answer again.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) test::pumpEvents(10);
    return done();
}

// The prove road as a person takes it, from the entry's proof panel to a
// proof on the local chain: confirmation with the chain choice, the six-step
// timeline, the notice and the panel's new state.
class ProveEntryFlowWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path has to be in place before the reset and the init, which load the configuration
        // that the providers below build on.
        qputenv(ContractConfig::kOverrideVariable, QByteArrayLiteral("chain-run/velkaris_contract.json"));
        ContractConfig::reset();
        test::syncWait(initContractConfig());
        LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{
            {11155111, {{}, {}, {QStringLiteral("http://127.0.0.1:9/default")}, {}}}});
        LumivexSession::reset();
        storage = std::make_shared<DesktopFileWalletKeyStorage>(std::make_shared<InMemoryKeyStore>(), support.path());
        wallet = std::make_unique<WalletService>(storage);
        registry.setWallet(wallet.get());
        // Verification retries need no real pause here.
        registry.setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        const QString path = support.file("flow.db");
        db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        db->setOpeningHook(AppDatabase::openingHook());

        // Overrides go in before a widget or test reads the container, so the first read already
        // gets this database and an empty preference store.
        container.overrideWithValue(databaseProvider, db);
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        // Builds the service when it is asked for and takes the chain from the active-chain
        // provider, so the fixture does not fix the network itself. The lambdas hold a raw wallet
        // pointer and `this`, so the service must not outlive the fixture.
        container.overrideWith(proofServiceProvider, [this](Ref& ref) {
            ProofService::Dependencies d;
            d.chain = *ref.watch(activeProofChainProvider);
            WalletService* w = wallet.get();
            d.ensureIdentity = [w] { return w->init(); };
            d.submitterAddress = [w] { return w->addressFull(); };
            d.registerProof = [this](ProofChainProfile chain, QString content, QString binding,
                                     EntryRegistryService::ProgressCallback progress,
                                     EntryRegistryService::SubmittedCallback submitted) {
                return registry.registerProof(std::move(chain), std::move(content), std::move(binding),
                                              std::move(progress), std::move(submitted));
            };
            // These tests check the direct road to a proof, so a request for reconciliation is
            // accepted and dropped.
            d.requestReconciliation = [] {};
            return std::make_shared<ProofService>(db, std::move(d));
        });
    }
    void TearDown() override {
        // The snack bar is reached through static calls, so a banner left standing would carry
        // over into the next test.
        AppSnackBar::hideCurrent();
        LumivexSession::reset();
        LumivexDefaultChains::setOverride(std::nullopt);
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    EntryWithTags entry() {
        EntryWithTags e;
        // The registry outlives a single test, so the text must be new to it. The clock makes it
        // unique to the millisecond; two entries made within the same one would share their
        // content.
        e.entry.content = QStringLiteral("flow proof ") + QString::number(QDateTime::currentMSecsSinceEpoch());
        e.tags = {"WORK"};
        // The lambda works on a copy of the entry, and the row id comes back as the result, so the
        // entry handed to the caller matches its stored row.
        e.entry.id = test::syncWait(db->run([e](SqlConnection& c) {
            NewEntry n{e.entry.content, e.tags, std::nullopt, {}, {}, Instant::systemNow(), Instant::systemNow(),
                       std::nullopt};
            return EntryStoreStatements(c).insertEntry(n);
        }));
        return e;
    }

    test::TempDir support;
    std::shared_ptr<DesktopFileWalletKeyStorage> storage;
    std::unique_ptr<WalletService> wallet;
    EntryRegistryService registry;
    std::shared_ptr<DbWorker> db;
    // Declared last and so destroyed first: the service that the container holds goes before the
    // database, registry and wallet it uses.
    ProviderContainer container;
};

TEST_F(ProveEntryFlowWidgetTest, FromCanBeProvenThroughTheTimelineToProven) {
    QWidget window;
    window.resize(700, 600);
    // The window is the parent and deletes the panel, so the raw pointer is valid until the end of
    // the test.
    auto* panel = new EntryProofPanel(container, entry(), 0, false, &window);
    panel->setGeometry(10, 10, 660, 560);
    window.show();
    // Gives the snack bar a window to appear in; this must precede the proving, whose success
    // notice is checked at the end.
    AppSnackBar::navigatorKey.attach(&window);
    // Taken before the proof starts, as the base for the comparison in the last line.
    const int epochBefore = container.read(proofPanelRefreshEpochProvider)->state();
    ASSERT_TRUE(waitUntil([&] { return !panel->isLoading(); }, 10000));
    EXPECT_EQ(panel->statusTitle(), QStringLiteral("Can be proven"));
    EXPECT_EQ(panel->networkLine()->text(), QStringLiteral("Proof network: Sepolia (testnet)"));
    ASSERT_FALSE(panel->proveButton()->isHidden());

    // The prove button sits in the part that the header opens, so the panel is expanded before the
    // click.
    panel->badge()->tapHeader();
    ASSERT_TRUE(panel->isExpanded());
    QTest::mouseClick(panel->proveButton(), Qt::LeftButton);
    ProveConfirmDialog* confirm = waitForDialog<ProveConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    // Proving counts from the click, not from the confirmation. The button is already disabled
    // while the dialog is open, so a second run cannot start beside this one.
    EXPECT_TRUE(panel->isProving());
    EXPECT_FALSE(panel->proveButton()->isEnabled());
    // Gnosis has no registry on this chain set-up: drawn disabled, taps do nothing.
    ProofChainPicker* picker = confirm->picker();
    EXPECT_FALSE(picker->isOptionEnabled(ProofChainId::gnosis));
    EXPECT_EQ(picker->selected(), ProofChainId::sepolia);
    EXPECT_TRUE(picker->showsTestnetWarning());
    QTest::mouseClick(picker->option(ProofChainId::gnosis), Qt::LeftButton);
    EXPECT_EQ(picker->selected(), ProofChainId::sepolia);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);

    ProofProgressDialog* progress = waitForDialog<ProofProgressDialog>();
    ASSERT_NE(progress, nullptr);
    // The dialog goes away by itself while events are pumped. The guarded pointer turns null if it
    // is deleted, where a plain one would dangle.
    QPointer<ProofProgressDialog> watched(progress);
    bool sawClose = false;
    bool sawAllDone = false;
    int mostDone = 0;
    // Samples the dialog until it disappears, since nothing can be read from it afterwards. The
    // flags stay set once seen and the step count keeps its peak: samples of 2, 5 and 6 leave 6. A
    // state that comes and goes between two polls is missed, so the final state must stay visible
    // for at least one poll.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Must come first: the lines below dereference the pointer.
            if (!watched || !watched->isVisible()) return true;
            sawClose = sawClose || !watched->closeButton()->isHidden();
            sawAllDone = sawAllDone || !watched->doneLabel()->isHidden();
            int done = 0;
            for (const ProcessStepData& s : watched->timeline()->steps())
                done += s.status() == ProcessStepStatus::done ? 1 : 0;
            mostDone = std::max(mostDone, done);
            return false;
        },
        120000));
    EXPECT_TRUE(sawClose);
    EXPECT_TRUE(sawAllDone);
    EXPECT_EQ(mostDone, 6);

    // Both conditions are needed, because the panel loads its record anew and could still show the
    // old status when proving ends.
    ASSERT_TRUE(waitUntil([&] { return !panel->isProving() && !panel->isLoading(); }, 20000));
    EXPECT_EQ(panel->statusTitle(), QStringLiteral("Proven"));
    ASSERT_TRUE(panel->record());
    EXPECT_EQ(panel->record()->status, ProofStatus::confirmed);
    EXPECT_EQ(panel->record()->chainId, 11155111);
    EXPECT_TRUE(panel->proveButton()->isHidden());
    EXPECT_FALSE(panel->certificateButton()->isHidden());
    EXPECT_FALSE(panel->testnetBanner()->isHidden());
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), QStringLiteral("Proof created successfully."));
    // Lists and other open panels hear of the new status.
    EXPECT_GT(container.read(proofPanelRefreshEpochProvider)->state(), epochBefore);
}

// A package exported from a real proof is verified on the chain; the same
// package with its text altered, or a chain that cannot be reached, never
// reads as a verdict on the proof.
TEST_F(ProveEntryFlowWidgetTest, VerifyScreenChecksAnExportedPackageOnTheChain) {
    const EntryWithTags e = entry();
    std::shared_ptr<ProofService> service = container.read(proofServiceProvider);
    const std::optional<ProofRecord> record = test::syncWait(service->proveEntry(e));
    // The on-chain proof number is dereferenced further down, so a record without one stops the
    // test here.
    ASSERT_TRUE(record && record->chainProofId);
    const ProofExportPackage package =
        ProofExportPackage::fromProof(*record, true, e.entry.content, e.entry.title, e.tags, e.entry.source);

    VerifyProofScreen screen(container);
    screen.show();
    screen.jsonInput()->setPlainText(package.toJsonString());
    // The check is awaited directly instead of through a button, so its message is final on the
    // next line.
    test::syncWait(screen.verifyFromJson());
    EXPECT_EQ(screen.verified(), true) << screen.message().toStdString();
    EXPECT_TRUE(screen.message().startsWith(QStringLiteral("Proof verified. Registered ")));
    // The text between the two ends is left unchecked. With proof number 7 the message must end in
    // " (proof #7).".
    EXPECT_TRUE(screen.message().endsWith(QStringLiteral(" (proof #%1).").arg(*record->chainProofId)));

    // Recomputing from the filled fields finds the same registration.
    test::syncWait(screen.verifyFromFields());
    EXPECT_EQ(screen.verified(), true) << screen.message().toStdString();

    ProofExportPackage altered = package;
    // The text changes but the package keeps the hashes of the original, so it contradicts itself
    // and the screen can tell without finding a registration.
    altered.content = *package.content + QStringLiteral(" (edited)");
    screen.jsonInput()->setPlainText(altered.toJsonString());
    test::syncWait(screen.verifyFromJson());
    EXPECT_EQ(screen.message(), QStringLiteral("The content does not match its hashes."));

    // The registry does not know hashes of other words.
    screen.contentInput()->setPlainText(QStringLiteral("never registered"));
    // Here the hashes are computed from the fields, so there is no contradiction to report and the
    // answer has to come from the registry.
    test::syncWait(screen.verifyFromFields());
    EXPECT_EQ(screen.message(), QStringLiteral("No matching proof found on-chain."));

    // A chain that cannot be reached gives its reason, not a verdict.
    ProviderContainer offline;
    // A container of its own keeps the unreachable profile away from the one the first screen
    // uses.
    offline.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    ProofChainProfile unreachable = proofChainProfile(ProofChainId::sepolia);
    // Changes a local copy, so the configured profile stays as it was. The default endpoint set in
    // SetUp leads nowhere either, so a fallback cannot answer in its place.
    unreachable.rpcUrl = QStringLiteral("http://127.0.0.1:9/");
    offline.overrideWithValue(selectedProofChainProvider, std::make_shared<ProofChainProfile>(unreachable));
    // Drops session state from the successful checks above, so that the second screen does not
    // profit from a connection that worked earlier.
    LumivexSession::reset();
    VerifyProofScreen cut(offline);
    cut.show();
    // This is the unaltered package that verified before, which leaves the connection as the cause
    // of the error.
    cut.jsonInput()->setPlainText(package.toJsonString());
    test::syncWait(cut.verifyFromJson());
    EXPECT_EQ(cut.verified(), false);
    EXPECT_TRUE(cut.message().startsWith(QStringLiteral("Error: "))) << cut.message().toStdString();
    LumivexSession::reset();
}

} // namespace
} // namespace velkaris
