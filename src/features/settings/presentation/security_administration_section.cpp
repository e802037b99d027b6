// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "security_administration_section.h"

#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_reminder_enabled_notifier.h"
#include "features/backup/presentation/backup_password_dialog.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_phrase_dialog.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace velkaris {

SecurityAdministrationSection::SecurityAdministrationSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("securityAdministrationSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    watchProvider(container, backupReminderEnabledProvider, this, [this] { rebuild(); });
    rebuild();
    [[maybe_unused]] auto refreshing = refreshHasPassword();
}

QCoro::Task<> SecurityAdministrationSection::refreshHasPassword() {
    QPointer<SecurityAdministrationSection> self(this);
    std::shared_ptr<BackupPasswordStorage> storage = m_container.read(backupPasswordStorageProvider);
    bool has = false;
    try {
        has = co_await storage->hasPassword();
    } catch (...) {
        // An unreadable store offers to set a password, as an empty one does.
    }
    if (!self) co_return;
    m_hasPassword = has;
    rebuild();
}

QCoro::Task<> SecurityAdministrationSection::setBackupPassword() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showBackupPasswordDialog(this, m_container, BackupPasswordPromptMode::create);
    const BackupPasswordPromptResult result = co_await std::move(asking);
    if (!self || result != BackupPasswordPromptResult::success) co_return;
    co_await refreshHasPassword();
    if (self) AppSnackBar::show(this, tr("Backup password saved"));
}

QCoro::Task<> SecurityAdministrationSection::changeBackupPassword() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showBackupPasswordDialog(this, m_container, BackupPasswordPromptMode::change);
    const BackupPasswordPromptResult result = co_await std::move(asking);
    // The rows stay: a password was stored before and still is.
    if (self && result == BackupPasswordPromptResult::success) AppSnackBar::show(this, tr("Backup password changed"));
}

QCoro::Task<> SecurityAdministrationSection::resetBackupPassword() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showConfirmPhraseDialog(
        this, tr("Reset backup password?"),
        tr("This removes the backup password saved on this device. Existing encrypted backups stay encrypted "
           "— only the remembered password is cleared. Type the phrase below to confirm."),
        tr("RESET BACKUP PASSWORD"), tr("Confirmation phrase"), tr("Reset password"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    std::shared_ptr<BackupPasswordStorage> storage = m_container.read(backupPasswordStorageProvider);
    QString failure;
    try {
        co_await storage->clearPassword();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (!failure.isNull()) {
        // The file could not be removed: say so rather than claim it is gone.
        VelkarisLog::w(QStringLiteral("Settings"), QStringLiteral("clearing the backup password failed"), failure);
        AppSnackBar::show(this, tr("Error: ") + failure);
        co_return;
    }
    co_await refreshHasPassword();
    if (self) AppSnackBar::show(this, tr("Saved backup password removed"));
}

void SecurityAdministrationSection::rebuild() {
    const bool hasPassword = m_hasPassword.value_or(false);
    QList<QWidget*> rows;
    SettingsNavigationTile* setRow = nullptr;
    SettingsNavigationTile* changeRow = nullptr;
    SettingsNavigationTile* resetRow = nullptr;
    if (hasPassword) {
        SettingsNavigationTile::Config change;
        change.icon = QStringLiteral("password");
        change.title = tr("Change backup password");
        change.subtitle = tr("Replace the password stored for backup and sync");
        change.onTap = [this] { [[maybe_unused]] auto task = changeBackupPassword(); };
        changeRow = new SettingsNavigationTile(change);
        changeRow->setObjectName(QStringLiteral("settingsChangeBackupPassword"));

        SettingsNavigationTile::Config reset;
        reset.icon = QStringLiteral("lock_reset");
        reset.title = tr("Reset backup password");
        reset.subtitle = tr("Remove the stored password after confirmation. You will need to enter it again for "
                            "backup and sync.");
        reset.warning = true;
        reset.onTap = [this] { [[maybe_unused]] auto task = resetBackupPassword(); };
        resetRow = new SettingsNavigationTile(reset);
        resetRow->setObjectName(QStringLiteral("settingsResetBackupPassword"));
        rows << changeRow << resetRow;
    } else {
        SettingsNavigationTile::Config set;
        set.icon = QStringLiteral("password");
        set.title = tr("Set backup password");
        set.subtitle = tr("Store a password for backup and sync encryption on this device");
        set.onTap = [this] { [[maybe_unused]] auto task = setBackupPassword(); };
        setRow = new SettingsNavigationTile(set);
        setRow->setObjectName(QStringLiteral("settingsSetBackupPassword"));
        rows << setRow;
    }

    auto* reminderSwitch = new QCheckBox;
    reminderSwitch->setObjectName(QStringLiteral("settingsBackupReminderSwitch"));
    reminderSwitch->setChecked(m_container.read(backupReminderEnabledProvider)->state());
    connect(reminderSwitch, &QCheckBox::toggled, this, [this](bool on) {
        auto notifier = m_container.read(backupReminderEnabledProvider);
        if (notifier->state() != on)
            notifier->setEnabled(on);
    });
    SettingsNavigationTile::Config reminderRow;
    reminderRow.icon = QStringLiteral("notifications");
    reminderRow.title = tr("Backup reminders");
    reminderRow.subtitle = tr("Warn on startup when no backup was created in the last 7 days");
    reminderRow.trailing = reminderSwitch;
    reminderRow.onTap = [reminderSwitch] { reminderSwitch->toggle(); };
    rows << new SettingsNavigationTile(reminderRow);

    auto* section = new SettingsCategorySection(tr("Security & administration"), rows);
    if (m_section) {
        // The layout hands back the old widget's item, and with it its ownership.
        delete m_layout->replaceWidget(m_section, section);
        // Later: the rebuild may come from a tap on one of the old rows.
        m_section->hide();
        m_section->deleteLater();
    } else {
        m_layout->addWidget(section);
    }
    m_section = section;
    m_reminderSwitch = reminderSwitch;
    m_setPassword = setRow;
    m_changePassword = changeRow;
    m_resetPassword = resetRow;
    Q_EMIT rowsChanged();
}

void SecurityAdministrationSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

} // namespace velkaris
