#pragma once

// When a birthday falls next, how rows are ordered and filtered, and the
// month-day keys that mark days in the year calendar. "today" is always the
// local date the caller read from its clock.

#include "features/birthdays/domain/birthday_view.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace velkaris {

enum class BirthdayListFilter { all, upcomingMonth, nextWeek };

class BirthdayViewRules {
public:
    // True when a tag, trimmed and upper-cased, is "BIRTHDAY" or "GEBURTSTAG".
    static bool hasBirthdayTag(const QStringList& tags);
    // The rows of one entry, in the order its lines are written; none when
    // the entry is no birthday entry.
    static std::vector<BirthdayView> birthdayViewsFromEntry(const std::shared_ptr<const EntryWithTags>& entry,
                                                            const QDate& today);

    // This year's birthday when it is today or later, else next year's; a
    // 29 February birthday falls on 1 March in other years.
    static QDate nextBirthdayOccurrence(const QDate& birthDate, const QDate& today);
    static int daysUntilBirthday(const QDate& occurrence, const QDate& today);
    static int ageTurningOn(const QDate& birthDate, const QDate& occurrence);

    // Dated rows first, sooner first; then by lower-cased name.
    static int compareBirthdayViews(const BirthdayView& a, const BirthdayView& b);
    static void sortBirthdayViews(std::vector<BirthdayView>& views);

    static bool birthdayMatchesFilter(const BirthdayView& view, BirthdayListFilter filter,
                                      const QDate& today);
    static QString filterName(BirthdayListFilter filter);
    // Unknown or differently cased names read as the full list.
    static BirthdayListFilter filterFromName(const QString& name);

    // "03-07" for 7 March.
    static QString birthdayMonthDayKey(const QDate& date);
    // Keys of the birth dates themselves, so 29 February marks "02-29" in
    // every year.
    static QSet<QString> birthdayMarksForYear(const std::vector<BirthdayView>& views);
};

} // namespace velkaris
