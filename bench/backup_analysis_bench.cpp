// The developers' look inside a backup of 10,000 entries (8,000 notes and
// 2,000 revisions with three tags each), opened on the analysis screen:
// - from the bundle decoded to its summary laid out and painted <= 300 ms
//   (the file read and decryption before it is printed beside it, with no
//   limit: it is the key derivation's cost);
// - scrolling the entry list at 60 frames a second (a frame <= 16.7 ms), with
//   every 25th card opened.
// Each prints its ratio to the limit.

#include "bench_support.h"

#include "core/database/database_provider.h"
#include "core/files/app_directories.h"
#include "core/security/developer_mode.h"
#include "core/settings/preference_store.h"
#include "features/backup/data/backup_service.h"
#include "features/backup/presentation/backup_analysis_entry_list.h"
#include "features/backup/presentation/backup_analyze_screen.h"
#include "core/attachments/attachment_storage.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/settings_document_layout.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

const QString kPassword = QStringLiteral("bench password");

void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// The backup file, written once for every benchmark of the run.
struct BackupFile {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<BackupService> service;
    std::unique_ptr<GeneratedCollection> collection;
    QTemporaryDir files;

    BackupFile() {
        CollectionShape shape;
        shape.roots = 8000;
        shape.revisions = 2000;
        collection = std::make_unique<GeneratedCollection>(shape);
        auto clock = std::make_shared<SystemClock>();
        auto entries = std::make_shared<EntriesRepository>(collection->sharedWorker(), clock);
        auto storage = std::make_shared<AttachmentStorage>(files.path());
        auto merge = std::make_shared<SyncMergeService>(collection->sharedWorker(), entries, storage, [] {}, clock,
                                                        QStringLiteral("1.0.0"));
        service = std::make_shared<BackupService>(merge, nullptr);
        BackupBundle bundle = await(service->collectBundle(true));
        path = dir.filePath(QStringLiteral("bench.tarvo"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(await(BackupService::buildEncryptedFile(std::move(bundle), kPassword)));
    }

    // Closed while the application object still exists: the database worker
    // needs its event loop to shut down.
    static BackupFile& shared() {
        static std::unique_ptr<BackupFile> file;
        if (!file) {
            file = std::make_unique<BackupFile>();
            qAddPostRoutine([] { file.reset(); });
        }
        return *file;
    }
};

// The analysis screen in developer mode with the password typed.
struct ScreenFixture {
    QTemporaryDir dir;
    ProviderContainer container;
    std::unique_ptr<BackupAnalyzeScreen> screen;

    ScreenFixture() {
        BackupFile& file = BackupFile::shared();
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(appDirectoriesProvider,
                                    std::make_shared<AppDirectories>(AppDirectories::under(dir.path())));
        container.overrideWithValue<KeyStore>(keyStoreProvider, std::make_shared<InMemoryKeyStore>());
        container.overrideWithValue(databaseProvider, file.collection->sharedWorker());
        container.overrideWithValue(backupServiceProvider, file.service);
        container.read(developerModeActiveProvider)->setState(true);
        screen = std::make_unique<BackupAnalyzeScreen>(container, std::nullopt);
        screen->resize(1400, 900);
        screen->show();
        pumpFor(200);
        screen->passwordField()->setText(kPassword);
    }
};

void report(benchmark::State& state, const char* name, double worstMs, double limitMs) {
    state.counters[std::string(name) + "_worst_ms"] = worstMs;
    state.counters[std::string(name) + "_ratio"] = worstMs / limitMs;
}

// Read and decrypt, then the summary: analysed on a worker, shown, laid out
// and painted. The time counted starts when the bundle is decoded.
void BM_BackupAnalysisSummary(benchmark::State& state) {
    BackupFile& file = BackupFile::shared();
    double worstSummary = 0;
    double worstDecrypt = 0;
    for (auto _ : state) {
        ScreenFixture f;
        QElapsedTimer clock;
        qint64 decoded = 0;
        qint64 shown = 0;
        QObject::connect(f.screen.get(), &BackupAnalyzeScreen::bundleDecoded, f.screen.get(),
                         [&] { decoded = clock.nsecsElapsed(); });
        QObject::connect(f.screen.get(), &BackupAnalyzeScreen::analysisFinished, f.screen.get(), [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            f.screen->repaint();
            shown = clock.nsecsElapsed();
        });
        clock.start();
        await(f.screen->analyzePath(file.path));
        if (!f.screen->analysis()) {
            state.SkipWithError("the backup did not open");
            return;
        }
        const double summary = double(shown - decoded) / 1e6;
        worstSummary = std::max(worstSummary, summary);
        worstDecrypt = std::max(worstDecrypt, double(decoded) / 1e6);
        state.SetIterationTime(summary / 1000);
        state.counters["entries"] = double(f.screen->analysis()->entries.size());
    }
    report(state, "summary", worstSummary, 300.0);
    state.counters["read_and_decrypt_worst_ms"] = worstDecrypt;
}
BENCHMARK(BM_BackupAnalysisSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Scrolling from the top of the page through the entry list: each step moves
// by 120 px and paints the visible part.
void BM_BackupAnalysisScroll(benchmark::State& state) {
    ScreenFixture f;
    await(f.screen->analyzePath(BackupFile::shared().path));
    BackupAnalysisEntryList* list = f.screen->entryList();
    for (int row = 0; row < list->rowCount(); row += 25)
        list->setExpanded(row, true);
    auto* page = f.screen->findChild<SettingsDocumentLayout*>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = page->verticalScrollBar();
    QWidget* viewport = page->viewport();
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        int next = bar->value() + 120;
        if (next > bar->maximum())
            next = 0;
        QElapsedTimer t;
        const double cpu0 = threadCpuMs();
        t.start();
        bar->setValue(next);
        viewport->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, threadCpuMs() - cpu0);
        state.SetIterationTime(ms / 1000);
    }
    // On a loaded machine the wall time of a frame includes the time the
    // thread waited for a core; its own CPU time is printed beside it.
    state.counters["scroll_frame_cpu_worst_ms"] = worstCpu;
    state.counters["scroll_height_px"] = bar->maximum();
    report(state, "scroll_frame", worst, 1000.0 / 60);
}
BENCHMARK(BM_BackupAnalysisScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
