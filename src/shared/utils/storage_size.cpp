#include "shared/utils/storage_size.h"

#include <QLocale>

namespace velkaris {

namespace {

// n / unit in tenths, halves rounded up, in exact integer arithmetic (a
// double would round halves to even and lose precision for huge sizes).
std::int64_t tenthsOf(std::int64_t n, std::int64_t unit) {
    const std::int64_t whole = n / unit;
    const std::int64_t rest = (n % unit) * 10;
    std::int64_t tenths = whole * 10 + rest / unit;
    if ((rest % unit) * 2 >= unit) ++tenths;
    return tenths;
}

// The decimal separator is the interface language's: "1.1 MB", German "1,1 MB".
QString withOneDecimal(std::int64_t tenths, const char* unit) {
    return QStringLiteral("%1%2%3 %4")
        .arg(tenths / 10)
        .arg(QLocale().decimalPoint())
        .arg(tenths % 10)
        .arg(QLatin1String(unit));
}

} // namespace

QString formatStorageSize(std::int64_t bytes) {
    constexpr std::int64_t kib = 1024;
    constexpr std::int64_t mib = 1024 * 1024;
    if (bytes < kib) return QStringLiteral("%1 B").arg(bytes);
    if (bytes >= mib) return withOneDecimal(tenthsOf(bytes, mib), "MB");
    if (bytes >= 10 * kib) {
        const std::int64_t rounded = bytes / kib + ((bytes % kib) * 2 >= kib ? 1 : 0);
        return QStringLiteral("%1 KB").arg(rounded);
    }
    return withOneDecimal(tenthsOf(bytes, kib), "KB");
}

QString formatStorageSizeOneDecimal(std::int64_t bytes) {
    constexpr std::int64_t kib = 1024;
    constexpr std::int64_t mib = 1024 * 1024;
    if (bytes < kib) return QStringLiteral("%1 B").arg(bytes);
    if (bytes >= mib) return withOneDecimal(tenthsOf(bytes, mib), "MB");
    return withOneDecimal(tenthsOf(bytes, kib), "KB");
}

} // namespace velkaris
