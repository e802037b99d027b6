// Automatic backups and the backup reminder over a 10,000-entry library
// (8,000 notes and 2,000 revisions). Targets, each printed with its ratio:
// - the minute tick when no backup is due: <= 1 ms of interface time, with
//   no key-store read (a database read would show as a tick that waits);
// - an automatic backup that is due: no interface stall over 50 ms (the
//   longest gap between two turns of the event loop), with the status label
//   moving through its phases (15, 45, 75 and 92 %);
// - the reminder's check at start: <= 50 ms of interface time. The entry
//   count runs on the database worker, so the interface thread's own CPU
//   time is the figure; the wall time and the longest stall are printed
//   beside it. Measured once with a recent backup (no dialog) and once with
//   an overdue one (until the dialog is on screen).

#include "bench_support.h"

#include "core/database/database_provider.h"
#include "core/security/argon2id.h"
#include "core/tasks/off_thread.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "core/tasks/background_task_activity.h"
#include "features/backup/data/backup_auto_runner.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "features/backup/data/backup_service.h"
#include "core/backup/tarvo_file_codec.h"
#include "features/backup/presentation/backup_reminder_check.h"
#include "features/backup/presentation/backup_reminder_dialog.h"
#include "core/attachments/attachment_storage.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "shared/utils/clock.h"
#include "support/frame_timing.h"
#include "support/stall_probe.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

const QString kBackupAutoPassword = QStringLiteral("bench password");

// Counts every read of the remembered password (a key-store read).
struct BackupAutoCountingPasswords : BackupPasswordStorage {
    int reads = 0;
    QCoro::Task<std::optional<QString>> readPassword() override {
        ++reads;
        co_return kBackupAutoPassword;
    }
    QCoro::Task<> writePassword(QString) override { co_return; }
    QCoro::Task<> clearPassword() override { co_return; }
};

// One library with its container, as the application wires it.
struct BackupAutoLibrary {
    GeneratedCollection collection;
    QTemporaryDir dir;
    QTemporaryDir files;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::systemNow());
    // On disk, as in the application: each setting written is a file write.
    std::shared_ptr<PreferenceStore> store =
        PreferenceStore::open(dir.filePath(QStringLiteral("shared_preferences.json")));
    std::shared_ptr<BackupAutoCountingPasswords> passwords = std::make_shared<BackupAutoCountingPasswords>();
    ProviderContainer container;
    QString exports;

    static CollectionShape shape() {
        CollectionShape s;
        s.roots = 8000;
        s.revisions = 2000;
        return s;
    }

    BackupAutoLibrary() : collection(shape()) {
        exports = dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(exports);
        container.overrideWithValue(sharedPreferencesProvider, store);
        container.overrideWithValue(appDirectoriesProvider,
                                    std::make_shared<AppDirectories>(AppDirectories::under(dir.path())));
        container.overrideWithValue<KeyStore>(keyStoreProvider, std::make_shared<InMemoryKeyStore>());
        container.overrideWithValue<Clock>(clockProvider, clock);
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        container.overrideWithValue<BackupPasswordStorage>(backupPasswordStorageProvider, passwords);
        auto entries = std::make_shared<EntriesRepository>(collection.sharedWorker(), clock);
        auto storage = std::make_shared<AttachmentStorage>(files.path());
        auto merge = std::make_shared<SyncMergeService>(collection.sharedWorker(), entries, storage, [] {}, clock,
                                                        QStringLiteral("1.0.0"));
        container.overrideWithValue(backupServiceProvider, std::make_shared<BackupService>(merge, nullptr));
        const auto prefs = container.read(backupPreferencesProvider);
        prefs->setAutoInterval(PeriodicInterval::days1);
        prefs->setLastExportDirectory(exports);
    }
    BackupPreferences& prefs() { return *container.read(backupPreferencesProvider); }
};

// Closed while the application object still exists: the database worker
// needs its event loop to shut down.
BackupAutoLibrary& backupAutoLibrary() {
    static std::unique_ptr<BackupAutoLibrary> lib;
    if (!lib) {
        lib = std::make_unique<BackupAutoLibrary>();
        qAddPostRoutine([] { lib.reset(); });
    }
    return *lib;
}

