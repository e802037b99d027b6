#pragma once

// The application's version and build number, fixed when it is built.

#include "core/di/provider_container.h"

#include <QString>

namespace velkaris {

struct AppVersion {
    QString version;
    QString buildNumber;
    // "1.0.0+1": the version, a plus and the build number.
    QString display() const { return version + QLatin1Char('+') + buildNumber; }
};

inline const Provider<AppVersion> appVersionProvider{"appVersionProvider", [](Ref&) {
                                                         return std::make_shared<AppVersion>(AppVersion{
                                                             QStringLiteral(VELKARIS_VERSION),
                                                             QStringLiteral(VELKARIS_BUILD_NUMBER)});
                                                     }};

} // namespace velkaris
