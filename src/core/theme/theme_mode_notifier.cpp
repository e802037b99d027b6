/*
 * Keeps the chosen theme mode as observable state and mirrors it to the preference store. The
 * start-up colour and the dark-look test read the stored key through the same readThemeMode(), so
 * they agree with the notifier's initial state.
 */
#include "core/theme/theme_mode_notifier.h"

#include "core/theme/app_theme.h"

#include <stdexcept>

namespace velkaris {

// The base class is initialised before the member, so `prefs` is read before it is moved from; it
// must not be null.
ThemeModeNotifier::ThemeModeNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier(readThemeMode(*prefs)), m_prefs(std::move(prefs)) {}

ThemeMode ThemeModeNotifier::readThemeMode(const PreferenceStore& prefs) {
    const QString stored = prefs.stringOr(QString::fromLatin1(kKey), QString());
    if (stored == QLatin1String("light")) return ThemeMode::light;
    if (stored == QLatin1String("dark")) return ThemeMode::dark;
    return ThemeMode::system;
}

QString ThemeModeNotifier::storedName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

QCoro::Task<> ThemeModeNotifier::setThemeMode(ThemeMode mode) {
    // Listeners see the new mode even if the write below fails; the exception then reaches whoever
    // awaits the task.
    setState(mode);
    if (!m_prefs->setString(QString::fromLatin1(kKey), storedName(mode))) {
        throw std::runtime_error("could not store app_theme_mode");
    }
    co_return;
}

bool isDarkAppAppearance(ThemeMode mode, bool platformDark) {
    switch (mode) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    // Only the system mode gets here, so an explicit choice overrides the platform.
    return platformDark;
}

bool isDarkAppAppearance(const PreferenceStore& prefs, bool platformDark) {
    return isDarkAppAppearance(ThemeModeNotifier::readThemeMode(prefs), platformDark);
}

QColor startupBackgroundColor(const PreferenceStore& prefs, bool platformDark) {
    return isDarkAppAppearance(prefs, platformDark) ? AppTheme::dark().scheme().surface
                                                    : AppTheme::light().scheme().surface;
}

} // namespace velkaris
