// The entry store's side of the attachment clean-up over 5,000 rows: a tenth
// of them duplicates of one kind or another, spread over revision families.
// The whole maintenance clean-up (this plus the file sweep) must stay within
// 2 s, so this part should take a small fraction of it.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velkaris;
using velkaris::bench::await;

namespace {

// 1,000 roots, every fourth with a revision; five rows per root, and every
// tenth row a copy of another row's file or picture.
void entryAttachmentRowsFill(SqlConnection& c) {
    c.transaction([&] {
        SqlStatement entry = c.prepare(QStringLiteral(
            "INSERT INTO entries (uuid, content, created_at, updated_at, derived_from_entry_id) VALUES (?, 'x', ?, ?, ?)"));
        SqlStatement row = c.prepare(QStringLiteral("INSERT INTO attachments (entry_id, file_name, relative_path, kind, "
                                                    "created_at) VALUES (?, ?, ?, ?, ?)"));
        int rows = 0;
        for (int r = 0; r < 1000; ++r) {
            entry.reset();
            entry.bindAll({QStringLiteral("u%1").arg(r), std::int64_t{1700000000} + r, std::int64_t{1700000000} + r,
                           SqlValue()});
            while (entry.step()) {
            }
            const std::int64_t root = c.lastInsertRowId();
            std::int64_t revision = root;
            if (r % 4 == 0) {
                entry.reset();
                entry.bindAll({QStringLiteral("v%1").arg(r), std::int64_t{1700000000} + r,
                               std::int64_t{1700000100} + r, root});
                while (entry.step()) {
                }
                revision = c.lastInsertRowId();
            }
            for (int k = 0; k < 5; ++k, ++rows) {
                const bool duplicate = rows % 10 == 9;
                const std::int64_t owner = (k % 2 == 0) ? root : revision;
                const QString name = QStringLiteral("file%1-%2.%3").arg(r).arg(duplicate ? 0 : k).arg(k == 3 ? "png" : "jpg");
                const QString path = QStringLiteral("%1-%2.webp").arg(r).arg(duplicate && k % 2 ? 0 : k);
                row.reset();
                row.bindAll({owner, name, path, QStringLiteral("image"), std::int64_t{1700000000} + rows});
                while (row.step()) {
                }
            }
        }
    });
}

} // namespace

static void BM_StoreAttachmentCleanup5000Rows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        worker->setOpeningHook(AppDatabase::openingHook());
        auto clock = std::make_shared<SystemClock>();
        EntriesRepository repo(worker, clock);
        auto filling = [](SqlConnection& c) {
            entryAttachmentRowsFill(c);
            return true;
        };
        await(worker->run(std::move(filling)));
        int files = 0;
        EntriesRepository::AttachmentFileDeleter deleter = [&files](QString) -> QCoro::Task<> {
            ++files;
            co_return;
        };
        state.ResumeTiming();
        const AttachmentCleanupResult result = await(repo.cleanupDuplicateAttachments(deleter));
        state.PauseTiming();
        state.counters["rows"] = result.attachmentRowsScanned;
        state.counters["removed"] = result.duplicateRowsRemoved;
        state.counters["files"] = files;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreAttachmentCleanup5000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
