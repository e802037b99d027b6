#include "core/blockchain/contract_config.h"
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/wallet_service.h"
#include "core/database/app_database.h"
#include "core/entry/entry_store_statements.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/entry_registry_service.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/proof_service.h"
#include "platform/in_memory_key_store.h"

#include "support/test_support.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velkaris {
namespace {

using GnosisJson = nlohmann::ordered_json;

GnosisJson readGnosisRunFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(path.toStdString() + " is missing: is the fixture up?");
    return GnosisJson::parse(f.readAll().toStdString());
}

// A node's own answer, asked directly.
GnosisJson askNode(const QString& rpcUrl, const std::string& method, const GnosisJson& params) {
    const auto ask = [](QString url, std::string m, GnosisJson p) -> QCoro::Task<GnosisJson> {
        QNetworkAccessManager http;
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const GnosisJson body{{"jsonrpc", "2.0"}, {"id", 1}, {"method", m}, {"params", p}};
        std::unique_ptr<QNetworkReply> reply(http.post(request, QByteArray::fromStdString(body.dump())));
        co_await qCoro(reply.get()).waitForFinished();
        co_return GnosisJson::parse(reply->readAll().toStdString());
    };
    return test::syncWait(ask(rpcUrl, method, params));
}

// Proofs on the chain-100 profile: a node with chain id 100 beside the
// Sepolia one, both configured, as a person with both chains set up has them.
class GnosisChainProofTest : public ::testing::Test {
protected:
    void SetUp() override {
        gnosisRun = readGnosisRunFile(QStringLiteral("chain-run-100/chain.json"));
        // One configuration naming both local chains.
        GnosisJson config = readGnosisRunFile(QStringLiteral("chain-run/velkaris_contract.json"));
        config["proofChains"]["gnosis"] =
            readGnosisRunFile(QStringLiteral("chain-run-100/velkaris_contract.json"))["proofChains"]["gnosis"];
        const QString configPath = support.file("velkaris_contract.json");
        QFile out(configPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(config.dump()));
        out.close();
        qputenv(ContractConfig::kOverrideVariable, configPath.toUtf8());
        ContractConfig::reset();
        test::syncWait(initContractConfig());
        const LumivexDefaultChains::Endpoints nowhere{{}, {}, {QStringLiteral("http://127.0.0.1:9/default")}, {}};
        LumivexDefaultChains::setOverride(
            std::map<std::int64_t, LumivexDefaultChains::Endpoints>{{11155111, nowhere}, {100, nowhere}});
        LumivexSession::reset();
        storage = std::make_shared<DesktopFileWalletKeyStorage>(std::make_shared<InMemoryKeyStore>(), support.path());
        wallet = std::make_unique<WalletService>(storage);
        registry.setWallet(wallet.get());
        const QString path = support.file("proofs.db");
        db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        db->setOpeningHook(AppDatabase::openingHook());
    }
    void TearDown() override {
        LumivexSession::reset();
        LumivexDefaultChains::setOverride(std::nullopt);
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    ProofService::Dependencies depsFor(const ProofChainProfile& chain) {
        ProofService::Dependencies d;
        d.chain = chain;
        WalletService* w = wallet.get();
        d.ensureIdentity = [w] { return w->init(); };
        d.submitterAddress = [w] { return w->addressFull(); };
        d.registerProof = [this](ProofChainProfile c, QString content, QString binding,
                                 EntryRegistryService::ProgressCallback progress,
                                 EntryRegistryService::SubmittedCallback submitted) {
            return registry.registerProof(std::move(c), std::move(content), std::move(binding), std::move(progress),
                                          std::move(submitted));
        };
        d.requestReconciliation = [] {};
        return d;
    }

    EntryWithTags entry(const QString& content) {
        EntryWithTags e;
        e.entry.content = content + QString::number(QDateTime::currentMSecsSinceEpoch());
        e.tags = {"GNOSIS"};
        e.entry.id = test::syncWait(db->run([e](SqlConnection& c) {
            NewEntry n{e.entry.content, e.tags, std::nullopt, {}, {}, Instant::systemNow(), Instant::systemNow(),
                       std::nullopt};
            return EntryStoreStatements(c).insertEntry(n);
        }));
        return e;
    }

    test::TempDir support;
    GnosisJson gnosisRun;
    std::shared_ptr<DesktopFileWalletKeyStorage> storage;
    std::unique_ptr<WalletService> wallet;
    EntryRegistryService registry;
    std::shared_ptr<DbWorker> db;
};

TEST_F(GnosisChainProofTest, NewProofGoesToTheChain100ProfileAndStaysThere) {
    // Nothing chosen yet and Gnosis has a registry: new proofs go there.
    ProofChainPreferenceNotifier preference(std::make_shared<PreferenceStore>());
    ASSERT_EQ(preference.state(), ProofChainId::gnosis);
    const ProofChainProfile gnosis = proofChainProfile(preference.state());
    ASSERT_EQ(gnosis.chainId, 100);
    ASSERT_TRUE(canProveOnChain(ProofChainId::gnosis));

    ProofService service(db, depsFor(gnosis));
    const EntryWithTags e = entry("proven on chain 100 ");
    const auto record = test::syncWait(service.proveEntry(e), std::chrono::seconds(60));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ProofStatus::confirmed);
    EXPECT_EQ(record->chainId, 100);
    ASSERT_TRUE(record->txHash);
    EXPECT_TRUE(record->verifiedAt);

    // The operation went to the chain-100 node, its delegation signed for chain 100.
    const QString rpc = QString::fromStdString(gnosisRun["rpcUrl"].get<std::string>());
    EXPECT_EQ(askNode(rpc, "eth_chainId", GnosisJson::array())["result"], "0x64");
    const GnosisJson tx = askNode(rpc, "eth_getTransactionByHash", GnosisJson::array({record->txHash->toStdString()}))["result"];
    ASSERT_TRUE(tx.is_object()) << "the transaction is not on the chain-100 node";
    EXPECT_EQ(tx["type"], "0x4");
    ASSERT_EQ(tx["authorizationList"].size(), 1u);
    EXPECT_EQ(tx["authorizationList"][0]["chainId"], "0x64");
    EXPECT_TRUE(wallet->isDelegatedOn(gnosis));
    EXPECT_FALSE(wallet->isDelegatedOn(proofChainProfile(ProofChainId::sepolia)));

    // The chain-100 registry holds it for this submitter; the Sepolia one does not.
    const VerifyProofResult onGnosis =
        test::syncWait(registry.verifyOnChain(gnosis, record->contentHash, record->bindingHash, wallet->addressFull()));
    EXPECT_TRUE(onGnosis.exactMatch);
    EXPECT_EQ(onGnosis.proofId, record->chainProofId);
    EXPECT_FALSE(test::syncWait(registry.lookupExactProof(proofChainProfile(ProofChainId::sepolia), record->contentHash,
                                                          record->bindingHash)));
}

} // namespace
} // namespace velkaris
