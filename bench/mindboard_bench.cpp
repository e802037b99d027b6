// The mind board over the topic engine's heavy collection (10,000 entries,
// 1,000 tags in 250 subjects on a Zipf curve, 3,000 entry view rows): fresh
// cards after the board is shown again (a derivation run, ranking, previews
// and backgrounds of every topic) should come within 500 ms, the status
// snapshot within 50 ms, and each of the three charts should paint in 4 ms
// at 1400 px, and the strip's frames while it changes chart and cross-fades
// within 16 ms. Each benchmark prints its mean as a share of its limit
// ("of_limit", 1.0 = at the limit).

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/database/database_key_storage.h"
#include "core/database/database_provider.h"
#include "core/database/encrypted_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entry_store_statements.h"
#include "core/attachments/attachment_storage.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/presentation/mindboard_chart_painter.h"
#include "features/topics/presentation/mindboard_status_strip.h"
#include "platform/in_memory_key_store.h"
#include "shared/utils/clock.h"
#include "support/generated_collection.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace velkaris;
using velkaris::bench::await;

namespace {

constexpr int kEntries = 10000;
constexpr int kGroups = 250;
constexpr int kViewRows = 3000;

QString subjectTag(int i) {
    return QStringLiteral("SUBJECT%1").arg(i, 4, 10, QLatin1Char('0'));
}

class Zipf {
public:
    Zipf(int n, double s) {
        double sum = 0;
        for (int k = 1; k <= n; ++k)
            m_cdf.push_back(sum += 1.0 / std::pow(k, s));
        for (double& v : m_cdf)
            v /= sum;
    }
    int operator()(std::mt19937& random) {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        return static_cast<int>(std::lower_bound(m_cdf.begin(), m_cdf.end(), u) - m_cdf.begin());
    }

private:
    std::vector<double> m_cdf;
};

// The collection of the derivation benchmark, spread over the last 120 days
// so the charts have something to draw.
void fill(SqlConnection& c) {
    std::mt19937 random(20240305);
    Zipf subjects(kGroups, 0.7);
    EntryStoreStatements store(c);
    const Instant now = Instant::systemNow();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kEntries; ++i) {
        NewEntry e;
        e.content = QStringLiteral("A note about something worth keeping, number %1.").arg(i);
        e.createdAt = now.plusSeconds(-std::int64_t(kEntries - i) * 1000);
        e.updatedAt = e.createdAt;
        const int group = subjects(random);
        const int skipped = static_cast<int>(random() % 4);
        for (int k = 0; k < 4; ++k)
            if (k != skipped)
                e.tags.append(subjectTag(group * 4 + k));
        if (i % 5 == 0)
            e.tags.append(subjectTag(subjects(random) * 4 + static_cast<int>(random() % 4)));
        if (i % 97 == 0)
            e.tags.append(QStringLiteral("PRIVATE"));
        ids.push_back(store.insertEntry(e));
    }
    for (int i = 0; i < kViewRows; ++i)
        c.execute(QStringLiteral("INSERT OR REPLACE INTO entry_views (entry_id, view_count, last_viewed_at) "
                                 "VALUES (?, ?, ?)"),
                  {ids[static_cast<size_t>(i * 3)], std::int64_t(1 + i % 7), now.seconds() - i * 3600});
}

struct Board {
    QTemporaryDir dir;
    std::shared_ptr<DbWorker> worker;
    ProviderContainer container;

    Board() {
        auto keys =
            std::make_shared<DesktopFileDatabaseKeyStorage>(std::make_shared<InMemoryKeyStore>(), dir.path());
        worker = openEncryptedDatabase(dir.filePath(QStringLiteral("velkaris.db")), keys);
        worker->setOpeningHook(AppDatabase::openingHook());
        auto body = [](SqlConnection& c) { c.transaction([&] { fill(c); }); };
        await(worker->run(std::move(body)));
        container.overrideWithValue(databaseProvider, worker);
        container.overrideWithValue<Clock>(clockProvider, std::make_shared<SystemClock>());
        container.overrideWithValue(attachmentStorageProvider, std::make_shared<AttachmentStorage>(
                                                                   dir.filePath(QStringLiteral("docs"))));
        // The first computation creates every topic.
        const auto start = std::chrono::steady_clock::now();
        const auto cards = await(awaitProviderData(container, mindboardCardsProvider));
        std::fprintf(stderr, "board: %zu cards; first computation (creating the topics) %.1f ms\n",
                     cards.size(), bench::millisBetween(start, std::chrono::steady_clock::now()));
    }
};

Board& board() {
    static Board b;
    return b;
}

void reportShareOfLimit(benchmark::State& state, double timedMs, double limitMs) {
    state.counters["of_limit"] = timedMs / static_cast<double>(state.iterations()) / limitMs;
}

