#pragma once

// The settings page. For now it holds the extended feature that exists (the
// e-mail import switch and, while it is on, the indented row into the IMAP
// configuration with the number of e-mails waiting for approval), the
// developer tools while developer mode is active, and the security section.

#include "core/di/provider_container.h"

#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class SecurityAdministrationSection;
class SettingsCategorySection;
class SettingsNavigationTile;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // The configuration row lies this much further in than the other rows.
    static constexpr int kSubRowIndent = 40;

    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    QCheckBox* emailImportSwitch() const { return m_emailSwitch; }
    QCheckBox* backupReminderSwitch() const;
    SecurityAdministrationSection* securitySection() const { return m_security; }
    // The developer row into the backup analysis; none outside developer mode.
    SettingsNavigationTile* analyzeBackupRow() const { return m_analyzeBackup; }
    // The configuration row; none while e-mail import is off.
    SettingsNavigationTile* emailConfigurationRow() const { return m_emailConfig; }
    QString emailConfigurationSubtitle() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    ProviderContainer& m_container;
    BackAction* m_back;
    AppBarTitle* m_title;
    QVBoxLayout* m_sections;
    SettingsCategorySection* m_extended = nullptr;
    QCheckBox* m_emailSwitch = nullptr;
    SettingsNavigationTile* m_emailConfig = nullptr;
    QWidget* m_development = nullptr;
    SettingsNavigationTile* m_analyzeBackup = nullptr;
    SecurityAdministrationSection* m_security = nullptr;
};

} // namespace velkaris
