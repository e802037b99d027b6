/*
 * Checks how tagged entries become rows of counts per time bucket, and how the chosen window is
 * read from and written to the preference store. The helpers make dates in local time, wrap them
 * into entries and pass them with the window's spec to the builder, so most tests state just
 * entries, a window and the current time. The bucket arithmetic is tested directly first, then
 * counting, colours, row limits and clock changes. Dates are read in the zone in force when a
 * helper runs, so the Berlin fixture must be set up before its entries are made.
 */
#include "core/settings/preference_store.h"
#include "features/interest_pulse/data/interest_pulse_window_notifier.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Builder = InterestPulseBuilder;

// Noon is the default, which keeps entries whose hour doesn't matter well away from the day
// boundaries that other cases test on purpose.
QDateTime pulseAt(int y, int m, int d, int h = 12, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Builds an entry with just an id, content, creation time and tags. Tags are passed on untrimmed
// and with duplicates, so the builder itself has to deal with them.
EntryWithTags pulseEntry(std::int64_t id, QStringList tags, const QDateTime& created) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("entry %1").arg(id);
    e.entry.createdAt = Instant::fromDateTime(created);
    e.tags = std::move(tags);
    return e;
}

InterestPulseData pulseBuild(const std::vector<EntryWithTags>& entries, InterestPulseWindow window,
                             const QDateTime& now) {
    const auto spec = InterestPulseWindows::spec(window);
    // Bucket count, step and unit come from the spec, so changing a window's spec changes what
    // these tests see. The step goes before the unit here, while bucketStarts and bucketEnd take
    // the unit first.
    return Builder::build(entries, spec.bucketCount, 8, spec.step, spec.unit, now);
}

// A zone with clock changes: 29 March 2026 has 23 hours, 25 October 2026 has 25.
class InterestPulseBerlin : public ::testing::Test {
private:
    // Held as a member so that the zone is set before the test body makes its first local time and
    // lasts until the fixture is destroyed.
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
};

TEST(InterestPulseBuckets, CalendarSteps) {
    struct Case {
        const char* name;
        QDate today;
        int count;
        PulseBucketUnit unit;
        int step;
        QList<QDate> first3; // the first three starts
        QDate last;
        // Exclusive: the first day that no longer belongs to the last bucket.
        QDate end;
    };
    // The first start lies (count - 1) * step units before the last one. For lastMonth that is 14
    // * 2 = 28 days, from 1 March back to 1 February; for year it is 25 * 2 weeks = 350 days. Day
    // and week buckets are anchored on today, month buckets on the first of today's month.
    const Case cases[] = {
        // Wednesday 10 June: Wednesdays, the first 77 days earlier.
        {"weeks12",
         QDate(2026, 6, 10),
         12,
         PulseBucketUnit::week,
         1,
         {QDate(2026, 3, 25), QDate(2026, 4, 1), QDate(2026, 4, 8)},
         QDate(2026, 6, 10),
         QDate(2026, 6, 17)},
        {"lastMonthOnFirstOfMarch",
         QDate(2025, 3, 1),
         15,
         PulseBucketUnit::day,
         2,
         {QDate(2025, 2, 1), QDate(2025, 2, 3), QDate(2025, 2, 5)},
         QDate(2025, 3, 1),
         QDate(2025, 3, 3)},
        {"monthsAcrossTheYear",
         QDate(2025, 1, 15),
         3,
         PulseBucketUnit::month,
         1,
         {QDate(2024, 11, 1), QDate(2024, 12, 1), QDate(2025, 1, 1)},
         QDate(2025, 1, 1),
         QDate(2025, 2, 1)},
        {"year",
         QDate(2026, 6, 10),
         26,
         PulseBucketUnit::week,
         2,
         {QDate(2025, 6, 25), QDate(2025, 7, 9), QDate(2025, 7, 23)},
         QDate(2026, 6, 10),
         QDate(2026, 6, 24)},
    };
    for (const Case& c : cases) {
        const QList<QDate> starts = Builder::bucketStarts(c.today, c.count, c.unit, c.step);
        // Stops the test on a wrong size, because last() below needs a list that isn't empty.
        ASSERT_EQ(starts.size(), c.count) << c.name;
        EXPECT_EQ(starts.mid(0, 3), c.first3) << c.name;
        EXPECT_EQ(starts.last(), c.last) << c.name;
        EXPECT_EQ(Builder::bucketEnd(starts.last(), c.unit, c.step), c.end) << c.name;
    }
    // One two-day step before 1 March 2025 is 27 February, as that February has 28 days.
    EXPECT_EQ(Builder::bucketStarts(QDate(2025, 3, 1), 15, PulseBucketUnit::day, 2)[13], QDate(2025, 2, 27));
    EXPECT_EQ(Builder::addMonths(QDate(2025, 1, 1), -1), QDate(2024, 12, 1));
    // The day of the month is dropped: 15 March plus 10 months gives 1 January, not 15 January.
    // The next check goes back 27 months, two years and three months, so the year has to borrow
    // correctly for negative counts.
    EXPECT_EQ(Builder::addMonths(QDate(2025, 3, 15), 10), QDate(2026, 1, 1));
    EXPECT_EQ(Builder::addMonths(QDate(2025, 3, 15), -27), QDate(2022, 12, 1));
}

