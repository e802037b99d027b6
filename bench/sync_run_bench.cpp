// Installations (each its own encrypted database and data folder, opened as
// the application opens them) sync through one shared folder. Every timed run
// is its own process, as on two computers: it starts with no derived key, so
// it pays the delta key once per password and each peer index once.
//
// - 3,000 changed entries: A's run (plan, push, finalize) plus B's run (plan,
//   pull and merge, finalize) <= 5 s together;
// - a first push of 10,000 text entries (about 400 chunks) <= 30 s;
// - a routine run with 5 changed entries and 2 peers <= 2 s plus the key
//   derivations (each run's derivations are timed and printed);
// - the longest interface stall of every run <= 50 ms, and Cancel answers
//   within 100 ms.
//
// The timed runs are this executable started again with the installation's
// folder in VELKARIS_SYNC_BENCH_RUN; it prints one "RUN" line that the
// benchmark reads. With VELKARIS_SYNC_BENCH_LOG set, each run also prints its
// log lines with the milliseconds since the first, to see where a run's time
// goes; with VELKARIS_SYNC_BENCH_STALLS set, where the interface thread was
// during each stall over 30 ms (the stall probe's sampling costs some time).

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/debug/app_log_buffer.h"
#include "core/debug/velkaris_log.h"
#include "core/database/database_key_storage.h"
#include "core/database/encrypted_database.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/entries_repository.h"
#include "core/backup/tarvo_file_codec.h"
#include "core/attachments/attachment_storage.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/domain/sync_exception.h"
#include "platform/file_key_store.h"
#include "support/generated_collection.h"
#include "support/stall_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velkaris;
using velkaris::bench::await;

namespace {

const QString kRunPassword = QStringLiteral("bench sync run password");
const char* const kRunVariable = "VELKARIS_SYNC_BENCH_RUN";

struct Installation {
    QString dir;
    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<SyncRepository> state;
    std::shared_ptr<SyncIndexService> index;
    std::shared_ptr<SyncService> sync;

