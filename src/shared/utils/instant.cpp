#include "shared/utils/instant.h"

#include <chrono>

namespace velkaris {

Instant Instant::systemNow() {
    using namespace std::chrono;
    return fromMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

static QString fraction(std::int64_t us) {
    std::int64_t sub = us % 1000000;
    if (sub < 0) sub += 1000000;
    if (sub % 1000 == 0) return QStringLiteral(".%1").arg(sub / 1000, 3, 10, QLatin1Char('0'));
    return QStringLiteral(".%1").arg(sub, 6, 10, QLatin1Char('0'));
}

QString Instant::toIsoUtc() const {
    return toUtcDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fraction(m_us) + QLatin1Char('Z');
}

QString Instant::toIsoLocal() const {
    return toLocalDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fraction(m_us);
}

} // namespace velkaris
