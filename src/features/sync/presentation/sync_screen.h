#pragma once

// Where the user sets up and starts synchronisation between devices: the
// shared sync password (remembered or not), one card per method (Wi-Fi,
// Google Drive, iCloud, a chosen folder) with its connection, automatic
// schedule and "Sync now", in developer mode the duplicate review and the
// restore from sync storage, and the times of the last push and pull. While
// an action runs every control but the password's eye is disabled, the back
// button too.
//
// A typed password that differs from the remembered one is stored only once
// a run with it has succeeded, and a run that fails on the password never
// stores it: a typo must not replace a working password that automatic
// backups and syncs rely on.

#include "core/di/provider_container.h"
#include "core/settings/periodic_interval.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/sync_restore_result.h"
#include "features/sync/domain/sync_run_result.h"
#include "features/sync/presentation/sync_failure_messages.h"
#include "shared/utils/instant.h"

#include <QCoroTask>
#include <QVariantAnimation>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velkaris {

class AppBarTitle;
class BackAction;
class BackupPasswordStorage;
class DeveloperModeActiveNotifier;
class PasswordRow;
class PeriodicIntervalDropdown;
class SettingsCategorySection;
class SettingsNavigationTile;
class SyncMethodCard;
class SyncPreferences;
class SyncRepository;
class SyncScreenMedia;
class SyncService;

class SyncScreen : public QWidget {
    Q_OBJECT
public:
    using Medium = SyncFailureMessages::Medium;

    explicit SyncScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SyncScreen() override;

    bool isBusy() const { return m_busy; }
    QCoro::Task<> loadState();
    QCoro::Task<> syncNow(Medium medium);
    QCoro::Task<> pickFolder();
    QCoro::Task<> connectGDrive();
    QCoro::Task<> disconnectGDrive();
    QCoro::Task<> connectICloud();
    QCoro::Task<> disconnectICloud();
    QCoro::Task<> onGDriveAutoIntervalChanged(std::optional<PeriodicInterval> interval);
    QCoro::Task<> onICloudAutoIntervalChanged(std::optional<PeriodicInterval> interval);
    QCoro::Task<> showGDriveSetupGuide();
    QCoro::Task<> restoreFromSyncStorage();
    QCoro::Task<> reviewDuplicates();
    QCoro::Task<> startLanHost();
    QCoro::Task<> scanAndSync();

    // "Never" without a time; else the local date and time in the locale's form.
    static QString formatWhen(const std::optional<Instant>& when);
    // The notice of a finished run.
    static QString syncResultText(const SyncRunResult& result);
    // What signing and keychain set-up Google sign-in needs in a signed build.
    static QString gdriveSetupGuideText();

    // For tests and screenshots.
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    QPushButton* lanHostButton() const { return m_lanHost; }
    QPushButton* lanScanButton() const { return m_lanScan; }
    QToolButton* gdriveHelpButton() const { return m_gdriveHelp; }
    QLabel* gdriveNotConfiguredLabel() const { return m_gdrive.warning; }
    QLabel* gdriveAccountLabel() const { return m_gdrive.account; }
    QPushButton* gdriveConnectButton() const { return m_gdrive.connectButton; }
    PeriodicIntervalDropdown* gdriveInterval() const { return m_gdrive.interval; }
    QPushButton* syncGDriveButton() const { return m_gdrive.syncNow; }
    QLabel* icloudUnavailableLabel() const { return m_icloud.warning; }
    QLabel* icloudAccountLabel() const { return m_icloud.account; }
    QPushButton* icloudConnectButton() const { return m_icloud.connectButton; }
    PeriodicIntervalDropdown* icloudInterval() const { return m_icloud.interval; }
    QPushButton* syncICloudButton() const { return m_icloud.syncNow; }
    QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    QPushButton* syncFolderButton() const { return m_syncFolder; }
    SettingsNavigationTile* reviewDuplicatesTile() const { return m_reviewTile; }
    SettingsNavigationTile* restoreTile() const { return m_restoreTile; }
    QLabel* folderLabel() const { return m_folderPath; }
    QLabel* lastPushLabel() const { return m_lastPush; }
    QLabel* lastPullLabel() const { return m_lastPull; }
    QWidget* lastActivity() const { return m_activity; }
    SettingsCategorySection* maintenanceSection() const { return m_maintenance; }
    int loadCount() const { return m_loads; }
    // The turn of the busy indicator on "Sync now", in degrees.
    double busyIndicatorAngle() const { return m_busySpin.currentValue().toDouble(); }

Q_SIGNALS:
    void stateLoaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    // What a run needs to decide about storing its password afterwards.
    struct PasswordHold {
        QString password;
        // A different password is remembered: keep it unless the run succeeds.
        bool otherRemembered = false;
    };

