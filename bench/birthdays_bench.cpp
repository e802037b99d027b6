// Birthday list speed: 500 birthday lines in 20 entries read, dated and
// sorted (limit 20 ms), and one rebuild of the birthdays screen over them,
// including the repaint of a 900 x 700 window (limit 16 ms, one frame).
// Each prints its ratio to the limit.

#include "core/settings/preference_store.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/birthdays/presentation/birthday_row_list.h"
#include "features/birthdays/presentation/birthdays_screen.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

using namespace velkaris;

constexpr double kViewsLimitMs = 20;
constexpr double kFrameLimitMs = 16;

// 20 entries of 25 lines each, in the forms people write: comma lines with
// groups, separators, trailing dates, two people on one line, headings and
// notes between them.
EntryList birthdayBenchEntries() {
    EntryList out;
    int person = 0;
    for (int e = 0; e < 20; ++e) {
        QStringList lines{QStringLiteral("# Group %1").arg(e)};
        int written = 0;
        while (written < 25) {
            // Two people on one line only where both still fit.
            if (person % 5 == 3 && written == 24)
                ++person;
            const int day = 1 + person % 28;
            const int month = 1 + person % 12;
            const int year = 1940 + person % 80;
            switch (person % 5) {
            case 0:
                lines << QStringLiteral("- Person %1, %2.%3.%4, Family").arg(person).arg(day).arg(month).arg(year);
                break;
            case 1:
                lines << QStringLiteral("* Person %1; %4-%3-%2").arg(person).arg(day).arg(month).arg(year);
                break;
            case 2:
                lines << QStringLiteral("Person %1 %2.%3.%4").arg(person)
                             .arg(day)
                             .arg(month)
                             .arg(year % 100, 2, 10, QLatin1Char('0'));
                break;
            case 3:
                lines << QStringLiteral("Person %1 %2.%3.%4 Other %1 %2.%3.%4")
                             .arg(person)
                             .arg(day)
                             .arg(month)
                             .arg(year);
                ++written;
                break;
            default:
                lines << QStringLiteral("some note about person %1").arg(person);
                lines << QStringLiteral("Person %1 \u2013 %2.%3.%4").arg(person).arg(day).arg(month).arg(year);
                break;
            }
            ++written;
            ++person;
        }
        EntryWithTags row;
        row.entry.id = e + 1;
        row.entry.title = QStringLiteral("Birthdays %1").arg(e);
        row.entry.content = lines.join(QLatin1Char('\n'));
        row.entry.createdAt = Instant::fromSeconds(1700000000 + e);
        row.tags = {QStringLiteral("BIRTHDAY")};
        out.push_back(row);
    }
    return out;
}

void BM_BirthdayViewsFromEntries(benchmark::State& state) {
    const EntryList entries = birthdayBenchEntries();
    const QDate today(2025, 3, 10);
    std::size_t rows = 0;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const BirthdayViewList views = birthdayViewsOf(birthdayEntriesOf(entries, false), today);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        rows = views.size();
        benchmark::DoNotOptimize(views.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_20ms"] = worst / kViewsLimitMs;
}
BENCHMARK(BM_BirthdayViewsFromEntries)->Unit(benchmark::kMillisecond);

void BM_BirthdaysScreenRebuild(benchmark::State& state) {
    // Two reads of the same entries: rows of a fresh read hold fresh entries,
    // so every switch between them is a change the screen must show.
    const EntryList entries = birthdayEntriesOf(birthdayBenchEntries(), false);
    const BirthdayViewList reads[2] = {birthdayViewsOf(entries, QDate::currentDate()),
                                       birthdayViewsOf(entries, QDate::currentDate())};
    const BirthdayViewList& views = reads[0];
    int next = 1;
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    auto source = std::make_shared<AsyncNotifier<BirthdayViewList>>(AsyncValue<BirthdayViewList>::data(views));
    container.overrideWithValue<AsyncNotifier<BirthdayViewList>>(birthdayViewsProvider, source);
    BirthdaysScreen screen(container);
    screen.resize(900, 700);
    QImage frame(900, 700, QImage::Format_ARGB32_Premultiplied);
    auto rebuildAndPaint = [&] {
        // A fresh list (as after a change of the entries), then the frame.
        source->setState(AsyncValue<BirthdayViewList>::data(reads[next]));
        next = 1 - next;
        QPainter painter(&frame);
        screen.render(&painter);
    };
    rebuildAndPaint(); // the first frame also lays out and loads fonts
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rebuildAndPaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    state.counters["rows"] = double(screen.rowList()->rowCount());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = times.back();
    state.counters["p95_of_16ms"] = p95 / kFrameLimitMs;
}
BENCHMARK(BM_BirthdaysScreenRebuild)->Unit(benchmark::kMillisecond);

} // namespace
