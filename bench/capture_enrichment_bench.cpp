// Link and PDF enrichment and sharing out of the capture screen. Targets,
// each printed as its ratio to the limit (below 1 meets it):
//   - the text of a 100-page PDF extracted off the interface thread, with no
//     interface stall over 16 ms while it runs (the longest gap between two
//     turns of the event loop is reported);
//   - a link's planned changes applied within 50 ms of its metadata arriving
//     (the metadata is already in the process cache, so the run is the
//     catalog read, the plan and the applied fields and chips; 10,000
//     entries with a 2,000-tag catalog);
//   - a share of an entry with five 5 MB attachments prepared (text file
//     written, attachments copied, sheet asked) within 1 s.

#include "bench_support.h"
#include "support/generated_collection.h"
#include "support/https_test_server.h"

#include "core/database/database_provider.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "core/share/url_metadata_service.h"
#include "features/capture/data/entry_share_service.h"
#include "features/capture/data/pdf_document_text_reader.h"
#include "core/attachments/attachment_service.h"
#include "features/capture/presentation/capture_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

// Answers at once that the user dismissed the sheet, so a timed share never waits for a person and
// ends as soon as the service has handled that answer.
class DismissingSheet : public ShareSheet {
public:
    QCoro::Task<> shareFile(QString, QString, QString, QString) override { co_return; }
    QCoro::Task<ShareSheetAnswer> shareFiles(QString, QRect, std::vector<ShareSheetFile> files) override {
        given = int(files.size());
        co_return ShareSheetAnswer{ShareSheetStatus::dismissed, QString()};
    }
    // Overwritten by each shareFiles call, not summed, so after several rounds it holds the file
    // count of the last share. It stays 0 if shareFiles was never reached; shareFile leaves it
    // alone.
    int given = 0;
};

