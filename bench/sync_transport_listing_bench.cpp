// Listing sync files, the work every cloud run starts with. Targets, each
// printed with its ratio:
// - 1,000 deltas and 50 indexes in Drive (the local Drive server on a thread
//   of its own): the delta listing takes 10 pages, and what the program
//   itself spends on the interface thread beside the server's own time stays
//   under 5 % of that server time;
// - a folder of 300 one-megabyte deltas is listed (each file read for its
//   hash) in under 2 s, off the interface thread.

#include "bench_support.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "features/sync/fixed_gdrive_auth.h"
#include "support/drive_test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;

namespace {

struct DriveListingWorld {
    test::DriveTestServer server;
    std::shared_ptr<test::FixedGDriveAuth> auth;
    std::shared_ptr<GDriveRestSyncTransport> transport;
    QString folder;

    DriveListingWorld() {
        server.start(true);
        auth = std::make_shared<test::FixedGDriveAuth>(server);
        transport = std::make_shared<GDriveRestSyncTransport>(auth);
        folder = server.addFolder(QStringLiteral("velkaris-sync"));
        const QString device = QStringLiteral("3f2a9c1e-0b7d-4e21-9a55-0c4f7e1d2b33");
        for (int i = 0; i < 1000; ++i) {
            std::vector<std::pair<QString, QString>> props{
                {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
                {QStringLiteral("deviceId"), device},
                {QStringLiteral("exportedAt"), QStringLiteral("2024-05-01T10:00:00.000Z")}};
            for (int f = 0; f < 20; ++f)
                props.emplace_back(QStringLiteral("f%1").arg(f), QStringLiteral("%1").arg(i * 100 + f, 64, 10, QLatin1Char('0')));
            server.addFile(QStringLiteral("%1_2024-05-01T10-00-00.%2Z_c1of1.tarvodelta").arg(device).arg(i, 4, 10, QLatin1Char('0')),
                           folder, QByteArray(), props);
        }
        for (int i = 0; i < 50; ++i)
            server.addFile(QStringLiteral("peer%1.tarvoidx").arg(i), folder, QByteArray(4096, 'i'));
    }
};

void BM_DriveListing(benchmark::State& state) {
    DriveListingWorld world;
    double worstRatio = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        world.server.clearRequests();
        const std::int64_t serverBefore = world.server.busyNanos();
        const double cpuBefore = bench::threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const auto deltas = await(world.transport->listDeltas(world.folder));
        const double deltasMs = bench::threadCpuMs() - cpuBefore;
        const auto indices = await(world.transport->listIndices(world.folder));
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const double appMs = bench::threadCpuMs() - cpuBefore;
        const double serverMs = double(world.server.busyNanos() - serverBefore) / 1e6;
        benchmark::DoNotOptimize(deltas);
        benchmark::DoNotOptimize(indices);
        pages = 0;
        for (const auto& r : world.server.requests())
            pages += r.param(QStringLiteral("q")).contains(QStringLiteral(".tarvodelta")) ? 1 : 0;
        const double ratio = appMs / serverMs;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("Drive listing of %zu deltas (%zu pages of 100) and %zu indexes: %.1f ms in all, the program "
                    "%.1f ms on the interface thread (%.1f ms of it the deltas), the server %.1f ms\n",
                    deltas.size(), pages, indices.size(), wallMs, appMs, deltasMs, serverMs);
    }
    std::printf("Drive listing: %zu pages for 1,000 deltas (target 10); the program's own time %.0f %% of the "
                "server's (target under 5 %%: ratio %.2f)\n",
                pages, worstRatio * 100, worstRatio / 0.05);
}

void BM_FolderListingOfLargeDeltas(benchmark::State& state) {
    QTemporaryDir dir;
    const QString sync = dir.path() + QStringLiteral("/velkaris-sync");
    QDir().mkpath(sync);
    QByteArray megabyte(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < 300; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(megabyte.data()), megabyte.size() / 4);
        QFile f(sync + QStringLiteral("/dev_%1.tarvodelta").arg(i, 3, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(megabyte);
    }
    FolderSyncTransport transport(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta"));
    double worst = 0, worstUi = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const auto listed = await(transport.listDeltas(dir.path()));
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        worst = std::max(worst, seconds);
        worstUi = std::max(worstUi, bench::threadCpuMs() - cpuBefore);
        benchmark::DoNotOptimize(listed);
    }
    std::printf("folder listing of 300 one-megabyte deltas: %.2f s of 2 s (%.0f %%); interface thread busy %.1f ms\n",
                worst, worst / 2 * 100, worstUi);
}

} // namespace

BENCHMARK(BM_DriveListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FolderListingOfLargeDeltas)->Unit(benchmark::kMillisecond)->Iterations(3);
