/*
 * Holds the state, services and child widgets of a QWidget whose longer work runs as QCoro
 * coroutines. Loading, saving, restoring and recounting return a QCoro::Task, so they can suspend
 * and let the event loop run, while mode, busy flag and last counts stay in members that the other
 * methods can read meanwhile. The services are held by shared pointers, the container by plain
 * reference, and the widgets by raw pointers that start null. Members begin with defaults, so a
 * caller that needs loaded values has to wait for loadState() or stateLoaded().
 */
#pragma once

// The one screen for backups: write an encrypted backup file, restore one,
// type (and optionally remember) the backup password, choose the schedule of
// automatic backups, and in developer mode open the backup analysis. Two
// modes, save and restore, share the password section; the whole content
// scrolls as one column.

#include "core/di/provider_container.h"
#include "core/settings/periodic_interval.h"
#include "core/backup/backup_entry_counts.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

// Names alone are enough here because the header only stores and returns pointers; code that calls
// into these widgets must include their own headers.
class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class BackupActionButton;
class BackupKnownFileCard;
class BackupKnownFileList;
class BackupPasswordStorage;
class BackupPreferences;
class BackupRegistry;
class BackupService;
class DeveloperModeActiveNotifier;
class PasswordRow;
class PeriodicIntervalDropdown;
class SettingsCategorySection;

class BackupScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { save, restore };
    // Counted in characters of a QString if compared with its size(), which means UTF-16 units: an
    // emoji outside the basic plane counts as 2 of the 8.
    static constexpr int kMinPasswordLength = 8;

    explicit BackupScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~BackupScreen() override;

    Mode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    void setMode(Mode mode);
    // The actions of the main buttons and of a known backup's card.
    QCoro::Task<> saveBackup();
    // The path is taken by value, so the coroutine frame owns its copy and the caller's string may
    // go away while the task is suspended. A reference here could dangle after the first co_await.
    QCoro::Task<> restoreBackup(std::optional<QString> knownPath = std::nullopt);
    // Reads password, preferences, counts and known backups again.
    QCoro::Task<> loadState();

    // For tests and screenshots.
    QLineEdit* passwordField() const { return m_password; }
    QLabel* passwordError() const { return m_passwordError; }
    QCheckBox* rememberBox() const { return m_remember; }
    QCheckBox* includeTrashBox() const { return m_includeTrash; }
    QLabel* countsLabel() const { return m_countsLine; }
    QLabel* revisionLabel() const { return m_revisionLine; }
    QLabel* lastLocationLabel() const { return m_location; }
    QWidget* countsCard() const { return m_countsCard; }
    BackupActionButton* createButton() const { return m_create; }
    BackupActionButton* chooseButton() const { return m_choose; }
    QPushButton* saveModeButton() const { return m_saveMode; }
    QPushButton* restoreModeButton() const { return m_restoreMode; }
    QPushButton* analyzeButton() const { return m_analyze; }
    PeriodicIntervalDropdown* intervalDropdown() const { return m_interval; }
    // The list is a copy but its elements point to the live cards, so the pointers must not be
    // used once those widgets are destroyed.
    QList<BackupKnownFileCard*> knownBackupCards() const;
    int loadCount() const { return m_loads; }

Q_SIGNALS:
    // After each completed load of the state (tests wait for it).
    void stateLoaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void retranslate();
    void restyle();
    void setBusy(bool busy);
    void showPasswordProblem(const QString& message);
    // An empty optional means that no counts are known, which differs from counts that are all
    // zero.
    void showCounts(const std::optional<BackupEntryCounts>& counts);
    void showKnownBackups(const QStringList& paths);
    void showLocation();
    void onIncludeTrashChanged(bool include);
    void onRememberChanged(bool remember);
    void onAutoIntervalChanged(PeriodicInterval interval);
    void openAnalysis(const std::optional<QString>& path);
    void leaveScreen();
    // Other events can run whenever this is suspended, so a member read before a co_await may hold
    // another value after it.
    QCoro::Task<> recount();

    // Only a reference, so the container must outlive the screen.
    ProviderContainer& m_container;
    // Shared ownership keeps these five objects alive for as long as the screen holds them, even
    // if another owner lets go first.
    std::shared_ptr<BackupPasswordStorage> m_passwords;
    std::shared_ptr<BackupPreferences> m_prefs;
    std::shared_ptr<BackupRegistry> m_registry;
    std::shared_ptr<BackupService> m_service;
    std::shared_ptr<DeveloperModeActiveNotifier> m_developerMode;

    Mode m_mode = Mode::save;
    bool m_busy = false;
    bool m_includeTrashChoice = true;
    std::optional<QString> m_lastExportDirectory;
    // Empty until counts have been stored, so check it before reading the value.
    std::optional<BackupEntryCounts> m_counts;
    int m_loads = 0;

    // Null until the widgets are created; nothing may dereference these pointers before that.
    BackAction* m_back = nullptr;
    AppBarTitle* m_title = nullptr;
    QLabel* m_intro = nullptr;
    QPushButton* m_saveMode = nullptr;
    QPushButton* m_restoreMode = nullptr;
    SettingsCategorySection* m_privacy = nullptr;
    PasswordRow* m_passwordRow = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordError = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_rememberLine = nullptr;
    QWidget* m_savePart = nullptr;
    QWidget* m_countsCard = nullptr;
    QLabel* m_countsLine = nullptr;
    QLabel* m_includesLine = nullptr;
    QLabel* m_revisionLine = nullptr;
    QCheckBox* m_includeTrash = nullptr;
    QLabel* m_includeTrashLine = nullptr;
    QLabel* m_locationHeading = nullptr;
    QLabel* m_location = nullptr;
    PeriodicIntervalDropdown* m_interval = nullptr;
    QLabel* m_intervalNote = nullptr;
    BackupActionButton* m_create = nullptr;
    QWidget* m_restorePart = nullptr;
    QLabel* m_restoreText = nullptr;
    BackupKnownFileList* m_known = nullptr;
    BackupActionButton* m_choose = nullptr;
    QPushButton* m_analyze = nullptr;
};

} // namespace velkaris
