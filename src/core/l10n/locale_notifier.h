#pragma once

// The interface language: a stored "en" or "de", or none to follow the
// system's preferred languages.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace velkaris {

class LocaleNotifier : public ValueNotifier<std::optional<QString>> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "app_locale";

    explicit LocaleNotifier(std::shared_ptr<PreferenceStore> prefs);

    // None removes the key (follow the system); a language stores its code.
    // Throws when the store cannot write; the new state stays.
    QCoro::Task<> setLocale(std::optional<QString> languageCode);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

// The languages the interface exists in, in order of preference when the
// system names none of them.
inline const QStringList kSupportedLanguages{QStringLiteral("de"), QStringLiteral("en")};

// "de" or "en": the stored language when supported, else the first of the
// system's languages (in the user's order) that is supported, else German.
QString resolveAppLanguage(const std::optional<QString>& stored, const QStringList& systemLanguages);

// The system's preferred languages, most preferred first ("de-DE", "en", ...).
QStringList systemUiLanguages();

inline const Provider<LocaleNotifier> localeProvider{
    "localeProvider", [](Ref& ref) { return std::make_shared<LocaleNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
