/*
 * Writes dates and times for display through ICU formatters that are cached per thread. The
 * formatters run in GMT, so the callers hand them the calendar fields as if they were UTC, and no
 * time zone shift can move the date. If ICU has no formatter or the value is invalid, Qt's locale
 * format is used instead. The section labels compare local calendar days before falling back to a
 * written-out date.
 */
#include "shared/utils/entry_date_labels.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

namespace velkaris {

namespace {

// One formatter per locale, skeleton and thread: ICU formatters are costly
// to build and may not be shared between threads.
const icu::SimpleDateFormat* entryDateSkeletonFormat(const QLocale& locale, const char* skeleton) {
    // Owns the formatters; entries are not removed, so a returned pointer holds until its thread
    // ends.
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const QString name = locale.name();
    const QString key = name + QLatin1Char('|') + QLatin1String(skeleton);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(name.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    std::unique_ptr<icu::SimpleDateFormat> format;
    // Creation may have failed, so the status is checked before the generator is used.
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_SUCCESS(status)) {
            format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
            if (U_SUCCESS(status)) {
                format->setTimeZone(*icu::TimeZone::getGMT());
            } else {
                format.reset();
            }
        }
    }
    // A failure is stored too, as a null pointer, so later calls fall back at once instead of
    // building again.
    return cache.emplace(key, std::move(format)).first->second.get();
}

} // namespace

QString EntryDateLabels::longDate(const QLocale& locale, const QDate& date) {
    return formatDate(locale, date, kLongDate);
}

// 2 January 1970 gives 1 * 86400000 + 43200000 = 129600000 ms. Days before 1970 count negative and
// still land on noon.
QString EntryDateLabels::formatDate(const QLocale& locale, const QDate& date, const char* skeleton) {
    const icu::SimpleDateFormat* format = entryDateSkeletonFormat(locale, skeleton);
    if (format == nullptr || !date.isValid()) return locale.toString(date, QLocale::LongFormat);
    // Noon UTC of that day, formatted in UTC: the calendar date comes out as is.
    const double millis = static_cast<double>(QDate(1970, 1, 1).daysTo(date)) * 86400000.0 + 43200000.0;
    icu::UnicodeString text;
    format->format(millis, text);
    // Copies the characters, since the ICU string and its buffer end with this function.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString EntryDateLabels::usShortDateTime(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    return formatDate(us, local.date(), kAbbreviatedDate) + QLatin1Char(' ') + local.toString(QStringLiteral("HH:mm"));
}

// Does not convert to local time first, unlike usShortDateTime: 14:05 on 1 January 1970 gives
// 50700000 ms in whatever zone the value carries.
QString EntryDateLabels::formatDateTime(const QLocale& locale, const QDateTime& value, const char* skeleton) {
    const icu::SimpleDateFormat* format = entryDateSkeletonFormat(locale, skeleton);
    if (format == nullptr || !value.isValid())
        return locale.toString(value, QLocale::ShortFormat);
    // The wall-clock fields as if they were UTC, formatted in UTC: the date
    // and time come out as the value shows them.
    const QDate date = value.date();
    const QTime time = value.time();
    const double millis = static_cast<double>(QDate(1970, 1, 1).daysTo(date)) * 86400000.0 +
                          static_cast<double>(time.msecsSinceStartOfDay());
    icu::UnicodeString text;
    format->format(millis, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString EntryDateLabels::sectionLabel(const QLocale& locale, const QDateTime& value, const QDateTime& now) {
    const QDate day = value.toLocalTime().date();
    // Positive for past days. An entry from 23:50 seen at 00:10 is "Yesterday" after twenty
    // minutes; a future day is negative and gets its full date.
    const qint64 daysAgo = day.daysTo(now.toLocalTime().date());
    if (daysAgo == 0) return tr("Today");
    if (daysAgo == 1) return tr("Yesterday");
    return longDate(locale, day);
}

QString EntryDateLabels::sectionLabel(const QLocale& locale, const QDateTime& value) {
    return sectionLabel(locale, value, QDateTime::currentDateTime());
}

QString EntryDateLabels::abbreviatedDateAndTime(const QLocale& locale, Instant instant) {
    const QDateTime local = instant.toLocalDateTime();
    // "HH:mm" is two-digit hours and minutes with a colon in every language
    // the application speaks.
    return formatDate(locale, local.date(), kAbbreviatedDate) + QLatin1Char(' ') + local.toString(QStringLiteral("HH:mm"));
}

} // namespace velkaris
