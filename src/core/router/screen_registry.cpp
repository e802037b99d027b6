/*
 * Keeps one process-wide map of screen factories, created on first use so that registrations made
 * during loading already find it.
 */
#include "core/router/screen_registry.h"

namespace velkaris {

ScreenRegistry& ScreenRegistry::instance() {
    static ScreenRegistry registry;
    return registry;
}

void ScreenRegistry::registerScreen(const QString& routeName, ScreenFactory factory) {
    m_factories[routeName] = std::move(factory);
}

void ScreenRegistry::unregisterScreen(const QString& routeName) { m_factories.erase(routeName); }

// The pointer leads into the map and is valid only until that name is unregistered.
const ScreenFactory* ScreenRegistry::factory(const QString& routeName) const {
    auto it = m_factories.find(routeName);
    return it == m_factories.end() ? nullptr : &it->second;
}

} // namespace velkaris
