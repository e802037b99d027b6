// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "security_administration_section.h"

#include "core/backup/backup_password_storage.h"
#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/private_session/private_pin_storage.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/refresh/home_refresh.h"
#include "core/tasks/background_task_lock.h"
#include "erase_all_data_flow.h"
#include "features/backup/data/backup_reminder_enabled_notifier.h"
#include "features/backup/presentation/backup_password_dialog.h"
#include "features/settings/data/app_reset_service.h"
#include "settings_switch_row.h"
#include "shared/private_entry/private_pin_dialog.h"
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

namespace security_administration_section_impl {

// Rethrows the stored exception to get at its type, so it must be given a non-null pointer, as
// current_exception() gives within a catch block. The result is never a null string, even for an
// empty message; the callers rely on this when they use isNull() to mean "no failure".
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The tile is returned without a parent; rebuild() hands it on to the section it creates.
SettingsNavigationTile* actionRow(const QString& icon, const QString& title, const QString& subtitle, bool warning,
                                  std::function<void()> onTap) {
    SettingsNavigationTile::Config config;
    config.icon = icon;
    config.title = title;
    config.subtitle = subtitle;
    config.warning = warning;
    config.onTap = std::move(onTap);
    return new SettingsNavigationTile(config);
}

} // namespace security_administration_section_impl
using namespace security_administration_section_impl;

// The first rebuild() runs before either store has answered and shows the "Set" rows. The two
// checks then run on their own, and each rebuilds the rows when its answer arrives, in whichever
// order.
SecurityAdministrationSection::SecurityAdministrationSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("securityAdministrationSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    watchProvider(container, backupReminderEnabledProvider, this, [this] { rebuild(); });
    watchProvider(container, privateSessionUnlockedProvider, this, [this] { rebuild(); });
    rebuild();
    [[maybe_unused]] auto password = refreshHasPassword();
    [[maybe_unused]] auto pin = refreshHasPrivatePin();
}

// Compares with the title as displayed, so the caller must pass the translated text. Returns null
// when the row is not shown at present, and the pointer is good only until the next rebuild.
// Entries that are not navigation tiles are skipped.
SettingsNavigationTile* SecurityAdministrationSection::row(const QString& title) const {
    for (QWidget* w : m_section->entries()) {
        auto* tile = qobject_cast<SettingsNavigationTile*>(w);
        if (tile && tile->titleLabel()->text() == title) return tile;
    }
    return nullptr;
}

QStringList SecurityAdministrationSection::rowTitles() const {
    QStringList out;
    for (QWidget* w : m_section->entries())
        if (auto* tile = qobject_cast<SettingsNavigationTile*>(w)) out << tile->titleLabel()->text();
    return out;
}

// Asks the store and redraws the rows with the answer. The guarded pointer is needed because the
// section may be destroyed during the wait, and the local shared pointer keeps the storage alive
// until the call has ended.
QCoro::Task<> SecurityAdministrationSection::refreshHasPassword() {
    QPointer<SecurityAdministrationSection> self(this);
    std::shared_ptr<BackupPasswordStorage> storage = m_container.read(backupPasswordStorageProvider);
    bool has = false;
    try {
        has = co_await storage->hasPassword();
    } catch (...) {
        // An unreadable store offers to set a password, as an empty one does.
    }
    // Must come before any use of a member, since this may be gone by now.
    if (!self) co_return;
    m_hasPassword = has;
    rebuild();
}

// The PIN's counterpart of refreshHasPassword(). Each check writes only its own flag, so the two
// may overlap, and each rebuild uses the latest known value of the other.
QCoro::Task<> SecurityAdministrationSection::refreshHasPrivatePin() {
    QPointer<SecurityAdministrationSection> self(this);
    std::shared_ptr<PrivatePinStorage> storage = m_container.read(privatePinStorageProvider);
    bool has = false;
    try {
        has = co_await storage->hasPin();
    } catch (...) {
        // As with the password: what cannot be read offers to set a PIN.
    }
    if (!self) co_return;
    m_hasPin = has;
    rebuild();
}

// Any result other than success, such as a cancelled dialog, ends here without a message. After
// success the store is asked again, so that the rows change from "Set" to "Change" and "Reset"
// before the message appears.
QCoro::Task<> SecurityAdministrationSection::setPrivatePin() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showPrivatePinDialog(this, m_container, PrivatePinPromptMode::create);
    const PrivatePinPromptResult result = co_await std::move(asking);
    if (!self || result != PrivatePinPromptResult::success) co_return;
    co_await refreshHasPrivatePin();
    // Checked a second time because the refresh is another wait during which the section may be
    // closed.
    if (self) AppSnackBar::show(this, tr("Private PIN saved"));
}

// The flag needs no refresh: this row is offered only when a PIN is stored, and changing it leaves
// one stored.
QCoro::Task<> SecurityAdministrationSection::changePrivatePin() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showPrivatePinDialog(this, m_container, PrivatePinPromptMode::change);
    const PrivatePinPromptResult result = co_await std::move(asking);
    if (self && result == PrivatePinPromptResult::success) AppSnackBar::show(this, tr("Private PIN changed"));
}

