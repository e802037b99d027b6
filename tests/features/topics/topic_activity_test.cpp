/*
 * Checks the per-day series of TopicActivityBuilder and the chart tick functions against calendar
 * days of a named time zone. Both series cover 90 days that end on the local day of `now`, so
 * index 89 is today and index 0 lies 89 days back. The helpers turn Berlin wall-clock times into
 * instants and instants back into dates, which lets expectations be written as plain calendar
 * days. The axis tests feed startOfDay values into chartTimeAxisTicks, while _thinChartTicks is
 * checked by itself through the indexes it keeps.
 */
#include "features/topics/domain/chart_time_axis_ticks.h"
#include "features/topics/domain/topic_activity_builder.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace velkaris;

namespace {

// The helpers below share this zone; a time built in one zone and read in another could come back
// with a different date.
const QTimeZone kBerlin("Europe/Berlin");

// Takes Berlin wall-clock time, not UTC: at(2026, 6, 10) is 22:00 UTC on 9 June. Cutting days at
// UTC midnight would put such a time on the wrong day.
Instant at(int y, int m, int d, int h = 0, int min = 0) {
    return Instant::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), kBerlin));
}

// Converts to Berlin before taking the date, because the UTC date is still the previous one for
// the first hour or two after local midnight.
QDate dateOf(Instant t) {
    return t.toUtcDateTime().toTimeZone(kBerlin).date();
}

std::vector<QDate> datesOf(const std::vector<Instant>& ticks) {
    std::vector<QDate> dates;
    for (const Instant t : ticks)
        dates.push_back(dateOf(t));
    return dates;
}

// 90 daily values starting at local midnight of `first`.
std::vector<Instant> dailyFrom(QDate first, int count) {
    std::vector<Instant> days;
    // The calendar date is advanced and its start looked up anew each time. Adding 86400 seconds
    // instead would drift off midnight after a clock change.
    for (int i = 0; i < count; ++i)
        days.push_back(TopicActivityBuilder::startOfDay(first.addDays(i), kBerlin));
    return days;
}

} // namespace

TEST(TopicActivity, EmptyCollectionStillHasNinetyZeroDays) {
    const Instant now = at(2026, 6, 10, 12);
    const auto timeline = TopicActivityBuilder::buildKnowledgeTimeline({}, {}, now, kBerlin);
    const auto diversity = TopicActivityBuilder::buildTopicDiversity({}, now, kBerlin);
    // A wrong size ends the test here, since front() and back() further down need a non-empty
    // vector.
    ASSERT_EQ(timeline.days.size(), 90u);
    ASSERT_EQ(diversity.days.size(), 90u);
    EXPECT_EQ(diversity.maxTopicCount, 0);
    for (const auto& day : timeline.days)
        EXPECT_EQ(day.totalEntries + day.newEntries + day.viewedEntries, 0);
    EXPECT_EQ(dateOf(timeline.days.back().day), QDate(2026, 6, 10));
    // Today is one of the 90 days, so the first is 89 days back: 10 June less 89 days is 13 March.
    EXPECT_EQ(dateOf(timeline.days.front().day), QDate(2026, 3, 13));
    EXPECT_EQ(diversity.days.front().day, timeline.days.front().day);
}

TEST(TopicActivity, TimelineBucketsBaselineAndDroppedTimes) {
    const Instant now = at(2026, 6, 10, 12);
    std::vector<Instant> created(10, at(2026, 1, 5, 9)); // before the window
    created.push_back(at(2026, 6, 10, 0, 5));
    created.push_back(at(2026, 6, 10, 11));
    created.push_back(at(2026, 6, 9, 23, 59)); // yesterday, not today
    created.push_back(at(2026, 6, 11, 8));     // future: nowhere
    const std::vector<Instant> viewed{at(2026, 6, 10, 1), at(2026, 1, 1), at(2026, 3, 13, 0, 0)};

    const auto series = TopicActivityBuilder::buildKnowledgeTimeline(created, viewed, now, kBerlin);
    const auto& days = series.days;
    // The ten January entries are new on no day of the window, but they form the total that day 0
    // starts from.
    EXPECT_EQ(days[0].totalEntries, 10);
    EXPECT_EQ(days[0].viewedEntries, 1); // first minute of the window
    EXPECT_EQ(days[87].totalEntries, 10);
    EXPECT_EQ(days[88].newEntries, 1);
    EXPECT_EQ(days[88].totalEntries, 11);
    EXPECT_EQ(days[89].newEntries, 2);
    // Totals run on from day to day: 10, then 11 with the entry of 9 June, then 13 with the two of
    // 10 June. Counting the one of 11 June would give 14.
    EXPECT_EQ(days[89].totalEntries, 13);
    EXPECT_EQ(days[89].viewedEntries, 1);
    int views = 0;
    for (const auto& day : days)
        views += day.viewedEntries;
    EXPECT_EQ(views, 2); // the view before the window counts nowhere
}

