// Two installations (each its own database and data folder) sync 3,000
// changed entries through one shared folder: A's run (plan, push of about
// 120 chunks, finalize) then B's run (plan, pull and merge, finalize).
// Target: both runs together <= 5 s, printed with the ratio, the number of
// key derivations each run made and the longest interface stall (<= 50 ms).
// Both installations run in this one process, one after the other.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/entries_repository.h"
#include "features/capture/data/attachment_storage.h"
#include "features/sync/data/sync_service.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;

namespace {

const QString kRunPassword = QStringLiteral("bench sync run password");
constexpr int kChangedEntries = 3000;

struct Installation {
    QTemporaryDir dir;
    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<SyncRepository> state;
    std::shared_ptr<SyncIndexService> index;
    std::shared_ptr<SyncService> sync;

    explicit Installation(std::shared_ptr<FolderSyncTransport> folder) {
        const QString path = dir.filePath(QStringLiteral("velkaris.db"));
        worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        worker->setOpeningHook(AppDatabase::openingHook());
        storage = std::make_shared<AttachmentStorage>(dir.path());
        entries = std::make_shared<EntriesRepository>(
            worker, clock, AttachmentDedupe::storedFileDigest(storage->folderPath()));
        state = std::make_shared<SyncRepository>(worker, clock);
        auto drive = std::make_shared<UnavailableGDriveSyncTransport>();
        auto icloud = std::make_shared<UnavailableICloudSyncTransport>();
        index = std::make_shared<SyncIndexService>(state, entries, folder, drive, icloud, clock);
        auto plans = std::make_shared<SyncPlanService>(index, entries, state);
        auto merge = std::make_shared<SyncMergeService>(
            worker, entries, storage, [] {}, clock, QStringLiteral("1.0.0"));
        sync = std::make_shared<SyncService>(merge, state, folder, drive, icloud, index, plans, clock);
    }
    SyncRunResult run() {
        return await(sync->syncFolderNow({}, kRunPassword, std::make_shared<CloudSyncSessionController>()));
    }
};

// The longest gap between ticks of a 5 ms timer while `task` runs.
template <class T> double longestGapMs(QCoro::Task<T> task) {
    QElapsedTimer since;
    since.start();
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    beat.start();
    await(std::move(task));
    beat.stop();
    return longest;
}

QCoro::Task<bool> runInto(std::shared_ptr<SyncService> sync, SyncRunResult* out) {
    auto running = sync->syncFolderNow({}, kRunPassword, std::make_shared<CloudSyncSessionController>());
    *out = co_await std::move(running);
    co_return true;
}

void BM_TwoInstallationsSync3000(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        QTemporaryDir shared;
        auto folder = std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"),
                                                            QStringLiteral("tarvodelta"));
        // Leaked on purpose: closing a database needs the event loop after main.
        auto* a = new Installation(folder);
        auto* b = new Installation(folder);
        for (Installation* i : {a, b})
            await(i->state->setSyncFolderPath(shared.path()));
        for (int i = 0; i < kChangedEntries; ++i)
            await(a->entries->addEntry(QStringLiteral("Changed entry %1 with a line of text to carry").arg(i),
                                       {QStringLiteral("bench"), QStringLiteral("tag%1").arg(i % 40)},
                                       std::nullopt));
        b->run(); // B publishes its index, so A has a peer to push to
        const int aBefore = a->index->keyMemo().derivations();
        const int bBefore = b->index->keyMemo().derivations();
        st.ResumeTiming();

        QElapsedTimer t;
        t.start();
        double stall = 0;
        SyncRunResult pushed;
        stall = std::max(stall, longestGapMs(runInto(a->sync, &pushed)));
        const double aSeconds = t.elapsed() / 1000.0;
        t.restart();
        SyncRunResult pulled;
        stall = std::max(stall, longestGapMs(runInto(b->sync, &pulled)));
        const double bSeconds = t.elapsed() / 1000.0;
        const double total = aSeconds + bSeconds;
        std::printf("sync of %d changed entries: A's run %.2f s (pushed %d), B's run %.2f s (imported %d); "
                    "together %.2f s of 5 s (%.0f %%); key derivations A %d, B %d; longest interface stall "
                    "%.1f ms of 50 ms (%.0f %%)\n",
                    kChangedEntries, aSeconds, pushed.pushedEntries, bSeconds, pulled.importedEntries, total,
                    total / 5 * 100, a->index->keyMemo().derivations() - aBefore,
                    b->index->keyMemo().derivations() - bBefore, stall, stall / 50 * 100);
    }
}

} // namespace

BENCHMARK(BM_TwoInstallationsSync3000)->Iterations(1)->Unit(benchmark::kMillisecond);
