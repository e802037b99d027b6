#pragma once

// What the proof suites on the local chain share: a fresh wallet identity, a
// registry service, a proof database, the entries to prove, and a chain
// configuration read from a file with every built-in endpoint pointing
// nowhere, so no test can reach a public one.

#include "core/blockchain/contract_config.h"
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/wallet_service.h"
#include "core/database/app_database.h"
#include "core/entry/entry_store_statements.h"
#include "features/proof/data/entry_registry_service.h"
#include "features/proof/data/proof_service.h"
#include "platform/in_memory_key_store.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::local_chain {

class ChainProofFixture : public ::testing::Test {
protected:
    void SetUp() override {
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

    void useChainConfig(const QString& path) {
        qputenv(ContractConfig::kOverrideVariable, path.toUtf8());
        ContractConfig::reset();
        test::syncWait(initContractConfig());
        const LumivexDefaultChains::Endpoints nowhere{{}, {}, {QStringLiteral("http://127.0.0.1:9/default")}, {}};
        LumivexDefaultChains::setOverride(
            std::map<std::int64_t, LumivexDefaultChains::Endpoints>{{11155111, nowhere}, {100, nowhere}});
        LumivexSession::reset();
    }

    // The proof service's parts, with the registry above; `afterSubmission`
    // runs once the bundler took the operation and its hash is stored.
    ProofService::Dependencies proofDeps(const ProofChainProfile& chain) {
        ProofService::Dependencies d;
        d.chain = chain;
        WalletService* w = wallet.get();
        d.ensureIdentity = [w] { return w->init(); };
        d.submitterAddress = [w] { return w->addressFull(); };
        d.registerProof = [this](ProofChainProfile c, QString content, QString binding,
                                 EntryRegistryService::ProgressCallback progress,
                                 EntryRegistryService::SubmittedCallback submitted) {
            EntryRegistryService::SubmittedCallback observed = [this, submitted](QString hash) -> QCoro::Task<> {
                co_await submitted(hash);
                submittedHash = hash;
                if (afterSubmission) afterSubmission();
            };
            return registry.registerProof(std::move(c), std::move(content), std::move(binding), std::move(progress),
                                          std::move(observed));
        };
        d.requestReconciliation = [this] { ++reconciliationRequests; };
        return d;
    }

    // A new entry of unique content in the proof database.
    EntryWithTags entry(const QString& content) {
        EntryWithTags e;
        e.entry.content = content + QString::number(QDateTime::currentMSecsSinceEpoch());
        e.tags = {"WORK"};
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
    std::function<void()> afterSubmission;
    QString submittedHash;
    int reconciliationRequests = 0;
};

} // namespace velkaris::local_chain
