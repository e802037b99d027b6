// The wallet link screen with the real web engine, against pages of our own
// served on 127.0.0.1 that post bridge messages as a wallet link page would.

#include "features/proof/identity_fixture.h"

#include "core/blockchain/wallet_keys.h"
#include "features/proof/presentation/wallet_link_flow.h"
#include "features/proof/presentation/wallet_link_page.h"
#include "features/proof/presentation/wallet_link_screen.h"
#include "support/https_test_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QWebEngineView>

namespace velkaris {
namespace {

using test::syncWait;
using test::waitFor;

// A page that runs `script` once the bridge is connected; `send(object)`
// posts an object as JSON.
QByteArray bridgePage(const QString& script) {
    // A string goes out unchanged, so a test can post text that is not JSON; anything else is
    // serialised first. The script is pasted in as it stands and waits for the ready event, since
    // VelkarisBridge may not exist before that.
    return QStringLiteral("<!doctype html><html><body><p>wallet link test page</p><script>"
                          "function send(o) { VelkarisBridge.postMessage(typeof o === 'string' ? o : "
                          "JSON.stringify(o)); }"
                          "document.addEventListener('velkarisbridgeready', function () { %1 });"
                          "</script></body></html>")
        .arg(script)
        .toUtf8();
}

// Each test gets its own server and a contract file naming that server's "/link" address. The
// tests add their routes before opening the screen, because opening it loads the page.
class WalletLinkScreenTest : public ::testing::Test {
protected:
    // The server is started before its address is asked for and written to the file.
    WalletLinkScreenTest() {
        server.start();
        configure(server.urlFor(QStringLiteral("/link")));
    }
    // The variable belongs to the whole process, so it is cleared here, before the members and the
    // folder holding the file are destroyed.
    ~WalletLinkScreenTest() override { qunsetenv(ContractConfig::kOverrideVariable); }

