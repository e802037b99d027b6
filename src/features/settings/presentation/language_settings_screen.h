#pragma once

// The interface language: follow the system, English or German. A choice
// goes straight to the locale notifier, and the whole interface, this page
// included, switches at once.

#include "features/settings/presentation/settings_page.h"

namespace velkaris {

class SettingsOptionRow;

class LanguageSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit LanguageSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    QList<SettingsOptionRow*> options() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* m_section = nullptr;
};

} // namespace velkaris
