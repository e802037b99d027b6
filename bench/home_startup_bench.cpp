// Start to interactive: the real velkaris program, started on a database of
// 10,000 entries (2,000 revisions, three tags each, 15 % of the roots with an
// attachment) that opens on the entry list, paints the list's first rows
// within 500 ms of being launched. The program writes a trace line when it
// has painted them (VELKARIS_TRACE_STARTUP); the benchmark times each launch
// from starting the process to that line and reports the median and its
// ratio to the limit.

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

constexpr double kLimitMs = 500;

// The environment both this process and the program see: private data
// folders, and no session bus, so the device keys live in files.
QProcessEnvironment startupEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-bus");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELKARIS_TRACE_STARTUP", "1");
    return env;
}

// Fills the program's own database (its key made as the program makes it).
void prepareCollection(const QProcessEnvironment& env) {
    for (const QString& key : env.keys()) qputenv(key.toUtf8().constData(), env.value(key).toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("Velkaris");
    QCoreApplication::setApplicationName("Velkaris");
    const AppDirectories dirs = AppDirectories::standard();
    {
        ProviderContainer container;
        auto prefs = PreferenceStore::open(dirs.preferencesFile());
        prefs->setString("home_start_view", "list");
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        auto worker = container.read(databaseProvider);
        GeneratedCollection::fillInto(*worker, homeBenchShape());
        auto attachments = [](SqlConnection& c) {
            c.exec("INSERT INTO attachments (entry_id, file_name, relative_path, kind, created_at) "
                   "SELECT id, 'a.png', 'a' || id || '.png', 'image', created_at FROM entries "
                   "WHERE derived_from_entry_id IS NULL AND id % 20 < 3");
            return 0;
        };
        await(worker->transaction(std::move(attachments)));
        await(worker->close());
    }
    QCoreApplication::setOrganizationName(org);
    QCoreApplication::setApplicationName(app);
    QStandardPaths::setTestModeEnabled(true);
}

// Milliseconds from starting the program to its trace line; -1 on failure.
double launchOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(5000)) return -1;
    QByteArray err;
    double at = -1;
    while (clock.elapsed() < 20000) {
        process.waitForReadyRead(50);
        err += process.readAllStandardError();
        if (err.contains("[Startup] home list rows drawn")) {
            at = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        if (process.state() == QProcess::NotRunning) break;
    }
    process.kill();
    process.waitForFinished(5000);
    return at;
}

void BM_StartToHomeListRows(benchmark::State& state) {
    QTemporaryDir root;
    const QProcessEnvironment env = startupEnvironment(root.path());
    prepareCollection(env);
    const QString program = QCoreApplication::applicationDirPath() + "/../src/main/velkaris";
    // One launch to warm the file cache, as a user's second start would.
    launchOnce(program, env);
    std::vector<double> runs;
    for (auto _ : state) {
        const double ms = launchOnce(program, env);
        if (ms < 0) {
            state.SkipWithError("the program did not report its first rows");
            return;
        }
        runs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["median_to_500ms"] = median / kLimitMs;
    // At 100,000 entries (VELKARIS_BENCH_ROOTS) the first rows may take a second.
    state.counters["median_to_1000ms"] = median / 1000;
}
BENCHMARK(BM_StartToHomeListRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
