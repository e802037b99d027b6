// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "word_cloud_color_settings_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "features/settings/domain/settings_value_texts.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "settings_option_row.h"
#include "settings_switch_row.h"
#include "shared/widgets/settings_category_section.h"

#include <QEvent>

namespace velkaris {

WordCloudColorSettingsScreen::WordCloudColorSettingsScreen(ProviderContainer& container, QWidget* parent)
    : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("wordCloudColorSettingsScreen"));
    // The first build fills the page itself. After that the watch runs the same rebuild whenever
    // the mode changes, so a tap needs no code here to move the selection.
    rebuild();
    watchProvider(container, wordCloudColorModeProvider, this, [this] { rebuild(); });
}

// Gives an empty list while there is no section. The rows belong to the section built last, so
// fetch them again after a rebuild instead of keeping the pointers.
QList<SettingsOptionRow*> WordCloudColorSettingsScreen::options() const {
    return m_section ? m_section->findChildren<SettingsOptionRow*>() : QList<SettingsOptionRow*>();
}

void WordCloudColorSettingsScreen::rebuild() {
    setTitle(tr("Word cloud colors"));
    const WordCloudColorMode current = m_container.read(wordCloudColorModeProvider)->state();
    QList<QWidget*> rows;
    for (WordCloudColorMode mode : WordCloudColorModes::kAll) {
        rows << new SettingsOptionRow(SettingsValueTexts::colorMode(mode), SettingsValueTexts::colorModeDescription(mode),
                                      mode == current, [this, mode] {
                                          // A QCoro task starts at once and runs on after its
                                          // handle is dropped, so nothing has to hold it. The page
                                          // serves as context because the rows are built anew when
                                          // the mode changes.
                                          [[maybe_unused]] auto t = SettingsSwitchRow::reportFailure(
                                              this, m_container.read(wordCloudColorModeProvider)->setMode(mode));
                                      });
    }
    auto* section = new SettingsCategorySection(tr("General"), rows);
    replaceInBody(m_section, section);
    // options() searches this section and the next rebuild hands it over as the one to replace, so
    // it must name the section now in the body.
    m_section = section;
}

void WordCloudColorSettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // tr() picks its text at the moment of the call, so a new language shows only after building
    // again.
    if (event->type() == QEvent::LanguageChange) rebuild();
}

namespace word_cloud_color_settings_screen_detail {
const ScreenRegistry::Registration kRoute{"settingsWordCloudColors",
                                          [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new WordCloudColorSettingsScreen(c);
                                          }};
} // namespace word_cloud_color_settings_screen_detail

} // namespace velkaris
