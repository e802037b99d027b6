/*
 * Reads the system clock, parses ISO-8601 text into a microsecond count and writes such counts as
 * text. QDateTime does the calendar and zone work but stops at milliseconds, so the part below a
 * second travels apart from it: parseIso() adds it after the conversion, and the two writers
 * append it through fraction().
 */
#include "shared/utils/instant.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace velkaris {

Instant Instant::systemNow() {
    using namespace std::chrono;
    // system_clock counts from the Unix epoch, so its count needs no shift; finer ticks are cut
    // off.
    return fromMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

std::optional<Instant> Instant::parseIso(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d{2})-(\\d{2})"
        "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"
        "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // QDate has no year 0, so "0000-01-01" is refused here, as is a day such as February 30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    // A group that took no part is empty: "T10:15" leaves the seconds at 0.
    const int hh = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int mm = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int ss = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // A leap second written as 60 is refused too.
    if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    // Digits beyond microseconds are dropped.
    const QString frac = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    // The padding gives each digit its place value: "12" becomes "120000", which is 120,000
    // microseconds.
    const std::int64_t micros = m.captured(7).isEmpty() ? 0 : frac.toLongLong();
    const QString zone = m.captured(8);
    QDateTime dt;
    const QTime time(hh, mm, ss);
    if (zone.isEmpty()) {
        dt = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        dt = QDateTime(date, time, Qt::UTC);
    } else {
        // "+05:30" becomes "0530" and then 5 * 3600 + 30 * 60 = 19,800 seconds; "-08" has no
        // minutes and gives -28,800.
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offH > 23 || offM > 59) return std::nullopt;
        dt = QDateTime(date, time, Qt::OffsetFromUTC, sign * (offH * 3600 + offM * 60));
    }
    if (!dt.isValid()) return std::nullopt;
    // The date-time was built from whole seconds, so the fraction isn't counted twice. It runs
    // forward before the epoch as well: "1969-12-31T23:59:59.5Z" is -1,000,000 + 500,000 =
    // -500,000.
    return fromMicros(dt.toMSecsSinceEpoch() * 1000 + micros);
}

// The remainder of a negative count is negative, so it is lifted into 0..999999 to match seconds
// rounded towards the past: -1,500,000 gives -500,000, then 500,000, written ".500".
static QString fraction(std::int64_t us) {
    std::int64_t sub = us % 1000000;
    if (sub < 0) sub += 1000000;
    if (sub % 1000 == 0) return QStringLiteral(".%1").arg(sub / 1000, 3, 10, QLatin1Char('0'));
    return QStringLiteral(".%1").arg(sub, 6, 10, QLatin1Char('0'));
}

QString Instant::toIsoUtc() const {
    // millis() rounds down, so the date-time lies in the same second that fraction() counts from.
    return toUtcDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fraction(m_us) + QLatin1Char('Z');
}

QString Instant::toIsoLocal() const {
    return toLocalDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fraction(m_us);
}

} // namespace velkaris
