/*
 * Checks what the Lumivex diagnostics show of the proof chain setup and what they hide. The
 * masking of RPC URLs and witness keys is tested on its own first, then the snapshot that
 * LumivexInfoService builds from the configuration, then the tab that displays it. The fixture's
 * tests write a config file, load it into ContractConfig and, where needed, point the session at a
 * library that is not there. This has to come before the snapshot or report is computed.
 * Configuration, library path and log buffer are static state that outlives a test, so the fixture
 * resets them.
 */
#include "core/blockchain/contract_config.h"
#include "core/blockchain/lumivex_session.h"
#include "core/debug/app_log_buffer.h"
#include "core/di/provider_container.h"
#include "features/settings/data/lumivex_info_service.h"
#include "features/settings/domain/endpoint_masking.h"
#include "features/settings/presentation/lumivex_diagnostics_tab.h"
#include "features/settings/presentation/lumivex_info_report.h"

#include "core/blockchain/lumivex_script.h"
#include "support/test_support.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

using Json = nlohmann::ordered_json;

// Each pair holds an input and its masked form. User info, port and fragment are dropped, and a
// query keeps its names but shows an ellipsis for each value, so a reader can still tell which
// parameters were set.
TEST(EndpointMaskingTest, RpcUrlsKeepNoSecrets) {
    // The path cases mark where shortening starts: a segment of 20 letters and digits becomes
    // 0123…ABCD, while 15 letters stay whole, and so do 18 characters with a hyphen among them.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("https://rpc.example.org/v1?apikey=s3cret&network=main"),
         QStringLiteral("https://rpc.example.org/v1?apikey=…&network=…")},
        {QStringLiteral("https://rpc.example.org:8545/path"), QStringLiteral("https://rpc.example.org/path")},
        {QStringLiteral("https://user:pw@rpc.example.org/a#frag"), QStringLiteral("https://rpc.example.org/a")},
        // A key in the path keeps only its ends; short segments stay.
        {QStringLiteral("https://mainnet.example.io/v3/0123456789abcdefABCD"),
         QStringLiteral("https://mainnet.example.io/v3/0123…ABCD")},
        {QStringLiteral("https://h.example/abcdefghijklmno/x"), QStringLiteral("https://h.example/abcdefghijklmno/x")},
        {QStringLiteral("https://h.example/abc-defghijklmnopq"), QStringLiteral("https://h.example/abc-defghijklmnopq")},
        // An empty query shows no question mark.
        {QStringLiteral("http://127.0.0.1:9/rpc?"), QStringLiteral("http://127.0.0.1/rpc")},
        // What is no URI is not rewritten, but still passes the redaction.
        {QStringLiteral("http://[bad host/apikey=zzz"), QStringLiteral("http://[bad host/[REDACTED]")},
        // Secrets the patterns know are redacted in the path too.
        {QStringLiteral("https://h.example/api_key=abc/x"), QStringLiteral("https://h.example/[REDACTED]")},
    };
    // The input is printed as well, since a wrong result alone would not tell which row of the
    // table failed.
    for (const auto& [input, expected] : cases) EXPECT_EQ(maskRpcUrl(input), expected) << input.toStdString();
}

// Each key in a comma-separated list is masked by itself, with four characters kept at both ends.
// Nine characters give 1234…6789, which hides one; with eight, the two ends would reveal the whole
// key, so only the ellipsis is left. Unset and blank values pass through unchanged, and a blank
// part between commas keeps its place.
TEST(EndpointMaskingTest, WitnessKeysShowOnlyTheirEnds) {
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), QStringLiteral("  ")},
        {QStringLiteral("abcdef"), QStringLiteral("…")},
        {QStringLiteral("0x1234567890abcdefABCD"), QStringLiteral("0x12…ABCD")},
        {QStringLiteral("123456789, ,abcdefgh"), QStringLiteral("1234…6789, , …")},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(maskWitnessKeys(input), expected);
}

