// Fingerprints and the duplicate search run over whole collections during
// sync, merge and maintenance: 10,000 entries must fingerprint in 100 ms and
// be searched for duplicates in 300 ms.

#include "core/entry/duplicate_finder.h"
#include "core/entry/entry_identity.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace velkaris;

namespace {

constexpr int kEntryIdentityEntries = 10000;

// The generator is taken by reference so that successive calls continue one random sequence; a
// copy would give all entries the same text.
QString note(std::mt19937& rng, int words) {
    static const char* const vocabulary[] = {"Haus",   "Katze",  "running",    "über",   "Straße",
                                             "note",   "sync",   "\"quoted\"", "line\n", "tab\t",
                                             "/path/", "Gärten", "data"};
    // Both bounds are inclusive, hence the - 1: 13 words give indices 0 to 12.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(vocabulary)) - 1);
    QString s;
    for (int i = 0; i < words; ++i) {
        // The vocabulary holds non-ASCII words, so the bytes must be decoded as UTF-8.
        s += QString::fromUtf8(vocabulary[pick(rng)]);
        s += QLatin1Char(' ');
    }
    return s;
}

std::vector<EntryIdentityInput> entries() {
    // The fixed seed repeats the same texts on each run with the same standard library, which
    // keeps timings comparable.
    std::mt19937 rng(42);
    std::vector<EntryIdentityInput> out;
    out.reserve(kEntryIdentityEntries);
    for (int i = 0; i < kEntryIdentityEntries; ++i) {
        EntryIdentityInput e;
        // Ids start at 1, so the value i is the id of the row before: at i = 9 the entry gets id
        // 10 and derives from id 9, which is already in the list.
        e.id = i + 1;
        e.title = QStringLiteral("Entry %1").arg(i);
        e.content = note(rng, 80); // about 500 characters
        e.metadata = QStringLiteral("url=https://example.org/%1").arg(i);
        // The sum is computed in int. The last entry reaches 1700599940, which fits, but several
        // million entries would overflow it.
        e.createdAt = Instant::fromSeconds(1700000000 + i * 60);
        e.tags = {QStringLiteral("news"), QStringLiteral("Tech"), QStringLiteral("reise")};
        // Every tenth row is a revision of the row before.
        if (i % 10 == 9)
            e.derivedFromEntryId = i;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

static void BM_Fingerprints10k(benchmark::State& state) {
    const auto rows = entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(EntryIdentity::fingerprintsRootsFirst(rows));
    // The rate counts entries, not passes, so the factor must match the number of rows built.
    state.SetItemsProcessed(state.iterations() * kEntryIdentityEntries);
}
BENCHMARK(BM_Fingerprints10k)->Unit(benchmark::kMillisecond);

static void BM_DuplicateSearch10k(benchmark::State& state) {
    std::vector<DuplicateSearchRow> rows;
    for (const EntryIdentityInput& e : entries()) {
        DuplicateSearchRow r;
        r.id = e.id;
        // A few uuids and texts repeat, as after a double import.
        r.uuid = QStringLiteral("uuid-%1").arg(e.id % 9000);
        r.title = e.title;
        // Ids 50, 100 and so on up to 10000 share this text, 200 rows in all, while their titles
        // and metadata still differ.
        r.content = e.id % 50 == 0 ? QStringLiteral("repeated") : e.content;
        r.metadata = e.metadata;
        // Integer division puts neighbours in the same second: ids 3, 4 and 5 all give 1700000060.
        r.createdAt = Instant::fromSeconds(1700000000 + (e.id / 3) * 60);
        r.updatedAt = r.createdAt;
        r.tags = e.tags;
        rows.push_back(std::move(r));
    }
    // The rows are prepared above, outside the timed loop, so generating and copying them does not
    // count.
    for (auto _ : state)
        benchmark::DoNotOptimize(DuplicateFinder::findGroups(rows));
    state.SetItemsProcessed(state.iterations() * kEntryIdentityEntries);
}
BENCHMARK(BM_DuplicateSearch10k)->Unit(benchmark::kMillisecond);
