/*
 * Sends JSON-RPC reads through the Lumivex client session and compares them with answers taken
 * directly from the local node. An observer records the URL of each request, so the tests can also
 * show that the configured node alone was asked. Configuration, default endpoints, session and
 * observer are process-wide, so they are reset before each test and put back after it. The failure
 * tests tell apart a revert, which keeps the session, a chain id mismatch, which leaves none, and
 * a node that has gone.
 */
#include "core/blockchain/contract_config.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_error.h"
#include "core/blockchain/lumivex_session.h"

#include "local_chain.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;

using namespace local_chain;

class VerifiedReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override must be in the environment before the configuration is reset and loaded
        // again, or the load would not see it.
        qputenv(ContractConfig::kOverrideVariable, QByteArrayLiteral("chain-run/velkaris_contract.json"));
        ContractConfig::reset();
        test::syncWait(initContractConfig());
        // A default endpoint beside the configured one, so a read that strayed
        // past the node would be seen (and would still stay on this machine).
        LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{
            {11155111, {{}, {}, {QStringLiteral("http://127.0.0.1:9/default")}, {}}}});
        // Dropping the cached session makes the first read of a test build its client from the
        // settings above instead of reusing an earlier one.
        LumivexSession::reset();
        Lumivex::setRequestObserver([this](const QUrl& url) { contacted.append(url); });
    }
    void TearDown() override {
        // The observer captures this test object, so it is removed before the object goes away.
        Lumivex::setRequestObserver(nullptr);
        LumivexSession::reset();
        LumivexDefaultChains::setOverride(std::nullopt);
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    // Runs one call to the end and lets its exceptions through. The lambda holds its own copies of
    // the method pointer and parameters, so it does not depend on this function's arguments.
    static Json read(const ProofChainProfile& profile, const char* method, Json params) {
        return test::syncWait(withLumivexForChain<Json>(profile, [method, params](Lumivex& c) {
            return c.rpc(QString::fromLatin1(method), params);
        }));
    }
    // Builds the parameters of eth_call: the call object, then the block tag.
    static Json call(const std::string& to, const std::string& data) {
        return Json::array({Json{{"to", to}, {"data", data}}, "latest"});
    }

    QList<QUrl> contacted;
};

TEST_F(VerifiedReadsTest, ReadsGiveTheNodesAnswers) {
    const ProofChainProfile profile = proofChainProfile(ProofChainId::sepolia);
    ASSERT_TRUE(profile.hasRegistry());
    ASSERT_EQ(profile.rpcUrl, text("rpcUrl"));
    const std::string registry = text("registry").toStdString();
    const std::string submitter = probe("submitter");

    struct Case {
        const char* method;
        Json params;
    };
    const std::vector<Case> cases = {
        {"eth_call", call(registry, probe("verifyCall"))},
        {"eth_call", call(registry, probe("verifyForSubmitterCall"))},
        {"eth_getCode", Json::array({registry, "latest"})},
        {"eth_getCode", Json::array({text("entryPoint").toStdString(), "latest"})},
        {"eth_getTransactionCount", Json::array({submitter, "latest"})},
        {"eth_estimateGas",
         Json::array({Json{{"from", submitter}, {"to", registry}, {"data", probe("registerFreshCall")}}, "latest"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.params.dump());
        const Json verified = read(profile, c.method, c.params);
        EXPECT_EQ(verified, direct(c.method, c.params)["result"]);
        // Equality alone would also hold if both sides returned empty data, for example from an
        // address without code.
        EXPECT_NE(verified, Json("0x"));
    }
    // The registered pair is found: exactMatch true, proof id 1, a time.
    const std::string answer = read(profile, "eth_call", call(registry, probe("verifyCall"))).get<std::string>();
    // The answer is 0x followed by three 32-byte words of 64 hex digits, 194 characters in all.
    // Index 65 is the last digit of the first word, index 129 that of the second, and the third
    // word starts at index 130.
    ASSERT_EQ(answer.size(), 2U + 3 * 64);
    EXPECT_EQ(answer.substr(2 + 63, 1), "1");
    EXPECT_EQ(answer.substr(2 + 64 + 63, 1), "1");
    EXPECT_NE(answer.substr(2 + 128), std::string(64, '0'));

    for (const QUrl& url : contacted) EXPECT_EQ(url.toString(), profile.rpcUrl);
    EXPECT_EQ(LumivexSession::cachedClient()->chainId(), 11155111);
}

TEST_F(VerifiedReadsTest, RevertsComeBackWithTheirData) {
    const ProofChainProfile profile = proofChainProfile(ProofChainId::sepolia);
    const std::string registry = text("registry").toStdString();
    try {
        // This selector matches nothing that answers, so the call reverts without data, which
        // arrives as 0x and not as an empty string.
        read(profile, "eth_call", call(registry, "0xdeadbeef"));
        ADD_FAILURE() << "no revert";
    } catch (const RevertError& e) {
        EXPECT_EQ(e.data(), QStringLiteral("0x"));
    }
    // Registering the same pair again from its submitter reverts with a reason.
    try {
        // The sender matters here: the duplicate is refused for the submitter that already holds
        // the pair.
        read(profile, "eth_call",
             Json::array({Json{{"from", probe("submitter")}, {"to", registry}, {"data", probe("registerExistingCall")}},
                          "latest"}));
        ADD_FAILURE() << "no revert";
    } catch (const RevertError& e) {
        // 0x08c379a0 is the selector of Error(string), the standard encoding of a revert with a
        // reason text.
        EXPECT_TRUE(e.data().startsWith(QLatin1String("0x08c379a0"))) << e.data().toStdString();
    }
    // A revert leaves the session in place.
    EXPECT_NE(LumivexSession::cachedClient(), nullptr);
}

TEST_F(VerifiedReadsTest, ChainIdOfTheNodeMustMatchTheContext) {
    ProofChainProfile gnosis = proofChainProfile(ProofChainId::gnosis);
    // The profile still expects Gnosis while its address leads to the local node, which reports
    // 11155111.
    gnosis.rpcUrl = text("rpcUrl");
    try {
        read(gnosis, "eth_getCode", Json::array({text("registry").toStdString(), "latest"}));
        ADD_FAILURE() << "no failure";
    } catch (const RevertError&) {
        ADD_FAILURE() << "a revert";
    } catch (const LumivexError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("chain id mismatch"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("11155111")));
    }
    // A client that failed the chain id check must not stay cached, or a later read could reuse
    // it.
    EXPECT_EQ(LumivexSession::cachedClient(), nullptr);
}

TEST_F(VerifiedReadsTest, StoppedNodeFailsEveryServerAndNothingElseIsAsked) {
    // A port whose node has gone: bound once, then released.
    QTcpServer gone;
    // Port 0 lets the system pick a free port, so the test does not collide with a running
    // service.
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
    gone.close();
    ProofChainProfile profile = proofChainProfile(ProofChainId::sepolia);
    profile.rpcUrl = url;
    try {
        read(profile, "eth_call", call(text("registry").toStdString(), probe("verifyCall")));
        ADD_FAILURE() << "no failure";
    } catch (const LumivexError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("All servers failed"))) << e.message().toStdString();
    }
    // Without this check the loop below would pass even if no request had been made.
    ASSERT_FALSE(contacted.isEmpty());
    for (const QUrl& seen : contacted) EXPECT_EQ(seen.toString(), url);
}

} // namespace
} // namespace velkaris
