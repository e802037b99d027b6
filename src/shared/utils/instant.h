#pragma once

// A point in time with microsecond precision (QDateTime keeps milliseconds
// only), counted from the Unix epoch in UTC.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

class Instant {
public:
    constexpr Instant() = default;
    static constexpr Instant fromMicros(std::int64_t us) { return Instant(us); }
    static constexpr Instant fromMillis(std::int64_t ms) { return Instant(ms * 1000); }
    static constexpr Instant fromSeconds(std::int64_t s) { return Instant(s * 1000000); }
    static Instant fromDateTime(const QDateTime& dt) { return fromMillis(dt.toMSecsSinceEpoch()); }
    // The system clock, read to the microsecond.
    static Instant systemNow();
    // ISO-8601: a date, optionally a time after "T" or a blank with optional
    // seconds and fraction (up to microseconds), and optionally "Z" or a
    // numeric offset; without a zone the time is local. None when invalid.
    static std::optional<Instant> parseIso(const QString& text);

    constexpr std::int64_t micros() const { return m_us; }
    constexpr std::int64_t millis() const { return floorDiv(m_us, 1000); }
    // Whole seconds, rounded towards the past (1.5 s before the epoch is -2).
    constexpr std::int64_t seconds() const { return floorDiv(m_us, 1000000); }
    QDateTime toUtcDateTime() const { return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC); }
    QDateTime toLocalDateTime() const { return QDateTime::fromMSecsSinceEpoch(millis()); }

    // "2024-03-01T10:15:30.123456Z"; the fraction has 3 digits when the
    // microseconds are zero, else 6, and is left out when requested for whole
    // seconds.
    QString toIsoUtc() const;
    // Local time without zone designator, the same fraction rule.
    QString toIsoLocal() const;

    constexpr Instant plusMicros(std::int64_t us) const { return Instant(m_us + us); }
    constexpr Instant plusMillis(std::int64_t ms) const { return Instant(m_us + ms * 1000); }
    constexpr Instant plusSeconds(std::int64_t s) const { return Instant(m_us + s * 1000000); }

    constexpr auto operator<=>(const Instant&) const = default;

private:
    constexpr explicit Instant(std::int64_t us) : m_us(us) {}
    static constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
    std::int64_t m_us = 0;
};

} // namespace velkaris
