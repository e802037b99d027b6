/*
 * Writes an instant as UTC text by integer arithmetic alone, without going through QDateTime.
 * format() splits the microsecond count into a day number and a time within that day,
 * civilFromDays() turns the day number into a date, and the pieces are printed into stack buffers.
 * Each split of a signed count rounds down, so instants before 1970 need no branch of their own.
 */
#include "shared/utils/iso_utc_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velkaris {

namespace {

// Division rounded down, where the language rounds towards zero: -1 by 86,400 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian, year 0
// exists); the classic era-based conversion, exact over the whole int64 range
// an Instant can hold.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last and doesn't
    // shift the months before it.
    z += 719468;
    // The calendar repeats after 400 years, or 146,097 days; doe is the day within that span,
    // 0..146096.
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era,
    // 0..399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March take 153 days, which makes month lengths a linear formula; mp is 0
    // for March and 11 for February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year. Day 0 traces as era 4, doe 135080,
    // yoe 369, doy 306, mp 10, hence 1970-01-01.
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace

QString IsoUtcText::format(Instant t) {
    const std::int64_t us = t.micros();
    // One microsecond before the epoch is day -1 with 86,399,999,999 left in the day, so
    // 23:59:59.999999.
    const std::int64_t days = floorDiv(us, 86400LL * 1000000);
    std::int64_t inDay = us - days * 86400LL * 1000000;
    std::int64_t year;
    int month, day;
    civilFromDays(days, year, month, day);
    const int hour = static_cast<int>(inDay / 3600000000LL);
    inDay %= 3600000000LL;
    const int minute = static_cast<int>(inDay / 60000000LL);
    inDay %= 60000000LL;
    const int second = static_cast<int>(inDay / 1000000);
    const int micro = static_cast<int>(inDay % 1000000);

    char yearText[32];
    // The sign is printed apart, so the zero padding counts digits alone: -44 gives "-0044" and
    // 12345 gives "+012345".
    const unsigned long long absYear = static_cast<unsigned long long>(year < 0 ? -year : year);
    if (year >= -9999 && year <= 9999) {
        std::snprintf(yearText, sizeof yearText, "%s%04llu", year < 0 ? "-" : "", absYear);
    } else {
        std::snprintf(yearText, sizeof yearText, "%s%06llu", year < 0 ? "-" : "+", absYear);
    }
    char text[96];
    // 120,000 microseconds print as ".120", 120,005 as ".120005".
    if (micro % 1000 == 0) {
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%03dZ", yearText, month, day, hour,
                      minute, second, micro / 1000);
    } else {
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%06dZ", yearText, month, day, hour,
                      minute, second, micro);
    }
    return QString::fromLatin1(text);
}

} // namespace velkaris
