#pragma once

// Section labels of the dated entry lists: "Today", "Yesterday", else the
// date written out in the interface language ("March 29, 2026",
// "29. März 2026").

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace velkaris {

class EntryDateLabels {
    Q_DECLARE_TR_FUNCTIONS(EntryDateLabels)

public:
    // Counts calendar days in local time between `value` and `now`, so a day
    // of 23 or 25 hours around a daylight-saving change is still one day.
    static QString sectionLabel(const QLocale& locale, const QDateTime& value, const QDateTime& now);
    static QString sectionLabel(const QLocale& locale, const QDateTime& value);

    // `date` with year, full month name and day in the locale's own order.
    static QString longDate(const QLocale& locale, const QDate& date);
};

} // namespace velkaris
