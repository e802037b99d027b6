// The duplicate review reads the whole collection from the database: display
// rows of 10,000 entries, their fingerprints and the three grouping passes
// should stay within the 300 ms of the in-memory search plus the read.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velkaris;
using velkaris::bench::await;

namespace {

constexpr int kEntries = 10000;

// Every tenth entry gets a revision; every fiftieth repeats the text of the
// entry before it in the same second, as a double import leaves it.
void fill(SqlConnection& c) {
    EntryStoreStatements store(c);
    const Instant base = Instant::fromSeconds(1700000000);
    const QStringList tags[] = {{QStringLiteral("news"), QStringLiteral("Tech")},
                                {QStringLiteral("reise")},
                                {QStringLiteral("TODO"), QStringLiteral("work"), QStringLiteral("idea")}};
    for (int i = 0; i < kEntries; ++i) {
        const bool repeat = i % 50 == 1;
        const int n = repeat ? i - 1 : i;
        NewEntry e;
        e.content = QStringLiteral("Some note text of a typical length about topic %1. ").repeated(6).arg(n);
        e.title = QStringLiteral("Entry %1").arg(n);
        e.metadata = QStringLiteral("url=https://example.org/%1").arg(n);
        e.createdAt = base.plusSeconds(std::int64_t{n} * 60);
        e.updatedAt = e.createdAt;
        e.tags = tags[n % 3];
        const std::int64_t id = store.insertEntry(e);
        if (i % 10 == 9) {
            e.content += QStringLiteral(" Edited.");
            e.updatedAt = e.createdAt.plusSeconds(30);
            e.derivedFromEntryId = id;
            store.insertEntry(e);
        }
    }
}

} // namespace

static void BM_FindDuplicateGroupsInDatabase10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velkaris.db"));
    auto db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    db->setOpeningHook(AppDatabase::openingHook());
    auto filling = [](SqlConnection& c) {
        fill(c);
        return 0;
    };
    await(db->transaction(filling));
    EntriesRepository repo(db, std::make_shared<SystemClock>());
    for (auto _ : state) {
        const auto groups = await(repo.findDuplicateCandidateGroups());
        if (groups.empty())
            state.SkipWithError("the repeated entries formed no group");
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindDuplicateGroupsInDatabase10k)->Unit(benchmark::kMillisecond);
