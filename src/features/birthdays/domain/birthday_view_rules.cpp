/*
 * Turns one birthday entry into list rows and gives the rules for ordering, filtering and marking
 * them. The entry's tags decide first whether it is read at all; then each birthday the line
 * parser finds becomes one row. For a dated line the next occurrence is worked out first, and the
 * day count and the age are both derived from it. Sorting and filtering then work on those stored
 * values. Nothing here keeps state, and the current day comes in as an argument.
 */
#include "features/birthdays/domain/birthday_view_rules.h"

#include "features/birthdays/domain/birthday_line_parser.h"
#include "shared/utils/unicode_trim.h"

#include <algorithm>

namespace velkaris {

namespace birthday_view_rules_detail {

// (year, month, day) with a day past the month's end running on into the
// next month: 29 February of a common year is 1 March.
QDate bdvRolledDate(int year, int month, int day) {
    // Building the first of the month and adding days avoids the invalid QDate that (2025, 2, 29)
    // would give: 1 February 2025 plus 28 days is 1 March 2025, while in 2024 the same sum is 29
    // February.
    return QDate(year, month, 1).addDays(day - 1);
}

} // namespace birthday_view_rules_detail

bool BirthdayViewRules::hasBirthdayTag(const QStringList& tags) {
    for (const QString& tag : tags) {
        const QString t = UnicodeTrim::trimmed(tag).toUpper();
        if (t == QLatin1String("BIRTHDAY") || t == QLatin1String("GEBURTSTAG"))
            return true;
    }
    return false;
}

std::vector<BirthdayView>
BirthdayViewRules::birthdayViewsFromEntry(const std::shared_ptr<const EntryWithTags>& entry,
                                          const QDate& today) {
    std::vector<BirthdayView> out;
    // A null entry yields no rows, just like one without the tag.
    if (!entry || !hasBirthdayTag(entry->tags))
        return out;
    const auto lines =
        BirthdayLineParser::parseBirthdayContentLines(BirthdayLineParser::fieldsOf(entry->entry));
    int index = 0;
    for (const auto& line : lines) {
        BirthdayView view;
        view.entry = entry;
        view.name = line.name;
        // Undated lines use up an index too, so the number is the place among all birthdays of the
        // entry.
        view.lineIndex = index++;
        view.birthDate = line.birthDate;
        view.category = line.category;
        // The three derived values are set together or not at all, so an undated row has none of
        // them.
        if (line.birthDate) {
            const QDate next = nextBirthdayOccurrence(*line.birthDate, today);
            view.nextOccurrence = next;
            view.daysUntil = daysUntilBirthday(next, today);
            view.ageTurning = ageTurningOn(*line.birthDate, next);
        }
        out.push_back(std::move(view));
    }
    return out;
}

QDate BirthdayViewRules::nextBirthdayOccurrence(const QDate& birthDate, const QDate& today) {
    namespace d = birthday_view_rules_detail;
    // The date is rolled before it is compared, so someone born on 29 February gets 1 March 2025
    // when today is that day. Born 10 March 1990 with today 20 August 2025, the candidate 10 March
    // 2025 has passed and 10 March 2026 is returned.
    const QDate candidate = d::bdvRolledDate(today.year(), birthDate.month(), birthDate.day());
    if (candidate < today)
        return d::bdvRolledDate(today.year() + 1, birthDate.month(), birthDate.day());
    return candidate;
}

int BirthdayViewRules::daysUntilBirthday(const QDate& occurrence, const QDate& today) {
    // Gives 0 on the day itself and a negative count for an occurrence before today.
    return static_cast<int>(today.daysTo(occurrence));
}

int BirthdayViewRules::ageTurningOn(const QDate& birthDate, const QDate& occurrence) {
    // The plain year difference is enough because the occurrence is the birthday itself: 1990 to
    // 2026 gives 36.
    return occurrence.year() - birthDate.year();
}

int BirthdayViewRules::compareBirthdayViews(const BirthdayView& a, const BirthdayView& b) {
    // Past this check both rows are dated or both are undated, so undated rows are ordered by name
    // alone.
    if (a.birthDate.has_value() != b.birthDate.has_value())
        return a.birthDate ? -1 : 1;
    if (a.birthDate && a.daysUntil != b.daysUntil)
        return a.daysUntil < b.daysUntil ? -1 : 1;
    return a.name.toLower().compare(b.name.toLower(), Qt::CaseSensitive);
}

void BirthdayViewRules::sortBirthdayViews(std::vector<BirthdayView>& views) {
    // The comparison must be strict, so rows that compare equal give false both ways; std::sort
    // promises no order among them.
    std::sort(views.begin(), views.end(),
              [](const BirthdayView& a, const BirthdayView& b) { return compareBirthdayViews(a, b) < 0; });
}

bool BirthdayViewRules::birthdayMatchesFilter(const BirthdayView& view, BirthdayListFilter filter,
                                              const QDate& today) {
    switch (filter) {
    case BirthdayListFilter::all:
        return true;
    case BirthdayListFilter::nextWeek:
        // Today and the six days after it.
        return view.daysUntil.has_value() && *view.daysUntil <= 6;
    case BirthdayListFilter::upcomingMonth: {
        if (!view.nextOccurrence)
            return false;
        // The window ends with the calendar month, not after thirty days: on 20 August it runs to
        // 31 August. A birthday from earlier this month already has next year's date and drops
        // out.
        const QDate monthEnd(today.year(), today.month(), today.daysInMonth());
        return *view.nextOccurrence >= today && *view.nextOccurrence <= monthEnd;
    }
    }
    return true;
}

QString BirthdayViewRules::filterName(BirthdayListFilter filter) {
    switch (filter) {
    case BirthdayListFilter::upcomingMonth:
        return QStringLiteral("upcomingMonth");
    case BirthdayListFilter::nextWeek:
        return QStringLiteral("nextWeek");
    case BirthdayListFilter::all:
        // Shares the return below, so a value outside the enum also gets the name that
        // filterFromName reads back as the full list.
        break;
    }
    return QStringLiteral("all");
}

BirthdayListFilter BirthdayViewRules::filterFromName(const QString& name) {
    if (name == QLatin1String("upcomingMonth"))
        return BirthdayListFilter::upcomingMonth;
    if (name == QLatin1String("nextWeek"))
        return BirthdayListFilter::nextWeek;
    return BirthdayListFilter::all;
}

QString BirthdayViewRules::birthdayMonthDayKey(const QDate& date) {
    return QStringLiteral("%1-%2")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QSet<QString> BirthdayViewRules::birthdayMarksForYear(const std::vector<BirthdayView>& views) {
    // The year is left out of the key, so two people born on the same day in different years give
    // one mark.
    QSet<QString> marks;
    for (const auto& view : views) {
        if (view.birthDate)
            marks.insert(birthdayMonthDayKey(*view.birthDate));
    }
    return marks;
}

} // namespace velkaris
