/*
 * Checks the year calendar widget, partly through its static helpers for panel count, day cells
 * and weekday letters, and partly by driving a live widget. A calendar is built from a year, a set
 * of month-day keys to mark, an optional selected key and today's date; the selected key, or else
 * today, decides the month in focus. That month is the first panel, and the widget's width decides
 * how many panels follow it. Arrows, chips and new inputs move the focus, while a tap on a marked
 * day is reported by a signal.
 */
#include "features/birthdays/presentation/widgets/birthday_year_calendar.h"

#include "core/l10n/app_translations.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace velkaris;

namespace {

TEST(BirthdayYearCalendar, MonthsShownFollowTheWidth) {
    struct Case {
        double width;
        int months;
    };
    // Both limits belong to the wider layout: 339.9 gives one month and 340 gives two, 619.9 gives
    // two and 620 gives three. An infinite or undefined width falls back to two.
    const std::vector<Case> cases = {{339.9, 1}, {340, 2}, {619.9, 2}, {620, 3},
                                     {std::numeric_limits<double>::infinity(), 2},
                                     {std::nan(""), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(BirthdayYearCalendar::monthsForWidth(c.width), c.months) << c.width;

    // With no selection the focus comes from today's date, here June.
    BirthdayYearCalendar calendar(2025, {}, std::nullopt, QDate(2025, 6, 10));
    // The last width goes straight from three panels back to one, so shrinking is covered as well
    // as growing.
    for (const auto& [width, months] : std::vector<std::pair<int, int>>{{300, 1}, {500, 2}, {700, 3}, {339, 1}}) {
        calendar.resize(width, 400);
        EXPECT_EQ(calendar.monthsShown(), months) << width;
        EXPECT_EQ(calendar.month(), 6) << "a width change keeps the month in focus";
    }
}

TEST(BirthdayYearCalendar, CellsStartOnMondayAndFillSixWeeks) {
    const QSet<QString> none;
    // A day of 0 stands for a cell outside the month, and cells count from 0 at the top left.
    auto day = [&](int y, int m, int k) { return BirthdayYearCalendar::dayCell(y, m, k, none, {}, {}).day; };
    // February 2021 starts on a Monday and has 28 days: four full rows.
    EXPECT_EQ(day(2021, 2, 0), 1);
    EXPECT_EQ(day(2021, 2, 27), 28);
    for (int k = 28; k < 42; ++k)
        EXPECT_EQ(day(2021, 2, k), 0) << k;
    // March 2020 starts on a Sunday and has 31 days: it needs the sixth row.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(day(2020, 3, k), 0) << k;
    EXPECT_EQ(day(2020, 3, 6), 1);
    EXPECT_EQ(day(2020, 3, 36), 31);
    EXPECT_EQ(day(2020, 3, 37), 0);

    const QSet<QString> marks{"03-07", "02-29"};
    // March 2025 starts on a Saturday, so cell 5 is the 1st and cell 11 is the 7th. All three
    // flags can be set on the same cell.
    const auto marked = BirthdayYearCalendar::dayCell(2025, 3, 11, marks, QString("03-07"), QDate(2025, 3, 7));
    EXPECT_EQ(marked.key, "03-07");
    EXPECT_TRUE(marked.marked && marked.selected && marked.today);
    // Another year never shows today.
    EXPECT_FALSE(BirthdayYearCalendar::dayCell(2024, 3, 3, marks, {}, QDate(2025, 3, 7)).today);
    // 29 February marks no cell in a common year, yet its chip shows marks.
    for (int k = 0; k < 42; ++k)
        EXPECT_FALSE(BirthdayYearCalendar::dayCell(2025, 2, k, marks, {}, {}).marked) << k;
    // The month's marks are read from the keys and not from the drawn cells, which is why February
    // counts here although 2025 has no 29th.
    BirthdayYearCalendar calendar(2025, marks, std::nullopt, QDate(2025, 6, 10));
    EXPECT_TRUE(calendar.monthHasMarks(2));
    EXPECT_FALSE(calendar.monthHasMarks(4));
}

TEST(BirthdayYearCalendar, ArrowsWrapWithinTheYearAndLaterPanelsRunIntoTheNext) {
    // The selected key wins over today: the calendar opens on January although today is in June.
    BirthdayYearCalendar calendar(2025, {}, QString("01-15"), QDate(2025, 6, 10));
    calendar.resize(700, 400);
    EXPECT_EQ(calendar.month(), 1);
    // Stepping back from January gives December of the same year. The year stays 2025, and the two
    // panels after December take their dates from 2026.
    calendar.previousButton()->click();
    EXPECT_EQ(calendar.month(), 12);
    EXPECT_EQ(calendar.year(), 2025);
    EXPECT_EQ(calendar.shownMonths(), QList<QDate>({{2025, 12, 1}, {2026, 1, 1}, {2026, 2, 1}}));
    EXPECT_EQ(calendar.rangeLabel(), QString("December 2025 \u2013 February 2026"));
    calendar.nextButton()->click();
    EXPECT_EQ(calendar.month(), 1);
    EXPECT_EQ(calendar.rangeLabel(), QString("January 2025 \u2013 March 2025"));

    // The chips name the months of the year shown, and jump.
    const auto chips = calendar.monthChips();
    ASSERT_EQ(chips.size(), 12);
    EXPECT_EQ(chips[0]->text(), "Jan");
    // The chip list counts from 0, so index 8 is September.
    chips[8]->click();
    EXPECT_EQ(calendar.month(), 9);
}

TEST(BirthdayYearCalendar, ANewSelectionInAnotherMonthBringsItIntoFocus) {
    BirthdayYearCalendar calendar(2025, {}, std::nullopt, QDate(2025, 6, 10));
    EXPECT_EQ(calendar.month(), 6);
    calendar.setInputs(2025, {}, QString("06-02"), QDate(2025, 6, 10));
    EXPECT_EQ(calendar.month(), 6);
    calendar.setInputs(2025, {}, QString("03-02"), QDate(2025, 6, 10));
    EXPECT_EQ(calendar.month(), 3);
    calendar.jumpToMonth(6);
    // Focus follows a change of key, not its presence. March is still selected, but passing it
    // again must not undo the user's jump to June.
    calendar.setInputs(2025, {}, QString("03-02"), QDate(2025, 6, 10)); // the same key again
    EXPECT_EQ(calendar.month(), 6);
    calendar.setInputs(2025, {}, std::nullopt, QDate(2025, 6, 10)); // cleared
    EXPECT_EQ(calendar.month(), 6);
}

TEST(BirthdayYearCalendar, OnlyMarkedDaysReactToATap) {
    BirthdayYearCalendar calendar(2025, {"06-12"}, std::nullopt, QDate(2025, 6, 10));
    calendar.resize(700, 400);
    calendar.show();
    QSignalSpy taps(&calendar, &BirthdayYearCalendar::dayTapped);
    QWidget* panels = calendar.findChild<QWidget*>("birthdayCalendarPanels");
    ASSERT_NE(panels, nullptr);
    auto tap = [&](int panel, int k) {
        // The cell's rectangle is in the calendar's coordinates while the click goes to the child
        // widget, so the child's position is subtracted first.
        const QPoint at = calendar.dayCellRect(panel, k).center() - panels->pos();
        QTest::mouseClick(panels, Qt::LeftButton, {}, at);
    };
    // June 2025 starts on a Sunday: cell 6 is the 1st, cell 17 the 12th.
    tap(0, 0);  // empty
    tap(0, 16); // the 11th, unmarked
    EXPECT_EQ(taps.count(), 0);
    tap(0, 17);
    ASSERT_EQ(taps.count(), 1);
    // The signal carries the month-day key without a year.
    EXPECT_EQ(taps.front().front().toString(), "06-12");
}

TEST(BirthdayYearCalendar, NamesComeFromTheLocale) {
    // The list starts on Monday even for the United States, where the locale's own week starts on
    // Sunday.
    EXPECT_EQ(BirthdayYearCalendar::mondayFirstWeekdays(QLocale(QLocale::English, QLocale::UnitedStates)).join(""),
              "MTWTFSS");
    EXPECT_EQ(BirthdayYearCalendar::mondayFirstWeekdays(QLocale(QLocale::German, QLocale::Germany)).join(""),
              "MDMDFSS");
    // The language is set for the whole application. The calendar lives in an inner scope so that
    // it is gone before English is restored for later tests.
    AppTranslations::apply("de");
    test::pumpEvents(0);
    {
        BirthdayYearCalendar calendar(2025, {}, std::nullopt, QDate(2025, 3, 10));
        // At this width one month is shown, so the label is a single month without a dash.
        calendar.resize(300, 400);
        EXPECT_EQ(calendar.rangeLabel(), QString("März 2025"));
        EXPECT_EQ(calendar.previousButton()->toolTip(), "Vorheriger Monat");
        EXPECT_EQ(calendar.nextButton()->toolTip(), "Nächster Monat");
    }
    AppTranslations::apply("en");
}

} // namespace
