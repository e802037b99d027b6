#pragma once

// The settings page: one scrolling list of sections (general, extended
// features, proof, development while unlocked, security and administration,
// about). Every row shows the current value of a preference that another
// part of the program owns and hands a change straight to that part's
// notifier, so the change shows everywhere at once; the page keeps no state
// of its own and rebuilds a section whenever one of its values changes.

#include "features/settings/presentation/settings_page.h"

#include <QCoroTask>

class QCheckBox;

namespace velkaris {

class HiddenDevUnlockVersionTile;
class SecurityAdministrationSection;
class SegmentedIconChoice;
class SettingsCategorySection;
class SettingsNavigationTile;

class SettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    // The configuration row lies this much further in than the other rows.
    static constexpr int kSubRowIndent = 40;

    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The sections in their order (the development one only while unlocked).
    QList<SettingsCategorySection*> sections() const;
    // A row by its title as shown, in any section; null when absent.
    SettingsNavigationTile* row(const QString& title) const;
    // The switch at the end of a switch row; null when absent.
    QCheckBox* switchOf(const QString& title) const;
    SegmentedIconChoice* appearanceChoice() const { return m_appearance; }
    SegmentedIconChoice* startViewChoice() const { return m_startView; }

    QCheckBox* emailImportSwitch() const { return m_emailSwitch; }
    QCheckBox* backupReminderSwitch() const;
    SecurityAdministrationSection* securitySection() const { return m_security; }
    HiddenDevUnlockVersionTile* versionTile() const { return m_version; }
    // The developer row into the backup analysis; none outside developer mode.
    SettingsNavigationTile* analyzeBackupRow() const { return m_analyzeBackup; }
    // The configuration row; none while e-mail import is off.
    SettingsNavigationTile* emailConfigurationRow() const { return m_emailConfig; }
    QString emailConfigurationSubtitle() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildAll();
    void rebuildGeneral();
    void rebuildExtended();
    void rebuildProofAndDevelopment();
    void rebuildAbout();
    void push(const QString& route);
    QCoro::Task<> lockDeveloperTools();

    SettingsCategorySection* m_general = nullptr;
    SettingsCategorySection* m_extended = nullptr;
    SettingsCategorySection* m_proof = nullptr;
    // A placeholder while locked keeps the section's place in the column.
    QWidget* m_development = nullptr;
    SecurityAdministrationSection* m_security = nullptr;
    SettingsCategorySection* m_about = nullptr;
    SegmentedIconChoice* m_appearance = nullptr;
    SegmentedIconChoice* m_startView = nullptr;
    QCheckBox* m_emailSwitch = nullptr;
    SettingsNavigationTile* m_emailConfig = nullptr;
    SettingsNavigationTile* m_analyzeBackup = nullptr;
    HiddenDevUnlockVersionTile* m_version = nullptr;
};

} // namespace velkaris
