// The maintenance jobs over a library of 10,000 entries (500 of them with a
// picture): the interface must stay responsive while a job runs (no stall
// over 50 ms) and hear from the job at least every 250 ms. Importing the
// 50-entry demo sample must take under 1 s. Each prints its ratio to the
// limit (below 1 is within it).

#include "bench_support.h"
#include "core/attachments/attachment_import_tracker.h"
#include "core/attachments/attachment_storage.h"
#include "core/attachments/test_images.h"
#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"
#include "features/capture/data/attachment_maintenance_service.h"
#include "features/capture/data/image_attachment_maintenance_service.h"
#include "features/settings/data/demo_csv_importer.h"
#include "support/stall_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;

namespace {

constexpr int kMaintEntries = 10'000;
constexpr int kMaintPictures = 500;
constexpr int kMaintRoots = 1'000; // each with three revisions among the entries
constexpr double kStallLimitMs = 50;
constexpr double kProgressLimitMs = 250;
constexpr double kDemoImportLimitMs = 1000;

struct MaintLibrary {
    QTemporaryDir dir;
    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<EntriesRepository> store;
    std::shared_ptr<AttachmentStorage> storage;

    MaintLibrary() {
        const QString dbPath = dir.filePath(QStringLiteral("velkaris.db"));
        worker = std::make_shared<DbWorker>([dbPath] { return SqlConnection::open(dbPath); });
        worker->setOpeningHook(AppDatabase::openingHook());
        store = std::make_shared<EntriesRepository>(worker, std::make_shared<SystemClock>());
        storage = std::make_shared<AttachmentStorage>(dir.filePath(QStringLiteral("documents")));
        QDir().mkpath(storage->folderPath());
    }

    void fill() {
        auto rows = [](SqlConnection& c) {
            for (int e = 0; e < kMaintEntries; ++e) {
                // Every tenth text carries a metadata block for the clean-up to move.
                const QString text = e % 10 == 0 ? QStringLiteral("note %1\n── Metadata ──\nurl=x%1").arg(e)
                                                 : QStringLiteral("note %1").arg(e);
                const bool revision = e >= kMaintRoots && e < kMaintRoots * 4;
                const SqlValue root = revision ? SqlValue(std::int64_t{(e - kMaintRoots) % kMaintRoots + 1})
                                               : SqlValue(std::monostate{});
                c.execute(QStringLiteral("INSERT INTO entries (uuid, content, created_at, updated_at, "
                                         "derived_from_entry_id) VALUES (?, ?, ?, ?, ?)"),
                          {QStringLiteral("uuid-%1").arg(e), text, std::int64_t{1700000000 + e},
                           std::int64_t{1700000000 + e}, root});
            }
            for (int p = 0; p < kMaintPictures; ++p) {
                c.execute(QStringLiteral("INSERT INTO attachments (entry_id, file_name, relative_path, mime_type, "
                                         "kind, size_bytes, created_at) VALUES (?, ?, ?, 'image/png', 'image', 0, ?)"),
                          {std::int64_t{kMaintRoots * 4 + p + 1}, QStringLiteral("Photo %1.png").arg(p),
                           QStringLiteral("p-%1.png").arg(p), std::int64_t{1700000000}});
            }
            return 0;
        };
        await(worker->transaction(std::move(rows)));
        const QByteArray png = test::encoded(test::photoLike(1400, 900), "PNG");
        for (int p = 0; p < kMaintPictures; ++p) {
            QFile file(storage->resolve(QStringLiteral("p-%1.png").arg(p)));
            file.open(QIODevice::WriteOnly);
            file.write(png);
        }
    }
};

// Nanoseconds the calling thread has spent runnable but waiting for a
// processor since it started (the scheduler's run delay), 0 where unknown.
qint64 waitedForProcessorNs() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    long long onCpu = 0, waited = 0;
    const int read = std::fscanf(f, "%lld %lld", &onCpu, &waited);
    std::fclose(f);
    return read == 2 ? qint64(waited) : 0;
}

