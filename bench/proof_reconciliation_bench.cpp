// Proof statuses and reconciliation over a 10,000-entry library (3 tags
// each, 2,000 revisions, 10 % of the roots proven). Targets, each printed
// with its ratio:
// - reconciliation's local phase (reading and hashing every entry, reading
//   the newest proofs and checks, choosing the candidates), here with no
//   chain configured so no lookup runs: < 1 s, with no interface stall over
//   50 ms (the longest gap between two turns of the event loop);
// - the newest proof status of 10,000 ids: < 100 ms.

#include "bench_support.h"

#include "core/entry/proof_repository.h"
#include "features/proof/data/proof_reconciliation_service.h"
#include "support/frame_timing.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

// The library, with a confirmed and verified proof on every tenth root.
struct ProvenLibrary {
    GeneratedCollection collection;
    QList<std::int64_t> roots;

    ProvenLibrary() {
        roots = await(collection.sharedWorker()->run([](SqlConnection& c) {
            QList<std::int64_t> ids;
            for (const auto& row : c.query("SELECT id FROM entries WHERE derived_from_entry_id IS NULL ORDER BY id"))
                ids.append(std::get<std::int64_t>(row.values[0]));
            c.transaction([&] {
                ProofRepository repo(c);
                const Instant at = Instant::systemNow();
                for (qsizetype i = 0; i < ids.size(); i += 10) {
                    const auto row = repo.insertPending(ids[i], "c", "b", "0xabc", 11155111, at);
                    repo.markConfirmed(row, i + 1, at, QString("0xtx"), QString("0xop"), at);
                }
            });
            return ids;
        }));
    }
};

ProvenLibrary& library() {
    static ProvenLibrary lib;
    return lib;
}

void BM_ProofReconciliationLocalPhase(benchmark::State& st) {
    ProvenLibrary& lib = library();
    double worstRun = 0;
    double worstStall = 0;
    for (auto _ : st) {
        ProofReconciliationService::Dependencies deps;
        deps.db = lib.collection.sharedWorker();
        deps.entries = std::shared_ptr<EntriesRepository>(&lib.collection.repository(), [](EntriesRepository*) {});
        // No chain has a registry: the scan is its local phase alone.
        deps.profiles = [](ProofChainId id) { return ProofChainProfile::defaults(id); };
        ProofReconciliationService service(std::move(deps));

        QElapsedTimer gap;
        gap.start();
        double longest = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
            longest = std::max(longest, msSince(gap));
            gap.restart();
        });
        beat.start();
        QElapsedTimer run;
        run.start();
        const ProofReconciliationSummary summary = await(service.reconcile(false));
        const double ms = msSince(run);
        beat.stop();
        longest = std::max(longest, msSince(gap));
        benchmark::DoNotOptimize(summary);
        st.SetIterationTime(ms / 1000);
        worstRun = std::max(worstRun, ms);
        worstStall = std::max(worstStall, longest);
    }
    st.counters["run_worst_ms"] = worstRun;
    st.counters["stall_worst_ms"] = worstStall;
    std::printf("reconciliation local phase: worst %.0f ms of 1000 ms (ratio %.2f), longest stall %.1f ms of 50 ms "
                "(ratio %.2f)\n",
                worstRun, worstRun / 1000, worstStall, worstStall / 50);
}
BENCHMARK(BM_ProofReconciliationLocalPhase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LatestProofStatuses(benchmark::State& st) {
    ProvenLibrary& lib = library();
    const QList<std::int64_t> ids = lib.roots;
    double worst = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const auto statuses = await(lib.collection.sharedWorker()->run(
            [ids](SqlConnection& c) { return ProofRepository(c).getLatestProofStatuses(ids); }));
        const double ms = msSince(t);
        benchmark::DoNotOptimize(statuses);
        st.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
    }
    st.counters["worst_ms"] = worst;
    std::printf("latest status of %lld ids: worst %.1f ms of 100 ms (ratio %.2f)\n", static_cast<long long>(ids.size()),
                worst, worst / 100);
}
BENCHMARK(BM_LatestProofStatuses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
