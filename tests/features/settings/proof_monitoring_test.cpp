/*
 * Follows a paymaster deposit from the JSON answer of a monitoring API to the line a developer
 * reads on the screen. The first two tests check parsing and number formatting on their own; the
 * fixture tests then go through the real client or screen, with a local server wherever an API is
 * configured, and compare the requests it recorded with the visible texts. Contract config and
 * cost log are process-wide, so the fixture resets both around each test. Config and gas samples
 * have to be in place before the screen opens, because opening it sends the first request.
 */
#include "settings_page_fixture.h"

#include "core/blockchain/contract_config.h"
#include "features/proof/data/proof_cost_log.h"
#include "features/settings/data/paymaster_monitor_client.h"
#include "features/settings/domain/paymaster_deposit.h"
#include "features/settings/presentation/proof_monitoring_screen.h"

#include "support/https_test_server.h"

#include <QFile>
#include <QSslConfiguration>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

using Json = nlohmann::ordered_json;

// An amount may be decimal text, 0x hex text or a JSON integer: 0x14d1120d7b160000 is the same
// 1.5e18 wei as the decimal row above it. The 30-digit row does not fit into 64 bits, so the text
// must reach BigInt without passing through a machine integer. Unusable bodies give nullopt
// instead of zero, which keeps a bad answer apart from an empty deposit.
TEST(PaymasterDepositTest, AnswerBodiesGiveTheDepositOrNothing) {
    const std::vector<std::pair<QByteArray, std::optional<BigInt>>> cases = {
        {R"({"depositWei": "1500000000000000000"})", BigInt("1500000000000000000")},
        {R"({"depositWei": "0x14d1120d7b160000"})", BigInt("1500000000000000000")},
        {R"({"depositWei": " 42 "})", BigInt(42)},
        {R"({"depositWei": 1000000000000000000})", BigInt("1000000000000000000")},
        {R"({"depositWei": "123456789012345678901234567890"})", BigInt("123456789012345678901234567890")},
        {R"({"depositWei": "lots"})", std::nullopt},
        {R"({"depositWei": "0x"})", std::nullopt},
        {R"({"depositWei": 1.5})", std::nullopt},
        {R"({"depositWei": null})", std::nullopt},
        {R"({"balance": "1"})", std::nullopt},
        {R"(["depositWei", "1"])", std::nullopt},
        {"<html>busy</html>", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(PaymasterDeposit::fromResponseBody(body), expected) << body.toStdString();
    }
}

// Wei are divided by 10^18 and written with as few digits as possible, though whole numbers keep
// ".0". The rows pin where the exponent form begins: 1000000000000 wei is still 0.000001, one wei
// less turns into 9.99999999999e-7, and 10^39 wei gives 1e+21.
TEST(PaymasterDepositTest, WeiReadsAsTheShortestEtherNumber) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1500000000000000000", "1.5"},
        {"1000000000000000000", "1.0"},
        {"0", "0.0"},
        {"25000000000000000000", "25.0"},
        {"1000000000000", "0.000001"},
        {"999999999999", "9.99999999999e-7"},
        {"1", "1e-18"},
        {"123456789000000000", "0.123456789"},
        {"1000000000000000000000000000000000000000", "1e+21"},
        {"-2500000000000000000", "-2.5"},
    };
    for (const auto& [wei, text] : cases) {
        EXPECT_EQ(PaymasterDeposit::etherText(BigInt(wei)), QString::fromLatin1(text)) << wei;
    }
    EXPECT_EQ(PaymasterDeposit::xdaiText(BigInt("1500000000000000000")), QStringLiteral("1.5 xDAI"));
}