// Runs `job` (given the progress callback) inside an event loop with a 5 ms
// heartbeat and reports the longest gap of the heartbeat and the longest time
// without progress as ratios to their limits.
//
// On a loaded machine the interface thread also waits for a processor that
// other programs hold; an idle event loop with no job at all then shows gaps
// of the same size. Each gap is therefore also reported without that wait
// ("own"): the time the interface thread spent working or blocked, which is
// what the job decides.
template <class R>
void runResponsive(benchmark::State& state, const std::function<QCoro::Task<R>(std::function<void(int, int)>)>& job) {
    double worstStall = 0, worstOwnStall = 0, worstSilence = 0;
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer sinceTick, sinceProgress;
    qint64 waitedAtTick = waitedForProcessorNs();
    ticker.setInterval(5);
    const auto noteTurn = [&] {
        const qint64 gapNs = sinceTick.nsecsElapsed();
        const qint64 waited = waitedForProcessorNs();
        worstStall = std::max(worstStall, gapNs / 1e6);
        worstOwnStall = std::max(worstOwnStall, std::max<qint64>(0, gapNs - (waited - waitedAtTick)) / 1e6);
        waitedAtTick = waited;
        sinceTick.restart();
    };
    QObject::connect(&ticker, &QTimer::timeout, &loop, noteTurn);
    bool heardProgress = false;
    std::function<void(int, int)> progress = [&](int, int) {
        heardProgress = true;
        worstSilence = std::max(worstSilence, sinceProgress.nsecsElapsed() / 1e6);
        sinceProgress.restart();
    };
    // VELKARIS_MAINT_STALLS=1 says where the interface thread was in each stall.
    std::unique_ptr<bench::StallProbe> probe;
    if (std::getenv("VELKARIS_MAINT_STALLS")) probe = std::make_unique<bench::StallProbe>(15);
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<R> task = job(progress);
        R result = co_await task;
        // The job's last step counts too: the loop ends before the next tick.
        noteTurn();
        benchmark::DoNotOptimize(result);
        done = true;
        loop.quit();
    };
    sinceTick.start();
    sinceProgress.start();
    ticker.start();
    if (probe) probe->start();
    auto task = run();
    if (!done) loop.exec();
    ticker.stop();
    if (probe) {
        probe->stop();
        probe->print(stderr, 6, 4);
    }
    state.counters["max_ui_stall_ms"] = worstStall;
    state.counters["stall_ratio"] = worstStall / kStallLimitMs;
    state.counters["max_ui_own_stall_ms"] = worstOwnStall;
    state.counters["own_stall_ratio"] = worstOwnStall / kStallLimitMs;
    if (heardProgress) {
        state.counters["max_progress_gap_ms"] = worstSilence;
        state.counters["progress_ratio"] = worstSilence / kProgressLimitMs;
    }
}

} // namespace

static void BM_MaintenanceEntriesCleanup10k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        lib.fill();
        state.ResumeTiming();
        runResponsive<EntriesCleanupResult>(
            state, [&](std::function<void(int, int)> p) { return lib.store->cleanupAllEntries(std::move(p)); });
    }
}
BENCHMARK(BM_MaintenanceEntriesCleanup10k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The duplicate review's scan reports no progress; only its stall counts.
static void BM_MaintenanceDuplicateScan10k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        lib.fill();
        state.ResumeTiming();
        runResponsive<std::vector<DuplicateCandidateGroup>>(
            state, [&](std::function<void(int, int)>) { return lib.store->findDuplicateCandidateGroups(); });
    }
}
BENCHMARK(BM_MaintenanceDuplicateScan10k)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_MaintenanceRevisionCompaction10k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        lib.fill();
        state.ResumeTiming();
        runResponsive<RevisionCompactionResult>(
            state, [&](std::function<void(int, int)> p) { return lib.store->compactRedundantRevisions(std::move(p)); });
    }
}
BENCHMARK(BM_MaintenanceRevisionCompaction10k)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_MaintenanceAttachmentCleanup10k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        lib.fill();
        AttachmentMaintenanceService service(lib.store, lib.storage, std::make_shared<AttachmentImportTracker>());
        state.ResumeTiming();
        runResponsive<AttachmentCleanupResult>(
            state, [&](std::function<void(int, int)> p) { return service.cleanupAll(std::move(p)); });
    }
}
BENCHMARK(BM_MaintenanceAttachmentCleanup10k)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_MaintenanceImageOptimize500(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        lib.fill();
        ImageAttachmentMaintenanceService service(lib.store, lib.storage);
        state.ResumeTiming();
        runResponsive<ImageMaintenanceResult>(state, [&](std::function<void(int, int)> p) {
            std::function<void(ImageMaintenanceProgress)> perFile = [p](ImageMaintenanceProgress x) {
                p(x.done, x.total);
            };
            return service.optimizeAllImages(std::move(perFile));
        });
    }
}
BENCHMARK(BM_MaintenanceImageOptimize500)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_DemoImport50Sample(benchmark::State& state) {
    QFile asset(QStringLiteral(":/assets/demo/demo_entries_50.csv"));
    asset.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(asset.readAll());
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MaintLibrary lib;
        DemoCsvImporter importer(lib.store);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const DemoImportResult result = await(importer.importCsvText(text, true));
        worstMs = std::max(worstMs, t.nsecsElapsed() / 1e6);
        if (result.created != 50) state.SkipWithError("the sample did not give 50 entries");
    }
    state.counters["demo_import_ratio"] = worstMs / kDemoImportLimitMs;
}
BENCHMARK(BM_DemoImport50Sample)->Unit(benchmark::kMillisecond)->Iterations(3);
