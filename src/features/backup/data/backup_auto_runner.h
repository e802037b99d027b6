#pragma once

// Writes an automatic backup when its interval is due: into the last export
// folder with the remembered password, or into the private "auto-backups"
// folder when that folder may not be written. Keeps only the two newest
// automatic files of the folder it wrote into.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"
#include "features/backup/domain/backup_progress.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>

namespace velkaris {

class BackupAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{60};
    static inline const QString kJobName = QStringLiteral("auto-backup");
    static inline const QString kFilePrefix = QStringLiteral("velkaris-backup-auto-");
    static inline const QString kFallbackFolderName = QStringLiteral("auto-backups");
    // How many automatic files a folder keeps.
    static constexpr int kKeptAutoBackups = 2;

    using ProgressCallback = std::function<void(const BackupProgress&)>;
    // Writes the backup into a folder and returns the file's path (the backup
    // service's export; tests put in a writer that fails).
    using Exporter =
        std::function<QCoro::Task<QString>(QString directory, QString fileName, bool includeTrashed,
                                           ProgressCallback onProgress, QString password)>;

    // Without a container only subclasses (test doubles) are usable.
    explicit BackupAutoRunner(ProviderContainer* container = nullptr, Exporter exporter = {});
    ~BackupAutoRunner() override = default;

    // One check, and one automatic backup when due. Never throws; failures
    // are logged.
    virtual QCoro::Task<> tick();
    bool isRunning() const { return m_running; }

    // An operating-system error 1 or 13, or a text that says so.
    static bool isPermissionDenied(const std::exception_ptr& error);
    // Deletes all but the newest automatic files of `folder`. Throws when the
    // folder cannot be listed.
    static void pruneAutoBackups(const QString& folder);

protected:
    void onForegroundTimer() override { tick(); }

private:
    QCoro::Task<QString> runAutoExportWithFallback(QString fileName, QString password);
    QCoro::Task<QString> exportInto(QString directory, QString fileName, bool includeTrashed,
                                    QString password);
    QString fallbackDirectory() const;
    void setAutoBackupVisible();
    void clearAutoBackupVisible();
    // Applied one event-loop turn later, and only while the run is shown.
    void reportBackupProgress(const BackupProgress& progress);

    ProviderContainer* m_container;
    Exporter m_exporter;
    bool m_running = false;
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<BackupAutoRunner> backupAutoRunnerProvider{
    "backupAutoRunnerProvider", [](Ref& ref) {
        auto runner = std::make_shared<BackupAutoRunner>(&ref.container());
        ref.onDispose([runner] { runner->stopForegroundTimer(); });
        return runner;
    }};

} // namespace velkaris
