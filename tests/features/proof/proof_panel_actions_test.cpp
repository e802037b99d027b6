/*
 * Drives the entry proof panel and the prove flow through real widgets, over a temporary database
 * and a proof service whose registration throws. SetUp writes a chain configuration and puts the
 * test's own database, preferences and service into the container before a panel is built, since
 * panels and flows work through that container. Tests seed rows by SQL, wait on the panel's load
 * counter, click buttons, then read back the clipboard, the saved file, the banner or the flow's
 * result. Dialogs are found by polling the top-level widgets while events are pumped, because the
 * flow is a coroutine that stays suspended while they are open.
 */
#include "core/blockchain/contract_config.h"
#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/security/developer_mode.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/domain/proof_export_package.h"
#include "features/proof/domain/proof_import_parser.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "features/proof/presentation/proof_chain_picker.h"
#include "features/proof/presentation/proof_progress_dialog.h"
#include "features/proof/presentation/proof_testnet_info_banner.h"
#include "features/proof/presentation/provable_proof_badge.h"
#include "features/proof/presentation/prove_confirm_dialog.h"
#include "features/proof/presentation/prove_entry_flow.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/process_timeline.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace velkaris::test {
namespace {

// A service that claims a working chain and whose registration fails at once.
class RefusingProofService : public ProofService {
public:
    using ProofService::ProofService;
    bool isConfigured() const override { return true; }
    QCoro::Task<std::optional<ProofRecord>> proveEntry(EntryWithTags, std::function<void(ProveStep)>) override {
        // Counted before the throw, so a test can tell that registration was attempted even though
        // no record comes back.
        ++calls;
        throw std::runtime_error("bundler unreachable");
        // Never reached, but co_return makes this function a coroutine: the exception is stored in
        // the task and surfaces where the task is awaited, not at the call.
        co_return std::nullopt;
    }
    int calls = 0;
};

// The save dialog answers with a chosen path and remembers what it was asked.
class ChosenSaveLocation : public FileDialogs {
public:
    explicit ChosenSaveLocation(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget*, QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget*, QString, QString suggestedName,
                                                         std::optional<QString>, QStringList) override {
        // Kept so that a test can check the name the caller proposed. The answer is the path given
        // at construction and does not depend on it.
        suggested = suggestedName;
        co_return m_path;
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString, std::optional<QString>) override {
        co_return std::nullopt;
    }
    QString suggested;

private:
    QString m_path;
};

// Gives the first visible top-level widget of type T, pumping events between looks so that the
// code under test can open it. After limitMs it gives null, so callers assert on the result before
// using it.
template <class T>
T* visibleDialog(int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
        pumpEvents(5);
    }
    return nullptr;
}