TEST(InterestPulseBuilder, CountsEntriesIntoBuckets) {
    const QDateTime now = pulseAt(2026, 6, 10, 9);
    const auto data = pulseBuild(
        {pulseEntry(1, {"A", "B"}, pulseAt(2026, 6, 16, 23, 50)), // next Tuesday: still the last bucket
         pulseEntry(2, {"A", "A", " A "}, pulseAt(2026, 6, 10, 0, 5)),
         pulseEntry(3, {"A"}, pulseAt(2026, 6, 17, 0, 5)),   // outside
         pulseEntry(4, {"B"}, pulseAt(2026, 3, 25, 0, 1)),   // the first day of the window
         pulseEntry(5, {"C"}, pulseAt(2026, 3, 24, 23, 59)), // before it
         pulseEntry(6, {}, pulseAt(2026, 6, 10))},
        InterestPulseWindow::weeks12, now);
    // Two rows: C lies one minute before the window, and entry 6 has no tags and so adds no row.
    ASSERT_EQ(data.rows.size(), 2);
    EXPECT_EQ(data.bucketStarts.size(), 12);
    EXPECT_EQ(data.unit, PulseBucketUnit::week);
    // Totals 2 each: by tag.
    EXPECT_EQ(data.rows[0].tag, "A");
    // Entry 2 counts once for A although it names the tag three times, once with spaces around it.
    // With entry 1 that makes 2; entry 3 falls on the exclusive end, 17 June.
    EXPECT_EQ(data.rows[0].total, 2);
    EXPECT_EQ(data.rows[0].buckets.last().count, 2);
    EXPECT_EQ(data.rows[0].buckets.last().entries[0].entryId, 1);
    EXPECT_EQ(data.rows[1].tag, "B");
    EXPECT_EQ(data.rows[1].buckets.first().count, 1);
    EXPECT_EQ(data.rows[1].buckets.last().count, 1);
    EXPECT_EQ(data.maxCount, 2);

    // lastMonth on 1 March: an entry of 2 March is in the last bucket.
    const auto march = pulseBuild({pulseEntry(1, {"X"}, pulseAt(2025, 3, 2, 20))},
                                  InterestPulseWindow::lastMonth, pulseAt(2025, 3, 1, 8));
    // That bucket runs from 1 March up to, but not including, 3 March, so an entry later than the
    // current time still counts.
    ASSERT_EQ(march.rows.size(), 1);
    EXPECT_EQ(march.rows[0].buckets.last().count, 1);

    // Only entries outside the window: no rows, every start still there.
    const auto none =
        pulseBuild({pulseEntry(1, {"A"}, pulseAt(2024, 1, 1))}, InterestPulseWindow::months6, now);
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.maxCount, 0);
    EXPECT_EQ(none.bucketStarts.size(), 26);

    // Months: the current month is the last bucket.
    const auto months = Builder::build(
        {pulseEntry(1, {"M"}, pulseAt(2024, 11, 30, 23, 59)), pulseEntry(2, {"M"}, pulseAt(2025, 1, 31, 22))},
        3, 8, 1, PulseBucketUnit::month, pulseAt(2025, 1, 15));
    ASSERT_EQ(months.rows.size(), 1);
    // The starts are 1 November, 1 December and 1 January. The last minute of November stays in
    // bucket 0, and 31 January is in bucket 2 although the current day is the 15th.
    EXPECT_EQ(months.rows[0].buckets[0].count, 1);
    EXPECT_EQ(months.rows[0].buckets[2].count, 1);
}

