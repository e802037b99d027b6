// The plan and the index of a 10,000-entry library against three peer indexes
// of 10,000 fingerprints each in a shared folder, and pruning 400 own delta
// files. Targets, each printed with its ratio:
// - building the plan <= 3 s including the key derivations of the peer
//   indexes, <= 500 ms with their keys already derived;
// - publishing the index of 10,000 fingerprints <= 1 s;
// - pruning 400 own folder delta files (each read and decrypted) <= 5 s;
// - no interface stall above 50 ms while a plan is built.
// It also prints how many key derivations a run (plan, then the finalize's
// second reading of the peer indexes) makes.

#include "bench_support.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/data/sync_index_codec.h"
#include "features/sync/data/sync_index_service.h"
#include "features/sync/data/sync_plan_service.h"
#include "support/generated_collection.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;
using velkaris::bench::longestStallMs;

namespace {

const QString kPassword = QStringLiteral("bench sync password");
constexpr int kPeerFingerprints = 10000;
constexpr int kOwnDeltas = 400;

QString fakeFingerprint(int peer, int i) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(peer) + ':' + QByteArray::number(i),
                                 QCryptographicHash::Sha256)
            .toHex());
}

struct SyncBenchWorld {
    bench::GeneratedCollection collection;
    QTemporaryDir shared;
    QTemporaryDir pruneFolder;
    std::shared_ptr<FolderSyncTransport> folder =
        std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta"));
    std::shared_ptr<EntriesRepository> entries{std::shared_ptr<EntriesRepository>(),
                                               &collection.repository()};
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<SyncRepository> state =
        std::make_shared<SyncRepository>(collection.sharedWorker(), clock);
    QString deviceId;

    SyncBenchWorld() {
        for (int peer = 0; peer < 3; ++peer) {
            SyncIndex index;
            index.updatedAt = Instant::systemNow();
            for (int i = 0; i < kPeerFingerprints; ++i) {
                const QString fp = fakeFingerprint(peer, i);
                index.entryFingerprints << fp;
                index.entries.insert(QStringLiteral("peer%1-uuid-%2").arg(peer).arg(i), fp);
            }
            const QByteArray bytes = await(SyncIndexCodec::encode(index, kPassword));
            await(folder->writeDelta(bytes, QStringLiteral("peer%1.tarvoidx").arg(peer), shared.path()));
        }
        deviceId = await(state->getOrCreateState()).deviceId;
        for (int i = 0; i < kOwnDeltas; ++i) {
            SyncDelta d;
            d.deviceId = deviceId;
            d.exportedAt = Instant::fromSeconds(1709632800 + i);
            d.entryFingerprints = {fakeFingerprint(9, i)};
            const QByteArray bytes = await(SyncDeltaCodec::encodeInBackground(d, kPassword));
            await(folder->writeDelta(bytes, d.fileName(), pruneFolder.path()));
        }
    }

    std::shared_ptr<SyncIndexService> indexService() {
        return std::make_shared<SyncIndexService>(state, entries, folder,
                                                  std::make_shared<UnavailableGDriveSyncTransport>(),
                                                  std::make_shared<UnavailableICloudSyncTransport>(), clock);
    }
};

// Never destroyed: closing its database needs the event loop, which is gone
// once main has returned.
SyncBenchWorld& syncPlanWorld() {
    static SyncBenchWorld* w = new SyncBenchWorld;
    return *w;
}


void BM_PlanWithDerivations(benchmark::State& st) {
    SyncBenchWorld& w = syncPlanWorld();
    const QString key = await(w.state->getOrCreateInstanceKey());
    double worst = 0;
    int derivations = 0;
    double stall = 0;
    for (auto _ : st) {
        auto index = w.indexService();
        SyncPlanService plans(index, w.entries, w.state);
        QElapsedTimer t;
        t.start();
        stall = std::max(
            stall, longestStallMs(plans.build(w.shared.path(), std::nullopt, false, {}, key, kPassword)));
        worst = std::max(worst, t.elapsed() / 1000.0);
        // The finalize reads the same indexes again.
        await(index->loadPeerCatalog(w.shared.path(), std::nullopt, false, key, kPassword));
        derivations = index->keyMemo().derivations();
    }
    std::printf("plan with derivations: %.2f s of 3 s (%.0f %%); derivations per run (plan + finalize): %d; "
                "longest interface stall %.1f ms of 50 ms (%.0f %%)\n",
                worst, worst / 3 * 100, derivations, stall, stall / 50 * 100);
}

void BM_PlanWithKeysDerived(benchmark::State& st) {
    SyncBenchWorld& w = syncPlanWorld();
    const QString key = await(w.state->getOrCreateInstanceKey());
    auto index = w.indexService();
    SyncPlanService plans(index, w.entries, w.state);
    await(plans.build(w.shared.path(), std::nullopt, false, {}, key, kPassword));
    double worst = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const SyncPlan plan = await(plans.build(w.shared.path(), std::nullopt, false, {}, key, kPassword));
        worst = std::max(worst, t.elapsed() / 1000.0);
        benchmark::DoNotOptimize(plan.peerCount);
    }
    std::printf("plan without derivations: %.0f ms of 500 ms (%.0f %%)\n", worst * 1000,
                worst * 1000 / 500 * 100);
}

void BM_PublishIndex(benchmark::State& st) {
    SyncBenchWorld& w = syncPlanWorld();
    auto index = w.indexService();
    QTemporaryDir out;
    double worst = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const OrderedStringSet fps = await(index->publishIndex(out.path(), std::nullopt, false, kPassword));
        worst = std::max(worst, t.elapsed() / 1000.0);
        benchmark::DoNotOptimize(fps.size());
    }
    std::printf("publish index of %d fingerprints: %.2f s of 1 s (%.0f %%)\n",
                int(w.collection.shape().roots), worst, worst * 100);
}

void BM_PruneFourHundred(benchmark::State& st) {
    SyncBenchWorld& w = syncPlanWorld();
    auto index = w.indexService();
    QSet<QString> live;
    for (int i = 0; i < kOwnDeltas; ++i)
        live.insert(fakeFingerprint(9, i));
    double worst = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        // Every file carries a fingerprint of its own: each is read, none goes.
        const int deleted = await(index->pruneOwnDeltas(live, w.deviceId, w.pruneFolder.path(), std::nullopt,
                                                        false, {}, kPassword, {}));
        worst = std::max(worst, t.elapsed() / 1000.0);
        benchmark::DoNotOptimize(deleted);
    }
    std::printf("prune %d own folder deltas: %.2f s of 5 s (%.0f %%)\n", kOwnDeltas, worst, worst / 5 * 100);
}

} // namespace

BENCHMARK(BM_PlanWithDerivations)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlanWithKeysDerived)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PublishIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PruneFourHundred)->Unit(benchmark::kMillisecond)->Iterations(2);
