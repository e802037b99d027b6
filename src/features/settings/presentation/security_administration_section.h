#pragma once

// The settings page's "Security & administration" section: the private PIN
// (set, or change, lock now and reset), the remembered backup password (set,
// or change and reset), the backup reminder switch and "Delete all entries".
// Which PIN and password rows it shows depends on what the two stores hold,
// which the section asks them itself. A reset takes effect only after its
// phrase was typed, and a reset that could not be written is reported as a
// failure, never as done.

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
    // A row by its title as shown; null while it is not shown.
    SettingsNavigationTile* row(const QString& title) const;
    QStringList rowTitles() const;
    SettingsNavigationTile* setBackupPasswordRow() const { return m_setPassword; }
    SettingsNavigationTile* changeBackupPasswordRow() const { return m_changePassword; }
    SettingsNavigationTile* resetBackupPasswordRow() const { return m_resetPassword; }
    // Unset until the store has answered (counts as no).
    std::optional<bool> hasBackupPassword() const { return m_hasPassword; }
    std::optional<bool> hasPrivatePin() const { return m_hasPin; }
    bool isBusy() const { return m_busy; }

    // The row actions.
    QCoro::Task<> refreshHasPassword();
    QCoro::Task<> refreshHasPrivatePin();
    QCoro::Task<> setPrivatePin();
    QCoro::Task<> changePrivatePin();
    void lockPrivateEntries();
    QCoro::Task<> resetPrivatePin();
    QCoro::Task<> setBackupPassword();
    QCoro::Task<> changeBackupPassword();
    QCoro::Task<> resetBackupPassword();
    QCoro::Task<> eraseAllData();

Q_SIGNALS:
    // The rows were built anew.
    void rowsChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& m_container;
    QVBoxLayout* m_layout;
    std::optional<bool> m_hasPin;
    std::optional<bool> m_hasPassword;
    bool m_busy = false;
    SettingsCategorySection* m_section = nullptr;
    QCheckBox* m_reminderSwitch = nullptr;
    SettingsNavigationTile* m_setPassword = nullptr;
    SettingsNavigationTile* m_changePassword = nullptr;
    SettingsNavigationTile* m_resetPassword = nullptr;
};

} // namespace velkaris
