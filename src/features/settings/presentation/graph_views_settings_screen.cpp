// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "graph_views_settings_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/settings/domain/settings_value_texts.h"
#include "settings_switch_row.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace graph_views_settings_screen_impl {
// Has no default case, so a compiler that checks enum switches can point out a value added later.
// Until it gets a case, such a value would share the bar_chart icon of tags.
QString iconOf(MapRepresentation r) {
    switch (r) {
    case MapRepresentation::mindmap:
        return QStringLiteral("account_tree");
    case MapRepresentation::topics:
        return QStringLiteral("category");
    case MapRepresentation::interest:
        return QStringLiteral("hub");
    case MapRepresentation::pulse:
        return QStringLiteral("monitor_heart");
    case MapRepresentation::tags:
        break;
    }
    return QStringLiteral("bar_chart");
}
} // namespace graph_views_settings_screen_impl
using namespace graph_views_settings_screen_impl;

GraphViewsSettingsScreen::GraphViewsSettingsScreen(ProviderContainer& container, QWidget* parent)
    : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("graphViewsSettingsScreen"));
    // Created before the first rebuild(), which writes its text and colour. Later rebuilds reuse
    // this label and replace only the section with the switches.
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    body()->addWidget(m_note);
    rebuild();
    // Keeps the page in step with the stored choice: a switch writes to the notifier, and a change
    // of its state leads back into rebuild(), which also works out anew which switch is locked.
    watchProvider(container, enabledMapRepresentationsProvider, this, [this] { rebuild(); });
}

void GraphViewsSettingsScreen::rebuild() {
    setTitle(tr("Graph views"));
    m_note->setText(tr("Choose which graphs appear in the Graphs tab. At least one must stay on."));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).onSurfaceVariant().name()));
    const MapRepresentationSet enabled = m_container.read(enabledMapRepresentationsProvider)->state();
    QList<QWidget*> rows;
    // The old pointers belong to the section about to be replaced, so the list is filled again
    // with the new switches.
    m_switches.clear();
    for (MapRepresentation r : MapRepresentations::kAll) {
        // With only tags on, the set has size 1, so the tags switch is locked while the others can
        // still be turned on. With two on, neither is locked. A graph that is off never counts as
        // the last one.
        const bool on = enabled.count(r) != 0;
        // The last graph that is on stays on.
        const bool lastOne = on && enabled.size() < 2;
        // Captures r by value, because the callback runs long after the loop variable is gone. The
        // outcome of setEnabled() is passed back to the row.
        auto* row = SettingsSwitchRow::create(
            iconOf(r), SettingsValueTexts::mapRepresentation(r), QString(), on,
            [this, r](bool value) { return m_container.read(enabledMapRepresentationsProvider)->setEnabled(r, value); },
            !lastOne);
        // The subtitle text is empty; hiding its label keeps it from taking up space.
        row->subtitleLabel()->hide();
        rows << row;
        m_switches << SettingsSwitchRow::switchOf(row);
    }
    auto* section = new SettingsCategorySection(tr("Graphs"), rows);
    // Needs the old pointer, null on the first pass, so m_section may be updated only afterwards.
    replaceInBody(m_section, section);
    m_section = section;
}

// Texts are fetched with tr() and the note's colour is fixed in a style sheet string, so neither
// follows a language or palette change without a rebuild.
void GraphViewsSettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

namespace graph_views_settings_screen_detail {
// Ties the route name to a factory during static initialization. The screen is created without a
// parent, so whoever calls the factory has to take it over.
const ScreenRegistry::Registration kRoute{"settingsGraphViews", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new GraphViewsSettingsScreen(c);
                                          }};
} // namespace graph_views_settings_screen_detail

} // namespace velkaris
