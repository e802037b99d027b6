// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "language_settings_screen.h"

#include "core/di/provider_watch.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/screen_registry.h"
#include "features/settings/domain/settings_value_texts.h"
#include "settings_option_row.h"
#include "settings_switch_row.h"
#include "shared/widgets/settings_category_section.h"

#include <QEvent>

namespace velkaris {

// Shows the interface language as rows of which at most one is marked, and writes a picked row to
// the locale notifier. The rows keep no choice of their own: rebuild() derives the marks from the
// stored locale, and a pick comes back as a provider change that calls rebuild() again. The route
// registration at the end lets the router create the page by name.
LanguageSettingsScreen::LanguageSettingsScreen(ProviderContainer& container, QWidget* parent)
    : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("languageSettingsScreen"));
    rebuild();
    watchProvider(container, localeProvider, this, [this] { rebuild(); });
}

QList<SettingsOptionRow*> LanguageSettingsScreen::options() const {
    return m_section ? m_section->findChildren<SettingsOptionRow*>() : QList<SettingsOptionRow*>();
}

void LanguageSettingsScreen::rebuild() {
    setTitle(tr("Language"));
    const std::optional<QString> stored = m_container.read(localeProvider)->state();
    // A stored value of only spaces counts as no choice, so "System default" is marked. A code
    // other than "en" or "de" marks no row at all.
    const bool none = !stored || stored->trimmed().isEmpty();
    const QString code = none ? QString() : SettingsValueTexts::canonicalLanguageCode(*stored);
    const auto choose = [this](std::optional<QString> language) {
        // The inner lambda holds its own copy of the language, because it runs on a later click,
        // long after choose() has returned.
        return [this, language] {
            [[maybe_unused]] auto t =
                SettingsSwitchRow::reportFailure(this, m_container.read(localeProvider)->setLocale(language));
        };
    };
    QList<QWidget*> rows;
    rows << new SettingsOptionRow(tr("System default"), QString(), none, choose(std::nullopt));
    // Each language is named in itself, in both interface languages.
    rows << new SettingsOptionRow(QStringLiteral("English"), QString(), code == QLatin1String("en"),
                                  choose(QStringLiteral("en")));
    rows << new SettingsOptionRow(QStringLiteral("Deutsch"), QString(), code == QLatin1String("de"),
                                  choose(QStringLiteral("de")));
    auto* section = new SettingsCategorySection(tr("General"), rows);
    // Needs the old section, which is null on the first build, so m_section may change only
    // afterwards.
    replaceInBody(m_section, section);
    m_section = section;
}

void LanguageSettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

namespace language_settings_screen_detail {
const ScreenRegistry::Registration kRoute{"settingsLanguage", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new LanguageSettingsScreen(c);
                                          }};
} // namespace language_settings_screen_detail

} // namespace velkaris
