// Verified chain reads. Each prints its ratio to its limit:
// - one verified eth_call against the local chain node (through the
//   verification library in forwarding mode and the session queue): median
//   at most 20 ms;
// - a scripted call of five steps with 16 data requests each, every request
//   answered after 20 ms: about 100 ms, since the requests of a step run
//   together (one after another they would take 1.6 s). The requests are
//   spread over four loopback servers, as a real step spreads them over its
//   kinds of endpoint: one host alone would hold them to its six connections.

#include "bench_support.h"

#include "core/blockchain/contract_config.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"
#include "support/https_test_server.h"
#include "support/local_chain_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

using namespace velkaris;
using Json = nlohmann::ordered_json;

namespace {

double lumivexBenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

static void BM_VerifiedEthCallOnLocalChain(benchmark::State& state) {
    QTemporaryDir run;
    if (!bench::runLocalChainFixture(QStringLiteral("start"), run.path())) {
        state.SkipWithError("the local chain did not start (run scripts/setup)");
        return;
    }
    QFile f(run.filePath(QStringLiteral("chain.json")));
    f.open(QIODevice::ReadOnly);
    const Json chain = Json::parse(f.readAll().toStdString());
    qputenv(ContractConfig::kOverrideVariable, run.filePath(QStringLiteral("velkaris_contract.json")).toUtf8());
    ContractConfig::reset();
    bench::await(initContractConfig());
    LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{});
    const ProofChainProfile profile = proofChainProfile(ProofChainId::sepolia);
    const Json params = Json::array(
        {Json{{"to", chain["registry"]}, {"data", chain["probe"]["verifyCall"]}}, "latest"});
    const auto once = [&] {
        return withLumivexForChain<Json>(profile, [params](Lumivex& c) { return c.rpc(QStringLiteral("eth_call"), params); });
    };
    bench::await(once()); // builds the session

    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(bench::await(once()));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    const double median = lumivexBenchMedian(ms);
    state.counters["median_ms"] = median;
    state.counters["ratio_to_20ms"] = median / 20.0;

    LumivexSession::reset();
    LumivexDefaultChains::setOverride(std::nullopt);
    ContractConfig::reset();
    qunsetenv(ContractConfig::kOverrideVariable);
    bench::runLocalChainFixture(QStringLiteral("stop"), run.path());
}
BENCHMARK(BM_VerifiedEthCallOnLocalChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

static void BM_ScriptedFiveStepsOf16Requests(benchmark::State& state) {
    constexpr int kServers = 4;
    std::vector<std::unique_ptr<test::HttpsTestServer>> servers;
    QStringList urls;
    for (int i = 0; i < kServers; ++i) {
        auto server = std::make_unique<test::HttpsTestServer>();
        server->start();
        test::TestRoute slow = test::TestRoute::page("{\"ok\":true}");
        slow.delayMs = 20;
        server->route("/data", slow);
        urls << server->urlFor(QStringLiteral("/"));
        servers.push_back(std::move(server));
    }
    Json steps = Json::array();
    for (int step = 0; step < 5; ++step) {
        Json requests = Json::array();
        for (int r = 0; r < 16; ++r) {
            // Every server but one excluded: request r goes to server r % 4.
            requests.push_back(Json{{"url", "data"}, {"exclude_mask", ~(std::int64_t{1} << (r % kServers))}});
        }
        steps.push_back(Json{{"status", "pending"}, {"requests", std::move(requests)}});
    }
    steps.push_back(Json{{"status", "success"}, {"result", "0x"}});

    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.json"));
    qputenv("LUMIVEX_SCRIPT_FILE", scriptPath.toUtf8());
    LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{});
    Lumivex::Options options;
    options.chainId = 11155111;
    options.ethRpcs = urls;
    options.provers = QStringList();
    options.libraryPath = LumivexSession::libraryPath();
    Lumivex client(options);

    std::vector<double> ms;
    for (auto _ : state) {
        QFile script(scriptPath);
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write(QByteArray::fromStdString(
            Json{{"run", QUuid::createUuid().toString().toStdString()}, {"calls", Json::array({Json{{"steps", steps}}})}}
                .dump()));
        script.close();
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(bench::await(client.rpc(QStringLiteral("eth_call"), Json::array())));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    const double median = lumivexBenchMedian(ms);
    state.counters["median_ms"] = median;
    state.counters["ratio_to_100ms"] = median / 100.0;
    qunsetenv("LUMIVEX_SCRIPT_FILE");
    LumivexDefaultChains::setOverride(std::nullopt);
}
BENCHMARK(BM_ScriptedFiveStepsOf16Requests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