// The document is written once and read from disk again in every round. The reported time is the
// extraction alone, while the stall is tracked beside it and kept as the worst over all rounds.
void BM_PdfText100PagesOffTheInterface(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    {
        // The inner block matters: at its end the painter is destroyed before the writer, which
        // finishes the PDF, so the file is complete before the first round opens it.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QString page;
        for (int i = 0; i < 40; ++i)
            page +=
                QStringLiteral("Line %1 of a long report about clusters, nodes and upgrade plans. ").arg(i);
        for (int p = 0; p < 100; ++p) {
            // The writer starts out on its first page, so only 99 breaks are needed for 100 pages;
            // a break at p = 0 would leave a blank page in front.
            if (p > 0)
                writer.newPage();
            painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::TextWordWrap, page);
        }
    }
    double worstStall = 0;
    for (auto _ : state) {
        // A 1 ms timer notes every turn of the event loop while the text is read.
        Steady::time_point last = Steady::now();
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        // Each tick measures the gap since the one before. With nothing in the way the gaps stay
        // near the 1 ms interval; a tick held back by other work on this thread shows a longer
        // one.
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const auto now = Steady::now();
            stall = std::max(stall, millisBetween(last, now));
            last = now;
        });
        tick.start();
        const auto start = Steady::now();
        // Waiting here runs the event loop on this thread, which is what lets the timer fire
        // during the extraction.
        const QString text = await(PdfDocumentTextReader::extractFromPath(path));
        const double ms = millisBetween(start, Steady::now());
        tick.stop();
        // Counts the gap still open when the result arrives, which no tick has seen. If the last
        // tick came at 40 ms and the wait ended at 65 ms, the stall is at least 25 ms.
        stall = std::max(stall, millisBetween(last, Steady::now()));
        worstStall = std::max(worstStall, stall);
        benchmark::DoNotOptimize(text);
        // Shows that text really came out: an extraction that returned nothing would otherwise
        // just look fast.
        state.counters["text_chars"] = double(text.size());
        // Manual time is given in seconds, so 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_stall_ms"] = worstStall;
    state.counters["worst_stall_to_16ms"] = worstStall / 16.0;
}
BENCHMARK(BM_PdfText100PagesOffTheInterface)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Server, collection and container are set up once and shared by the rounds. The container is
// declared after the collection and the folder, so it is destroyed while both still exist.
void BM_LinkPlanAppliedAfterMetadata(benchmark::State& state) {
    GeneratedCollection collection;
    QTemporaryDir folder;
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    container.overrideWithValue(databaseProvider, collection.sharedWorker());
    const AppDirectories dirs = AppDirectories::under(folder.path());
    QDir().mkpath(dirs.documents());
    container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
    test::HttpsTestServer server;
    server.start();
    server.route("/article",
                 test::TestRoute::page("<html><head><title>Kubernetes upgrade guide</title>"
                                       "<meta property=\"og:description\" content=\"How to upgrade a "
                                       "Kubernetes cluster node by node without downtime.\"></head></html>"));
    const QString link = server.urlFor(QStringLiteral("/article"));
    await(UrlMetadataService::fetch(link)); // in the process cache from now on
    double worst = 0;
    for (auto _ : state) {
        CaptureArgs args;
        args.content = link;
        args.skipLinkEnrichment = true;
        // A new screen for each round, so the plan is applied to fresh fields and not on top of
        // the previous round's result.
        CaptureScreen screen(container, std::nullopt, args);
        screen.resize(900, 700);
        screen.show();
        // Handles the events already queued by showing the screen before the clock starts, so they
        // don't count towards the enrichment.
        QCoreApplication::processEvents();
        const auto start = Steady::now();
        await(screen.enrichFromUrlIfNeeded());
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        // Read after the time is taken, so fetching the tags adds nothing to the result.
        benchmark::DoNotOptimize(screen.suggestedTags());
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_50ms"] = worst / 50.0;
}
BENCHMARK(BM_LinkPlanAppliedAfterMetadata)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Creating the files, importing them and reading the entry all happen before the loop; the rounds
// time shareEntry alone.
void BM_SharePreparedFiveLargeAttachments(benchmark::State& state) {
    GeneratedCollection collection(CollectionShape{100, 0, 3, 50, 0});
    QTemporaryDir folder;
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    container.overrideWithValue(databaseProvider, collection.sharedWorker());
    const AppDirectories dirs = AppDirectories::under(folder.path());
    QDir().mkpath(dirs.documents());
    container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
    auto sheet = std::make_shared<DismissingSheet>();
    // The base type is spelled out because the pointer is to the derived class, which is kept here
    // to read its count at the end.
    container.overrideWithValue<ShareSheet>(shareSheetProvider, sheet);
    auto& store = *container.read(entriesRepositoryProvider);
    const std::int64_t id = await(store.addEntry(QStringLiteral("An entry with five large files"), {"WORK"},
                                                 QStringLiteral("Large files")));
    for (int i = 0; i < 5; ++i) {
        const QString path = folder.filePath(QStringLiteral("big%1.bin").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // One block is 1,048,576 bytes. It can start uninitialized because every byte is filled
        // before it is written.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int mb = 0; mb < 5; ++mb) {
            // fillRange counts 32-bit words, not bytes, hence the division: 262,144 words per
            // block. Five blocks make one 5 MB file, and the random content leaves nothing for
            // compression to shrink.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
        }
        // Flushes what is still buffered, so the import below, which gets only the path, finds the
        // whole file.
        file.close();
        await(container.read(attachmentServiceProvider)
                  ->importAndAttach(id, QStringLiteral("big%1.bin").arg(i), path));
    }
    auto service = container.read(entryShareServiceProvider);
    // Read once, after the attachments are in place. The dereference relies on the entry added
    // above being found.
    const EntryWithTags entry = *await(store.getEntryWithTags(id));
    double worst = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        await(service->shareEntry(entry, QRect(0, 0, 1, 1), QStringLiteral("Source")));
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["files_given"] = sheet->given;
    state.counters["worst_ms"] = worst;
    // A slowest round of 850 ms gives 0.85. One slow round is enough to push this over 1, since it
    // uses the worst time and not the mean.
    state.counters["worst_to_1000ms"] = worst / 1000.0;
}
BENCHMARK(BM_SharePreparedFiveLargeAttachments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
