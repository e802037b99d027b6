/*
 * Proves one entry with the chain-100 profile and checks the outcome in three places: the returned
 * record, the node's own JSON-RPC answers, and the registries of both chains. SetUp merges two run
 * configurations into one file and activates it before the test body asks for a profile. The
 * delegation and registry checks rest on the operation that proveEntry sent, so they have to
 * follow it.
 */
#include "core/settings/preference_store.h"
#include "features/proof/data/proof_chain_preference_notifier.h"

#include "chain_proof_fixture.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velkaris {
namespace {

using GnosisJson = nlohmann::ordered_json;

// Paths are relative, so the suite must start in the folder that holds the chain-run directories.
// Throwing here fails the test with the path in the message instead of a parse error on empty
// text.
GnosisJson readGnosisRunFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(path.toStdString() + " is missing: is the fixture up?");
    return GnosisJson::parse(f.readAll().toStdString());
}

// A node's own answer, asked directly.
GnosisJson askNode(const QString& rpcUrl, const std::string& method, const GnosisJson& params) {
    // Arguments are taken by value, so the copies live in the coroutine frame and stay valid
    // across the co_await.
    const auto ask = [](QString url, std::string m, GnosisJson p) -> QCoro::Task<GnosisJson> {
        QNetworkAccessManager http;
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const GnosisJson body{{"jsonrpc", "2.0"}, {"id", 1}, {"method", m}, {"params", p}};
        // Declared after `http`, so the reply is destroyed first; a manager deletes the replies it
        // still owns, which would leave this pointer dangling.
        std::unique_ptr<QNetworkReply> reply(http.post(request, QByteArray::fromStdString(body.dump())));
        co_await qCoro(reply.get()).waitForFinished();
        co_return GnosisJson::parse(reply->readAll().toStdString());
    };
    return test::syncWait(ask(rpcUrl, method, params));
}

// Proofs on the chain-100 profile: a node with chain id 100 beside the
// Sepolia one, both configured, as a person with both chains set up has them.
class GnosisChainProofTest : public local_chain::ChainProofFixture {
protected:
    void SetUp() override {
        // Runs first because the steps below write into the base fixture's temporary directory.
        ChainProofFixture::SetUp();
        gnosisRun = readGnosisRunFile(QStringLiteral("chain-run-100/chain.json"));
        // One configuration naming both local chains.
        GnosisJson config = readGnosisRunFile(QStringLiteral("chain-run/velkaris_contract.json"));
        config["proofChains"]["gnosis"] =
            readGnosisRunFile(QStringLiteral("chain-run-100/velkaris_contract.json"))["proofChains"]["gnosis"];
        const QString configPath = support.file("velkaris_contract.json");
        QFile out(configPath);
        // A fatal failure in SetUp keeps the test body from running against a half-made
        // configuration.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(config.dump()));
        // Closing flushes the bytes; the next call loads the file by its path.
        out.close();
        useChainConfig(configPath);
    }

    GnosisJson gnosisRun;
};

TEST_F(GnosisChainProofTest, NewProofGoesToTheChain100ProfileAndStaysThere) {
    // Nothing chosen yet and Gnosis has a registry: new proofs go there.
    ProofChainPreferenceNotifier preference(std::make_shared<PreferenceStore>());
    ASSERT_EQ(preference.state(), ProofChainId::gnosis);
    const ProofChainProfile gnosis = proofChainProfile(preference.state());
    ASSERT_EQ(gnosis.chainId, 100);
    ASSERT_TRUE(canProveOnChain(ProofChainId::gnosis));

    ProofService service(db, proofDeps(gnosis));
    const EntryWithTags e = entry("proven on chain 100 ");
    // The base fixture constructs the wallet without an identity, so creating one is part of this
    // wait too.
    const auto record = test::syncWait(service.proveEntry(e), std::chrono::seconds(60));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ProofStatus::confirmed);
    EXPECT_EQ(record->chainId, 100);
    ASSERT_TRUE(record->txHash);
    EXPECT_TRUE(record->verifiedAt);

    // The operation went to the chain-100 node, its delegation signed for chain 100.
    const QString rpc = QString::fromStdString(gnosisRun["rpcUrl"].get<std::string>());
    // 0x64 is 6 * 16 + 4 = 100.
    EXPECT_EQ(askNode(rpc, "eth_chainId", GnosisJson::array())["result"], "0x64");
    const GnosisJson tx = askNode(rpc, "eth_getTransactionByHash", GnosisJson::array({record->txHash->toStdString()}))["result"];
    ASSERT_TRUE(tx.is_object()) << "the transaction is not on the chain-100 node";
    // Type 4 is the EIP-7702 transaction, the kind that carries an authorization list.
    EXPECT_EQ(tx["type"], "0x4");
    ASSERT_EQ(tx["authorizationList"].size(), 1u);
    EXPECT_EQ(tx["authorizationList"][0]["chainId"], "0x64");
    EXPECT_TRUE(wallet->isDelegatedOn(gnosis));
    // Delegation is tracked per chain: delegating on one must not mark the other.
    EXPECT_FALSE(wallet->isDelegatedOn(proofChainProfile(ProofChainId::sepolia)));

    // The chain-100 registry holds it for this submitter; the Sepolia one does not.
    const VerifyProofResult onGnosis =
        test::syncWait(registry.verifyOnChain(gnosis, record->contentHash, record->bindingHash, wallet->addressFull()));
    EXPECT_TRUE(onGnosis.exactMatch);
    EXPECT_EQ(onGnosis.proofId, record->chainProofId);
    // The same two hashes on the other chain must find nothing.
    EXPECT_FALSE(test::syncWait(registry.lookupExactProof(proofChainProfile(ProofChainId::sepolia), record->contentHash,
                                                          record->bindingHash)));
}

} // namespace
} // namespace velkaris
