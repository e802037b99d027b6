// The automatic sync's minute tick when nothing is due, over a 10,000-entry
// library. Target: <= 1 ms of interface time per tick, with no database or
// key-store read before the due test. The yardstick printed beside it is one
// read of the sync state row, the first thing a due tick asks the database.

#include "bench_support.h"
#include "core/settings/preference_store.h"
#include "core/backup/backup_password_storage.h"
#include "features/sync/data/sync_auto_runner.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_repository.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;

namespace {

// Counts every read of the remembered password (a key-store read).
struct CountingPasswords : BackupPasswordStorage {
    int reads = 0;
    QCoro::Task<std::optional<QString>> readPassword() override {
        ++reads;
        co_return QStringLiteral("bench password");
    }
    QCoro::Task<> writePassword(QString) override { co_return; }
    QCoro::Task<> clearPassword() override { co_return; }
};

struct NotDueWorld {
    bench::CollectionShape shape() {
        bench::CollectionShape s;
        s.revisions = 0;
        return s;
    }
    bench::GeneratedCollection collection{shape()};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::systemNow());
    std::shared_ptr<SyncRepository> state = std::make_shared<SyncRepository>(collection.sharedWorker(), clock);
    std::shared_ptr<PreferenceStore> store = std::make_shared<PreferenceStore>();
    std::shared_ptr<CountingPasswords> passwords = std::make_shared<CountingPasswords>();
    ProviderContainer container;
    std::shared_ptr<SyncAutoRunner> runner;

    NotDueWorld() {
        container.overrideWithValue(sharedPreferencesProvider, store);
        container.overrideWithValue<Clock>(clockProvider, clock);
        container.overrideWithValue(syncRepositoryProvider, state);
        container.overrideWithValue<BackupPasswordStorage>(backupPasswordStorageProvider, passwords);
        const auto prefs = container.read(syncPreferencesProvider);
        // Both media on; Drive ran ten minutes ago, iCloud an hour ago on a
        // daily schedule.
        prefs->setGdriveAutoInterval(PeriodicInterval::hours1);
        prefs->setIcloudAutoInterval(PeriodicInterval::days1);
        prefs->setGdriveLastAutoRun(clock->now().plusMillis(-10 * 60'000));
        prefs->setIcloudLastAutoRun(clock->now().plusMillis(-60 * 60'000));
        await(state->setGDriveState(QStringLiteral("me@example.org"), QStringLiteral("folder")));
        runner = std::make_shared<SyncAutoRunner>(&container);
    }
};

NotDueWorld& world() {
    static NotDueWorld w;
    return w;
}

void BM_NotDueTick(benchmark::State& st) {
    NotDueWorld& w = world();
    const int passwordReads = w.passwords->reads;
    double worst = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        auto ticking = w.runner->tick();
        // A database read is an await on the worker: a tick that finished
        // within the call read nothing there.
        const bool finished = ticking.isReady();
        const auto end = std::chrono::steady_clock::now();
        if (!finished) {
            st.SkipWithError("a tick that is not due waited for something");
            return;
        }
        worst = std::max(worst, bench::millisBetween(start, end));
    }
    if (w.passwords->reads != passwordReads) {
        st.SkipWithError("a tick that is not due read the key store");
        return;
    }
    // The yardstick: one read of the sync state, through the database worker.
    double stateRead = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        await(w.state->getOrCreateState());
        stateRead = std::min(stateRead, bench::millisBetween(start, std::chrono::steady_clock::now()));
    }
    st.counters["worst_ms"] = worst;
    st.counters["state_read_ms"] = stateRead;
    std::printf("not-due tick: worst %.4f ms of 1 ms (%.1f %%); one state read %.4f ms (tick / read = %.3f)\n",
                worst, worst * 100, stateRead, worst / stateRead);
}

} // namespace

BENCHMARK(BM_NotDueTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);
