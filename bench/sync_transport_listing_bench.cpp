// Listing sync files, the work every cloud run starts with. Targets, each
// printed with its ratio:
// - 1,000 deltas and 50 indexes in Drive (the local Drive server on a thread
//   of its own): the delta listing takes 10 pages, and the program's own
//   overhead stays under 5 % of the server's time. The server's time runs
//   from having a whole request to the kernel having taken the whole answer;
//   the program's overhead is the listing's wall time less that. It is
//   printed for the two listings apart: the delta pages follow one another,
//   so each page's round trip adds to it; the indexes download a few at a
//   time, so there the interface thread's work per request is what shows.
//   For scale, a request the server answers at once is timed straight
//   through the HTTP library, through the transport, and written by hand on
//   a socket;
// - a folder of 300 one-megabyte deltas is listed (each file read for its
//   hash) in under 2 s, off the interface thread.

#include "bench_support.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "features/sync/fixed_gdrive_auth.h"
#include "support/drive_test_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velkaris;
using velkaris::bench::await;

namespace {

class DriveListingWorld {
public:
    test::DriveTestServer server;
    std::shared_ptr<test::FixedGDriveAuth> auth;
    std::shared_ptr<GDriveRestSyncTransport> transport;
    QString folder;
    // An empty file elsewhere: reading it is one request the server answers
    // at once.
    QString emptyFileId;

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
        emptyFileId = server.addFile(QStringLiteral("empty.tarvodelta"), server.addFolder(QStringLiteral("elsewhere")),
                                     QByteArray());
    }

    // The wall time beyond the server's, per request, of `count` requests for
    // the empty file: through the transport, or straight through the HTTP
    // library with none of the transport's code around it.
    double transportRoundTripMs(int count) {
        return beyondServerMs(count, [&] { benchmark::DoNotOptimize(await(transport->readDelta(emptyFileId, QString(), folder))); });
    }
    double libraryRoundTripMs(int count) {
        QNetworkRequest request(QUrl(server.apiRoot() + QStringLiteral("drive/v3/files/") + emptyFileId +
                                     QStringLiteral("?alt=media")));
        request.setRawHeader("Authorization", "Bearer " + test::DriveTestServer::kToken.toUtf8());
        const auto once = [&] {
            std::unique_ptr<QNetworkReply> reply(m_library.get(request));
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
        };
        once(); // its connection
        return beyondServerMs(count, once);
    }

    // The same request written by hand on a socket of its own: the loopback
    // and the server's thread waking, without any HTTP library.
    double socketRoundTripMs(int count) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, QUrl(server.apiRoot()).port());
        socket.waitForConnected();
        const QByteArray request = "GET /drive/v3/files/" + emptyFileId.toUtf8() +
                                   "?alt=media HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                   test::DriveTestServer::kToken.toUtf8() + "\r\n\r\n";
        const auto once = [&] {
            socket.write(request);
            socket.flush();
            QByteArray answer;
            while (!answer.endsWith("\r\n\r\n") && socket.waitForReadyRead(5000))
                answer += socket.readAll();
            benchmark::DoNotOptimize(answer);
        };
        once();
        return beyondServerMs(count, once);
    }

private:
    template <class Request> double beyondServerMs(int count, const Request& request) {
        const std::int64_t serverBefore = server.busyNanos();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < count; ++i)
            request();
        return (double(wall.nsecsElapsed()) - double(server.busyNanos() - serverBefore)) / 1e6 / count;
    }

    QNetworkAccessManager m_library;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_DriveListing(benchmark::State& state) {
    DriveListingWorld world;
    // The connections stand, as they do after a sync's first requests.
    world.transportRoundTripMs(5);
    await(world.transport->listIndices(world.folder));
    std::vector<double> ratios, overheads, deltaOverheads, indexOverheads, transportTrips, libraryTrips, socketTrips;
    std::size_t pages = 0, requests = 0;
    for (auto _ : state) {
        world.server.clearRequests();
        const int connectionsBefore = world.server.connectionCount();
        const std::int64_t serverBefore = world.server.busyNanos();
        const double cpuBefore = bench::threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const auto deltas = await(world.transport->listDeltas(world.folder));
        const double deltasWallMs = double(wall.nsecsElapsed()) / 1e6;
        const double deltasServerMs = double(world.server.busyNanos() - serverBefore) / 1e6;
        const auto indices = await(world.transport->listIndices(world.folder));
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const double cpuMs = bench::threadCpuMs() - cpuBefore;
        const double serverMs = double(world.server.busyNanos() - serverBefore) / 1e6;
        const int connections = world.server.connectionCount() - connectionsBefore;
        benchmark::DoNotOptimize(deltas);
        benchmark::DoNotOptimize(indices);
        const auto served = world.server.requests();
        requests = served.size();
        pages = 0;
        for (const auto& r : served)
            pages += r.param(QStringLiteral("q")).contains(QStringLiteral(".tarvodelta")) ? 1 : 0;
        const double overheadMs = wallMs - serverMs;
        const double deltaOverheadMs = deltasWallMs - deltasServerMs;
        overheads.push_back(overheadMs);
        deltaOverheads.push_back(deltaOverheadMs);
        indexOverheads.push_back(overheadMs - deltaOverheadMs);
        ratios.push_back(overheadMs / serverMs);
        transportTrips.push_back(world.transportRoundTripMs(int(requests)));
        libraryTrips.push_back(world.libraryRoundTripMs(int(requests)));
        socketTrips.push_back(world.socketRoundTripMs(int(requests)));
        std::printf("Drive listing of %zu deltas (%zu pages of 100) and %zu indexes: %zu requests over %d new "
                    "connections, %.1f ms in all, the server %.1f ms, the program's overhead %.1f ms (%.0f %%; "
                    "delta pages %.1f ms of %.1f, indexes %.1f ms of %.1f; %.1f ms CPU on the interface thread)\n",
                    deltas.size(), pages, indices.size(), requests, connections, wallMs, serverMs, overheadMs,
                    overheadMs / serverMs * 100, deltaOverheadMs, deltasWallMs, overheadMs - deltaOverheadMs,
                    wallMs - deltasWallMs, cpuMs);
    }
    const double ratio = median(ratios);
    const double overheadMs = median(overheads);
    std::printf("Drive listing: %zu pages for 1,000 deltas (target 10); the program's overhead %.0f %% of the "
                "server's time (median of %zu; target under 5 %%: ratio %.2f): %.1f ms, of which the delta pages "
                "%.1f ms and the index downloads %.1f ms. One request the server answers at once costs beyond the "
                "server: %.0f us through the transport, %.0f us straight through the HTTP library, %.0f us written "
                "by hand on a socket\n",
                pages, ratio * 100, ratios.size(), ratio / 0.05, overheadMs, median(deltaOverheads),
                median(indexOverheads), median(transportTrips) * 1000, median(libraryTrips) * 1000,
                median(socketTrips) * 1000);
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

BENCHMARK(BM_DriveListing)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_FolderListingOfLargeDeltas)->Unit(benchmark::kMillisecond)->Iterations(3);