// Offered only while private entries are unlocked. The section watches the same provider, so a
// change of its state rebuilds the rows and this one disappears.
void SecurityAdministrationSection::lockPrivateEntries() {
    m_container.read(privateSessionUnlockedProvider)->lock();
    AppSnackBar::show(this, tr("Private entries locked"));
}

// Asks for a typed phrase, clears the stored PIN, locks the private session and then reads the
// store again. Declining the dialog, or closing the section meanwhile, leaves the PIN untouched.
QCoro::Task<> SecurityAdministrationSection::resetPrivatePin() {
    QPointer<SecurityAdministrationSection> self(this);
    auto asking = showConfirmPhraseDialog(
        this, tr("Reset private PIN?"),
        tr("The PIN is only a viewing lock on this device — entry text is not separately encrypted. Resetting lets "
           "anyone using this device set a new PIN and read private entries. Type the phrase below to confirm."),
        tr("RESET PRIVATE PIN"), tr("Confirmation phrase"), tr("Reset PIN"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    std::shared_ptr<PrivatePinStorage> storage = m_container.read(privatePinStorageProvider);
    // Stays null on success. The error is carried out of the catch block as text, because C++ does
    // not allow co_await inside a handler and the failure path below has to wait.
    QString failure;
    try {
        co_await storage->clearPin();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // m_container is reached through this, so the check has to come before the lock.
    if (!self) co_return;
    // Locked in every case: a reset the user asked for never leaves private
    // entries open.
    m_container.read(privateSessionUnlockedProvider)->lock();
    if (!failure.isNull()) {
        VelkarisLog::w(QStringLiteral("Settings"), QStringLiteral("removing the private PIN failed"), failure);
        AppSnackBar::show(this, tr("Error: ") + failure);
        // After a failure the store is asked rather than assumed to be unchanged, so the rows show
        // what it reports now.
        co_await refreshHasPrivatePin();
        co_return;
    }
    co_await refreshHasPrivatePin();
    if (self) AppSnackBar::show(this, tr("Private PIN removed"));
}

// Same course as setPrivatePin(): only success goes on, and the rows are brought up to date before
// the message.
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

// Removes only the remembered password. Unlike the PIN reset it locks nothing, and on failure it
// returns without touching the rows, so "Change" and "Reset" stay on offer and the user can try
// again.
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
    // Null means success, as in resetPrivatePin().
    QString failure;
    try {
        co_await storage->clearPassword();
    } catch (...) {
        failure = failureText(std::current_exception());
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

// Runs the confirmation flow, then the erase inside the background task lock, and finally brings
// this section and the home views up to date. m_busy is true from the confirmation to the end, and
// every rebuild in between keeps the rows disabled.
QCoro::Task<> SecurityAdministrationSection::eraseAllData() {
    QPointer<SecurityAdministrationSection> self(this);
    auto flow = showEraseAllDataFlow(this);
    const std::optional<EraseAllDataOptions> options = co_await std::move(flow);
    // No options means that the user left the flow without confirming.
    if (!options || !self) co_return;
    // Must be set before rebuild(), which reads it to disable the rows.
    m_busy = true;
    rebuild();
    // A local reference, so the steps after a wait do not have to reach the container through
    // this.
    ProviderContainer& container = m_container;
    QString failure;
    try {
        // Named steps, never temporaries inside a co_await: the compiler
        // destroys some of those twice.
        std::shared_ptr<AppResetService> reset = container.read(appResetServiceProvider);
        std::shared_ptr<BackgroundTaskLock> lock = container.read(backgroundTaskLockProvider);
        const EraseAllDataOptions chosen = *options;
        // The lambda holds its own reference to the service and a copy of the options, so the
        // erase does not depend on the section still being open.
        std::function<QCoro::Task<>()> erase = [reset, chosen]() { return reset->eraseAllData(chosen); };
        auto running = lock->run<void>(QStringLiteral("erase-all-data"), std::move(erase));
        co_await std::move(running);
        // The erase is finished here even if the section was closed meanwhile; what follows only
        // concerns the display. Every step waits, so the pointer is tested again before each use.
        if (self) {
            co_await refreshHasPassword();
            if (self) co_await refreshHasPrivatePin();
            if (self) {
                // Done after the flags are read and before the home views refresh, so those are
                // rebuilt with private entries already locked.
                container.read(privateSessionUnlockedProvider)->lock();
                auto refreshing = refreshHomeViews(container);
                co_await std::move(refreshing);
            }
            if (self) AppSnackBar::show(this, tr("All local entries were deleted."));
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self) co_return;
    // Covers every step in the try block, so a failure while refreshing the views is reported here
    // as well as one in the erase itself.
    if (!failure.isNull()) {
        VelkarisLog::w(QStringLiteral("Reset"), QStringLiteral("erasing all data failed"), failure);
        AppSnackBar::show(this, tr("Error: ") + failure);
    }
    // Reached after success and failure alike. Without this the rows would stay disabled for as
    // long as the section lives.
    m_busy = false;
    rebuild();
}

// Creates all rows afresh from the two flags, the lock state and m_busy, then swaps the whole
// section. A flag that is still unknown counts as "not set". The list has four rows with neither
// PIN nor password (1 + 1 + 2) and seven with both while unlocked (3 + 2 + 2).
void SecurityAdministrationSection::rebuild() {
    const bool hasPin = m_hasPin.value_or(false);
    const bool hasPassword = m_hasPassword.value_or(false);
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
    QList<QWidget*> rows;
    if (hasPin) {
        rows << actionRow(QStringLiteral("pin"), tr("Change private PIN"), tr("Replace the PIN used for private entries"),
                          false, [this] { [[maybe_unused]] auto t = changePrivatePin(); });
        if (unlocked) {
            rows << actionRow(QStringLiteral("lock"), tr("Lock private entries now"),
                              tr("Hide private content until the PIN is entered again"), false,
                              [this] { lockPrivateEntries(); });
        }
        rows << actionRow(QStringLiteral("lock_reset"), tr("Reset private PIN"),
                          tr("Remove the PIN after confirmation. Anyone with this device can then set a new PIN and "
                             "open private entries."),
                          true, [this] { [[maybe_unused]] auto t = resetPrivatePin(); });
    } else {
        rows << actionRow(QStringLiteral("pin"), tr("Set private PIN"),
                          tr("Required to view and edit entries tagged PRIVATE"), false,
                          [this] { [[maybe_unused]] auto t = setPrivatePin(); });
    }

    // The old tiles are about to be deleted, so all three pointers are cleared first. Afterwards
    // either m_setPassword is set, or the other two are.
    m_setPassword = m_changePassword = m_resetPassword = nullptr;
    if (hasPassword) {
        m_changePassword = actionRow(QStringLiteral("password"), tr("Change backup password"),
                                     tr("Replace the password stored for backup and sync"), false,
                                     [this] { [[maybe_unused]] auto t = changeBackupPassword(); });
        m_changePassword->setObjectName(QStringLiteral("settingsChangeBackupPassword"));
        m_resetPassword = actionRow(QStringLiteral("lock_reset"), tr("Reset backup password"),
                                    tr("Remove the stored password after confirmation. You will need to enter it "
                                       "again for backup and sync."),
                                    true, [this] { [[maybe_unused]] auto t = resetBackupPassword(); });
        m_resetPassword->setObjectName(QStringLiteral("settingsResetBackupPassword"));
        rows << m_changePassword << m_resetPassword;
    } else {
        m_setPassword = actionRow(QStringLiteral("password"), tr("Set backup password"),
                                  tr("Store a password for backup and sync encryption on this device"), false,
                                  [this] { [[maybe_unused]] auto t = setBackupPassword(); });
        m_setPassword->setObjectName(QStringLiteral("settingsSetBackupPassword"));
        rows << m_setPassword;
    }

    auto* reminderRow = SettingsSwitchRow::create(
        QStringLiteral("notifications"), tr("Backup reminders"),
        tr("Warn on startup when no backup was created in the last 7 days"),
        m_container.read(backupReminderEnabledProvider)->state(), [this](bool on) -> QCoro::Task<> {
            auto notifier = m_container.read(backupReminderEnabledProvider);
            // Writes only a real change, so a switch that reports the state already held does not
            // set it again. The handler never suspends, so this is used only during the call
            // itself.
            if (notifier->state() != on) notifier->setEnabled(on);
            co_return;
        });
    // Points into the new row and has to be fetched again on each rebuild, as the former switch
    // goes away with its section.
    m_reminderSwitch = SettingsSwitchRow::switchOf(reminderRow);
    m_reminderSwitch->setObjectName(QStringLiteral("settingsBackupReminderSwitch"));
    rows << reminderRow;
    rows << actionRow(QStringLiteral("delete_forever"), tr("Delete all entries"),
                      tr("Permanently remove all notes on this device"), true,
                      [this] { [[maybe_unused]] auto t = eraseAllData(); });

    // While an erase runs nothing here starts a second action.
    for (QWidget* r : rows) r->setEnabled(!m_busy);

    auto* section = new SettingsCategorySection(tr("Security & administration"), rows);
    if (m_section) {
        m_layout->replaceWidget(m_section, section);
        // Later: the rebuild may come from a tap on one of the old rows.
        m_section->hide();
        m_section->deleteLater();
    } else {
        m_layout->addWidget(section);
    }
    // Assigned before the signal, so that a listener calling row() or rowTitles() gets the new
    // rows and not those awaiting deletion.
    m_section = section;
    Q_EMIT rowsChanged();
}

// Row titles are translated when the rows are made, so a new language needs new rows. The tile
// pointers change with them.
void SecurityAdministrationSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

} // namespace velkaris