// Both chains name a registry and a bundler set-up, so either can be chosen.
class ProofPanelActions : public ::testing::Test {
protected:
    void SetUp() override {
        const QString config = dir.file("chains.json");
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray chain =
            "\"VELKARIS_REGISTRY_ADDRESS\": \"0x00000000000000000000000000000000000000aa\", "
            "\"VELKARIS_BUNDLER_URL\": \"https://127.0.0.1:9/\", "
            "\"VELKARIS_PAYMASTER_ADDRESS\": \"0x00000000000000000000000000000000000000bb\", "
            "\"VELKARIS_ACCOUNT_IMPL_ADDRESS\": \"0x00000000000000000000000000000000000000cc\"";
        f.write("{\"proofChains\": {\"sepolia\": {" + chain + "}, \"gnosis\": {" + chain + "}}}");
        f.close();
        // The variable is set before the reset and the new initialisation, so that the
        // initialisation finds this test's file.
        qputenv(ContractConfig::kOverrideVariable, config.toUtf8());
        ContractConfig::reset();
        syncWait(initContractConfig());

        const QString path = dir.file("p.db");
        db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        // Installed before the first statement runs: the database file is new, and the tests
        // insert straight into its tables.
        db->setOpeningHook(AppDatabase::openingHook());
        prefs = std::make_shared<PreferenceStore>();
        container.overrideWithValue(databaseProvider, db);
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        service = std::make_shared<RefusingProofService>(db);
        // The cast hands over the base type and shares ownership; the fixture keeps the derived
        // pointer so that tests can read calls.
        container.overrideWithValue(proofServiceProvider, std::static_pointer_cast<ProofService>(service));
        window.resize(700, 600);
        window.show();
        AppSnackBar::navigatorKey.attach(&window);
    }
    // Undoes what is process-wide, namely the banner, the configuration and the environment
    // variable, so that it does not carry over into the next test. This runs before the members
    // are destroyed, so the banner goes while its window still exists.
    void TearDown() override {
        AppSnackBar::hideCurrent();
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    void sql(const QString& statement) {
        syncWait(db->run([statement](SqlConnection& c) { c.exec(statement); }));
    }
    // Inserts the row and returns a matching value built by hand, not read back. The content goes
    // into the SQL text as it is, so callers pass text without single quotes. The tag is in the
    // returned value only.
    EntryWithTags entry(std::int64_t id, const QString& content) {
        sql(QStringLiteral("INSERT INTO entries (id, title, content, metadata, source, created_at, updated_at) "
                           "VALUES (%1, NULL, '%2', '', '', 1, 1)")
                .arg(id)
                .arg(content));
        EntryWithTags e;
        e.entry.id = id;
        e.entry.content = content;
        e.tags = {"WORK"};
        return e;
    }
    // Waits until no load is running and at least the given number of loads is counted. The
    // counter is needed because a reload may not have begun when the wait starts. After 5 seconds
    // it simply returns, and the expectations that follow report the problem.
    static void settle(EntryProofPanel& p, int loads) {
        QElapsedTimer t;
        t.start();
        while ((p.isLoading() || p.loadCount() < loads) && t.elapsed() < 5000) pumpEvents(5);
    }

    // Declared first and so destroyed last: the directory outlives the worker that has a database
    // file open in it.
    TempDir dir;
    std::shared_ptr<DbWorker> db;
    std::shared_ptr<PreferenceStore> prefs;
    std::shared_ptr<RefusingProofService> service;
    ProviderContainer container;
    // Declared last and so destroyed first: panels parented to it are deleted while the container
    // they were given still exists.
    QWidget window;
};

TEST_F(ProofPanelActions, ConfirmedProofOffersExportsAndFollowsItsEntry) {
    const EntryWithTags first = entry(1, QStringLiteral("proven text"));
    const EntryWithTags second = entry(2, QStringLiteral("other"));
    // Chain 100 and proof number 42 come back further down, in the copied JSON and in the
    // certificate's suggested file name.
    sql("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, chain_id, "
        "chain_proof_id, registered_at, verified_at, created_at) "
        "VALUES (1, 'c1', 'b1', '0xabc', 'confirmed', 100, 42, 1700000000, 1700000100, 10)");
    sql("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, created_at) "
        "VALUES (2, 'c2', 'b2', '', 'failed', 10)");

    // Owned by the window through Qt's parent link, so the test does not delete it.
    auto* panel = new EntryProofPanel(container, first, 0, false, &window);
    panel->setGeometry(0, 0, 680, 580);
    panel->show();
    settle(*panel, 1);
    EXPECT_EQ(panel->statusTitle(), QStringLiteral("Proven"));
    EXPECT_EQ(panel->badge()->statusColor(ProofStatus::confirmed), QColor(0x38, 0x8E, 0x3C));
    EXPECT_TRUE(panel->testnetBanner()->isHidden()); // a Gnosis proof
    EXPECT_TRUE(panel->copyHashesButton()->isHidden());
    EXPECT_FALSE(panel->certificateButton()->isHidden());
    EXPECT_TRUE(panel->proveButton()->isHidden());

    // The panel has to follow the provider at once: the next line reads the button without a
    // reload or an event loop in between.
    container.read(developerModeActiveProvider)->setState(true);
    EXPECT_FALSE(panel->copyHashesButton()->isHidden());
    panel->copyHashesButton()->click();
    const QString hashes = QGuiApplication::clipboard()->text();
    // Read with the import parser instead of compared as text, so the check covers the round trip
    // from export to import.
    const std::optional<ProofExportPackage> copied = ProofImportParser::parse(hashes);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->chainId, 100);
    EXPECT_EQ(copied->proofId, 42);
    EXPECT_EQ(copied->contentHash, QStringLiteral("c1"));
    EXPECT_EQ(copied->registeredAt, Instant::fromSeconds(1700000000));
    // The plain copy leaves the entry's text out; the copy with text, clicked below, is the one
    // that carries it.
    EXPECT_FALSE(copied->content.has_value());
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), QStringLiteral("Proof JSON copied to clipboard."));
    panel->copyWithTextButton()->click();
    EXPECT_EQ(ProofImportParser::parse(QGuiApplication::clipboard()->text())->content, QStringLiteral("proven text"));

    // The certificate goes where the save dialog says, under its own name.
    const QString target = dir.file("saved.pdf");
    // Put in place after the panel was built, so the panel has to ask the container for the
    // dialogs when the button is clicked.
    auto dialogs = std::make_shared<ChosenSaveLocation>(target);
    container.overrideWithValue(fileDialogsProvider, std::static_pointer_cast<FileDialogs>(dialogs));
    panel->certificateButton()->click();
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(target) && t.elapsed() < 10000) pumpEvents(10);
    // The file can exist before the save has finished, so a little more time is given for the
    // content and the banner.
    pumpEvents(50);
    EXPECT_EQ(dialogs->suggested, QStringLiteral("velkaris-proof-certificate-42.pdf"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(5) == "%PDF-");
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), QStringLiteral("Proof certificate PDF saved."));
    EXPECT_FALSE(panel->certificateButton()->isHidden());

    // Another entry: the panel shows that entry's proof, not the old one.
    panel->setEntry(second);
    // The counter runs on across entries: the first entry's load made it 1, so the second entry is
    // shown once it reaches 2.
    settle(*panel, 2);
    EXPECT_EQ(panel->statusTitle(), QStringLiteral("Failed"));
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_FALSE(panel->testnetBanner()->isHidden()); // no chain id: a Sepolia proof
    EXPECT_EQ(panel->proveButton()->text(), QStringLiteral("Create proof"));
    // Developer mode is still on here, so it is the failed proof that keeps the button hidden.
    EXPECT_TRUE(panel->copyHashesButton()->isHidden());
}