class LumivexInfoTest : public ::testing::Test {
protected:
    // The tab test expects an empty log at first, and a chain absent from a test's config must
    // count as unconfigured, so leftovers of earlier tests are cleared here too.
    void SetUp() override {
        ContractConfig::reset();
        AppLogBuffer::lumivex().clear();
    }
    void TearDown() override {
        // Passing nullopt takes back the override; otherwise the next test would inherit a path to
        // a missing library.
        LumivexSession::setLibraryPath(std::nullopt);
        ContractConfig::reset();
        AppLogBuffer::lumivex().clear();
    }
    // Writes the given chains under "proofChains" and loads the file, so a test goes through the
    // same parsing as a real configuration. A chain that is left out simply has no settings.
    void configure(const Json& chains) {
        const QString path = dir.file(QStringLiteral("config.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(Json{{"proofChains", chains}}.dump()));
        // Closing flushes the buffered text to disk; the loader opens the file by its path and
        // might otherwise read it incomplete.
        f.close();
        ContractConfig::load(path);
    }
    // Holds config.json. The tests that need a missing library name a file in here that they never
    // create.
    TempDir dir;
    LumivexScript script;
};

TEST_F(LumivexInfoTest, ConfiguredChainsReportTheLibrarysMethodSupport) {
    // The values are chosen to need work: a secret in the query, a blank prover that must vanish,
    // a prover with blanks around it that must be trimmed, and a witness key long enough to be
    // shortened.
    configure(Json{{"sepolia",
                    {{"VELKARIS_RPC_URL", "http://127.0.0.1:9/rpc?apikey=secret&chain=s"},
                     {"VELKARIS_REGISTRY_ADDRESS", "0x00000000000000000000000000000000000000aa"},
                     {"VELKARIS_LUMIVEX_PROVER_SERVICES", Json::array({"  ", " http://127.0.0.1:9/prover "})},
                     {"VELKARIS_LUMIVEX_ZK_PROOF", false},
                     {"VELKARIS_LUMIVEX_CHECKPOINT_WITNESS_KEYS", "0x1234567890abcdef"}}}});
    // The numbers are the method types the scripted library answers with: 1 to 4 come out below as
    // proofable, unproofable, not supported and local. 9 is none of these and must end up as
    // undefined, not as an error.
    script.play(Json::array(), Json{{"eth_call", 1}, {"eth_getBalance", 2}, {"eth_getCode", 3}, {"eth_chainId", 4},
                                    {"eth_getTransactionCount", 9}});
    const LumivexInfoSnapshot info = syncWait(LumivexInfoService::load());
    EXPECT_TRUE(info.libraryExists) << info.libraryPath.toStdString();
    // Both chains are listed, although the configuration names only Sepolia.
    ASSERT_EQ(info.chains.size(), 2);

    const LumivexChainSnapshot& sepolia = info.chains[0];
    EXPECT_EQ(sepolia.id, ProofChainId::sepolia);
    EXPECT_TRUE(sepolia.hasRegistry);
    EXPECT_FALSE(sepolia.zkProof);
    // The snapshot already holds masked text, so whatever displays it never gets the port or the
    // query values.
    EXPECT_EQ(sepolia.rpcs, QStringList{QStringLiteral("http://127.0.0.1/rpc?apikey=…&chain=…")});
    EXPECT_EQ(sepolia.provers, QStringList{QStringLiteral("http://127.0.0.1/prover")});
    EXPECT_EQ(sepolia.witnessKeys, QStringLiteral("0x12…cdef"));
    EXPECT_EQ(sepolia.sessionError, std::nullopt);
    // The comparison includes the order, which is not that of the script above: eth_chainId comes
    // last here, after eth_getTransactionCount.
    const QList<LumivexMethodSupport> expected{
        {QStringLiteral("eth_call"), MethodType::proofable},
        {QStringLiteral("eth_getBalance"), MethodType::unproofable},
        {QStringLiteral("eth_getCode"), MethodType::notSupported},
        {QStringLiteral("eth_getTransactionCount"), MethodType::undefined},
        {QStringLiteral("eth_chainId"), MethodType::local},
    };
    EXPECT_EQ(sepolia.methodSupport, expected);

    // A chain without RPC URL and provers sets up no client at all.
    const LumivexChainSnapshot& gnosis = info.chains[1];
    EXPECT_EQ(gnosis.id, ProofChainId::gnosis);
    EXPECT_TRUE(gnosis.methodSupport.isEmpty());
    EXPECT_EQ(gnosis.sessionError, std::nullopt);
    EXPECT_TRUE(gnosis.provers.isEmpty());
    EXPECT_TRUE(gnosis.rpcs.isEmpty());
}

// Gnosis has a prover but no RPC URL here, and that is enough to count as configured: a session is
// tried for it and fails like Sepolia's. With neither of the two, as in the test before, there
// would be no error.
TEST_F(LumivexInfoTest, AMissingLibraryGivesEachConfiguredChainASessionError) {
    configure(Json{{"sepolia", {{"VELKARIS_RPC_URL", "http://127.0.0.1:9/rpc"}}},
                   {"gnosis", {{"VELKARIS_LUMIVEX_PROVER_SERVICES", Json::array({"http://127.0.0.1:9/p"})}}}});
    LumivexSession::setLibraryPath(dir.file(QStringLiteral("liblumivex.so")));
    const LumivexInfoSnapshot info = syncWait(LumivexInfoService::load());
    EXPECT_FALSE(info.libraryExists);
    ASSERT_EQ(info.chains.size(), 2);
    for (const LumivexChainSnapshot& chain : info.chains) {
        ASSERT_TRUE(chain.sessionError.has_value());
        // Only the fixed part of the message is compared.
        EXPECT_TRUE(chain.sessionError->contains(QLatin1String("cannot open the verification library")));
        EXPECT_TRUE(chain.methodSupport.isEmpty());
    }
}

// describeChain() takes the error text as an argument, so the clean-up of messages can be tested
// without a failing session. Only the part that matches a secret is replaced; the words before it
// stay readable.
TEST_F(LumivexInfoTest, SessionErrorsAreRedactedAndBlankOnesDropped) {
    ProofChainProfile p = ProofChainProfile::defaults(ProofChainId::sepolia);
    EXPECT_EQ(LumivexInfoService::describeChain(p, {}, QStringLiteral("  ")).sessionError, std::nullopt);
    EXPECT_EQ(LumivexInfoService::describeChain(p, {}, QStringLiteral("failed: password=hunter2")).sessionError,
              QStringLiteral("failed: [REDACTED]"));
}

TEST_F(LumivexInfoTest, TheLogNoteShowsAndTheReportIsComputedOnceShown) {
    configure(Json{{"sepolia", {{"VELKARIS_RPC_URL", "http://127.0.0.1:9/rpc"}}}});
    // The library is missing for the first report and present for the second, so a kept report can
    // be told from a fresh one by its text.
    LumivexSession::setLibraryPath(dir.file(QStringLiteral("liblumivex.so")));
    ProviderContainer container;
    LumivexDiagnosticsTab tab(container);
    tab.resize(900, 700);
    // The tab is not shown yet, so isVisible() would be false for its children in any case.
    // isVisibleTo() asks whether the label would be visible once the tab is.
    EXPECT_TRUE(tab.emptyLabel()->isVisibleTo(&tab));
    EXPECT_EQ(tab.emptyLabel()->text(), QStringLiteral("No Lumivex traffic yet."));
    // Nothing is computed before the report is first shown.
    EXPECT_TRUE(tab.report()->loadingView()->isVisibleTo(&tab));
    EXPECT_EQ(tab.report()->reportContent(), nullptr);
    // Showing the tab is what starts the computation of the report.
    tab.show();

    // The report arrives asynchronously. The loop ends as soon as there is content and gives up
    // after 100 rounds, so a report that never comes fails the assertion below and does not hang
    // the test.
    for (int i = 0; i < 100 && !tab.report()->reportContent(); ++i) pumpEvents(10);
    ASSERT_NE(tab.report()->reportContent(), nullptr);
    pumpEvents(10);
    auto* found = tab.report()->reportContent()->findChild<QLabel*>(QStringLiteral("lumivexLibraryFound"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(), QStringLiteral("Library file not found"));
    QStringList errors;
    for (QLabel* l : tab.report()->reportContent()->findChildren<QLabel*>(QStringLiteral("lumivexSessionErrorText")))
        errors << l->text();
    EXPECT_EQ(errors.size(), 1) << "only the configured chain has a session";
    QStringList none;
    // The search goes over all labels by text, because the placeholder can stand in for a chain's
    // RPC URLs as well as for its provers.
    for (QLabel* l : tab.report()->reportContent()->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("None configured")) none << l->text();
    }
    // Sepolia's provers, Gnosis' provers and RPC URL.
    EXPECT_EQ(none.size(), 3);

    // The report is kept until a refresh computes it again.
    LumivexSession::setLibraryPath(std::nullopt);
    pumpEvents(10);
    // The old label is read again on purpose: the path has changed, yet the displayed report must
    // not follow by itself.
    EXPECT_EQ(found->text(), QStringLiteral("Library file not found"));
    syncWait(tab.report()->refresh());
    pumpEvents(10);
    // The refresh builds new content, so the label is looked up again; the earlier pointer must
    // not be used from here on.
    auto* refound = tab.report()->reportContent()->findChild<QLabel*>(QStringLiteral("lumivexLibraryFound"));
    ASSERT_NE(refound, nullptr);
    EXPECT_EQ(refound->text(), QStringLiteral("Library file found"));
    EXPECT_TRUE(tab.report()->reportContent()->findChildren<QLabel*>(QStringLiteral("lumivexSessionErrorText")).isEmpty());

    // The line goes into the shared buffer, not into the tab, so this also checks that an open tab
    // follows the buffer. The event rounds after it let the update arrive.
    AppLogBuffer::lumivex().append(QStringLiteral("[Lumivex] INF hello"), LogLevel::info, QStringLiteral("Lumivex"));
    pumpEvents(10);
    EXPECT_FALSE(tab.emptyLabel()->isVisible());
    EXPECT_EQ(tab.list()->entries().back().line, QStringLiteral("[Lumivex] INF hello"));
}

} // namespace
} // namespace velkaris::test