    explicit Installation(QString folder) : dir(std::move(folder)) {
        QDir().mkpath(dir);
        auto keys = std::make_shared<DesktopFileDatabaseKeyStorage>(
            std::make_shared<FileKeyStore>(dir + QStringLiteral("/keys")), dir);
        worker = openEncryptedDatabase(dir + QStringLiteral("/velkaris.db"), keys);
        worker->setOpeningHook(AppDatabase::openingHook());
        storage = std::make_shared<AttachmentStorage>(dir);
        entries = std::make_shared<EntriesRepository>(
            worker, clock, AttachmentDedupe::storedFileDigest(storage->folderPath()));
        state = std::make_shared<SyncRepository>(worker, clock);
        auto folderMedium =
            std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta"));
        auto drive = std::make_shared<UnavailableGDriveSyncTransport>();
        auto icloud = std::make_shared<UnavailableICloudSyncTransport>();
        index = std::make_shared<SyncIndexService>(state, entries, folderMedium, drive, icloud, clock);
        auto plans = std::make_shared<SyncPlanService>(index, entries, state);
        auto merge = std::make_shared<SyncMergeService>(
            worker, entries, storage, [] {}, clock, QStringLiteral("1.0.0"));
        sync = std::make_shared<SyncService>(merge, state, folderMedium, drive, icloud, index, plans, clock);
    }
    ~Installation() { await(worker->close()); }
};

// What one run in its own process reported.
struct RunFigures {
    double seconds = 0;
    int pushed = 0;
    int imported = 0;
    int indexDerivations = 0; // peer index keys derived (publishing derives one more)
    int deltaDerivations = 0;
    double derivationSeconds = 0; // this run's derivations one after the other, publishing included
    double stallMs = 0;
};

// The longest gap between ticks of a 5 ms timer while `task` runs.
template <class T> double longestGapMs(QCoro::Task<T> task) {
    QElapsedTimer since;
    since.start();
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        const double gap = double(since.nsecsElapsed()) / 1e6;
        longest = std::max(longest, gap);
        if (gap > 30) // placed among the run's log lines
            VelkarisLog::i(QStringLiteral("Bench"), QStringLiteral("interface stall %1 ms").arg(gap, 0, 'f', 1));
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

// The run of the installation in `dir`, in this process (the child's side).
void runHere(const QString& dir) {
    // One backup-profile derivation timed alone: what each index key costs here.
    QElapsedTimer d;
    d.start();
    await(TarvoFileCodec::deriveFileKey(kRunPassword, QByteArray(16, 'x'), TarvoFileCodec::backupIterations,
                                        TarvoFileCodec::backupMemoryKiB));
    const double oneIndexKey = d.nsecsElapsed() / 1e9;
    d.restart();
    await(TarvoFileCodec::deriveSyncMasterKey(QStringLiteral("another password")));
    const double oneDeltaKey = d.nsecsElapsed() / 1e9;

    Installation i(dir);
    await(i.state->getOrCreateState()); // the database opened before the clock starts
    QElapsedTimer t;
    t.start();
    SyncRunResult result;
    std::unique_ptr<bench::StallProbe> probe;
    if (std::getenv("VELKARIS_SYNC_BENCH_STALLS")) {
        probe = std::make_unique<bench::StallProbe>(30);
        probe->start();
    }
    const double stall = longestGapMs(runInto(i.sync, &result));
    if (probe) {
        probe->stop();
        probe->print(stderr);
    }
    RunFigures f;
    f.seconds = t.nsecsElapsed() / 1e9;
    f.pushed = result.pushedEntries;
    f.imported = result.importedEntries;
    f.indexDerivations = i.index->keyMemo().derivations();
    f.deltaDerivations = SyncCryptoCache::shared().derivations();
    f.derivationSeconds = (f.indexDerivations + 1) * oneIndexKey + f.deltaDerivations * oneDeltaKey;
    f.stallMs = stall;
    std::printf("RUN %.4f %d %d %d %d %.4f %.2f\n", f.seconds, f.pushed, f.imported, f.indexDerivations,
                f.deltaDerivations, f.derivationSeconds, f.stallMs);
    std::fflush(stdout);
    if (std::getenv("VELKARIS_SYNC_BENCH_LOG")) {
        const std::vector<AppLogEntry> lines = AppLogBuffer::instance().entries();
        const std::int64_t t0 = lines.empty() ? 0 : lines.front().time.micros();
        for (const AppLogEntry& e : lines)
            std::fprintf(stderr, "%8.1f %s\n", double(e.time.micros() - t0) / 1000, qPrintable(e.line));
    }
}

void BM_SyncRunInThisProcess(benchmark::State& st) {
    for (auto _ : st)
        runHere(QString::fromLocal8Bit(std::getenv(kRunVariable)));
}

// The child's only benchmark, registered when this process is a child.
const bool kChildRegistered = [] {
    if (std::getenv(kRunVariable))
        benchmark::RegisterBenchmark("BM_SyncRunInThisProcess", BM_SyncRunInThisProcess)->Iterations(1);
    return true;
}();

// Starts this executable for one run of the installation in `dir`.
RunFigures runInProcess(const QString& dir) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRunVariable), dir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=BM_SyncRunInThisProcess"),
                                                          QStringLiteral("--benchmark_format=json")});
    child.waitForFinished(-1);
    RunFigures f;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RUN "))
            continue;
        const QList<QByteArray> v = line.mid(4).split(' ');
        if (v.size() < 7)
            break;
        f = {v[0].toDouble(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toDouble(),
             v[6].toDouble()};
        return f;
    }
    std::fprintf(stderr, "the run in %s reported nothing\n", qPrintable(dir));
    std::abort();
}

// A group of installations in one temporary folder, all joined to its
// shared sync folder.
struct Group {
    QTemporaryDir root;
    QString shared() const { return root.filePath(QStringLiteral("shared")); }
    QString installation(const QString& name) {
        const QString dir = root.filePath(name);
        Installation i(dir);
        await(i.state->setSyncFolderPath(shared()));
        return dir;
    }
};

void fillWith(const QString& dir, int entries) {
    Installation i(dir);
    bench::CollectionShape shape;
    shape.roots = entries;
    shape.revisions = 0;
    shape.tagsPerEntry = 2;
    shape.catalogTags = 40;
    bench::GeneratedCollection::fillInto(*i.worker, shape);
}

// A with `entries` entries and B beside it, whose index is published, so A
// has a peer to push to. Returns A's folder.
QString pushingPair(Group& g, int entries) {
    const QString a = g.installation(QStringLiteral("a"));
    const QString b = g.installation(QStringLiteral("b"));
    fillWith(a, entries);
    runInProcess(b);
    return a;
}

void printRun(const char* name, const RunFigures& f) {
    std::printf("  %s's run %.2f s (pushed %d, imported %d); derivations: %d peer index + 1 own index, %d delta "
                "key (%.2f s alone); longest interface stall %.1f ms of 50 ms (%.0f %%)\n",
                name, f.seconds, f.pushed, f.imported, f.indexDerivations, f.deltaDerivations, f.derivationSeconds,
                f.stallMs, f.stallMs / 50 * 100);
}