TEST_F(ProofPanelActions, CancelKeepsTheChosenChainAndRegistersNothing) {
    // On the stack although it has a parent: it is destroyed at the end of the test, before the
    // window, and takes itself off the window's child list.
    EntryProofPanel panel(container, entry(1, QStringLiteral("x")), 0, false, &window);
    panel.show();
    settle(panel, 1);
    // The task is kept and awaited only after the dialog has been answered; waiting here would
    // block on a click that comes later in this same function.
    auto flow = runProveEntryFlow(&panel, EntryWithTags{}, container);
    ProveConfirmDialog* confirm = visibleDialog<ProveConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    // Nothing stored and a Gnosis registry: Gnosis first.
    EXPECT_EQ(confirm->picker()->selected(), ProofChainId::gnosis);
    EXPECT_FALSE(confirm->picker()->showsTestnetWarning());
    QTest::mouseClick(confirm->picker()->option(ProofChainId::sepolia), Qt::LeftButton);
    EXPECT_TRUE(confirm->picker()->showsTestnetWarning());
    // The choice is stored on the click, before the dialog is answered, which is why cancelling
    // does not take it back.
    EXPECT_EQ(prefs->getString(ProofChainPreferenceNotifier::kPreferenceKey), QStringLiteral("sepolia"));
    confirm->cancelButton()->click();
    const ProveEntryFlowResult result = syncWait(std::move(flow));
    EXPECT_EQ(result, ProveEntryFlowResult::cancelledResult());
    EXPECT_EQ(service->calls, 0);
    EXPECT_EQ(*container.read(selectedProofChainIdProvider), ProofChainId::sepolia);
}

TEST_F(ProofPanelActions, AFailureBeforeAnyStepFailsPrepareTransactionAndStaysOpen) {
    EntryProofPanel panel(container, entry(1, QStringLiteral("x")), 0, false, &window);
    panel.show();
    settle(panel, 1);
    auto flow = runProveEntryFlow(&panel, EntryWithTags{}, container);
    ProveConfirmDialog* confirm = visibleDialog<ProveConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->confirmButton()->click();
    ProofProgressDialog* progress = visibleDialog<ProofProgressDialog>();
    ASSERT_NE(progress, nullptr);
    QElapsedTimer t;
    t.start();
    while (service->calls == 0 && t.elapsed() < 5000) pumpEvents(5);
    pumpEvents(900); // longer than the closing delay of a successful run
    ASSERT_TRUE(progress->isVisible());
    const QList<ProcessStepData> steps = progress->timeline()->steps();
    ASSERT_EQ(steps.size(), 6);
    // The service threw without reporting a step, yet the failure lands on index 2: steps 0 and 1
    // count as done by then, and step 3 has not begun.
    EXPECT_EQ(steps[0].status(), ProcessStepStatus::done);
    EXPECT_EQ(steps[1].status(), ProcessStepStatus::done);
    EXPECT_EQ(steps[2].status(), ProcessStepStatus::failed);
    EXPECT_EQ(steps[2].subtitle(), QStringLiteral("bundler unreachable"));
    EXPECT_EQ(steps[3].status(), ProcessStepStatus::pending);
    EXPECT_FALSE(progress->closeButton()->isHidden());
    progress->closeButton()->click();
    const ProveEntryFlowResult result = syncWait(std::move(flow));
    // A failure is kept apart from a cancellation: the result carries the error text, and the
    // banner repeats it behind a prefix.
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.error, QStringLiteral("bundler unreachable"));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), QStringLiteral("Error: bundler unreachable"));
}

} // namespace
} // namespace velkaris::test
