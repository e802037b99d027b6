/*
 * Drives the identity settings page and the wallet link flow through their widgets: it clicks
 * named buttons, answers the dialogs that open and reads back what the labels show. A fixture
 * object supplies the wallet, key store, save dialog, URL opener and router, so outcomes are
 * compared with the wallet's own state as well as with the screen. Most of the work behind a click
 * finishes in later turns of the event loop, which is why the tests pump events or wait for a
 * condition before they look. Labels and buttons are looked up again by object name after each
 * change, because a rebuilt screen replaces its widgets.
 */
#include "features/proof/identity_fixture.h"

#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/presentation/identity_screen.h"
#include "features/proof/presentation/restore_backup_dialog.h"
#include "features/proof/presentation/secret_reveal_warning_dialog.h"
#include "features/proof/presentation/wallet_link_flow.h"
#include "features/proof/presentation/wallet_link_screen.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/confirm_action_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QToolButton>

namespace velkaris {
namespace {

using test::IdentityFixture;
using test::syncWait;
using test::waitFor;

// The text of the shown label of that name (a rebuilt screen shows its new
// content on the next turn of the event loop and drops the old one).
QString labelText(QWidget* root, const char* name) {
    test::pumpEvents(10);
    // The first visible match wins. With no match the result is a null string, which compares
    // equal to an empty one, so callers compare against a text that isn't empty.
    for (QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name)))
        if (label->isVisibleTo(root)) return label->text();
    return QString();
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves this helper only: the
// calling test goes on and fails at its next check.
template <class Button> void clickNamed(QWidget* root, const char* name) {
    test::pumpEvents(10);
    Button* shown = nullptr;
    // Here the last visible match is kept, while labelText() takes the first one.
    for (Button* button : root->findChildren<Button*>(QString::fromLatin1(name)))
        if (button->isVisibleTo(root)) shown = button;
    ASSERT_NE(shown, nullptr) << name;
    // click() does nothing on a disabled button, so a test that relies on the effect also needs
    // the button to be enabled by now.
    shown->click();
}

class IdentityScreenTest : public ::testing::Test {
protected:
    // Opens the page and waits until its status lookup has ended, so tests start from settled
    // labels. It uses EXPECT because the ASSERT macros can't be used in a function that returns a
    // value.
    IdentityScreen* openLoaded() {
        auto* screen = f.open<IdentityScreen>(QStringLiteral("/settings/identity"));
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(waitFor([screen] { return !screen->isLoading(); }));
        return screen;
    }
    // GoogleTest builds a new test object for each test, so an identity made or restored in one
    // test isn't carried by this member into the next.
    IdentityFixture f;
};

TEST_F(IdentityScreenTest, FirstOpenShowsProgressThenTheNewIdentityWithSecretsHidden) {
    // The page as it first stands, before any event is handled: the wallet
    // may come up within the first events once its threads are running.
    f.router->go(QStringLiteral("/settings/identity"));
    // Looked up without pumping events first, since one turn of the loop could already end the
    // loading state that is checked next.
    auto* screen = f.view.findChild<IdentityScreen*>();
    ASSERT_NE(screen, nullptr);
    // The account status waits for the identity and its delegation.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("identityStatusProgress")), nullptr);
    f.view.show();
    ASSERT_TRUE(waitFor([screen] { return !screen->isLoading(); }));

    EXPECT_EQ(labelText(screen, "identityAccountStatus"), QStringLiteral("Will activate on first proof"));
    EXPECT_EQ(labelText(screen, "identitySourceLabel"), QStringLiteral("Local key (generated on this device)"));
    EXPECT_EQ(labelText(screen, "identityAddress"), f.wallet->addressFull());
    // The mask shows six groups of four dots and the key below sixteen bullets (U+2022). Neither
    // is taken from the secret's text.
    EXPECT_EQ(labelText(screen, "identityPhrase"), QStringLiteral("•••• •••• •••• •••• •••• ••••"));
    EXPECT_EQ(labelText(screen, "identityKey"), QString(16, QChar(0x2022)));
    EXPECT_EQ(labelText(screen, "identityNetwork"), QStringLiteral("Sepolia (testnet)"));
    EXPECT_EQ(labelText(screen, "identityFees"), QStringLiteral("Proof is not available in this build."));
    // The card must not exist at all for a locally made identity; a card that is merely hidden
    // would fail this check.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("identityOwnerCard")), nullptr);
    // No registry is configured: no registry button.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("identityRegistryButton")), nullptr);
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("identityBackupButton"))->isEnabled());
}

