// A routine opening of an encrypted database of 10,000 entries: connect, key,
// the opening hook (version check, proof repair, schema check, foreign keys)
// and the first answered query. Target: 300 ms.

#include "core/database/app_database.h"
#include "core/database/table_access.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace velkaris;

namespace {

// Filling and the timed openings must share this key, or the file written by one could not be read
// by the other.
const QString kKeyPragma = QStringLiteral("PRAGMA key = '%1';").arg(QString(64, QLatin1Char('a')));

// The key has to be set before any statement that reads or writes the database's pages, so it
// comes directly after opening. The caller owns the connection, which closes when the pointer
// goes.
std::unique_ptr<SqlConnection> connect(const QString& path) {
    auto conn = SqlConnection::open(path);
    conn->exec(kKeyPragma);
    conn->setBusyTimeout(8000);
    return conn;
}

// The opening hook runs first because the inserts need the tables it sets up in the new file. One
// transaction around all rows spares a commit for each insert.
void fill(const QString& path, int entryCount) {
    AppDatabase db;
    auto conn = connect(path);
    db.openingHook()(*conn);
    const Instant t = Instant::fromSeconds(1700000000);
    conn->transaction([&] {
        const auto tag = insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
        for (int i = 0; i < entryCount; ++i) {
            const QString body = QStringLiteral("Entry %1 with a paragraph of ordinary note text, long enough to "
                                                "look like what people write down during a day.")
                                     .arg(i);
            // The counter padded to twelve digits keeps the uuids distinct: entry 42 ends in
            // 000000000042.
            const auto id = insertInto(
                *conn, db.entries,
                EntriesCompanion::insert(body, t.plusSeconds(i), t.plusSeconds(i),
                                         {.uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))}));
            insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(id, tag));
            // Of 10,000 entries, 1,000 get a confirmed proof (i = 0, 10, ... 9990), so the hook
            // meets a filled proof table.
            if (i % 10 == 0) {
                insertInto(*conn, db.entryProofs,
                           EntryProofsCompanion::insert(id, QStringLiteral("0xaa"), QStringLiteral("0xbb"),
                                                        QStringLiteral("0xcc"), QStringLiteral("confirmed"), t,
                                                        {.verifiedAt = t}));
            }
        }
    });
}

// The file is filled before timing starts, so the hook finds a schema already in place. Each pass
// makes a new connection and also closes it within the measured time.
void BM_RoutineOpeningOf10kEntries(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velkaris.db"));
    fill(path, 10000);
    AppDatabase db;
    for (auto _ : state) {
        auto conn = connect(path);
        // This first read of the file is where a key that does not fit would show, before the hook
        // starts its work.
        conn->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        db.openingHook()(*conn);
        benchmark::DoNotOptimize(conn->scalar(QStringLiteral("SELECT count(*) FROM entries")));
    }
}
BENCHMARK(BM_RoutineOpeningOf10kEntries)->Unit(benchmark::kMillisecond);

} // namespace
