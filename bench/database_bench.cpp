// The encrypted database and the PIN store: opening an existing encrypted
// database of 10,000 rows until its first query answers (target 300 ms), and
// one PIN verification (target 150 ms, on a worker thread).

#include "bench_support.h"
#include "core/database/encrypted_database.h"
#include "core/private_session/desktop_file_private_pin_storage.h"
#include "platform/in_memory_key_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velkaris;
using velkaris::bench::await;

// The file is filled once, outside the timing, and each iteration then opens it anew. Filling and
// reopening go through the same path and the same key storage object, because an encrypted file
// opens only under the key it was written with.
static void BM_OpenEncryptedDatabaseToFirstQuery(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = std::make_shared<InMemoryKeyStore>();
    auto keys = std::make_shared<DesktopFileDatabaseKeyStorage>(store, dir.path());
    const QString path = dir.filePath(QStringLiteral("velkaris.db"));
    {
        // This handle lives only in this block, so it is gone before the first timed opening.
        auto db = openEncryptedDatabase(path, keys);
        auto fill = [](SqlConnection& c) {
            c.exec(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, "
                                  "content TEXT NOT NULL, created_at INTEGER NOT NULL)"));
            SqlStatement insert = c.prepare(
                QStringLiteral("INSERT INTO entries (title, content, created_at) VALUES (?, ?, ?)"));
            for (int i = 0; i < 10000; ++i) {
                // arg() runs after repeated(4) and replaces every %1, so row 7 holds "entry 7. "
                // four times over.
                insert.bindAll(
                    {QStringLiteral("Entry %1").arg(i),
                     QStringLiteral("Some note text of a typical length, entry %1. ").repeated(4).arg(i),
                     std::int64_t{1700000000} + i});
                // An INSERT yields no rows, so the body stays empty; the reset below readies the
                // statement for the next bindAll.
                while (insert.step()) {
                }
                insert.reset();
            }
            return 0;
        };
        // One transaction around all 10,000 inserts means one commit instead of one per row.
        await(db->transaction(fill));
    }
    for (auto _ : state) {
        auto db = openEncryptedDatabase(path, keys);
        auto firstQuery = [](SqlConnection& c) {
            // count(*) gives exactly one integer row even on an empty table, so the result can be
            // dereferenced and read as int64.
            return std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM entries")));
        };
        benchmark::DoNotOptimize(await(db->run(firstQuery)));
        state.PauseTiming();
        // Left to the end of the loop body, the destructor would run after timing had resumed.
        db.reset(); // closing is not part of the opening
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEncryptedDatabaseToFirstQuery)->Unit(benchmark::kMillisecond);

static void BM_VerifyPin(benchmark::State& state) {
    QTemporaryDir dir;
    DesktopFilePrivatePinStorage pins(std::make_shared<InMemoryKeyStore>(), dir.path());
    // The closure needs a name: a coroutine reaches its captures through the closure object, which
    // must outlive the suspended task.
    auto set = [&]() -> QCoro::Task<bool> {
        co_await pins.setPin(QStringLiteral("482915"));
        co_return true;
    };
    await(set());
    for (auto _ : state) {
        if (!await(pins.verifyPin(QStringLiteral("482915"))))
            state.SkipWithError("the PIN did not verify");
    }
}
BENCHMARK(BM_VerifyPin)->Unit(benchmark::kMillisecond);
