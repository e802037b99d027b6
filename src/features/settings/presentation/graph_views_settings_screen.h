#pragma once

// Which graphs the home screen's graph tab offers: one switch per graph, in
// their fixed order. The last graph that is on cannot be switched off here
// (its switch is disabled); the map's own notifier stores the choice.

#include "features/settings/presentation/settings_page.h"

class QCheckBox;
class QLabel;

namespace velkaris {

class GraphViewsSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit GraphViewsSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    // The five switches in their order.
    QList<QCheckBox*> switches() const { return m_switches; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QLabel* m_note;
    QWidget* m_section = nullptr;
    QList<QCheckBox*> m_switches;
};

} // namespace velkaris
