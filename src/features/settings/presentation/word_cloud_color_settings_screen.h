#pragma once

// The word cloud's colouring: one of three modes, handed at once to the word
// cloud's own notifier, which stores it.

#include "features/settings/presentation/settings_page.h"

namespace velkaris {

class SettingsOptionRow;

class WordCloudColorSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit WordCloudColorSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    QList<SettingsOptionRow*> options() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* m_section = nullptr;
};

} // namespace velkaris