// Coming back to the board: the cards are computed again from the start.
void BM_MindboardFreshCards(benchmark::State& state) {
    Board& b = board();
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.container.invalidate(mindboardCardsProvider);
        const auto cards = await(awaitProviderData(b.container, mindboardCardsProvider));
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(cards);
    }
    reportShareOfLimit(state, timedMs, 500);
}
BENCHMARK(BM_MindboardFreshCards)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The status snapshot over finished cards.
void BM_MindboardStatusSnapshot(benchmark::State& state) {
    Board& b = board();
    await(awaitProviderData(b.container, mindboardCardsProvider));
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.container.invalidate(mindboardStatusProvider);
        const auto status = await(awaitProviderData(b.container, mindboardStatusProvider));
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(status);
    }
    reportShareOfLimit(state, timedMs, 50);
}
BENCHMARK(BM_MindboardStatusSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// One chart painted at the width of a 1400 px window's board (about 1120) and
// the band's largest height, at pixel ratio 1 and 2.
void BM_MindboardChartPaint(benchmark::State& state) {
    Board& b = board();
    const auto status = await(awaitProviderData(b.container, mindboardStatusProvider));
    const int chart = int(state.range(0));
    const qreal dpr = qreal(state.range(1));
    const QSize size(1120, 92);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const QColor color(0x7E, 0x4E, 0x98);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    double timedMs = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        const auto start = std::chrono::steady_clock::now();
        {
            QPainter p(&image);
            if (chart == 2)
                MindboardChartPainter::paintDiversity(p, status.diversity, color, size.width(), size.height(),
                                                      zone);
            else
                MindboardChartPainter::paintTimeline(
                    p, status.timeline, chart == 0 ? TimelineGraphMode::growth : TimelineGraphMode::usage,
                    color, size.width(), size.height(), zone);
        }
        timedMs += bench::millisBetween(start, std::chrono::steady_clock::now());
    }
    reportShareOfLimit(state, timedMs, 4);
}
BENCHMARK(BM_MindboardChartPaint)
    ->ArgNames({"chart", "dpr"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The status strip at the width of a 1400 px window's board: the frame after
// a new snapshot (the current chart painted), the first frame of a change
// (the next chart painted, the previous one from the cache), a frame of the
// cross-fade (two cached charts blended) and the frame after a snapshot that
// arrives during the fade (the incoming chart painted, the outgoing one kept
// as it was). The strip draws at the screen's pixel ratio: run with
// QT_SCALE_FACTOR=2 for ratio 2.
void BM_MindboardStripFrames(benchmark::State& state) {
    Board& b = board();
    const auto status = await(awaitProviderData(b.container, mindboardStatusProvider));
    MindboardStatusStrip strip;
    strip.resize(1120 + 2 * MindboardStatusStrip::kMargin, 92);
    strip.setActive(true);
    const qreal dpr = strip.devicePixelRatioF();
    QImage frame(strip.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    double snapshotMs = 0, changeMs = 0, fadeMs = 0, fadeSnapshotMs = 0, worst = 0;
    int paints = 0;
    const auto timedFrame = [&](double& sum) {
        frame.fill(Qt::transparent);
        const auto start = std::chrono::steady_clock::now();
        strip.render(&frame);
        const double ms = bench::millisBetween(start, std::chrono::steady_clock::now());
        sum += ms;
        worst = std::max(worst, ms);
    };
    // Two snapshots in turn, both series different, so that each one is
    // news to every chart.
    MindboardStatusSnapshot other = status;
    ++other.diversity.maxTopicCount;
    if (!other.timeline.days.empty())
        ++other.timeline.days.back().totalEntries;
    bool second = false;
    const auto nextSnapshot = [&] {
        strip.setSnapshot(second ? other : status);
        second = !second;
    };
    nextSnapshot();
    for (auto _ : state) {
        const int before = strip.chartPaints();
        nextSnapshot();
        timedFrame(snapshotMs);
        strip.showChart(strip.currentIndex() + 1);
        timedFrame(changeMs);
        timedFrame(fadeMs);
        nextSnapshot();
        timedFrame(fadeSnapshotMs);
        paints += strip.chartPaints() - before;
    }
    const double n = double(state.iterations());
    state.counters["dpr"] = dpr;
    state.counters["snapshot_frame_ms"] = snapshotMs / n;
    state.counters["change_frame_ms"] = changeMs / n;
    state.counters["fade_frame_ms"] = fadeMs / n;
    state.counters["fade_snapshot_frame_ms"] = fadeSnapshotMs / n;
    state.counters["charts_painted"] = paints / n;
    state.counters["worst_ms"] = worst;
    state.counters["of_limit"] = std::max({snapshotMs, changeMs, fadeMs, fadeSnapshotMs}) / n / 16;
}
BENCHMARK(BM_MindboardStripFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