TEST(InterestPulseBuilder, ColoursFollowTheGraphOfAllEntries) {
    // P and Q form the largest community through old entries; in a window
    // that sees only Q it keeps the colour of that community.
    std::vector<EntryWithTags> entries{
        pulseEntry(1, {"P", "Q"}, pulseAt(2025, 1, 5)), pulseEntry(2, {"P", "Q"}, pulseAt(2025, 1, 6)),
        pulseEntry(3, {"Z"}, pulseAt(2026, 6, 1)), pulseEntry(4, {"Q"}, pulseAt(2026, 6, 2))};
    const QDateTime now = pulseAt(2026, 6, 10);
    // The window starts on 13 May 2026, so P has no row in it. The year window starts on 25 June
    // 2025 and leaves out the two January entries as well, so in both cases the link between P and
    // Q comes from outside the window.
    const auto near = pulseBuild(entries, InterestPulseWindow::lastMonth, now);
    const auto wide = pulseBuild(entries, InterestPulseWindow::year, now);
    auto colourOf = [](const InterestPulseData& d, const QString& tag) {
        for (const auto& r : d.rows)
            if (r.tag == tag)
                return r.colorIndex;
        // Marks a tag without a row, so a missing row can't pass for colour 0 or 1.
        return -1;
    };
    EXPECT_EQ(colourOf(near, "Q"), 0);
    EXPECT_EQ(colourOf(near, "Z"), 1);
    EXPECT_EQ(colourOf(wide, "Q"), colourOf(near, "Q"));
}

TEST(InterestPulseBuilder, KeepsFortyRowsBusiestInTheNewestBucketFirst) {
    // 50 tags: T00 with 50 entries down to T49 with 1, all in old buckets;
    // five of the least used (T45..T49) also once in the newest bucket.
    const QDateTime now = pulseAt(2026, 6, 10);
    std::vector<EntryWithTags> entries;
    std::int64_t id = 1;
    for (int t = 0; t < 50; ++t)
        for (int k = 0; k < 50 - t; ++k)
            entries.push_back(
                pulseEntry(id++, {QStringLiteral("T%1").arg(t, 2, 10, QChar(u'0'))}, pulseAt(2026, 4, 1)));
    for (int t = 45; t < 50; ++t)
        entries.push_back(pulseEntry(id++, {QStringLiteral("T%1").arg(t)}, pulseAt(2026, 6, 10, 8)));
    const auto data = pulseBuild(entries, InterestPulseWindow::weeks12, now);
    // T35 to T39 would make the forty by total alone, with 15 down to 11 entries. They give way to
    // T45 to T49, which are active in the newest bucket but have totals of just 6 down to 2.
    ASSERT_EQ(data.rows.size(), 40);
    QStringList tags;
    for (const auto& r : data.rows)
        tags << r.tag;
    // The first 35 rows are in order of falling total, so the rows kept for recent activity come
    // after them.
    for (int t = 0; t < 35; ++t)
        EXPECT_EQ(tags[t], QStringLiteral("T%1").arg(t, 2, 10, QChar(u'0')));
    for (int t = 45; t < 50; ++t)
        EXPECT_TRUE(tags.contains(QStringLiteral("T%1").arg(t))) << t;
    // All 50 entries of T00 fall on 1 April, so one bucket holds them all.
    EXPECT_EQ(data.maxCount, 50);

    const QList<InterestPulseRow> rows = data.rows;
    // A limit of 0 means no limit, and one above the row count returns all rows.
    EXPECT_EQ(Builder::takeVisibleRows(rows, 0).size(), 40);
    EXPECT_EQ(Builder::takeVisibleRows(rows, 40).size(), 40);
    EXPECT_EQ(Builder::takeVisibleRows(rows, 99).size(), 40);
    const auto three = Builder::takeVisibleRows(rows, 3);
    ASSERT_EQ(three.size(), 3);
    // Busy in the newest bucket (one each): the largest totals among them.
    EXPECT_EQ(three[0].tag, "T45");
}