    // A cloud service's card (Google Drive, iCloud): a warning while the
    // service cannot be used here, the account row with its connect action,
    // the automatic-sync chooser with its note, and Sync now.
    struct CloudCard {
        SyncMethodCard* card = nullptr;
        QLabel* warning = nullptr;
        QLabel* accountTitle = nullptr;
        QLabel* account = nullptr;
        QPushButton* connectButton = nullptr;
        PeriodicIntervalDropdown* interval = nullptr;
        QLabel* note = nullptr;
        QPushButton* syncNow = nullptr;
    };
    struct CloudCardSpec {
        QString icon;
        // The start of the parts' object names.
        QString name;
        QString warningName;
        // Shown at the end of the card's first row, if any.
        QWidget* trailing = nullptr;
        std::function<void()> onConnect;
        std::function<void(PeriodicInterval)> onInterval;
        // What Sync now syncs through.
        Medium medium;
    };

    void buildUi();
    CloudCard buildCloudCard(CloudCardSpec spec);
    void retranslate();
    void restyle();
    void setBusy(bool busy);
    void paintSyncNowIcons();
    void showState();
    bool shown() const;
    std::optional<QString> requirePassword();
    QCoro::Task<> persistPasswordChoice(QString password);
    QCoro::Task<std::optional<PasswordHold>> holdPassword(QString password);
    // After a run: stores the password when it succeeded, or when it failed
    // on something else and no other password is remembered.
    QCoro::Task<> settlePassword(PasswordHold hold, std::exception_ptr failure);
    void onRememberChanged(bool remember);
    // One Wi-Fi session: as the host without a scanned code, else as the
    // client of the scanned host.
    QCoro::Task<> runLanSession(PasswordHold hold, std::optional<LanQrPayload> scanned);
    QCoro::Task<> finishLanRun(PasswordHold hold, SyncRunResult result);
    QCoro::Task<> showInfoDialog(QString title, QString body);

    ProviderContainer& m_container;
    std::shared_ptr<SyncService> m_service;
    std::shared_ptr<SyncRepository> m_state;
    std::shared_ptr<SyncPreferences> m_prefs;
    std::shared_ptr<BackupPasswordStorage> m_passwords;
    std::shared_ptr<SyncScreenMedia> m_media;
    std::shared_ptr<DeveloperModeActiveNotifier> m_developerMode;

    bool m_busy = false;
    // Turns the busy indicator that "Sync now" shows instead of its icon.
    QVariantAnimation m_busySpin;
    bool m_rememberChoice = true;
    std::optional<QString> m_folder;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_gdriveEmail;
    bool m_gdriveConfigured = false;
    bool m_icloudEnabled = false;
    // Until known, iCloud counts as available: the card only explains a
    // platform without it.
    bool m_icloudAvailable = true;
    std::optional<Instant> m_lastPushAt;
    std::optional<Instant> m_lastPullAt;
    PeriodicInterval m_gdriveIntervalValue = PeriodicInterval::none;
    PeriodicInterval m_icloudIntervalValue = PeriodicInterval::none;
    int m_loads = 0;

    BackAction* m_back = nullptr;
    AppBarTitle* m_title = nullptr;
    QLabel* m_intro = nullptr;
    SettingsCategorySection* m_passwordSection = nullptr;
    QLabel* m_passwordNote = nullptr;
    PasswordRow* m_passwordRow = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_rememberLine = nullptr;

    SyncMethodCard* m_lanCard = nullptr;
    QPushButton* m_lanHost = nullptr;
    QPushButton* m_lanScan = nullptr;

    QToolButton* m_gdriveHelp = nullptr;
    CloudCard m_gdrive;
    CloudCard m_icloud;

    SyncMethodCard* m_folderCard = nullptr;
    QLabel* m_folderHeading = nullptr;
    QLabel* m_folderPath = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_syncFolder = nullptr;

    SettingsCategorySection* m_maintenance = nullptr;
    SettingsNavigationTile* m_reviewTile = nullptr;
    SettingsNavigationTile* m_restoreTile = nullptr;

    QWidget* m_activity = nullptr;
    QLabel* m_activityHeading = nullptr;
    QLabel* m_pushIcon = nullptr;
    QLabel* m_pullIcon = nullptr;
    QLabel* m_lastPush = nullptr;
    QLabel* m_lastPull = nullptr;
};

} // namespace velkaris