void BM_BackupNotDueTick(benchmark::State& st) {
    BackupAutoLibrary& lib = backupAutoLibrary();
    lib.prefs().setLastAutoRun(lib.clock->now().plusMillis(-60 * 60'000));
    BackupAutoRunner runner(&lib.container);
    const int reads = lib.passwords->reads;
    double worst = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        auto ticking = runner.tick();
        const bool finished = ticking.isReady();
        const double ms = millisBetween(start, std::chrono::steady_clock::now());
        if (!finished) {
            st.SkipWithError("a tick that is not due waited for something");
            return;
        }
        worst = std::max(worst, ms);
    }
    if (lib.passwords->reads != reads) {
        st.SkipWithError("a tick that is not due read the key store");
        return;
    }
    st.counters["worst_ms"] = worst;
    std::printf("backup not-due tick: worst %.4f ms of 1 ms (ratio %.3f)\n", worst, worst);
}
BENCHMARK(BM_BackupNotDueTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// What stands in for the key derivation during an automatic backup. The
// real one fills 64 MiB on a worker; the stand-ins tell whether a stall comes
// from that memory or from a worker taking a processor at all.
enum class BackupAutoKeyStandIn {
    derived, // the real derivation
    ready,   // no derivation: the key is there at once
    spin,    // a worker computes for as long as the derivation, in no memory
};

// The processor time one derivation of the backup profile takes, measured
// once on this machine.
double backupAutoDerivationCpuMs() {
    static const double ms = [] {
        const double start = threadCpuMs();
        Argon2id::derive(QByteArrayLiteral("bench password"), QByteArray(16, 's'), TarvoFileCodec::backupMemoryKiB,
                         TarvoFileCodec::backupIterations);
        return threadCpuMs() - start;
    }();
    return ms;
}

TarvoFileCodec::PendingFileKey backupAutoStandInKey(BackupAutoKeyStandIn standIn) {
    TarvoFileCodec::PendingFileKey pending;
    pending.salt = QByteArray(16, 's');
    using Key = std::pair<QByteArray, std::exception_ptr>;
    if (standIn == BackupAutoKeyStandIn::ready) {
        pending.key = QtFuture::makeReadyFuture(Key{QByteArray(32, 'k'), nullptr});
        return pending;
    }
    pending.key = QtConcurrent::run([cpuMs = backupAutoDerivationCpuMs()] {
        const double start = threadCpuMs();
        volatile std::uint64_t x = 1;
        while (threadCpuMs() - start < cpuMs) {
            for (int i = 0; i < 10000; ++i)
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        }
        return Key{QByteArray(32, 'k'), nullptr};
    });
    return pending;
}

// The service's export step by step, with the key from a stand-in.
QCoro::Task<QString> backupAutoExportWithStandIn(std::shared_ptr<BackupService> service,
                                                 BackupAutoKeyStandIn standIn, QString directory, QString fileName,
                                                 bool includeTrashed, BackupAutoRunner::ProgressCallback onProgress,
                                                 QString password) {
    onProgress(BackupProgress::collecting());
    auto collecting = service->collectBundle(includeTrashed);
    BackupBundle bundle = co_await std::move(collecting);
    onProgress(BackupProgress::encrypting(int(bundle.entries.size())));
    auto toJson = [bundle = std::move(bundle)] { return bundle.toJson(); };
    auto encoding = runOffThread(std::move(toJson));
    QByteArray payload = co_await std::move(encoding);
    auto sealing = TarvoFileCodec::encode(std::move(payload), password, backupAutoStandInKey(standIn));
    QByteArray file = co_await std::move(sealing);
    onProgress(BackupProgress::writing());
    const QString path = QDir(directory).filePath(fileName);
    auto writing = BackupService::writeFileAtomically(path, std::move(file));
    co_await std::move(writing);
    co_return path;
}

// A due run from the tick to the pruned folder, the event loop measured all
// along; each iteration is a day later than the one before. The probe says
// where the interface thread was during each stall over 15 ms.
void backupAutoStall(benchmark::State& st, BackupAutoKeyStandIn standIn) {
    BackupAutoLibrary& lib = backupAutoLibrary();
    BackupAutoRunner::Exporter exporter;
    if (standIn != BackupAutoKeyStandIn::derived) {
        const auto service = lib.container.read(backupServiceProvider);
        exporter = [service, standIn](QString directory, QString fileName, bool includeTrashed,
                                      BackupAutoRunner::ProgressCallback onProgress, QString password) {
            return backupAutoExportWithStandIn(service, standIn, std::move(directory), std::move(fileName),
                                               includeTrashed, std::move(onProgress), std::move(password));
        };
    }
    BackupAutoRunner runner(&lib.container, exporter);
    const auto activity = lib.container.read(backgroundTaskActivityProvider);
    double worstStall = 0;
    double worstRun = 0;
    bool allPhases = true;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    StallProbe probe;
    if (standIn == BackupAutoKeyStandIn::spin)
        backupAutoDerivationCpuMs(); // measured before, not during, the runs
    for (auto _ : st) {
        lib.prefs().setLastAutoRun(lib.clock->now().plusMillis(-25 * 3600'000LL));
        std::set<int> percents;
        QObject guard;
        QObject::connect(activity.get(), &NotifierBase::changed, &guard,
                         [&] { percents.insert(activity->state().backupProgressPercent); });
        StallMeter meter;
        meter.start();
        probe.start();
        const auto start = std::chrono::steady_clock::now();
        await(runner.tick());
        const double run = millisBetween(start, std::chrono::steady_clock::now());
        const double stall = meter.stopMs();
        probe.stop();
        const auto files = QDir(lib.exports).entryList({BackupAutoRunner::kFilePrefix + "*"}, QDir::Files);
        if (files.isEmpty()) {
            st.SkipWithError("the automatic backup wrote no file");
            return;
        }
        for (int p : {15, 45, 75, 92})
            allPhases = allPhases && percents.count(p) > 0;
        worstStall = std::max(worstStall, stall);
        worstRun = std::max(worstRun, run);
        st.SetIterationTime(run / 1000);
        lib.clock->advanceMillis(25 * 3600'000LL);
    }
    const char* name = standIn == BackupAutoKeyStandIn::derived ? "key derived"
                       : standIn == BackupAutoKeyStandIn::ready ? "key ready at once (bench only)"
                                                                : "key replaced by a computing worker (bench only)";
    st.counters["stall_worst_ms"] = worstStall;
    st.counters["stall_ratio"] = worstStall / 50;
    st.counters["run_worst_ms"] = worstRun;
    st.counters["all_phases_shown"] = allPhases ? 1 : 0;
    st.counters["load_1min"] = load[0];
    std::printf("automatic backup, %s: longest stall %.1f ms of 50 ms (ratio %.2f), run %.0f ms, phases %s, "
                "load %.1f\n",
                name, worstStall, worstStall / 50, worstRun, allPhases ? "15/45/75/92 all shown" : "MISSING",
                load[0]);
    probe.print(stdout, 6, 3);
}

void BM_AutoBackupStall(benchmark::State& st) { backupAutoStall(st, BackupAutoKeyStandIn::derived); }
void BM_AutoBackupStallKeyReady(benchmark::State& st) { backupAutoStall(st, BackupAutoKeyStandIn::ready); }
void BM_AutoBackupStallKeySpin(benchmark::State& st) { backupAutoStall(st, BackupAutoKeyStandIn::spin); }
BENCHMARK(BM_AutoBackupStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AutoBackupStallKeyReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AutoBackupStallKeySpin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The check 12 s after start, run directly over a shown page. `overdue`
// decides whether the last backup is 8 days or 3 days old.
void backupReminderCheck(benchmark::State& st, bool overdue) {
    BackupAutoLibrary& lib = backupAutoLibrary();
    QWidget host;
    host.resize(900, 700);
    host.show();
    QCoreApplication::processEvents();
    double worstCpu = 0;
    double worstWall = 0;
    double worstStall = 0;
    // One check; with `metered` the event loop's turns are timed, whose own
    // 1 ms timer would otherwise count as interface time.
    auto once = [&](bool metered, double& cpu, double& wall, double& stall) -> bool {
        const std::int64_t days = overdue ? 8 : 3;
        lib.prefs().setLastSuccessfulBackupAt(lib.clock->now().plusMillis(-days * 24 * 3600'000LL));
        BackupReminderCheck check(lib.container);
        StallMeter meter;
        if (metered)
            meter.start();
        const double cpu0 = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        auto checking = check.maybeShowReminder(QPointer<QWidget>(&host));
        QDialog* dialog = nullptr;
        while (!checking.isReady()) {
            // Sleeps until something arrives, so waiting costs no CPU time.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            auto* shown = host.findChild<QDialog*>();
            if (shown && shown->isVisible()) {
                dialog = shown;
                break;
            }
        }
        wall = millisBetween(start, std::chrono::steady_clock::now());
        cpu = threadCpuMs() - cpu0;
        stall = metered ? meter.stopMs() : 0;
        if (dialog)
            dialog->reject();
        await(std::move(checking));
        return overdue == (dialog != nullptr);
    };
    for (auto _ : st) {
        double cpu = 0, wall = 0, stall = 0, unused = 0;
        if (!once(false, cpu, wall, unused) || !once(true, unused, unused, stall)) {
            st.SkipWithError(overdue ? "no reminder for an overdue backup" : "a reminder for a recent backup");
            return;
        }
        worstCpu = std::max(worstCpu, cpu);
        worstWall = std::max(worstWall, wall);
        worstStall = std::max(worstStall, stall);
        st.SetIterationTime(cpu / 1000);
    }
    st.counters["interface_cpu_worst_ms"] = worstCpu;
    st.counters["interface_ratio"] = worstCpu / 50;
    st.counters["wall_worst_ms"] = worstWall;
    st.counters["stall_worst_ms"] = worstStall;
    std::printf("reminder check (%s): interface %.1f ms of 50 ms (ratio %.2f), wall %.1f ms, longest stall %.1f ms\n",
                overdue ? "overdue, dialog shown" : "recent backup", worstCpu, worstCpu / 50, worstWall, worstStall);
}

void BM_ReminderCheckRecentBackup(benchmark::State& st) { backupReminderCheck(st, false); }
void BM_ReminderCheckOverdue(benchmark::State& st) { backupReminderCheck(st, true); }
BENCHMARK(BM_ReminderCheckRecentBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReminderCheckOverdue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
