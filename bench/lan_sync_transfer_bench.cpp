// A Wi-Fi session over loopback that moves 50 files of 4 MB each way, host
// and client in this one process (so on one interface thread: a real pair
// of computers each does half of this work). Targets, each printed with its
// ratio:
// - at least 100 MB/s over both directions together;
// - transfer reports about 10 a second on each side (not hundreds);
// - no interface stall above 50 ms.

#include "bench_support.h"
#include "features/sync/data/tcp_lan_sync_transport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace velkaris::bench {
namespace lan_transfer_bench {

constexpr int kFiles = 50;
constexpr qsizetype kFileBytes = 4 * 1000 * 1000;

// A side that offers `files` delta files of its own, each carrying one
// fingerprint the other side lacks, and counts its transfer reports.
LanSyncTransport::Callbacks side(const QString& deviceId, std::shared_ptr<int> reports) {
    std::vector<LanOutboundBlob> files;
    EntryCatalog catalog;
    for (int i = 0; i < kFiles; ++i) {
        LanOutboundBlob b;
        b.bytes = QByteArray(kFileBytes, static_cast<char>('a' + i % 26));
        b.meta.fileName = QStringLiteral("%1-%2.tarvodelta").arg(deviceId).arg(i);
        b.meta.sha256 = QStringLiteral("sha-%1").arg(i);
        b.meta.deviceId = deviceId;
        b.meta.exportedAt = Instant::fromSeconds(1709632800);
        b.meta.byteLength = kFileBytes;
        const QString fp = QStringLiteral("%1-fp-%2").arg(deviceId).arg(i);
        b.meta.fingerprints = {fp};
        catalog.fingerprints.insert(fp);
        catalog.entriesByUuid.insert(QStringLiteral("uuid-") + fp, fp);
        files.push_back(std::move(b));
    }
    LanSyncTransport::Callbacks c;
    c.deviceId = deviceId;
    c.deviceLabel = deviceId;
    c.loadLocalCatalog = [catalog]() -> QCoro::Task<EntryCatalog> { co_return catalog; };
    c.isFileProcessed = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    c.onProgress = [reports](const LanSyncProgress& p) {
        if (p.phase == LanSyncPhase::transferring)
            ++*reports;
    };
    c.prepareOutbound = [files](QSet<QString>,
                                std::shared_ptr<LanSyncSessionController>) -> QCoro::Task<LanHostPreparedOutbound> {
        LanHostPreparedOutbound out;
        out.blobs = files;
        out.entryCount = kFiles;
        co_return out;
    };
    return c;
}

QCoro::Task<std::size_t> hostResult(std::shared_ptr<LanHostHandle> handle) {
    const LanSyncSessionResult r = co_await handle->result();
    co_return r.receivedBlobs.size();
}

void BM_LanTransfer50x4MBEachWay(benchmark::State& st) {
    TcpLanSyncTransport::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.codeHost = QStringLiteral("127.0.0.1");
    auto transport = std::make_shared<TcpLanSyncTransport>(options);
    double seconds = 0, stall = 0;
    int hostReports = 0, clientReports = 0;
    for (auto _ : st) {
        auto hostCount = std::make_shared<int>(0);
        auto clientCount = std::make_shared<int>(0);
        const auto handle = await(transport->startHost(side(QStringLiteral("host"), hostCount)));
        // Made before the clock runs: 200 MB of test files are not the session's work.
        LanSyncTransport::Callbacks clientSide = side(QStringLiteral("client"), clientCount);
        QElapsedTimer clock;
        clock.start();
        std::size_t hostGot = 0, clientGot = 0;
        auto session = [&]() -> QCoro::Task<> {
            QCoro::Task<std::size_t> hostWaiting = hostResult(handle);
            const LanSyncSessionResult client = co_await transport->connectClient(
                std::move(clientSide), handle->qrPayload(), std::make_shared<LanSyncSessionController>());
            clientGot = client.receivedBlobs.size();
            hostGot = co_await std::move(hostWaiting);
        };
        stall = longestStallMs(session());
        seconds = clock.nsecsElapsed() / 1e9;
        hostReports = *hostCount;
        clientReports = *clientCount;
        if (clientGot != kFiles || hostGot != kFiles)
            st.SkipWithError("not every file arrived");
    }
    const double mb = 2.0 * kFiles * kFileBytes / 1e6;
    const double rate = mb / seconds;
    std::printf("Wi-Fi transfer: %.0f MB in %.2f s = %.0f MB/s of at least 100 MB/s (%.0f %% of the target); "
                "transfer reports %.1f/s host, %.1f/s client (about 10/s); longest interface stall %.1f ms "
                "of 50 ms (%.0f %%)\n",
                mb, seconds, rate, rate, hostReports / seconds, clientReports / seconds, stall, stall / 50 * 100);
    st.counters["MB_per_s"] = rate;
}

} // namespace lan_transfer_bench
} // namespace velkaris::bench

using velkaris::bench::lan_transfer_bench::BM_LanTransfer50x4MBEachWay;
BENCHMARK(BM_LanTransfer50x4MBEachWay)->Iterations(1)->Unit(benchmark::kMillisecond);