TEST_F(IdentityScreenTest, SecretsShowOnlyAfterTheCountdownAndHideWithoutAsking) {
    auto* screen = openLoaded();
    // Both secrets are read from the wallet itself, so the comparison after the reveal doesn't
    // rest on what the screen claims.
    const QString phrase = *syncWait(f.wallet->exportMnemonicPhrase());
    const QString key = *syncWait(f.wallet->exportPrivateKeyHex());

    // Cancelled warning: still hidden.
    clickNamed<QToolButton>(screen, "identityPhraseVisibility");
    auto* warning = test::findModal<SecretRevealWarningDialog>();
    ASSERT_NE(warning, nullptr);
    warning->cancelButton()->click();
    // Gives the cancelled flow time to run to its end; reading the state at once could miss a
    // reveal that comes late.
    test::pumpEvents(20);
    EXPECT_FALSE(screen->isSecretVisible());
    EXPECT_EQ(labelText(screen, "identityPhrase"), QStringLiteral("•••• •••• •••• •••• •••• ••••"));

    // The confirm button stays disabled for ten seconds.
    clickNamed<QToolButton>(screen, "identityKeyVisibility");
    warning = test::findModal<SecretRevealWarningDialog>();
    ASSERT_NE(warning, nullptr);
    // A second warning starts again from ten, whatever happened to the first one.
    EXPECT_EQ(warning->confirmButton()->text(), QStringLiteral("Show in 10s"));
    // tick() is called by hand, so the test doesn't wait for real seconds. Nine ticks take the
    // count from 10 to 1 with the button still disabled; the tenth, after the loop, enables it.
    for (int second = 1; second < 10; ++second) {
        warning->tick();
        EXPECT_FALSE(warning->confirmButton()->isEnabled()) << second;
        // Clicking the disabled button must not close the dialog, which the visibility check on
        // the next line proves.
        warning->confirmButton()->click();
        EXPECT_TRUE(warning->isVisible());
    }
    EXPECT_EQ(warning->confirmButton()->text(), QStringLiteral("Show in 1s"));
    warning->tick();
    EXPECT_TRUE(warning->confirmButton()->isEnabled());
    EXPECT_EQ(warning->confirmButton()->text(), QStringLiteral("Show secret"));
    warning->confirmButton()->click();
    ASSERT_TRUE(waitFor([screen] { return screen->isSecretVisible(); }));
    test::pumpEvents(20);
    // The warning was opened from the key's button, yet the phrase is shown too: one visible state
    // covers both secrets.
    EXPECT_EQ(labelText(screen, "identityPhrase"), phrase);
    // The wallet exports the key without a prefix and the screen puts 0x in front of it.
    EXPECT_EQ(labelText(screen, "identityKey"), QStringLiteral("0x") + key);

    // Hiding asks nothing and hides both.
    clickNamed<QToolButton>(screen, "identityPhraseVisibility");
    test::pumpEvents(20);
    EXPECT_EQ(test::findModal<SecretRevealWarningDialog>(), nullptr);
    EXPECT_FALSE(screen->isSecretVisible());
    EXPECT_EQ(labelText(screen, "identityKey"), QString(16, QChar(0x2022)));
}

