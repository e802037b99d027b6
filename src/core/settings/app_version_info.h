#pragma once

// The application's version and build number. On this platform the package
// information is what the build wrote into the program, so the first reader
// gets it at once; readers still go through the loading, value and failure
// states, as a platform that asks its package manager would need.

#include "core/di/future_provider.h"

#include <QString>

namespace velkaris {

struct AppVersionInfo {
    QString version;
    QString buildNumber;
    // "1.4.0+27": the version, a plus and the build number.
    QString display() const { return version + QLatin1Char('+') + buildNumber; }
    bool operator==(const AppVersionInfo&) const = default;
};

inline const FutureProvider<AppVersionInfo> appVersionProvider{
    "appVersionProvider", [](Ref&) -> QCoro::Task<AppVersionInfo> {
        co_return AppVersionInfo{QStringLiteral(VELKARIS_VERSION), QStringLiteral(VELKARIS_BUILD_NUMBER)};
    }};

// The version text of a settings-style row: the display text once known,
// "…" while it loads and "—" when reading it failed.
inline QString appVersionRowText(const AsyncValue<AppVersionInfo>& state) {
    if (state.showsValue()) return state.value()->display();
    if (state.hasError()) return QString::fromUtf8("\u2014");
    return QString::fromUtf8("\u2026");
}

} // namespace velkaris
