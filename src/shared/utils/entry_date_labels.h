#pragma once

// Section labels of the dated entry lists: "Today", "Yesterday", else the
// date written out in the interface language ("March 29, 2026",
// "29. März 2026").

#include "shared/utils/instant.h"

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

    // Date skeletons the screens write dates in; each locale orders and
    // punctuates the fields its own way.
    static constexpr const char* kLongDate = "yMMMMd";        // March 5, 2025 / 5. März 2025
    static constexpr const char* kAbbreviatedDate = "yMMMd";  // Mar 5, 2025 / 05.03.2025

    // `date` written by the locale's best pattern for `skeleton`.
    static QString formatDate(const QLocale& locale, const QDate& date, const char* skeleton);
    // The wall-clock date and time of `value` (taken in its own time zone)
    // written by the locale's best pattern for `skeleton` ("jm": hour and
    // minute in the locale's 12- or 24-hour habit).
    static QString formatDateTime(const QLocale& locale, const QDateTime& value, const char* skeleton);
    // `date` with year, full month name and day in the locale's own order.
    static QString longDate(const QLocale& locale, const QDate& date);
    // The local date and time of `value` as US English writes it, whatever the
    // interface language: abbreviated month, day, year, then 24-hour time
    // ("Mar 1, 2026 14:05").
    static QString usShortDateTime(const QDateTime& value);
    // The local date of `instant` in the abbreviated form, then 24-hour hours
    // and minutes ("Mar 5, 2025 14:05" / "05.03.2025 14:05"): how the e-mail
    // and proof screens write a moment.
    static QString abbreviatedDateAndTime(const QLocale& locale, Instant instant);
};

} // namespace velkaris
