#pragma once

// Features register the screens of their routes here, by route name. A route
// without a registered screen shows a plain placeholder page, so the
// application runs while subsystems are still missing.

#include "core/router/route_table.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace velkaris {

class ProviderContainer;

using ScreenFactory = std::function<QWidget*(const RouteMatch& match, ProviderContainer& container)>;

class ScreenRegistry {
public:
    static ScreenRegistry& instance();

    // Replaces an earlier factory of the same route.
    void registerScreen(const QString& routeName, ScreenFactory factory);
    void unregisterScreen(const QString& routeName);
    const ScreenFactory* factory(const QString& routeName) const;

    // Registers a factory while the process loads:
    //   static const ScreenRegistration reg{"search", [](auto&, auto&) { ... }};
    struct Registration {
        Registration(const char* routeName, ScreenFactory factory) {
            instance().registerScreen(QString::fromLatin1(routeName), std::move(factory));
        }
    };

private:
    std::map<QString, ScreenFactory> m_factories;
};

} // namespace velkaris
