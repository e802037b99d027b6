#pragma once

// The texts the birthdays screen and the entry body share: the one-line
// summary of a dated birthday, a month-day key as a short date, the summary
// counts and the hint for a name without a date.

#include "features/birthdays/domain/birthday_view.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

namespace velkaris {

class BirthdayTexts {
    Q_DECLARE_TR_FUNCTIONS(BirthdayTexts)

public:
    // "7 Mar · In 12d · turns 36"; "Today!" on the day itself. A birth year
    // later than the next birthday (a two-digit year read into the future)
    // leaves the age out rather than show a negative one.
    static QString compactMeta(const BirthdayView& view, const QLocale& locale);
    // "03-07" as the locale's short day and month; 29 February is labelled
    // too. A key that is not two numbers comes back as it is.
    static QString formatMonthDayKey(const QString& key, const QLocale& locale);

    // "1 birthday saved" / "<n> birthdays saved".
    static QString savedCount(int total);
    // "Next: Anna in 5 days"; "in today" on the day itself.
    static QString nextLine(const QString& name, int daysUntil);
    static QString displayName(const QString& name);
    static QString undatedHint();
};

} // namespace velkaris
