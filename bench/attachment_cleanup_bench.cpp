// The attachment clean-up of the maintenance screen over a library of 5,000
// attachment rows and 5,000 stored files, 250 more files without a row written
// again before each run (target: 2 s per run).

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"
#include "core/attachments/attachment_import_tracker.h"
#include "features/capture/data/attachment_maintenance_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velkaris;
using velkaris::bench::await;

namespace {

constexpr int kEntries = 1000;
// These two numbers fix the total the check after each run expects: 1,000 entries times 5 rows is
// 5,000 attachment rows.
constexpr int kRowsPerEntry = 5;
constexpr int kOrphans = 250;

// Writes 2,048 bytes, replacing a file already at that path, and backdates it. The folder must
// exist beforehand, because QFile creates no directories.
void writeAgedFile(const QString& path, const QDateTime& written) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(2048, 'x'));
    file.flush(); // a later flush would stamp the file with the current time again
    file.setFileTime(written, QFileDevice::FileModificationTime);
}

} // namespace

static void BM_AttachmentCleanupAll(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("velkaris.db"));
    auto worker = std::make_shared<DbWorker>([dbPath] { return SqlConnection::open(dbPath); });
    worker->setOpeningHook(AppDatabase::openingHook());
    auto store = std::make_shared<EntriesRepository>(worker, std::make_shared<SystemClock>());
    auto storage = std::make_shared<AttachmentStorage>(dir.filePath(QStringLiteral("documents")));
    QDir().mkpath(storage->folderPath());
    // One timestamp, an hour in the past, is shared by the referenced files and the orphans, so
    // age does not tell the two groups apart.
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-3600);

    // Handed to the worker as a single transaction, so the 1,000 entry and 5,000 attachment
    // inserts share one commit.
    auto fill = [](SqlConnection& c) {
        for (int e = 0; e < kEntries; ++e) {
            c.execute(QStringLiteral("INSERT INTO entries (uuid, content, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("uuid-%1").arg(e), QStringLiteral("entry %1").arg(e), std::int64_t{1700000000},
                       std::int64_t{1700000000}});
            for (int a = 0; a < kRowsPerEntry; ++a) {
                // Even a makes a picture and odd a a document: 0, 2 and 4 against 1 and 3, so
                // 3,000 pictures and 2,000 documents in all.
                const bool picture = a % 2 == 0;
                // The entry_id of e + 1 counts on the entries being numbered from 1 in insertion
                // order. The literal size of 2048 matches what writeAgedFile writes; change both
                // together.
                c.execute(QStringLiteral("INSERT INTO attachments (entry_id, file_name, relative_path, mime_type, "
                                         "kind, size_bytes, created_at) VALUES (?, ?, ?, ?, ?, 2048, ?)"),
                          {std::int64_t{e + 1}, QStringLiteral("file-%1-%2.webp").arg(e).arg(a),
                           QStringLiteral("f-%1-%2%3").arg(e).arg(a).arg(picture ? ".webp" : ".pdf"),
                           picture ? QStringLiteral("image/webp") : QStringLiteral("application/pdf"),
                           picture ? QStringLiteral("image") : QStringLiteral("document"),
                           std::int64_t{1700000000 + a}});
            }
        }
        return kEntries;
    };
    await(worker->transaction(std::move(fill)));
    for (int e = 0; e < kEntries; ++e) {
        for (int a = 0; a < kRowsPerEntry; ++a) {
            // The name must repeat the relative_path inserted above: e = 0 and a = 1 give
            // f-0-1.pdf in both places. A mismatch would leave the file without a row and upset
            // the expected count of deletions.
            writeAgedFile(storage->resolve(QStringLiteral("f-%1-%2%3").arg(e).arg(a).arg(a % 2 == 0 ? ".webp" : ".pdf")),
                          written);
        }
    }

    AttachmentMaintenanceService service(store, storage, std::make_shared<AttachmentImportTracker>());
    for (auto _ : state) {
        state.PauseTiming();
        // A successful run deletes these files, so they are put back under the same names while
        // the clock is paused.
        for (int i = 0; i < kOrphans; ++i) writeAgedFile(storage->resolve(QStringLiteral("orphan-%1").arg(i)), written);
        state.ResumeTiming();
        const AttachmentCleanupResult result = await(service.cleanupAll());
        if (result.attachmentRowsScanned != kEntries * kRowsPerEntry || result.unreferencedFilesDeleted != kOrphans) {
            const std::string counts = "unexpected clean-up counts: " + std::to_string(result.attachmentRowsScanned) +
                                       " rows, " + std::to_string(result.unreferencedFilesDeleted) + " files";
            // SkipWithError marks the benchmark as failed but does not leave the loop body, hence
            // the break after it.
            state.SkipWithError(counts.c_str());
            break;
        }
    }
}
BENCHMARK(BM_AttachmentCleanupAll)->Unit(benchmark::kMillisecond)->Iterations(5);