// Walks the whole restore path in one go: the replace question, a refused key with the dialog left
// open, then a good key typed into that same dialog.
TEST_F(IdentityScreenTest, PastedKeyPayloadRestoresAfterTheReplaceQuestion) {
    auto* screen = openLoaded();
    const QString before = f.wallet->addressFull();

    clickNamed<QPushButton>(screen, "identityRestoreButton");
    auto* replace = test::findModal<ConfirmActionDialog>();
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->objectName(), QStringLiteral("replaceIdentityDialog"));
    replace->confirmButton()->click();
    // The paste dialog opens only once the flow resumes after the confirmation, so it has to be
    // waited for.
    ASSERT_TRUE(waitFor([] { return test::findModal<RestoreBackupDialog>() != nullptr; }));
    auto* dialog = test::findModal<RestoreBackupDialog>();

    // A key one digit short is refused under the field; nothing changes.
    dialog->field()->setPlainText(QStringLiteral("velkaris:wallet:0x") + test::kIdentityJunkKey.left(63));
    dialog->restoreButton()->click();
    // The waiting ends on the error text, so the unchanged address is checked after the refusal
    // and not before the input was handled.
    ASSERT_TRUE(waitFor([dialog] { return !dialog->errorLine()->text().isEmpty(); }));
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Invalid backup key format"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(f.wallet->addressFull(), before);

    // The prefix is accepted in capitals as well; the refused attempt above used small letters, so
    // its error came from the key's length.
    dialog->field()->setPlainText(QStringLiteral("VELKARIS:WALLET:0x") + test::kIdentityJunkKey);
    dialog->restoreButton()->click();
    // The notice marks the end of the restore. The wallet and the labels are read only after it.
    ASSERT_TRUE(waitFor([] { return test::currentNotice() == QStringLiteral("Identity restored."); }));
    EXPECT_EQ(f.wallet->addressFull(), test::kIdentityJunkAddress);
    EXPECT_EQ(labelText(screen, "identitySourceLabel"), QStringLiteral("Restored from backup"));
    EXPECT_EQ(labelText(screen, "identityAddress"), test::kIdentityJunkAddress);
    // A key payload carries no phrase.
    EXPECT_EQ(labelText(screen, "identityPhrase"),
              QStringLiteral("No recovery phrase stored (legacy key — use private key backup)."));
}

TEST_F(IdentityScreenTest, CancelledReplaceQuestionKeepsTheIdentity) {
    auto* screen = openLoaded();
    const QString before = f.wallet->addressFull();
    clickNamed<QPushButton>(screen, "identityRestoreButton");
    auto* replace = test::findModal<ConfirmActionDialog>();
    ASSERT_NE(replace, nullptr);
    replace->cancelButton()->click();
    // That something does not open can't be waited for, so events are pumped for a while to give a
    // wrongly opened restore dialog the chance to appear.
    test::pumpEvents(50);
    EXPECT_EQ(test::findModal<RestoreBackupDialog>(), nullptr);
    EXPECT_EQ(f.wallet->addressFull(), before);
}

TEST_F(IdentityScreenTest, WalletDerivedIdentityShowsItsOwnerAndNoPhrase) {
    syncWait(f.wallet->init());
    const QString owner = test::kIdentityJunkAddress;
    // The owner's address belongs to the key that signs, so the signature over the derivation
    // message matches the owner it is passed with.
    syncWait(f.wallet->restoreFromWalletSignature(
        owner, test::personalSignature(buildWalletDerivationMessage(owner), test::kIdentityJunkKey)));
    // Drops the loaded identity, so the page has to load it anew and the source and owner it shows
    // come from what was stored.
    f.wallet->resetSession();
    auto* screen = openLoaded();
    EXPECT_EQ(labelText(screen, "identitySourceLabel"), QStringLiteral("Derived from external wallet (recoverable)"));
    EXPECT_EQ(labelText(screen, "identityOwner"), owner);
    EXPECT_EQ(labelText(screen, "identityPhrase"),
              QStringLiteral("No recovery phrase stored (legacy key — use private key backup)."));
}

