#pragma once

// Where the user sets up and starts synchronisation between devices: the
// shared sync password (remembered or not), the folder card with its folder
// choice and "Sync now", in developer mode the restore from sync storage,
// and the times of the last push and pull. While an action runs every
// control but the password's eye is disabled, the back button too.

#include "core/di/provider_container.h"
#include "features/sync/domain/sync_restore_result.h"
#include "features/sync/domain/sync_run_result.h"
#include "shared/utils/instant.h"

#include <QCoroTask>
#include <QVariantAnimation>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velkaris {

class AppBarTitle;
class BackAction;
class BackupPasswordStorage;
class DeveloperModeActiveNotifier;
class PasswordRow;
class SettingsCategorySection;
class SyncMethodCard;
class SyncRepository;
class SyncService;

class SyncScreen : public QWidget {
    Q_OBJECT
public:
    explicit SyncScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SyncScreen() override;

    bool isBusy() const { return m_busy; }
    QCoro::Task<> loadState();
    QCoro::Task<> syncFolder();
    QCoro::Task<> pickFolder();
    QCoro::Task<> restoreFromSyncStorage();

    // "Never" without a time; else the local date and time in the locale's form.
    static QString formatWhen(const std::optional<Instant>& when);
    // The notice of a finished run.
    static QString syncResultText(const SyncRunResult& result);
    // The notice of a failed folder sync; none for a cancel.
    static std::optional<QString> folderSyncFailureText(std::exception_ptr failure);

    // For tests and screenshots.
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    QPushButton* syncFolderButton() const { return m_syncFolder; }
    QPushButton* restoreButton() const { return m_restore; }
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
    void buildUi();
    void retranslate();
    void restyle();
    void setBusy(bool busy);
    void paintSyncNowIcon();
    void showState();
    std::optional<QString> requirePassword();
    QCoro::Task<> persistPasswordChoice(QString password);
    void onRememberChanged(bool remember);

    ProviderContainer& m_container;
    std::shared_ptr<SyncService> m_service;
    std::shared_ptr<SyncRepository> m_state;
    std::shared_ptr<BackupPasswordStorage> m_passwords;
    std::shared_ptr<DeveloperModeActiveNotifier> m_developerMode;

    bool m_busy = false;
    // Turns the busy indicator that "Sync now" shows instead of its icon.
    QVariantAnimation m_busySpin;
    bool m_rememberChoice = true;
    std::optional<QString> m_folder;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_driveEmail;
    bool m_icloudEnabled = false;
    std::optional<Instant> m_lastPushAt;
    std::optional<Instant> m_lastPullAt;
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
    SyncMethodCard* m_folderCard = nullptr;
    QLabel* m_folderHeading = nullptr;
    QLabel* m_folderPath = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_syncFolder = nullptr;
    SettingsCategorySection* m_maintenance = nullptr;
    QPushButton* m_restore = nullptr;
    QWidget* m_activity = nullptr;
    QLabel* m_activityHeading = nullptr;
    QLabel* m_pushIcon = nullptr;
    QLabel* m_pullIcon = nullptr;
    QLabel* m_lastPush = nullptr;
    QLabel* m_lastPull = nullptr;
};

} // namespace velkaris
