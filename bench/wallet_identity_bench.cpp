// The wallet's key work: turning a recovery phrase into its key (2048 rounds
// of PBKDF2-HMAC-SHA512 and five derivation steps) must stay within 50 ms, so
// a first start or an import never stalls; hashing and signing one user
// operation within 1 ms, since a proof re-signs when its gas changes. Each
// prints its ratio to the limit.

#include "core/blockchain/eth_hex.h"
#include "core/blockchain/user_operations.h"
#include "core/blockchain/wallet_keys.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

using namespace velkaris;

namespace {

constexpr double kKeyFromPhraseLimitMs = 50.0;
constexpr double kUserOpSignLimitMs = 1.0;

nlohmann::ordered_json walletBenchOperation() {
    return formatUserOp(nlohmann::ordered_json{
        {"sender", "0x9858effd232b4033e47d90003d41ec34ecaeda94"},
        {"nonce", "0x1"},
        {"callData", EthHex::encode(buildExecuteCallData(QByteArray(68, '\x42'),
                                                         QStringLiteral("0x5ce51ade04614bc273f83ac7baf8bdf3dd7ab0ed"), 0))
                         .toStdString()},
        {"callGasLimit", 500000},
        {"verificationGasLimit", 500000},
        {"preVerificationGas", 100000},
        {"maxFeePerGas", "0x77359400"},
        {"maxPriorityFeePerGas", "0x3b9aca00"},
        {"paymaster", "0x477b86a452b59e99c92dd1bfb1f3d7785621cea9"},
        {"paymasterVerificationGasLimit", 200000},
        {"paymasterPostOpGasLimit", 100000},
        {"paymasterData", "0x"}});
}

} // namespace

static void BM_KeyFromPhrase(benchmark::State& state) {
    const QStringList words = generateMnemonicWords();
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(privateKeyHexFromMnemonic(words));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_ratio"] = worstMs / kKeyFromPhraseLimitMs;
}
BENCHMARK(BM_KeyFromPhrase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_UserOpHashAndSignature(benchmark::State& state) {
    const nlohmann::ordered_json op = walletBenchOperation();
    const QByteArray key = EthHex::decode(privateKeyHexFromMnemonic(generateMnemonicWords()));
    const QString entryPoint = QStringLiteral("0x0000000071727De22E5E9d8BAf0edAc6f37da032");
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(signUserOpHash(computeUserOpHash(op, entryPoint, 11155111), key));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
    }
    const double meanMs = totalMs / double(state.iterations());
    state.counters["mean_ms"] = meanMs;
    state.counters["mean_ratio"] = meanMs / kUserOpSignLimitMs;
}
BENCHMARK(BM_UserOpHashAndSignature)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