TEST_F(IdentityScreenTest, CopyAndExplorerUseTheFullAddress) {
    auto* screen = openLoaded();
    clickNamed<QToolButton>(screen, "identityCopyAddress");
    EXPECT_EQ(QApplication::clipboard()->text(), f.wallet->addressFull());
    EXPECT_EQ(test::currentNotice(), QStringLiteral("Address copied"));
    clickNamed<QToolButton>(screen, "identityOpenExplorer");
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_EQ(f.opener->openedUrls.size(), 1);
    // Only the end of the URL and its scheme are pinned here, so the explorer's host can change
    // without breaking this test.
    EXPECT_TRUE(f.opener->openedUrls.first().toString().endsWith(f.wallet->addressFull()));
    EXPECT_EQ(f.opener->openedUrls.first().scheme(), QStringLiteral("https"));
}

TEST_F(IdentityScreenTest, ChainSwitchFollowsWithoutANewLookup) {
    QFile config(f.dir.file(QStringLiteral("chains.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Only Gnosis gets a registry address. That makes the registry button a sign of the selected
    // chain: absent on Sepolia, present after the switch.
    config.write(R"({"proofChains": {"gnosis": {"VELKARIS_CHAIN_ID": 100,
        "VELKARIS_REGISTRY_ADDRESS": "0x00000000000000000000000000000000000000aa"}}})");
    // Closed before loading, so that the buffered text is on disk when the configuration is read
    // by file name.
    config.close();
    ContractConfig::load(config.fileName());
    // The chain is set before the page opens, so the test doesn't depend on which chain would be
    // preferred when nothing was chosen.
    setSelectedProofChain(f.container, ProofChainId::sepolia);
    auto* screen = openLoaded();
    EXPECT_EQ(labelText(screen, "identityNetwork"), QStringLiteral("Sepolia (testnet)"));
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("identityRegistryButton")), nullptr);

    setSelectedProofChain(f.container, ProofChainId::gnosis);
    // Checked straight after the switch and before events are pumped; a new account lookup would
    // show up here as loading.
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(labelText(screen, "identityNetwork"), QStringLiteral("Gnosis Chain"));
    clickNamed<QPushButton>(screen, "identityRegistryButton");
    ASSERT_EQ(f.opener->openedUrls.size(), 1);
    EXPECT_EQ(f.opener->openedUrls.first().toString(),
              QStringLiteral("https://gnosisscan.io/address/0x00000000000000000000000000000000000000aa"));
}

// The backup flow: its three outcomes as notices, and the busy mark cleared
// after each.
struct BackupOutcomeCase {
    // When set, the save dialog is given no path, which stands for the user cancelling it.
    bool cancelSave;
    // When set, the wallet can't produce an identity although a save path is ready.
    bool noIdentity;
    const char* notice; // "%1" stands for the saved path
};

class IdentityBackupOutcome : public IdentityScreenTest, public ::testing::WithParamInterface<BackupOutcomeCase> {};

TEST_P(IdentityBackupOutcome, NoticeTellsWhatHappened) {
    const BackupOutcomeCase c = GetParam();
    const QString path = f.dir.file(QStringLiteral("backup.pdf"));
    if (!c.cancelSave) f.dialogs->savePath = path;
    // The page is loaded while the key store still works. If the store failed earlier, the test
    // would exercise opening the page and not the backup.
    auto* screen = openLoaded();
    if (c.noIdentity) {
        // The key store refuses: the identity cannot be loaded or made.
        f.keyStore->setFailing(true);
        // Without this the wallet could go on using the identity it already holds, and the failing
        // store would never be asked.
        f.wallet->resetSession();
    }
    // The call returns while its question is still open, which lets the test find the dialog and
    // answer it.
    auto running = screen->backupPdf();
    auto* ask = test::findModal<ConfirmActionDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->confirmButton()->text(), QStringLiteral("Create backup PDF"));
    ask->confirmButton()->click();
    ASSERT_TRUE(waitFor([] { return !test::currentNotice().isEmpty(); }));
    // Only the success text holds %1; in the other two notices replace() finds nothing and leaves
    // them as they are.
    EXPECT_EQ(test::currentNotice(), QString::fromUtf8(c.notice).replace(QStringLiteral("%1"), path));
    EXPECT_FALSE(screen->isBackupBusy());
    // A file may exist only if the save went ahead and there was an identity. In the third case a
    // path was chosen, yet nothing may be written there.
    EXPECT_EQ(QFile::exists(path), !c.cancelSave && !c.noIdentity);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, IdentityBackupOutcome,
                         ::testing::Values(BackupOutcomeCase{false, false, "Backup saved to %1"},
                                           // A cancelled save wrote nothing and must not claim a ready PDF.
                                           BackupOutcomeCase{true, false, "Backup not saved."},
                                           BackupOutcomeCase{false, true, "Error: No wallet to back up"}));

