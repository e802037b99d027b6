#pragma once

// Privacy and legal: how the product treats data, the user's responsibility,
// the disclaimer, the terms of use, contact and the imprint. Opened from the
// app menu; its back arrow closes it only when there is a page below.

#include "features/settings/presentation/settings_page.h"

class QLabel;

namespace velkaris {

class PrivacyScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit PrivacyScreen(ProviderContainer& container, QWidget* parent = nullptr);
    QLabel* imprint() const { return m_imprint; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* m_content = nullptr;
    QLabel* m_imprint = nullptr;
};

} // namespace velkaris
