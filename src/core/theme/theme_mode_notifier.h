#pragma once

// The chosen theme: light, dark or the platform's brightness. The state
// changes first, the stored key follows.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "platform/platform_brightness.h"

#include <QColor>
#include <QCoroTask>

namespace velkaris {

enum class ThemeMode { light, dark, system };

class ThemeModeNotifier : public ValueNotifier<ThemeMode> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "app_theme_mode";

    explicit ThemeModeNotifier(std::shared_ptr<PreferenceStore> prefs);

    // "light" and "dark" exactly; anything else, or nothing, is system.
    static ThemeMode readThemeMode(const PreferenceStore& prefs);
    static QString storedName(ThemeMode mode);

    // Throws when the store cannot write the key; the new state stays.
    QCoro::Task<> setThemeMode(ThemeMode mode);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

// Whether the stored theme mode, with the platform's brightness, gives the dark look.
bool isDarkAppAppearance(const PreferenceStore& prefs, bool platformDark);
bool isDarkAppAppearance(ThemeMode mode, bool platformDark);

// The surface colour of that look, shown before the first frame.
QColor startupBackgroundColor(const PreferenceStore& prefs, bool platformDark);

inline const Provider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider",
    [](Ref& ref) { return std::make_shared<ThemeModeNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