    void configure(const QString& linkUrl, const QString& projectId = QStringLiteral("test-project")) {
        QFile file(f.dir.file(QStringLiteral("contract.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both values are filled in by one arg call, so a percent sign inside the first value is
        // not taken for a place marker.
        file.write(QStringLiteral(R"({"VELKARIS_WALLETCONNECT_PROJECT_ID": "%1", "VELKARIS_WALLET_LINK_URL": "%2"})")
                       .arg(projectId, linkUrl)
                       .toUtf8());
        // Closing flushes the text, so whoever follows the variable finds a complete file.
        file.close();
        qputenv(ContractConfig::kOverrideVariable, file.fileName().toUtf8());
    }

    // Looked up afresh on each call, and null while the view holds no such screen.
    WalletLinkScreen* screen() const { return f.view.findChild<WalletLinkScreen*>(); }

    test::IdentityFixture f;
    test::HttpsTestServer server;
};

TEST_F(WalletLinkScreenTest, ThePageLearnsTheChainAndItsErrorsBecomeNotices) {
    server.route("/link", test::TestRoute::page(bridgePage(
                              QStringLiteral("send({type: 'error', code: 'chain ' + VelkarisBridge.chainId});"))));
    // No chain id in the address: Sepolia's.
    f.open<QWidget>(QStringLiteral("/settings/identity/wallet-link"));
    ASSERT_NE(screen(), nullptr);
    // The page puts the chain id into its error code, so this one notice shows both that the id
    // reached the page and that a message came back.
    ASSERT_TRUE(waitFor([this] { return test::currentNotice() == QStringLiteral("chain 11155111"); }, 30000))
        << test::currentNotice().toStdString() << " / " << screen()->errorText().toStdString();
    // Waited for separately, because the page can post its message before the screen counts as
    // ready.
    EXPECT_TRUE(waitFor([this] { return screen()->state() == WalletLinkScreen::State::ready; }));

    const auto post = [this](const char* js) { screen()->page()->runJavaScript(QString::fromUtf8(js)); };
    // With both fields present the message is shown and the code is not; with neither, as in the
    // next post, the notice is the bare word "error".
    post("send({type: 'error', message: 'User rejected the request.', code: '4001'});");
    ASSERT_TRUE(waitFor([] { return test::currentNotice() == QStringLiteral("User rejected the request."); }));
    post("send({type: 'error'});");
    ASSERT_TRUE(waitFor([] { return test::currentNotice() == QStringLiteral("error"); }));
    // Malformed messages and a success without a signature change nothing.
    AppSnackBar::hideCurrent();
    // The valid error comes last as a marker: once its notice shows, the messages posted before it
    // have had their turn, so the checks below are not made too early.
    post("send('not json'); send({type: 'success', address: '0x01'}); send({kind: 'success'});"
         "send({type: 'error', code: 'last'});");
    ASSERT_TRUE(waitFor([] { return test::currentNotice() == QStringLiteral("last"); }));
    EXPECT_FALSE(screen()->isDone());
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentityWalletLink"));
}

TEST_F(WalletLinkScreenTest, SuccessInstallsTheKeyDerivedFromTheSignature) {
    syncWait(f.wallet->init());
    const QString owner = test::kIdentityJunkAddress;
    const QString message = buildWalletDerivationMessage(owner);
    const QString signature = test::personalSignature(message, test::kIdentityJunkKey);
    // Derived directly from the same message, owner and signature, to compare with the key the
    // wallet holds after the flow.
    const QString expectedKey = derivePrivateKeyFromWalletSignatureNow(message, owner, signature);
    // Three successes in a row: the first lacks a signature and must be passed over, the second
    // completes the link, and the third comes too late to replace its result.
    server.route("/link", test::TestRoute::page(bridgePage(
                              QStringLiteral("send({type: 'success', address: '%1'});"
                                             "send({type: 'success', address: '%1', signature: '%2'});"
                                             "send({type: 'success', address: '0x00', signature: '0x00'});")
                                  .arg(owner, signature))));
    // The flow starts from the identity page, which must be the current route again once it ends.
    f.open<QWidget>(QStringLiteral("/settings/identity"));
    const bool linked = syncWait(runWalletLinkFlow(QPointer<QWidget>(&f.view), f.container, 100), std::chrono::seconds(60));
    EXPECT_TRUE(linked);
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentity"));
    EXPECT_EQ(f.wallet->identitySource(), WalletIdentitySource::walletDerived);
    EXPECT_EQ(f.wallet->linkedOwnerAddress(), owner);
    EXPECT_EQ(syncWait(f.wallet->exportPrivateKeyHex()), expectedKey);
}

TEST_F(WalletLinkScreenTest, BadSignatureKeepsTheIdentityAndSaysWhy) {
    syncWait(f.wallet->init());
    // Kept to show that a failed link leaves the existing identity in place.
    const QString before = f.wallet->addressFull();
    // Signed by the owner, but reported for another address.
    const QString signature =
        test::personalSignature(buildWalletDerivationMessage(test::kIdentityJunkAddress), test::kIdentityJunkKey);
    server.route("/link", test::TestRoute::page(bridgePage(
                              QStringLiteral("send({type: 'success', address: '0x70997970c51812dc3a010c7d01b50e0d17dc79c8',"
                                             " signature: '%1'});")
                                  .arg(signature))));
    f.open<QWidget>(QStringLiteral("/settings/identity"));
    // A mismatch makes the flow return false and show a notice; an exception would be rethrown by
    // syncWait and fail the test.
    EXPECT_FALSE(syncWait(runWalletLinkFlow(QPointer<QWidget>(&f.view), f.container, 11155111),
                          std::chrono::seconds(60)));
    EXPECT_EQ(test::currentNotice(), QStringLiteral("Signature does not match owner address"));
    EXPECT_EQ(f.wallet->addressFull(), before);
}

TEST_F(WalletLinkScreenTest, APageOfAnotherOriginIsNotHeard) {
    const QString owner = test::kIdentityJunkAddress;
    // The signature is genuine for this owner, so only the page's origin can be the reason for
    // ignoring the success.
    const QString signature = test::personalSignature(buildWalletDerivationMessage(owner), test::kIdentityJunkKey);
    // The configured page sends the view to another origin (same server,
    // other host name), whose page then claims a success.
    const QString elsewhere = server.urlFor(QStringLiteral("/elsewhere")).replace(QStringLiteral("127.0.0.1"),
                                                                                 QStringLiteral("localhost"));
    server.route("/link", test::TestRoute::page(bridgePage(QStringLiteral("location.href = '%1';").arg(elsewhere))));
    // Posts two kinds of message, so a leak shows either way: the success would finish the screen,
    // the error would raise a notice.
    server.route("/elsewhere", test::TestRoute::page(bridgePage(
                                   QStringLiteral("send({type: 'success', address: '%1', signature: '%2'});"
                                                  "send({type: 'error', code: 'from elsewhere'});")
                                       .arg(owner, signature))));
    f.open<QWidget>(QStringLiteral("/settings/identity/wallet-link"));
    ASSERT_TRUE(waitFor([this] { return server.requestsFor("/elsewhere") > 0; }, 30000));
    // The server sees the request before the view has finished loading, so the address and the
    // ready state are awaited too.
    ASSERT_TRUE(waitFor([this] { return screen()->page()->url().host() == QStringLiteral("localhost") &&
                                        screen()->state() == WalletLinkScreen::State::ready; }));
    // Silence has no event to wait for, so the page gets a second and a half in which to be heard.
    test::pumpEvents(1500);
    EXPECT_FALSE(screen()->isDone());
    EXPECT_TRUE(test::currentNotice().isEmpty()) << test::currentNotice().toStdString();
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentityWalletLink"));
}

TEST_F(WalletLinkScreenTest, WalletLinksGoToTheSystemAndOtherSchemesNowhere) {
    // One link filling the page; the test clicks it as a user would (the
    // engine opens other applications' links only on a user's gesture).
    const QByteArray page = "<!doctype html><html><body style='margin:0'>"
                            "<a id='l' href='wc:abc@2?relay-protocol=irn' "
                            "style='display:block;width:100vw;height:100vh'>link</a><script>"
                            "document.addEventListener('velkarisbridgeready', function () {"
                            "VelkarisBridge.postMessage(JSON.stringify({type: 'error', code: 'ready'})); });"
                            "</script></body></html>";
    server.route("/link", test::TestRoute::page(page));
    f.open<QWidget>(QStringLiteral("/settings/identity/wallet-link"));
    // The notice proves the page's script ran, and the ready state that the screen has settled
    // before anything is clicked.
    ASSERT_TRUE(waitFor([this] {
        return test::currentNotice() == QStringLiteral("ready") && screen()->state() == WalletLinkScreen::State::ready;
    }, 30000));
    // Points the link at the given address, then clicks the middle of the view, which the link
    // covers entirely. The short pump lets the script, which runs asynchronously, change the
    // address before the click.
    const auto clickLink = [this](const QString& href) {
        screen()->page()->runJavaScript(QStringLiteral("document.getElementById('l').href = '%1';").arg(href));
        test::pumpEvents(100);
        // The web view hands its input to an inner widget, its focus proxy, so the click is sent
        // there when one exists.
        QWidget* target = screen()->webView()->focusProxy() ? screen()->webView()->focusProxy() : screen()->webView();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    };
    // The refused scheme goes first, while the list of opened addresses is still empty, so that a
    // single entry would give it away.
    clickLink(QStringLiteral("ssh://127.0.0.1/"));
    test::pumpEvents(700);
    EXPECT_TRUE(f.opener->openedUrls.isEmpty());
    clickLink(QStringLiteral("wc:abc@2?relay-protocol=irn"));
    ASSERT_TRUE(waitFor([this] { return !f.opener->openedUrls.isEmpty(); }));
    // Leaves time for a second opening of the same link to show up in the count below.
    test::pumpEvents(300);
    ASSERT_EQ(f.opener->openedUrls.size(), 1);
    EXPECT_EQ(f.opener->openedUrls.first().toString(), QStringLiteral("wc:abc@2?relay-protocol=irn"));
    // The page stays.
    EXPECT_EQ(screen()->state(), WalletLinkScreen::State::ready);
    // Neither click moved the page away from the address it was loaded from.
    EXPECT_EQ(screen()->page()->url().path(), QStringLiteral("/link"));
}

} // namespace
} // namespace velkaris