// Trusts the test server's certificate as the default check does a public
// one, while alive.
class TrustedTestRoot {
public:
    // The old default is saved before it is replaced, and the test root is added to a copy, so the
    // usual roots stay in force. The default is global to the process: create this object before
    // the first request and, if two are nested, destroy them in reverse order.
    explicit TrustedTestRoot(const QSslCertificate& cert) : m_saved(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration conf = m_saved;
        conf.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    ~TrustedTestRoot() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

// Gives each test its own folder and settings pages, while the certificate is generated once and
// shared by the whole suite. The pages stay closed until openScreen(), which leaves a test time to
// call configure() first.
class ProofMonitoringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cert = new TestCertificate(TestCertificate::generate()); }
    static void TearDownTestSuite() {
        delete cert;
        cert = nullptr;
    }
    // Both singletons outlive a test, so they are also cleared beforehand: another suite in the
    // same process may have left a config or gas samples behind.
    void SetUp() override {
        ContractConfig::reset();
        ProofCostLog::instance().clear();
    }
    void TearDown() override {
        ContractConfig::reset();
        ProofCostLog::instance().clear();
    }
    // Writes a config with the given API address and a registry for Gnosis only, then loads it. An
    // empty key leaves the entry out altogether instead of storing an empty one. The method
    // returns void because ASSERT_TRUE needs that.
    void configure(const QString& url, const QString& key = {}) {
        Json root{{"VELKARIS_MONITOR_API_URL", url.toStdString()}};
        if (!key.isEmpty()) root["VELKARIS_MONITOR_API_KEY"] = key.toStdString();
        root["proofChains"] = Json{{"gnosis", {{"VELKARIS_REGISTRY_ADDRESS", "0x00000000000000000000000000000000000000aa"}}}};
        const QString path = dir.file(QStringLiteral("config.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(root.dump()));
        // Closing flushes the buffered bytes; load() opens the same path and could otherwise read
        // an incomplete file.
        f.close();
        ContractConfig::load(path);
    }
    // Unlocks developer access, switches developer mode on and only then opens the page, which
    // otherwise shows nothing but a hint. It then pumps events until the first load ends, for at
    // most 500 rounds, so a hanging request fails the test instead of blocking it. A screen that
    // was not found comes back as null, which callers must check.
    ProofMonitoringScreen* openScreen() {
        page.unlock();
        syncWait(page.lib.container.read(developerModeToggleProvider)->setEnabled(true));
        auto* screen = page.open<ProofMonitoringScreen>(QStringLiteral("/settings/proof-monitoring"));
        for (int i = 0; i < 500 && screen && screen->isLoading(); ++i) pumpEvents(10);
        return screen;
    }
    static QString server(const HttpsTestServer& s) { return s.urlFor(QString()); }

    static inline TestCertificate* cert = nullptr;
    TempDir dir;
    SettingsPageFixture page;
};

TEST_F(ProofMonitoringTest, TheDepositComesFromTheMonitoringApiOverHttpsWithTheKey) {
    HttpsTestServer api(cert);
    api.start();
    api.route("/monitor/paymaster", TestRoute::page(R"({"depositWei":"1500000000000000000","other":1})"));
    TrustedTestRoot trust(cert->certificate);
    // A trailing "//" joins without a double slash.
    configure(server(api) + QStringLiteral("//"), QStringLiteral("k3y"));
    // Two samples five seconds apart, recorded oldest first, so that the list below can only show
    // 42000 on top if the screen reverses the order.
    ProofCostLog::instance().record(BigInt(21000), proofChainProfile(ProofChainId::gnosis), QStringLiteral("0x1"),
                                    Instant::fromSeconds(kSettingsNow));
    ProofCostLog::instance().record(BigInt(42000), proofChainProfile(ProofChainId::gnosis), QStringLiteral("0x2"),
                                    Instant::fromSeconds(kSettingsNow + 5));

    ProofMonitoringScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // An assertion rather than an expectation, since the next lines index into the list. It also
    // shows that opening the page asks exactly once.
    ASSERT_EQ(api.requests.size(), 1);
    EXPECT_EQ(api.requests[0].path, QByteArray("/monitor/paymaster?chain=gnosis"));
    EXPECT_EQ(api.requests[0].header("Authorization"), QByteArray("Bearer k3y"));
    const QStringList texts = screen->visibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("EntryPoint deposit")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1.5 xDAI")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Wallet: —")));
    // Gnosis has a registry here, so new proofs go there.
    EXPECT_TRUE(texts.contains(QStringLiteral("Active chain: Gnosis Chain")));
    // Newest sample first; then the configured chains.
    const qsizetype newer = texts.indexOf(QStringLiteral("Chain 100 — gas 42000"));
    const qsizetype older = texts.indexOf(QStringLiteral("Chain 100 — gas 21000"));
    // indexOf gives -1 for a missing line. With the newer line known to be at 0 or later, the next
    // check proves both that the older one exists and that it comes after.
    EXPECT_GE(newer, 0);
    EXPECT_GT(older, newer);
    EXPECT_TRUE(texts.contains(QStringLiteral("registry=true")));

    // The refresh asks again.
    api.route("/monitor/paymaster", TestRoute::page(R"({"depositWei":1000000000000000000})"));
    // The route now answers with a bare JSON integer, so the changed text proves a fresh fetch.
    // The wait below works only because the click has already set the loading state when it
    // returns.
    screen->refreshButton()->click();
    for (int i = 0; i < 500 && screen->isLoading(); ++i) pumpEvents(10);
    EXPECT_EQ(api.requests.size(), 2);
    EXPECT_TRUE(screen->visibleTexts().contains(QStringLiteral("1.0 xDAI")));
}

