// One proof end to end on the local chain (the tests' node with the real
// EntryPoint v0.7, our registry, paymaster and delegate account, and the test
// bundler over HTTPS): from `proveEntry` to the confirmed row, through the
// pending row, the user operation, its receipt and the verified registry
// read. Limit: at most 1 s; the median is printed with its ratio. The first
// proof of the identity, which also installs the account's delegation, is
// printed beside it. Starts the chain itself and skips with a message when
// it cannot (anvil or node missing: run scripts/setup).

#include "bench_support.h"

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
#include "support/local_chain_fixture.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

using namespace velkaris;

namespace {

EntryWithTags proveBenchEntry(DbWorker& db, int n) {
    EntryWithTags e;
    e.entry.content = QStringLiteral("A note proven by the benchmark, number %1, at %2.")
                          .arg(n)
                          .arg(QDateTime::currentMSecsSinceEpoch());
    e.tags = {"BENCH", "PROOF"};
    e.entry.id = bench::await(db.run([e](SqlConnection& c) {
        NewEntry row{e.entry.content, e.tags, std::nullopt, {}, {}, Instant::systemNow(), Instant::systemNow(),
                     std::nullopt};
        return EntryStoreStatements(c).insertEntry(row);
    }));
    return e;
}

} // namespace

static void BM_ProveOneEntryOnLocalChain(benchmark::State& state) {
    QTemporaryDir run;
    if (!bench::runLocalChainFixture(QStringLiteral("start"), run.path())) {
        state.SkipWithError("the local chain did not start (anvil and the chain packages come with scripts/setup)");
        return;
    }
    qputenv(ContractConfig::kOverrideVariable, run.filePath(QStringLiteral("velkaris_contract.json")).toUtf8());
    ContractConfig::reset();
    bench::await(initContractConfig());
    // No public endpoint may ever be asked.
    LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{});
    LumivexSession::reset();

    QTemporaryDir data;
    auto storage =
        std::make_shared<DesktopFileWalletKeyStorage>(std::make_shared<InMemoryKeyStore>(), data.path());
    WalletService wallet(storage);
    EntryRegistryService registry;
    registry.setWallet(&wallet);
    const QString dbPath = data.filePath(QStringLiteral("proofs.db"));
    auto db = std::make_shared<DbWorker>([dbPath] { return SqlConnection::open(dbPath); });
    db->setOpeningHook(AppDatabase::openingHook());

    ProofService::Dependencies deps;
    deps.chain = proofChainProfile(ProofChainId::sepolia);
    deps.ensureIdentity = [&wallet] { return wallet.init(); };
    deps.submitterAddress = [&wallet] { return wallet.addressFull(); };
    deps.registerProof = [&registry](ProofChainProfile chain, QString content, QString binding,
                                     EntryRegistryService::ProgressCallback progress,
                                     EntryRegistryService::SubmittedCallback submitted) {
        return registry.registerProof(std::move(chain), std::move(content), std::move(binding), std::move(progress),
                                      std::move(submitted));
    };
    deps.requestReconciliation = [] {};
    ProofService service(db, deps);

    int n = 0;
    bool allConfirmed = true;
    const auto proveOnce = [&]() -> double {
        const EntryWithTags entry = proveBenchEntry(*db, ++n);
        QElapsedTimer t;
        t.start();
        const auto record = bench::await(service.proveEntry(entry));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!record || record->status != ProofStatus::confirmed) allConfirmed = false;
        return ms;
    };
    const double first = proveOnce();

    std::vector<double> ms;
    for (auto _ : state) {
        ms.push_back(proveOnce());
        state.SetIterationTime(ms.back() / 1000);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0.0 : ms[ms.size() / 2];
    state.counters["first_with_delegation_ms"] = first;
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["ratio_to_1s"] = median / 1000.0;
    if (!allConfirmed) state.SkipWithError("a proof did not end confirmed");

    LumivexSession::reset();
    LumivexDefaultChains::setOverride(std::nullopt);
    ContractConfig::reset();
    qunsetenv(ContractConfig::kOverrideVariable);
    bench::runLocalChainFixture(QStringLiteral("stop"), run.path());
}
BENCHMARK(BM_ProveOneEntryOnLocalChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
