/*
 * Checks what the birthday list shows for a given day. Entries are selected by tag, turned into
 * one view per person with the next occurrence, the days until then and the age reached, and then
 * filtered, sorted and reduced to calendar marks. Today is passed in as a date throughout, so the
 * results don't depend on the clock.
 */
#include "features/birthdays/data/birthday_providers.h"
#include "features/birthdays/domain/birthday_view_rules.h"

#include "core/tags/tag_utils.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// The creation time rises with the id, so a higher id means a newer entry; the check for newest
// first relies on this.
EntryWithTags birthdayEntry(std::int64_t id, const QString& content,
                            std::optional<QString> title = std::nullopt,
                            QStringList tags = {QStringLiteral("BIRTHDAY")}) {
    EntryWithTags row;
    row.entry.id = id;
    row.entry.content = content;
    row.entry.title = std::move(title);
    row.entry.createdAt = Instant::fromSeconds(1700000000 + id);
    row.tags = std::move(tags);
    return row;
}

// The date travels through entry text and the line parser, as it would for a real entry. If
// nothing is parsed, a default view is returned in place of calling front() on an empty list, and
// the check of the birth date then fails.
BirthdayView viewOn(const QDate& birthDate, const QDate& today) {
    auto entry = std::make_shared<const EntryWithTags>(
        birthdayEntry(1, QStringLiteral("Anna, ") + birthDate.toString(QStringLiteral("dd.MM.yyyy"))));
    const auto views = BirthdayViewRules::birthdayViewsFromEntry(entry, today);
    return views.empty() ? BirthdayView{} : views.front();
}

TEST(BirthdayViewRules, NextOccurrenceDaysUntilAndAge) {
    struct Case {
        QDate birth, today, next;
        int days, age;
    };
    // The age is the year of the next occurrence minus the birth year, so it is the age being
    // reached, not the present one: born 1990-03-14 and seen on 2025-03-15, the next date is in
    // 2026 and the age is 36. For a year still to come it turns negative, 2026 - 2069 = -43.
    const std::vector<Case> cases = {
        {{1990, 3, 15}, {2025, 3, 15}, {2025, 3, 15}, 0, 35},   // today
        {{1990, 3, 14}, {2025, 3, 15}, {2026, 3, 14}, 364, 36}, // yesterday
        {{1990, 3, 14}, {2024, 3, 15}, {2025, 3, 14}, 364, 35}, // yesterday, across no 29 February
        {{1990, 3, 14}, {2023, 3, 15}, {2024, 3, 14}, 365, 34}, // yesterday, across 29 February
        {{1990, 3, 16}, {2025, 3, 15}, {2025, 3, 16}, 1, 35},   // tomorrow
        {{1990, 4, 15}, {2025, 3, 15}, {2025, 4, 15}, 31, 35},  // same day next month
        {{1990, 1, 1}, {2024, 12, 31}, {2025, 1, 1}, 1, 35},
        {{2000, 2, 29}, {2025, 3, 1}, {2025, 3, 1}, 0, 25}, // falls on 1 March in common years
        {{2000, 2, 29}, {2025, 3, 2}, {2026, 3, 1}, 364, 26},
        {{2000, 2, 29}, {2027, 3, 2}, {2028, 2, 29}, 364, 28},
        {{2069, 3, 15}, {2025, 3, 16}, {2026, 3, 15}, 364, -43}, // a two-digit year in the future
    };
    for (const auto& c : cases) {
        const BirthdayView view = viewOn(c.birth, c.today);
        const std::string label =
            (c.birth.toString(Qt::ISODate) + " on " + c.today.toString(Qt::ISODate)).toStdString();
        // Stops here if the date was not read back as written, since the values below would say
        // nothing about the rules.
        ASSERT_EQ(view.birthDate, c.birth) << label;
        EXPECT_EQ(view.nextOccurrence, c.next) << label;
        EXPECT_EQ(view.daysUntil, c.days) << label;
        EXPECT_EQ(view.ageTurning, c.age) << label;
    }
}