TEST_F(InterestPulseBerlin, BucketsStartAtMidnightAcrossClockChanges) {
    // Spring: weeks from Wednesday 1 April back across Sunday 29 March.
    const auto spring = pulseBuild({pulseEntry(1, {"A"}, pulseAt(2026, 3, 25, 0, 30)),
                                    pulseEntry(2, {"A"}, pulseAt(2026, 3, 31, 23, 30)),
                                    pulseEntry(3, {"A"}, pulseAt(2026, 1, 7, 0, 10))},
                                   InterestPulseWindow::weeks12, pulseAt(2026, 4, 1, 9));
    ASSERT_EQ(spring.rows.size(), 1);
    // 77 days before 1 April.
    EXPECT_EQ(spring.bucketStarts.first(), QDate(2026, 1, 14));
    EXPECT_EQ(spring.bucketStarts[10], QDate(2026, 3, 25));
    // This week has 167 hours. Going back 168 hours from midnight on 1 April would reach 23:00 on
    // 24 March, so the starts have to be stepped in calendar days.
    EXPECT_EQ(spring.rows[0].buckets[10].count, 2); // 25 March 00:30 and 31 March 23:30
    EXPECT_EQ(spring.rows[0].total, 2);             // 7 January is before the window

    // Autumn: two-day buckets across Sunday 25 October.
    const auto autumn = pulseBuild({pulseEntry(1, {"B"}, pulseAt(2026, 10, 26, 0, 15)),
                                    pulseEntry(2, {"B"}, pulseAt(2026, 10, 25, 23, 45))},
                                   InterestPulseWindow::lastMonth, pulseAt(2026, 10, 29, 12));
    ASSERT_EQ(autumn.rows.size(), 1);
    // Two-day steps back from 29 October give 27 and then 25 October, so this bucket holds the
    // 25-hour day and the 26th, 49 hours in all. indexOf gives -1 for a missing date, so the check
    // below has to come before the index is used.
    const int i = int(autumn.bucketStarts.indexOf(QDate(2026, 10, 25)));
    ASSERT_GE(i, 0);
    EXPECT_EQ(autumn.rows[0].buckets[i].count, 2);
    for (const QDate& d : autumn.bucketStarts)
        EXPECT_EQ(d.startOfDay().time(), QTime(0, 0));
}

TEST(InterestPulseWindowChoice, ReadsAndStoresTheWindow) {
    struct Case {
        std::optional<QString> stored;
        InterestPulseWindow window;
    };
    // Names match exactly, including case; an unknown or absent one falls back to weeks12.
    const Case cases[] = {{"lastMonth", InterestPulseWindow::lastMonth},
                          {"months6", InterestPulseWindow::months6},
                          {"year", InterestPulseWindow::year},
                          {"weeks12", InterestPulseWindow::weeks12},
                          {std::nullopt, InterestPulseWindow::weeks12},
                          {"LastMonth", InterestPulseWindow::weeks12},
                          {"", InterestPulseWindow::weeks12},
                          {"week", InterestPulseWindow::weeks12}};
    for (const Case& c : cases) {
        auto prefs = std::make_shared<PreferenceStore>();
        if (c.stored)
            prefs->setString(InterestPulseWindows::kKey, *c.stored);
        EXPECT_EQ(InterestPulseWindowNotifier(prefs).state(), c.window)
            << c.stored.value_or("none").toStdString();
    }
    auto prefs = std::make_shared<PreferenceStore>();
    // A list under the same key isn't read as a window name, even though its one element would be
    // valid.
    prefs->setStringList(InterestPulseWindows::kKey, {"year"});
    InterestPulseWindowNotifier notifier(prefs);
    EXPECT_EQ(notifier.state(), InterestPulseWindow::weeks12);
    notifier.setWindow(InterestPulseWindow::year);
    EXPECT_EQ(notifier.state(), InterestPulseWindow::year);
    // setWindow changes the state and also replaces the stored list with a plain string, visible
    // here because the test and the notifier share the store.
    EXPECT_EQ(prefs->getString(InterestPulseWindows::kKey), QStringLiteral("year"));
}

} // namespace
} // namespace velkaris
