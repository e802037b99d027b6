/*
 * Keeps one boolean both as observable state and in the preference store, which is read only at
 * construction.
 */
#include "core/settings/display_preferences.h"

#include <stdexcept>

namespace velkaris {

// The base is initialised first, so prefs is read before it is moved.
BoolPreferenceNotifier::BoolPreferenceNotifier(std::shared_ptr<PreferenceStore> prefs, QString key, bool fallback)
    : ValueNotifier(prefs->boolOr(key, fallback)), m_prefs(std::move(prefs)), m_key(std::move(key)) {}

QCoro::Task<> BoolPreferenceNotifier::setEnabled(bool enabled) {
    setState(enabled);
    // The new state stays in place when this throws.
    if (!m_prefs->setBool(m_key, enabled)) throw std::runtime_error("could not store " + m_key.toStdString());
    co_return;
}

} // namespace velkaris