// Three kinds of failure end in the same line: an amount that is no number, a server error and a
// body that is not JSON. The error carries a valid deposit of 1.5e18 wei, so the status must count
// before the body is believed.
TEST_F(ProofMonitoringTest, FailuresAndJunkShowTheUnavailableLine) {
    HttpsTestServer api(cert);
    api.start();
    TrustedTestRoot trust(cert->certificate);
    configure(server(api));
    const QString unavailable = QStringLiteral("Paymaster balance unavailable (monitoring API not configured).");
    const std::vector<TestRoute> answers = {
        TestRoute::page(R"({"depositWei":"plenty"})"),
        TestRoute::page(R"({"depositWei":"1500000000000000000"})", 500),
        TestRoute::page("not json"),
    };
    ProofMonitoringScreen* screen = nullptr;
    for (const TestRoute& answer : answers) {
        api.route("/monitor/paymaster", answer);
        // The first answer is met by opening the screen, the later ones by its refresh button,
        // which covers both ways of loading.
        if (!screen) {
            screen = openScreen();
            ASSERT_NE(screen, nullptr);
        } else {
            screen->refreshButton()->click();
            for (int i = 0; i < 500 && screen->isLoading(); ++i) pumpEvents(10);
        }
        EXPECT_TRUE(screen->visibleTexts().contains(unavailable)) << answer.body.toStdString();
        EXPECT_EQ(screen->deposit(), std::nullopt);
    }
    // One request per answer: no failure was retried, and no refresh was skipped.
    EXPECT_EQ(api.requests.size(), 3);
}

// Without a certificate the server speaks plain HTTP. The deposit is still fetched, but the
// configured key is left out of the request. The client is called directly, as no screen is needed
// for this.
TEST_F(ProofMonitoringTest, TheKeyNeverTravelsInTheClear) {
    HttpsTestServer plain;
    plain.start();
    plain.route("/monitor/paymaster", TestRoute::page(R"({"depositWei":"1"})"));
    configure(server(plain), QStringLiteral("k3y"));
    const std::optional<BigInt> deposit = syncWait(PaymasterMonitorClient().fetchPaymasterDeposit());
    // Shows that the request went through, so the missing header below is not just the result of a
    // failed call.
    EXPECT_EQ(deposit, BigInt(1));
    ASSERT_EQ(plain.requests.size(), 1);
    EXPECT_TRUE(plain.requests[0].header("Authorization").isEmpty());
}

// No configure() here, so the reset config applies: there is no API address, and Sepolia is the
// active chain instead of Gnosis.
TEST_F(ProofMonitoringTest, WithoutAnApiNothingIsAskedAndWithoutDeveloperModeOnlyTheHintShows) {
    ProofMonitoringScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(screen->visibleTexts().contains(
        QStringLiteral("Paymaster balance unavailable (monitoring API not configured).")));
    EXPECT_TRUE(screen->visibleTexts().contains(
        QStringLiteral("No gas samples recorded yet. Complete a proof to log costs.")));
    EXPECT_TRUE(screen->visibleTexts().contains(QStringLiteral("Active chain: Sepolia (testnet)")));

    // Developer mode is switched off while the screen is open, so the page has to react to the
    // change without being opened again.
    syncWait(page.lib.container.read(developerModeToggleProvider)->setEnabled(false));
    pumpEvents(10);
    // Compares the whole list, so a deposit or gas line left over from before would fail the test.
    EXPECT_EQ(screen->visibleTexts(), QStringList{QStringLiteral("Enable developer mode to view this screen.")});
    EXPECT_FALSE(screen->refreshButton()->isVisible());
}

} // namespace
} // namespace velkaris::test