TEST(BirthdayViewRules, FiltersCoverTheWeekAndTheRestOfTheMonth) {
    struct Case {
        std::optional<QDate> birth;
        QDate today;
        bool nextWeek, upcomingMonth;
    };
    // The week covers today and the six days after it, so a distance of 6 matches and 7 does not.
    // The month is the rest of today's calendar month, not a span of days: 1 April seen on 31
    // March is in the week but not in the month, and 31 December seen on 1 December is the
    // reverse.
    const std::vector<Case> cases = {
        {QDate(1990, 3, 21), {2025, 3, 15}, true, true},   // six days away
        {QDate(1990, 3, 22), {2025, 3, 15}, false, true},  // seven days away
        {QDate(1990, 3, 14), {2025, 3, 15}, false, false}, // yesterday
        {QDate(1990, 3, 31), {2025, 3, 31}, true, true},   // last day of the month, today
        {QDate(1990, 4, 1), {2025, 3, 31}, true, false},   // tomorrow, but next month
        {QDate(1990, 12, 1), {2025, 12, 1}, true, true},   {QDate(1990, 12, 31), {2025, 12, 1}, false, true},
        {QDate(1990, 1, 1), {2025, 12, 1}, false, false},
    };
    for (const auto& c : cases) {
        const BirthdayView view = viewOn(*c.birth, c.today);
        const std::string label = c.birth->toString(Qt::ISODate).toStdString() + " on " +
                                  c.today.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(BirthdayViewRules::birthdayMatchesFilter(view, BirthdayListFilter::all, c.today))
            << label;
        EXPECT_EQ(BirthdayViewRules::birthdayMatchesFilter(view, BirthdayListFilter::nextWeek, c.today),
                  c.nextWeek)
            << label;
        EXPECT_EQ(BirthdayViewRules::birthdayMatchesFilter(view, BirthdayListFilter::upcomingMonth, c.today),
                  c.upcomingMonth)
            << label;
    }
    // A person without a date has no distance to compare, so the view appears under all and under
    // neither of the dated filters.
    BirthdayView undated;
    undated.name = QStringLiteral("Anna");
    EXPECT_TRUE(BirthdayViewRules::birthdayMatchesFilter(undated, BirthdayListFilter::all, {2025, 3, 15}));
    EXPECT_FALSE(
        BirthdayViewRules::birthdayMatchesFilter(undated, BirthdayListFilter::nextWeek, {2025, 3, 15}));
    EXPECT_FALSE(
        BirthdayViewRules::birthdayMatchesFilter(undated, BirthdayListFilter::upcomingMonth, {2025, 3, 15}));

    // Names must survive the round trip. Matching is case-sensitive, and an unknown name falls
    // back to all, so a bad value widens the list and doesn't empty it.
    for (const auto f :
         {BirthdayListFilter::all, BirthdayListFilter::upcomingMonth, BirthdayListFilter::nextWeek}) {
        EXPECT_EQ(BirthdayViewRules::filterFromName(BirthdayViewRules::filterName(f)), f);
    }
    EXPECT_EQ(BirthdayViewRules::filterFromName(QStringLiteral("nextweek")), BirthdayListFilter::all);
    EXPECT_EQ(BirthdayViewRules::filterFromName(QStringLiteral("foo")), BirthdayListFilter::all);
}

TEST(BirthdayViewRules, ListIsDatedSoonestFirstThenByNameAndMarksBirthDates) {
    // Rows 2 and 3 show that the tag is matched without regard to case or outer spaces and also in
    // German. Row 4 is dropped for its trash tag, and row 5 because a longer tag that merely
    // starts with the right word is no match. Three entries remain.
    const EntryList rows = {
        birthdayEntry(
            1, QStringLiteral("Bob, 16.03.1990\nanna, 16.03.1985\nCarl, 14.03.1990\nDora, 29.02.2000")),
        birthdayEntry(2, QString(), QStringLiteral("Yuri"), {QStringLiteral(" Geburtstag ")}),
        birthdayEntry(3, QString(), QStringLiteral("adam"), {QStringLiteral("birthday")}),
        birthdayEntry(4, QStringLiteral("Eve, 15.03.1990"), std::nullopt,
                      {QStringLiteral("BIRTHDAY"), TrashTag::kTag}),
        birthdayEntry(5, QStringLiteral("Finn, 15.03.1990"), std::nullopt, {QStringLiteral("BIRTHDAYS")}),
    };
    const EntryList entries = birthdayEntriesOf(rows, false);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.front().entry.id, 3); // newest first

    const BirthdayViewList views = birthdayViewsOf(entries, QDate(2025, 3, 15));
    QStringList names;
    for (const auto& view : views)
        names << view.name + QLatin1Char('#') + QString::number(view.lineIndex);
    // The number is the person's zero-based position within their entry. Anna and Bob are both one
    // day away, so the name decides, ignoring case. Dora follows with 1 March 2026, 351 days away,
    // then Carl with 364. People without a date come last, by name.
    EXPECT_EQ(names.join(QLatin1Char(' ')), "anna#1 Bob#0 Dora#3 Carl#2 adam#0 Yuri#0");

    const QSet<QString> marks = BirthdayViewRules::birthdayMarksForYear(views);
    // Marks use the birth date itself, so Dora keeps 02-29 even though her next occurrence falls
    // on 1 March. Anna and Bob share one mark, and undated people have none.
    EXPECT_EQ(marks, (QSet<QString>{"03-16", "03-14", "02-29"}));
}

} // namespace