// Without the page's address the screen says what is missing and never
// starts the web engine; going back links nothing. (The packaged
// configuration always names a WalletConnect project.)
struct NotConfiguredCase {
    const char* projectId;
    const char* linkUrl;
    const char* text;
    // When true, the test also clicks the button and expects linkUrl to be opened unchanged.
    bool browserButton;
};

class WalletLinkNotConfigured : public ::testing::TestWithParam<NotConfiguredCase> {
protected:
    // The variable belongs to the whole process, so it would reach later tests. The destructor's
    // body runs before f is destroyed, so the variable is gone before the directory it points
    // into.
    ~WalletLinkNotConfigured() override { qunsetenv(ContractConfig::kOverrideVariable); }
    IdentityFixture f;
};

TEST_P(WalletLinkNotConfigured, SaysWhatIsMissingAndBackLinksNothing) {
    const NotConfiguredCase c = GetParam();
    QFile config(f.dir.file(QStringLiteral("contract.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Both values go into one arg() call, which fills the places in a single pass; a value that
    // itself held %2 would not be replaced again.
    config.write(QStringLiteral(R"({"VELKARIS_WALLETCONNECT_PROJECT_ID": "%1", "VELKARIS_WALLET_LINK_URL": "%2"})")
                     .arg(QString::fromUtf8(c.projectId), QString::fromUtf8(c.linkUrl))
                     .toUtf8());
    config.close();
    // Set before the flow starts, so the link page finds this configuration when it decides what
    // it can offer.
    qputenv(ContractConfig::kOverrideVariable, config.fileName().toUtf8());
    syncWait(f.wallet->init());
    // The wallet is initialised first so that there is an address to compare with at the end.
    const QString before = f.wallet->addressFull();

    f.open<QWidget>(QStringLiteral("/settings/identity"));
    // The 100 is the chain id that the opened screen must report below. The QPointer turns null if
    // the view is destroyed while the flow is still running.
    auto linking = runWalletLinkFlow(QPointer<QWidget>(&f.view), f.container, 100);
    ASSERT_TRUE(waitFor([this] {
        // Searched again on each try, and checked for null, because the flow may not have put the
        // screen up yet.
        auto* s = f.view.findChild<WalletLinkScreen*>();
        return s && s->state() == WalletLinkScreen::State::notConfigured;
    }));
    auto* screen = f.view.findChild<WalletLinkScreen*>();
    EXPECT_EQ(screen->chainId(), 100);
    EXPECT_EQ(screen->webView(), nullptr);
    EXPECT_EQ(labelText(screen, "walletLinkNotConfigured"), QString::fromUtf8(c.text));
    EXPECT_EQ(screen->openInBrowserButton()->isVisibleTo(screen), c.browserButton);
    if (c.browserButton) {
        screen->openInBrowserButton()->click();
        ASSERT_EQ(f.opener->openedUrls.size(), 1);
        EXPECT_EQ(f.opener->openedUrls.first().toString(), QString::fromUtf8(c.linkUrl));
    }
    screen->findChild<BackAction*>()->goBack();
    // Going back must end the flow, otherwise there would be no result to wait for; false means
    // that no wallet was linked.
    EXPECT_FALSE(syncWait(std::move(linking)));
    EXPECT_EQ(f.wallet->addressFull(), before);
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentity"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalletLinkNotConfigured,
    ::testing::Values(NotConfiguredCase{"proj", "",
                                        "The wallet link page is not configured. Add VELKARIS_WALLET_LINK_URL to "
                                        "assets/config/velkaris_contract.json.",
                                        false}));

} // namespace
} // namespace velkaris
