// Backups of a 10,000-entry collection (2,000 revisions), written and restored
// through the backup service as the backup screen runs them. Targets, each
// printed with its ratio to the limit:
// - a text-only backup written <= 5 s;
// - with 500 documents of about 200 KB, the backup's throughput >= 80 % of raw
//   liblzma at its fastest preset compressing the same bundle bytes, measured
//   in the same run;
// - restoring into an empty database <= 2x the backup time of the same
//   collection; importing the same file again (duplicates only) <= 20 s;
// - the interface thread never stalls more than 50 ms while saving or merging
//   (the longest gap between the ticks of a 5 ms timer).
// Times are wall-clock: the work spreads over the interface thread, the
// database worker and short-lived workers.

#include "bench_support.h"
#include "features/backup/data/backup_service.h"
#include "core/backup/lzma_alone.h"
#include "core/attachments/attachment_storage.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace velkaris;
using velkaris::bench::await;

namespace {

// BACKUP_BENCH_DOCUMENTS overrides the count for a quicker look.
int documentCount() {
    const int fromEnv = qEnvironmentVariableIntValue("BACKUP_BENCH_DOCUMENTS");
    return fromEnv > 0 ? fromEnv : 500;
}
constexpr int kDocumentBytes = 200 * 1024;
const QString kBackupPassword = QStringLiteral("bench password");

// The longest gap between the ticks of a 5 ms timer on the interface thread,
// beyond the 5 ms themselves, and the most CPU time the interface thread
// spent between two ticks. On a loaded machine a gap can come from the
// scheduler alone (the thread waits for a core); the busy figure is what our
// own code held the thread for.
class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.elapsed();
            const double cpu = bench::threadCpuMs();
            m_worst = std::max(m_worst, now - m_last - 5);
            m_worstBusy = std::max(m_worstBusy, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = bench::threadCpuMs();
        m_timer.start();
    }
    qint64 stop() {
        m_timer.stop();
        return m_worst;
    }
    double worstBusyMs() const { return m_worstBusy; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    double m_lastCpu = 0;
    double m_worstBusy = 0;
};

// The yardstick: liblzma at its fastest preset, exactly as it defines it.
constexpr std::uint32_t kFastestPreset = 0;

QByteArray rawLzmaCompress(const QByteArray& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, kFastestPreset);
    options.ext_flags = 0;
    options.ext_size_low = options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK)
        return QByteArray();
    QByteArray out(data.size() + data.size() / 32 + 4096, Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(data.constData());
    s.avail_in = static_cast<size_t>(data.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = static_cast<size_t>(out.size());
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END)
        out.clear();
    else
        out.truncate(out.size() - static_cast<qsizetype>(s.avail_out));
    lzma_end(&s);
    return out;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One library: a generated collection, its attachments folder and the backup
// service over both.
struct BenchLibrary {
    explicit BenchLibrary(const bench::CollectionShape& shape) : collection(shape) {
        clock = std::make_shared<SystemClock>();
        entries = std::make_shared<EntriesRepository>(collection.sharedWorker(), clock);
        storage = std::make_shared<AttachmentStorage>(files.path());
        merge = std::make_shared<SyncMergeService>(
            collection.sharedWorker(), entries, storage, [] {}, clock, QStringLiteral("1.0.0"));
        service = std::make_shared<BackupService>(merge, nullptr);
    }

    // Documents of picture-like bytes (they compress a little) on the first entries.
    void addDocuments() {
        QDir().mkpath(storage->folderPath());
        std::mt19937 rng(11);
        for (int i = 0; i < documentCount(); ++i) {
            QByteArray bytes(kDocumentBytes + int(rng() % 4096), Qt::Uninitialized);
            for (char& c : bytes)
                c = static_cast<char>(rng() & 0x3F);
            const QString name = QStringLiteral("doc-%1.pdf").arg(i);
            QFile f(QDir(storage->folderPath()).filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            const std::int64_t entryId = i + 1;
            const std::int64_t size = bytes.size();
            auto job = [=](SqlConnection& c) {
                c.execute(
                    QStringLiteral("INSERT INTO attachments (entry_id, file_name, relative_path, mime_type, "
                                   "kind, size_bytes, created_at) VALUES (?, ?, ?, 'application/pdf', "
                                   "'document', ?, 1700000000)"),
                    {entryId, QStringLiteral("Report %1.pdf").arg(i), name, size});
            };
            await(collection.worker().run(std::move(job)));
        }
    }

    bench::GeneratedCollection collection;
    QTemporaryDir files;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<SyncMergeService> merge;
    std::shared_ptr<BackupService> service;
};

void BM_BackupAndRestore(benchmark::State& state) {
    for (auto _ : state) {
        BenchLibrary source({10000, 2000, 3, 2000, 0});
        QTemporaryDir out;
        StallWatch saving;

        const double textOnly = secondsOf([&] {
            await(
                source.service->exportToPath(out.path(), QStringLiteral("text.tarvo"), true, {}, kBackupPassword));
        });

        source.addDocuments();
        saving.start();
        QString path;
        const double backup = secondsOf([&] {
            path = await(
                source.service->exportToPath(out.path(), QStringLiteral("full.tarvo"), true, {}, kBackupPassword));
        });
        const qint64 savingStall = saving.stop();

        const QByteArray json = await(source.service->collectBundle(true)).toJson();
        QByteArray compressed;
        const double rawLzma = secondsOf([&] { compressed = rawLzmaCompress(json); });

        BenchLibrary target({0, 0, 0, 1, 0});
        StallWatch opening;
        opening.start();
        std::optional<BackupImportPreview> opened;
        const double decode =
            secondsOf([&] { opened = await(target.service->loadImportPreviewFromPath(kBackupPassword, path)); });
        const qint64 openingStall = opening.stop();
        StallWatch merging;
        merging.start();
        BackupImportResult first;
        const double restore =
            decode + secondsOf([&] { first = await(target.service->importPreview(*opened, {})); });
        BackupImportResult again;
        const double duplicates = secondsOf([&] {
            const BackupImportPreview preview =
                await(target.service->loadImportPreviewFromPath(kBackupPassword, path));
            again = await(target.service->importPreview(preview, {}));
        });
        const qint64 mergingStall = merging.stop();

        const double mb = double(json.size()) / 1e6;
        std::printf("text-only backup of 12,000 rows: %.2f s (limit 5 s, ratio %.2f)\n", textOnly,
                    textOnly / 5.0);
        std::printf("backup with %d documents: %.2f s for %.1f MB of bundle = %.1f MB/s; raw LZMA (fastest "
                    "preset) %.2f s = %.1f MB/s; "
                    "throughput ratio %.2f (limit >= 0.80)\n",
                    documentCount(), backup, mb, mb / backup, rawLzma, mb / rawLzma, rawLzma / backup);
        std::printf("restore into an empty database: %.2f s = %.2f x the backup (limit 2x); imported %d, "
                    "attachments %d\n",
                    restore, restore / backup, first.imported, first.attachmentsImported);
        std::printf(
            "duplicates-only re-import: %.2f s (limit 20 s, ratio %.2f); duplicates %d, imported %d\n",
            duplicates, duplicates / 20.0, again.duplicates, again.imported);
        std::printf(
            "longest interface stall: saving %lld ms, opening %lld ms, merging %lld ms (limit 50 ms)\n",
            static_cast<long long>(savingStall), static_cast<long long>(openingStall),
            static_cast<long long>(mergingStall));
        std::printf("  of it busy on the interface thread at most: saving %.1f ms, opening %.1f ms, merging "
                    "%.1f ms (ratio %.2f, %.2f, %.2f)\n",
                    saving.worstBusyMs(), opening.worstBusyMs(), merging.worstBusyMs(),
                    saving.worstBusyMs() / 50.0, opening.worstBusyMs() / 50.0, merging.worstBusyMs() / 50.0);
        state.counters["backup_s"] = backup;
        state.counters["restore_s"] = restore;
        state.counters["lzma_ratio"] = rawLzma / backup;
    }
}
BENCHMARK(BM_BackupAndRestore)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
