/*
 * Checks when proving is offered or refused, and when the panel reloads. A table feeds the same
 * inputs to canShowProveAction and proofUnavailableUserMessage and requires them to agree: an
 * offer comes without a message, a refusal with one. The other two tests run without a chain set
 * up. In one the flow ends at once with a banner; in the other a panel over a temporary database
 * has to show the newest proof row after each reload.
 */
#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/refresh/home_refresh.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "features/proof/presentation/prove_entry_flow.h"
#include "features/proof/presentation/provable_proof_badge.h"
#include "shared/widgets/app_snack_bar.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace velkaris;

namespace {

// Fixes the answer to true, so the configured cases do not depend on a chain set-up being present.
class ConfiguredProofService : public ProofService {
public:
    using ProofService::ProofService;
    bool isConfigured() const override { return true; }
};

struct ProveActionCase {
    std::optional<ProofStatus> status;
    bool configured;
    bool canCreate;
    bool locked;
    bool offered;
    const char* message; // empty when offered
};

class ProveActionTable : public ::testing::TestWithParam<ProveActionCase> {};

} // namespace

TEST_P(ProveActionTable, OfferOrReason) {
    const ProveActionCase c = GetParam();
    // Built without a database: both functions have to answer from the service's configuration and
    // the arguments, not from stored rows.
    std::shared_ptr<ProofService> service = c.configured ? std::make_shared<ConfiguredProofService>(nullptr)
                                                         : std::make_shared<ProofService>(nullptr);
    EXPECT_EQ(canShowProveAction(*service, c.status, c.canCreate, c.locked), c.offered);
    const std::optional<QString> message =
        proofUnavailableUserMessage(*service, c.status, c.canCreate, c.locked);
    if (c.offered) {
        EXPECT_FALSE(message.has_value());
    } else {
        // Stops the case here when there is no message, because the next line dereferences it.
        ASSERT_TRUE(message.has_value());
        // Only the start is compared, so a case can leave out the rest of the wording. The
        // expected text is UTF-8, as the pending message holds a long dash.
        EXPECT_TRUE(message->startsWith(QString::fromUtf8(c.message))) << message->toStdString();
    }
}

// Without a proof, or with a stale or failed one, the entry can be proven; confirmed and pending
// block it. The two confirmed cases differ only in the lock, and the locked one asks to unlock the
// entry, so the lock is reported ahead of the status.
INSTANTIATE_TEST_SUITE_P(Cases, ProveActionTable,
                         ::testing::Values(ProveActionCase{std::nullopt, true, true, false, true, ""},
                                           ProveActionCase{ProofStatus::stale, true, true, false, true, ""},
                                           ProveActionCase{ProofStatus::failed, true, true, false, true, ""},
                                           ProveActionCase{ProofStatus::confirmed, true, true, false, false,
                                                           "Blockchain proof is active for this entry"},
                                           ProveActionCase{ProofStatus::pending, true, true, false, false,
                                                           "Proof submitted — awaiting confirmation"},
                                           ProveActionCase{ProofStatus::confirmed, true, true, true, false,
                                                           "Unlock this private entry"},
                                           ProveActionCase{
                                               std::nullopt, false, true, false, false,
                                               "Proof is not available in this build (blockchain"},
                                           ProveActionCase{std::nullopt, true, false, false, false,
                                                           "This proof action is currently unavailable."}));

TEST(ProveEntryFlow, WhileProvingIsNotPossibleItSaysSoAndGivesNotConfigured) {
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    QWidget window;
    window.show();
    AppSnackBar::navigatorKey.attach(&window);
    // Can be awaited directly, because the flow has to give up before it opens a dialog that
    // someone would need to answer.
    const ProveEntryFlowResult result =
        test::syncWait(runProveEntryFlow(&window, EntryWithTags{}, container));
    EXPECT_EQ(result, ProveEntryFlowResult::notConfigured());
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->message(),
              QStringLiteral("Proof is not available in this build."));
    // Takes the banner down while the local window it was attached to still exists.
    AppSnackBar::hideCurrent();
}

TEST(EntryProofPanel, ShowsTheNewestStatusAndReloadsOnItsKeyAndTheEpoch) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("p.db"));
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    const auto sql = [&](const QString& statement) {
        test::syncWait(worker->run([statement](SqlConnection& c) { c.exec(statement); }));
    };
    sql("INSERT INTO entries (id, title, content, metadata, source, created_at, updated_at) "
        "VALUES (7, NULL, 'x', '', '', 1, 1)");
    // The creation times rise from row to row, 10, 20 and 30, so each added row is the newest and
    // the one to show after the next load.
    sql("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
        "created_at) "
        "VALUES (7, 'h', 'b', '', 'confirmed', 10)");
    // Needs both conditions: a reload may not have begun when the wait starts, so an idle panel
    // alone proves nothing. It gives up after 5 seconds and leaves the failure to the next
    // expectation.
    const auto settle = [](EntryProofPanel& p, int loads) {
        QElapsedTimer t;
        t.start();
        while ((p.isLoading() || p.loadCount() < loads) && t.elapsed() < 5000)
            test::pumpEvents(5);
    };

    // The id is enough, since the status shown comes from the proof rows in the database.
    EntryWithTags entry;
    entry.entry.id = 7;
    EntryProofPanel panel(container, entry, 0, false);
    panel.show();
    settle(panel, 1);
    EXPECT_EQ(panel.statusTitle(), QStringLiteral("Proven"));
    EXPECT_TRUE(panel.hintText().isEmpty()); // nothing to prove again: no hint is due
    EXPECT_FALSE(panel.isExpanded());

    sql("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
        "created_at) "
        "VALUES (7, 'h2', 'b2', '', 'stale', 20)");
    panel.setReloadToken(0); // the same key: no reload
    // The stale row is already stored at this point, so an unchanged count shows that new data
    // alone does not make the panel load again.
    EXPECT_EQ(panel.loadCount(), 1);
    panel.setReloadToken(1);
    settle(panel, 2);
    EXPECT_EQ(panel.statusTitle(), QStringLiteral("Outdated"));
    EXPECT_TRUE(panel.isExpanded());
    // Unlike a confirmed proof, an outdated one could be made again, so the reason why that is not
    // possible is now due.
    EXPECT_TRUE(panel.hintText().startsWith(QStringLiteral("Proof is not available in this build")));
    // Not configured: the open card says so above the panel's own content,
    // and the outlined button only repeats the reason.
    EXPECT_TRUE(panel.badge()->showsUnavailableNote());
    EXPECT_TRUE(panel.networkLine()->isHidden());
    EXPECT_TRUE(panel.proveButton()->isHidden());
    EXPECT_FALSE(panel.hintButton()->isHidden());

    sql("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
        "created_at) "
        "VALUES (7, 'h3', 'b3', '', 'pending', 30)");
    // The epoch is shared through the container: raising it reloads the panel although its own
    // token is still 1.
    auto epoch = container.read(proofPanelRefreshEpochProvider);
    epoch->setState(epoch->state() + 1);
    settle(panel, 3);
    EXPECT_EQ(panel.statusTitle(), QStringLiteral("Pending"));
}
