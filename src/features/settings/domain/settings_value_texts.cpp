// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "settings_value_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace velkaris {

// Cuts at the first separator of either locale style, so "de_DE.UTF-8" also gives "de". A text
// that starts with a separator gives an empty code.
QString SettingsValueTexts::canonicalLanguageCode(const QString& locale) {
    const QString trimmed = locale.trimmed();
    const qsizetype cut = trimmed.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    return (cut < 0 ? trimmed : trimmed.left(cut)).toLower();
}

// Blank text counts as no stored language. The comparison uses the canonical code, so "de-AT" and
// "DE" both read as German, while a code such as "fr" ends at the last return.
QString SettingsValueTexts::language(const std::optional<QString>& storedLanguage) {
    if (!storedLanguage || storedLanguage->trimmed().isEmpty()) return tr("System default");
    // The language names stand in their own language, as in every language menu.
    if (canonicalLanguageCode(*storedLanguage) == QLatin1String("de")) return QStringLiteral("Deutsch");
    return QStringLiteral("English");
}

QString SettingsValueTexts::themeMode(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return tr("Light");
    case ThemeMode::dark:
        return tr("Dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("System");
}

// The shown words differ from the enumerator names: board reads "Topics" and mindmap reads
// "Graphs". The list view leaves the switch and takes the last return.
QString SettingsValueTexts::startView(HomeView view) {
    switch (view) {
    case HomeView::board:
        return tr("Topics");
    case HomeView::cloud:
        return tr("Cloud");
    case HomeView::mindmap:
        return tr("Graphs");
    case HomeView::list:
        break;
    }
    return tr("List");
}

QString SettingsValueTexts::colorMode(WordCloudColorMode mode) {
    switch (mode) {
    case WordCloudColorMode::art:
        return tr("Gold & gray");
    case WordCloudColorMode::multicolor:
        return tr("Gray, yellow & turquoise");
    case WordCloudColorMode::colorful:
        break;
    }
    return tr("Colorful");
}

// Describes the same modes that colorMode names, so a change to a mode's palette touches both
// texts. The art text also states that this mode is the default, which has to stay true of the
// preference itself.
QString SettingsValueTexts::colorModeDescription(WordCloudColorMode mode) {
    switch (mode) {
    case WordCloudColorMode::art:
        return tr("Gold accents on warm neutral grays (default)");
    case WordCloudColorMode::multicolor:
        return tr("Mixed gray, yellow, and turquoise tones");
    case WordCloudColorMode::colorful:
        break;
    }
    return tr("Vivid mixed colors across the full spectrum");
}

// Also supplies the single labels that enabledGraphViews joins, so a wording change here shows up
// in that list as well.
QString SettingsValueTexts::mapRepresentation(MapRepresentation representation) {
    switch (representation) {
    case MapRepresentation::mindmap:
        return tr("Mind map");
    case MapRepresentation::topics:
        return tr("Topics");
    case MapRepresentation::interest:
        return tr("Interests");
    case MapRepresentation::pulse:
        return tr("Pulse");
    case MapRepresentation::tags:
        break;
    }
    return QStringLiteral("Tags");
}

QString SettingsValueTexts::enabledGraphViews(const MapRepresentationSet& enabled) {
    // Only the sizes are compared, which is enough as long as the set holds each view once.
    if (enabled.size() >= MapRepresentations::kAll.size()) return tr("All graphs");
    QStringList labels;
    for (MapRepresentation r : enabledMapRepresentationsInOrder(enabled)) labels << mapRepresentation(r);
    // One enabled view gives its bare label without a separator, and an empty set gives an empty
    // text.
    return labels.join(QString::fromUtf8(" \u00b7 "));
}

} // namespace velkaris
