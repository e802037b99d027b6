#pragma once

// A developer tool: decrypts a backup file with the typed password and shows
// what it holds (head, counts, integrity warnings, most used tags and every
// entry) without importing anything. The file comes from the open dialog, from
// the backups this device knows, or from the route's "path", which is analysed
// as soon as the remembered password is filled in. Outside developer mode only
// a hint shows.

#include "core/di/provider_container.h"
#include "features/backup/domain/backup_bundle_analysis.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QAction;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class BackupActionButton;
class BackupAnalysisEntryList;
class BackupKnownFileCard;
class BackupKnownFileList;
class BackupPasswordStorage;
class BackupRegistry;
class BackupService;
class DeveloperModeActiveNotifier;
class FlowLayout;
class PasswordRow;

// Opens the analysis above the current page; with a non-empty `path` that
// file is analysed at once.
void openBackupAnalyzeScreen(ProviderContainer& container, const std::optional<QString>& path = std::nullopt);

class BackupAnalyzeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinPasswordLength = 8;

    BackupAnalyzeScreen(ProviderContainer& container, std::optional<QString> path, QWidget* parent = nullptr);
    ~BackupAnalyzeScreen() override;

    // Reads, decrypts and analyses the file with the typed password.
    QCoro::Task<> analyzePath(QString path);
    // The open dialog, then the analysis of the picked file; a cancelled
    // pick keeps what is shown.
    QCoro::Task<> chooseFile();

    bool isBusy() const { return m_busy; }
    bool isStarted() const { return m_started; }
    const std::shared_ptr<const BackupBundleAnalysis>& analysis() const { return m_analysis; }
    const std::optional<QString>& analyzedPath() const { return m_analyzedPath; }

    // For tests and screenshots.
    QLineEdit* passwordField() const { return m_password; }
    BackupActionButton* chooseButton() const { return m_choose; }
    QToolButton* reloadButton() const { return m_reload; }
    QLabel* developerHint() const { return m_hint; }
    QList<BackupKnownFileCard*> knownBackupCards() const;
    QWidget* summaryCard() const { return m_summaryCard; }
    QWidget* integrityCard() const { return m_integrityCard; }
    QWidget* tagsSection() const { return m_tagsSection; }
    BackupAnalysisEntryList* entryList() const { return m_entryList; }
    QLabel* entriesHeading() const { return m_entriesHeading; }
    QStringList summaryLines() const;
    QStringList integrityLines() const;
    QStringList tagChipTexts() const;

Q_SIGNALS:
    // The start-up reads are done (and a given path's analysis has begun).
    void started();
    // The file opened with the password; the analysis follows.
    void bundleDecoded();
    // An analysis is on screen, or an attempt ended without one.
    void analysisFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void retranslate();
    void restyle();
    void setBusy(bool busy);
    void showDeveloperMode();
    void showKnownBackups(const QStringList& paths);
    void showAnalysis();
    void fillSummary(const BackupBundleAnalysis& a);
    void fillIntegrity(const BackupBundleAnalysis& a);
    void fillTags(const BackupBundleAnalysis& a);
    QCoro::Task<> start(std::optional<QString> path);
    // Without a path the open dialog picks the file.
    QCoro::Task<> analyze(std::optional<QString> path);

    ProviderContainer& m_container;
    std::shared_ptr<BackupPasswordStorage> m_passwords;
    std::shared_ptr<BackupRegistry> m_registry;
    std::shared_ptr<BackupService> m_service;
    std::shared_ptr<DeveloperModeActiveNotifier> m_developerMode;

    bool m_busy = false;
    bool m_started = false;
    std::shared_ptr<const BackupBundleAnalysis> m_analysis;
    std::optional<QString> m_analyzedPath;

    BackAction* m_back = nullptr;
    AppBarTitle* m_title = nullptr;
    QToolButton* m_reload = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_intro = nullptr;
    PasswordRow* m_passwordRow = nullptr;
    QLineEdit* m_password = nullptr;
    BackupActionButton* m_choose = nullptr;
    BackupKnownFileList* m_known = nullptr;
    QWidget* m_summaryCard = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QVBoxLayout* m_summaryLines = nullptr;
    QWidget* m_integrityCard = nullptr;
    QLabel* m_integrityTitle = nullptr;
    QVBoxLayout* m_integrityLines = nullptr;
    QWidget* m_tagsSection = nullptr;
    QLabel* m_tagsHeading = nullptr;
    FlowLayout* m_tagChips = nullptr;
    QLabel* m_entriesHeading = nullptr;
    BackupAnalysisEntryList* m_entryList = nullptr;
};

} // namespace velkaris
