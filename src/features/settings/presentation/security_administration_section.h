#pragma once

// The settings page's "Security & administration" section: the remembered
// backup password (set, or change and reset) and the backup reminder switch.
// Which password rows it shows depends on whether a password is stored,
// which the section asks the store itself.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace velkaris {

class SettingsCategorySection;
class SettingsNavigationTile;

class SecurityAdministrationSection : public QWidget {
    Q_OBJECT
public:
    explicit SecurityAdministrationSection(ProviderContainer& container, QWidget* parent = nullptr);

    SettingsCategorySection* section() const { return m_section; }
    QCheckBox* backupReminderSwitch() const { return m_reminderSwitch; }
    // Null while the row is not shown.
    SettingsNavigationTile* setBackupPasswordRow() const { return m_setPassword; }
    SettingsNavigationTile* changeBackupPasswordRow() const { return m_changePassword; }
    SettingsNavigationTile* resetBackupPasswordRow() const { return m_resetPassword; }
    // Unset until the store has answered (counts as no password).
    std::optional<bool> hasBackupPassword() const { return m_hasPassword; }

    // The row actions.
    QCoro::Task<> refreshHasPassword();
    QCoro::Task<> setBackupPassword();
    QCoro::Task<> changeBackupPassword();
    QCoro::Task<> resetBackupPassword();

Q_SIGNALS:
    // The rows were built anew.
    void rowsChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& m_container;
    QVBoxLayout* m_layout;
    std::optional<bool> m_hasPassword;
    SettingsCategorySection* m_section = nullptr;
    QCheckBox* m_reminderSwitch = nullptr;
    SettingsNavigationTile* m_setPassword = nullptr;
    SettingsNavigationTile* m_changePassword = nullptr;
    SettingsNavigationTile* m_resetPassword = nullptr;
};

} // namespace velkaris