TEST(TopicActivity, DiversityCountsDistinctTopicsPerDay) {
    const Instant now = at(2026, 6, 10, 12);
    const std::vector<TopicDiversityEvent> events{
        {at(2026, 6, 10, 8), {"a", "b"}}, {at(2026, 6, 10, 9), {"a"}},          {at(2026, 6, 9, 9), {}},
        {at(2026, 6, 8, 9), {"c"}},       {at(2026, 1, 8, 9), {"x", "y", "z"}}, // before the window
    };
    const auto series = TopicActivityBuilder::buildTopicDiversity(events, now, kBerlin);
    // The topics of a day are joined as a set: {a, b} and {a} give 2, not 3.
    EXPECT_EQ(series.days[89].topicCount, 2);
    // An event without topics adds nothing to its day.
    EXPECT_EQ(series.days[88].topicCount, 0);
    EXPECT_EQ(series.days[87].topicCount, 1);
    // The maximum looks at the window alone; the three topics of 8 January would otherwise make it
    // 3.
    EXPECT_EQ(series.maxTopicCount, 2);
}

// Around daylight-saving changes a day is 23 or 25 hours long; every bucket
// must still start at its own local midnight and a late-evening time must
// stay on its calendar day.
TEST(TopicActivity, CalendarDaysAcrossDaylightSavingChanges) {
    struct Case {
        const char* name;
        Instant now;
        Instant created;
        int bucket;
    };
    // Dividing by 24 hours goes wrong in these rows. 28 March 23:30 is only 23.5 hours before the
    // midnight of 30 March, yet two calendar days back, hence 87. 25 October 0:00 is 25 hours
    // before the next midnight, yet one day back, hence 88. Going 89 times 24 hours back from 20
    // November 0:00 ends at 01:00 on 23 August, which would miss the entry at 00:30.
    const std::vector<Case> cases{
        {"spring, evening before the change", at(2026, 3, 30, 0, 30), at(2026, 3, 28, 23, 30), 87},
        {"spring, day of the change", at(2026, 3, 30, 0, 30), at(2026, 3, 29, 23, 30), 88},
        {"autumn, first minute after", at(2026, 10, 26, 0, 10), at(2026, 10, 25, 0, 0), 88},
        {"autumn, last minute of the day", at(2026, 10, 26, 0, 10), at(2026, 10, 25, 23, 59), 88},
        {"window start in summer time, now in winter", at(2026, 11, 20, 9), at(2026, 8, 23, 0, 30), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto series = TopicActivityBuilder::buildKnowledgeTimeline({c.created}, {}, c.now, kBerlin);
        for (int i = 0; i < 90; ++i) {
            const QDateTime local =
                series.days[static_cast<size_t>(i)].day.toUtcDateTime().toTimeZone(kBerlin);
            ASSERT_EQ(local.time(), QTime(0, 0)) << i;
            ASSERT_EQ(local.date(), dateOf(c.now).addDays(i - 89)) << i;
            // The other 89 buckets must be 0, so an entry counted on two days fails as well.
            EXPECT_EQ(series.days[static_cast<size_t>(i)].newEntries, i == c.bucket ? 1 : 0) << i;
        }
    }
}

// Days are found from the window's midnights, and near a midnight from the
// instant's own date. Every few minutes over a window with clock changes
// (Santiago changes its clocks at midnight, Berlin at night in between)
// lands on the day its date in the zone says.
TEST(TopicActivity, EveryInstantLandsOnItsCalendarDay) {
    for (const char* name : {"Europe/Berlin", "America/Santiago"}) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        // Zone names are looked up in the time zone data at hand; with an unknown name the dates
        // computed below would mean nothing.
        ASSERT_TRUE(zone.isValid());
        const Instant now = Instant::fromDateTime(QDateTime(QDate(2026, 5, 20), QTime(12, 0), zone));
        const QDate first = QDateTime(QDate(2026, 5, 20), QTime(12, 0), zone).date().addDays(-89);
        std::vector<Instant> created;
        std::vector<int> expected(90, 0);
        int before = 0;
        // Runs from 92 days before `now` to one day after, so both edges of the window are
        // crossed. The step of 433 seconds does not divide a day (86400 = 199 * 433 + 233), so the
        // sampled times of day shift from one day to the next.
        for (Instant t = now.plusSeconds(-92LL * 86400); t < now.plusSeconds(86400);
             t = t.plusSeconds(7 * 60 + 13)) {
            created.push_back(t);
            // The expected index comes from calendar dates alone, without the builder. A negative
            // one belongs to the total carried into day 0; 90 or more is tomorrow and is expected
            // nowhere.
            const qint64 day = first.daysTo(t.toUtcDateTime().toTimeZone(zone).date());
            if (day < 0)
                ++before;
            else if (day < 90)
                ++expected[static_cast<size_t>(day)];
        }
        const auto series = TopicActivityBuilder::buildKnowledgeTimeline(created, created, now, zone);
        // Total less new on day 0 leaves what was carried in from before the window.
        EXPECT_EQ(series.days[0].totalEntries - series.days[0].newEntries, before);
        for (int i = 0; i < 90; ++i) {
            EXPECT_EQ(series.days[static_cast<size_t>(i)].newEntries, expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(series.days[static_cast<size_t>(i)].viewedEntries, expected[static_cast<size_t>(i)])
                << i;
        }
    }
}

TEST(TopicActivity, LatestTimestamp) {
    EXPECT_FALSE(TopicActivityBuilder::latestTimestamp({}).has_value());
    // The latest value is neither first nor last and occurs twice, so the input needs no order and
    // duplicates do no harm.
    EXPECT_EQ(TopicActivityBuilder::latestTimestamp({Instant::fromSeconds(5), Instant::fromSeconds(9),
                                                     Instant::fromSeconds(9), Instant::fromSeconds(1)}),
              Instant::fromSeconds(9));
}

TEST(TopicActivity, AxisTicks) {
    struct Case {
        const char* name;
        std::vector<Instant> days;
        std::vector<QDate> ticks;
    };
    // The 14 and 90 day rows expect Mondays, the 102 and 151 day rows the first of each month. 151
    // days from 15 January end on 14 June, so 1 June is the last tick; 1 November is a tick itself
    // because the data starts there. 5 to 7 May 2026 is Tuesday to Thursday, so the two ends stand
    // in.
    const std::vector<Case> cases{
        {"no days", {}, {}},
        {"one day", dailyFrom(QDate(2026, 5, 6), 1), {QDate(2026, 5, 6)}},
        // 89 days from a Wednesday: 13 Mondays, every second one, across the
        // spring change (the last ones stay Mondays).
        {"weekly from a Wednesday",
         dailyFrom(QDate(2026, 1, 7), 90),
         {QDate(2026, 1, 12), QDate(2026, 1, 26), QDate(2026, 2, 9), QDate(2026, 2, 23), QDate(2026, 3, 9),
          QDate(2026, 3, 23), QDate(2026, 4, 6)}},
        {"weekly across the autumn change",
         dailyFrom(QDate(2026, 10, 20), 14),
         {QDate(2026, 10, 26), QDate(2026, 11, 2)}},
        {"monthly from 15 January",
         dailyFrom(QDate(2025, 1, 15), 151),
         {QDate(2025, 2, 1), QDate(2025, 3, 1), QDate(2025, 4, 1), QDate(2025, 5, 1), QDate(2025, 6, 1)}},
        {"monthly from a first, over new year",
         dailyFrom(QDate(2025, 11, 1), 102),
         {QDate(2025, 11, 1), QDate(2025, 12, 1), QDate(2026, 1, 1), QDate(2026, 2, 1)}},
        {"no Monday inside: first and last",
         dailyFrom(QDate(2026, 5, 5), 3),
         {QDate(2026, 5, 5), QDate(2026, 5, 7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticks = chartTimeAxisTicks(c.days, kBerlin);
        EXPECT_EQ(datesOf(ticks), c.ticks);
        // datesOf drops the time of day, so a tick at 01:00 after a clock change would pass the
        // comparison above.
        for (const Instant t : ticks)
            EXPECT_EQ(t.toUtcDateTime().toTimeZone(kBerlin).time(), QTime(0, 0));
    }
}

TEST(TopicActivity, ThinningKeepsEverySthTick) {
    const auto ticks = dailyFrom(QDate(2026, 1, 1), 13);
    struct Case {
        int maximum;
        std::vector<int> kept;
    };
    // The step is 13 divided by the maximum, rounded up, counted from the first tick. 13 / 8 gives
    // 2 and keeps seven; 13 / 4 gives 4 and keeps four, where a step of 3 would keep five.
    const std::vector<Case> cases{
        {13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {8, {0, 2, 4, 6, 8, 10, 12}},
        {4, {0, 4, 8, 12}},
        {1, {0}},
    };
    for (const auto& c : cases) {
        std::vector<Instant> expected;
        for (const int i : c.kept)
            expected.push_back(ticks[static_cast<size_t>(i)]);
        EXPECT_EQ(_thinChartTicks(ticks, c.maximum), expected) << c.maximum;
    }
}
