/*
 * Derives the library's path from the program's own path as plain text, without looking at the
 * disk, with suffix and C library chosen per platform at compile time.
 */
#include "platform/lumivex_library_path.h"

#include <QCoreApplication>

namespace velkaris {

namespace {
#ifdef Q_OS_MACOS
constexpr auto kLibrarySuffix = "/../Frameworks/liblumivex.dylib";
constexpr auto kCLibrary = "/usr/lib/libc.dylib";
#else
constexpr auto kLibrarySuffix = "/../lib/liblumivex.so";
constexpr auto kCLibrary = "libc.so.6";
#endif
} // namespace

QString lumivexLibraryPathFor(const QString& executablePath) {
    // On Linux "/opt/app/bin/run" gives "/opt/app/bin/../lib/liblumivex.so"; the ".." stays
    // unresolved.
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash >= 0 ? executablePath.left(slash) : QStringLiteral(".");
    return dir + QLatin1String(kLibrarySuffix);
}

QString lumivexLibraryPath() { return lumivexLibraryPathFor(QCoreApplication::applicationFilePath()); }

QString lumivexCLibraryPath() { return QString::fromLatin1(kCLibrary); }

} // namespace velkaris
