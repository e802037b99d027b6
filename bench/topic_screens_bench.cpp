// The screens that look closer: the tag charts' breakdowns, folding and
// treemap layout over 1,000 tags and 10,000 entries (limit 10 ms per
// rebuild), the treemap painted at 1400 px (limit 8 ms), and the data of a
// topic with 500 entries in a 10,000-entry collection (limit 100 ms). Each
// prints its mean as a share of its limit ("of_limit", 1.0 = at the limit).

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/app_database.h"
#include "core/database/database_key_storage.h"
#include "core/database/database_provider.h"
#include "core/database/encrypted_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entry_store_statements.h"
#include "core/attachments/attachment_storage.h"
#include "features/home/domain/tag_treemap_layout.h"
#include "features/home/presentation/tag_treemap_view.h"
#include "features/topics/data/topic_detail_provider.h"
#include "features/topics/data/topics_repository.h"
#include "platform/in_memory_key_store.h"
#include "shared/utils/clock.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace velkaris;
using velkaris::bench::await;

namespace {

// Takes the sum over all iterations and divides by their number before comparing: 500 ms over 100
// iterations against a limit of 10 ms gives 0.5. Call it after the timing loop, when the iteration
// count is final.
void reportShareOfLimit(benchmark::State& state, double timedMs, double limitMs) {
    state.counters["of_limit"] = timedMs / static_cast<double>(state.iterations()) / limitMs;
}

// 10,000 entries with three of 1,000 tags each (a skewed choice), changed
// over the last 60 days.
std::vector<EntryWithTags> chartEntries() {
    // The fixed seed repeats the same tags and age offsets on every run, so results stay
    // comparable; only `now` moves.
    std::mt19937 random(7);
    std::vector<EntryWithTags> out;
    const Instant now = Instant::systemNow();
    for (int i = 0; i < 10000; ++i) {
        EntryWithTags e;
        e.entry.id = i + 1;
        e.entry.content = QStringLiteral("note %1").arg(i);
        // The cast comes before the minus sign because the generator returns an unsigned number,
        // which would wrap instead of turning negative.
        e.entry.updatedAt = now.plusSeconds(-std::int64_t(random() % (60 * 86400)));
        for (int k = 0; k < 3; ++k) {
            // Squaring a uniform draw from [0, 1) favours low numbers: a draw of 0.5 gives tag
            // 250, so about half of the picks fall on the first quarter of the tags. The largest
            // draw, 0.999999, still gives 999.
            const int t = int(std::pow(double(random() % 1000000) / 1000000.0, 2.0) * 1000);
            e.tags.append(QStringLiteral("TAG%1").arg(t, 4, 10, QLatin1Char('0')));
        }
        // The three draws can hit the same tag, so some entries end up with fewer than three.
        e.tags.removeDuplicates();
        out.push_back(std::move(e));
    }
    return out;
}

// Times three chained steps, each fed by the one before; the entries are built once, outside the
// clock.
void BM_TagChartRebuild(benchmark::State& state) {
    const auto entries = chartEntries();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto breakdowns = TagTreemapLayout::buildTagAgeBreakdowns(entries, Instant::systemNow(), zone);
        auto folded = TagTreemapLayout::collapseRareTagsForTreemap(breakdowns, QStringLiteral("Other"));
        auto tiles = TagTreemapLayout::layoutTagTreemap(folded, QSizeF(1120, 760));
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
        // Keeps the compiler from dropping the work because nothing reads the tiles.
        benchmark::DoNotOptimize(tiles);
    }
    reportShareOfLimit(state, timedMs, 10);
}
BENCHMARK(BM_TagChartRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

void BM_TagTreemapPaint(benchmark::State& state) {
    const auto entries = chartEntries();
    auto breakdowns =
        TagTreemapLayout::buildTagAgeBreakdowns(entries, Instant::systemNow(), QTimeZone::systemTimeZone());
    TagTreemapView view({});
    view.resize(1120, 760);
    // The selected tag comes from the unfolded list, which must not be empty. That list is not
    // moved into the call, so the order in which the arguments are evaluated does not matter.
    view.setBreakdowns(TagTreemapLayout::collapseRareTagsForTreemap(breakdowns, QStringLiteral("Other")),
                       breakdowns.front().tag);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    double timedMs = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        // The clock starts after the fill, so of_limit covers the painting alone, while the
        // library's own time per iteration includes the fill.
        const auto start = std::chrono::steady_clock::now();
        view.render(&image);
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
    }
    reportShareOfLimit(state, timedMs, 8);
}
BENCHMARK(BM_TagTreemapPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// The directory is declared first so that it is destroyed last, after the container and the worker
// that use the database file in it.
struct DetailCollection {
    QTemporaryDir dir;
    std::shared_ptr<DbWorker> worker;
    ProviderContainer container;
    QString uid;

    DetailCollection() {
        auto keys =
            std::make_shared<DesktopFileDatabaseKeyStorage>(std::make_shared<InMemoryKeyStore>(), dir.path());
        worker = openEncryptedDatabase(dir.filePath(QStringLiteral("velkaris.db")), keys);
        worker->setOpeningHook(AppDatabase::openingHook());
        auto body = [](SqlConnection& c) {
            // One transaction around all inserts avoids 10,000 separate commits.
            c.transaction([&] {
                EntryStoreStatements store(c);
                const Instant now = Instant::systemNow();
                for (int i = 0; i < 10000; ++i) {
                    NewEntry e;
                    e.content = QStringLiteral("A note, number %1.").arg(i);
                    // Entries run from oldest to newest, 600 seconds apart: the first is 6,000,000
                    // seconds old, the last 600.
                    e.createdAt = now.plusSeconds(-std::int64_t(10000 - i) * 600);
                    e.updatedAt = e.createdAt;
                    // Each of the 400 subjects gets 25 entries. The multiples of 20 fall on 20 of
                    // these subjects, so those carry FOCUS on all 25 of their entries.
                    e.tags = {QStringLiteral("SUBJECT%1").arg(i % 400)};
                    // Every twentieth entry belongs to the measured topic: 500.
                    if (i % 20 == 0)
                        e.tags.append(QStringLiteral("FOCUS"));
                    store.insertEntry(e);
                }
            });
        };
        await(worker->run(std::move(body)));
        // The overrides go in before the container is first read below, so the topic is created in
        // this temporary database.
        container.overrideWithValue(databaseProvider, worker);
        container.overrideWithValue<Clock>(clockProvider, std::make_shared<SystemClock>());
        container.overrideWithValue(attachmentStorageProvider, std::make_shared<AttachmentStorage>(
                                                                   dir.filePath(QStringLiteral("docs"))));
        uid = await(container.read(topicsRepositoryProvider)->createTopic(QStringLiteral("Focus"), {"FOCUS"}))
                  .uid;
    }
};

void BM_TopicDetailData(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the collection is then filled only once.
    static DetailCollection c;
    double timedMs = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Without this, later iterations could time a result that is already loaded. It is part of
        // the measured time.
        c.container.invalidate(topicDetailProvider(c.uid));
        const auto data = await(awaitProviderData(c.container, topicDetailProvider(c.uid)));
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
        listed = data ? data->entries.size() : 0;
    }
    // Shows how many entries the last load returned, so a quick mean from an empty result stands
    // out.
    state.counters["entries"] = double(listed);
    reportShareOfLimit(state, timedMs, 100);
}
BENCHMARK(BM_TopicDetailData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
