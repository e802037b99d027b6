#pragma once

// The texts the settings pages show for the current value of a preference
// that another part of the program owns: the language, the theme, the start
// view, the word cloud's colours and the enabled graph views.

#include "core/settings/home_view.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/mindmap/domain/map_representation.h"
#include "features/wordcloud/domain/word_cloud_color_mode.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace velkaris {

class SettingsValueTexts {
    Q_DECLARE_TR_FUNCTIONS(velkaris::SettingsValueTexts)
public:
    // No stored language follows the system; "de" reads "Deutsch", any
    // other stored language "English".
    static QString language(const std::optional<QString>& storedLanguage);
    // The language's code without region or script, lower-cased ("de-AT" is "de").
    static QString canonicalLanguageCode(const QString& locale);
    static QString themeMode(ThemeMode mode);
    static QString startView(HomeView view);
    static QString colorMode(WordCloudColorMode mode);
    static QString colorModeDescription(WordCloudColorMode mode);
    static QString mapRepresentation(MapRepresentation representation);
    // "All graphs" with all five on, else the enabled labels in their
    // canonical order joined with " · ".
    static QString enabledGraphViews(const MapRepresentationSet& enabled);
};

} // namespace velkaris