void BM_TwoInstallationsSync3000(benchmark::State& st) {
    constexpr int kChanged = 3000;
    for (auto _ : st) {
        st.PauseTiming();
        Group g;
        const QString a = pushingPair(g, kChanged);
        const QString b = g.root.filePath(QStringLiteral("b"));
        st.ResumeTiming();
        const RunFigures pushed = runInProcess(a);
        const RunFigures pulled = runInProcess(b);
        const double total = pushed.seconds + pulled.seconds;
        std::printf("sync of %d changed entries, two processes: together %.2f s of 5 s (%.0f %%)\n", kChanged,
                    total, total / 5 * 100);
        printRun("A", pushed);
        printRun("B", pulled);
        st.counters["seconds"] = total;
    }
}

void BM_FirstPush10000(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Group g;
        const QString a = pushingPair(g, 10000);
        st.ResumeTiming();
        const RunFigures pushed = runInProcess(a);
        std::printf("first push of 10,000 text entries: %.2f s of 30 s (%.0f %%)\n", pushed.seconds,
                    pushed.seconds / 30 * 100);
        printRun("A", pushed);
    }
}

// Three installations in step over 300 entries; A changes 5 of them, then A
// pushes and B pulls, each with two peers.
void BM_RoutineRunFiveChangedTwoPeers(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Group g;
        const QString a = g.installation(QStringLiteral("a"));
        const QString b = g.installation(QStringLiteral("b"));
        const QString c = g.installation(QStringLiteral("c"));
        fillWith(a, 300);
        for (const QString& dir : {b, c, a, b, c, a})
            runInProcess(dir);
        {
            Installation i(a);
            const EntryList rows = await(i.entries->getAllEntriesWithTags());
            for (int k = 0; k < 5 && k < int(rows.size()); ++k)
                await(i.entries->updateEntry(rows[std::size_t(k)].entry.id,
                                             rows[std::size_t(k)].entry.content + QStringLiteral(" (changed)"),
                                             rows[std::size_t(k)].entry.title, QString(), rows[std::size_t(k)].tags));
        }
        st.ResumeTiming();
        const RunFigures pushed = runInProcess(a);
        const RunFigures pulled = runInProcess(b);
        // The derivations partly overlap each other and the run, so the run
        // is held against 2 s plus what they cost one after the other.
        for (const auto& [name, f] : {std::pair{"A", pushed}, std::pair{"B", pulled}}) {
            const double limit = 2 + f.derivationSeconds;
            std::printf("routine run, 5 changed entries, 2 peers: %s %.2f s of 2 s plus its key derivations "
                        "(%.2f s) (%.0f %%)\n",
                        name, f.seconds, limit, f.seconds / limit * 100);
            printRun(name, f);
        }
    }
}

// A run cancelled while it pushes 3,000 entries: how long until it ends.
void BM_CancelAnswers(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Group g;
        const QString a = pushingPair(g, 3000);
        st.ResumeTiming();
        Installation i(a);
        const auto session = std::make_shared<CloudSyncSessionController>();
        QElapsedTimer sinceCancel;
        QString phase;
        SyncService::ProgressCallback onProgress = [&](const CloudSyncProgress& p) {
            // Cancel once the encryption of the chunks is under way.
            if (p.phase == CloudSyncPhase::encrypting && !sinceCancel.isValid()) {
                QTimer::singleShot(50, [&] {
                    phase = QStringLiteral("encrypting");
                    sinceCancel.start();
                    session->cancel();
                });
            }
        };
        QString outcome = QStringLiteral("(no failure)");
        try {
            await(i.sync->syncFolderNow(onProgress, kRunPassword, session));
        } catch (const SyncException& e) {
            outcome = e.code();
        }
        const double ms = sinceCancel.isValid() ? sinceCancel.nsecsElapsed() / 1e6 : -1;
        std::printf("cancel while %s: ended \"%s\" %.1f ms after the cancel, of 100 ms (%.0f %%)\n",
                    qPrintable(phase), qPrintable(outcome), ms, ms / 100 * 100);
    }
}

} // namespace

BENCHMARK(BM_TwoInstallationsSync3000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPush10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutineRunFiveChangedTwoPeers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelAnswers)->Iterations(1)->Unit(benchmark::kMillisecond);
