/*
 * Makes a backup without the user's help once the chosen interval has passed. A tick checks that a
 * run is due and that a password and folder exist, then exports under the background task lock,
 * records the result and deletes older automatic backups. If the folder refuses access, the export
 * moves to a folder in the application's own area and stays there for later runs. One flag keeps
 * runs from overlapping, and the shared activity state carries the progress on show.
 */
#include "features/backup/data/backup_auto_runner.h"

#include "core/debug/velkaris_log.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "core/tasks/background_task_activity.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/off_thread.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "features/backup/data/backup_service.h"
#include "features/backup/domain/backup_export_exception.h"
#include "shared/utils/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velkaris {

namespace backup_auto_runner_detail {

const QString kLogTag = QStringLiteral("BackupAutoRunner");

// Fixed marks for each phase, not a measured share of the work; a value without a case gives 0.
int percentForBackupPhase(BackupPhase phase) {
    switch (phase) {
    case BackupPhase::collecting:
        return 15;
    case BackupPhase::encrypting:
        return 45;
    case BackupPhase::writing:
        return 75;
    case BackupPhase::finalizing:
        return 92;
    }
    return 0;
}

bool isPermissionCode(int code) {
    // EPERM and EACCES.
    return code == 1 || code == 13;
}

} // namespace backup_auto_runner_detail

// An empty `exporter` is allowed: exportInto then uses the backup service.
BackupAutoRunner::BackupAutoRunner(ProviderContainer* container, Exporter exporter)
    : ForegroundAutoRunner(kPeriod), m_container(container), m_exporter(std::move(exporter)) {}

// The cheap tests come first and end the tick without a trace. Once m_running is set, every way
// out has to reset it, or no later tick would get past the first test.
QCoro::Task<> BackupAutoRunner::tick() {
    using namespace backup_auto_runner_detail;
    if (m_running || !m_container)
        co_return;
    ProviderContainer& c = *m_container;
    // The due test reads only the preference store: a tick that is not due
    // never touches the key store or the database.
    const auto prefs = c.read(backupPreferencesProvider);
    const PeriodicInterval interval = prefs->autoInterval();
    if (interval == PeriodicInterval::none)
        co_return;
    // Read once, so that the due test, the stored run time, the file name and the success record
    // all speak of the same instant, however long the export takes.
    const Instant now = c.read(clockProvider)->now();
    if (!PeriodicIntervalCodec::isDue(interval, prefs->lastAutoRun(), now))
        co_return;

    // Set before the first wait: a timer firing meanwhile ends above.
    m_running = true;
    std::optional<QString> password;
    // A failed read ends the run before the last run time is stored, so the backup stays due and
    // the next tick tries again.
    try {
        auto reading = c.read(backupPasswordStorageProvider)->readPassword();
        password = co_await std::move(reading);
    } catch (...) {
        VelkarisLog::e(kLogTag, QStringLiteral("Auto backup failed"), std::current_exception());
        m_running = false;
        co_return;
    }
    const std::optional<QString> folder = prefs->lastExportDirectory();
    // A missing password or folder also leaves the run time alone: the backup starts at the first
    // tick after both are set, not an interval later.
    if (!password || password->isEmpty() || !folder || folder->isEmpty()) {
        m_running = false;
        co_return;
    }

    // From here on there is no early return; success and both handlers below go on to the clearing
    // at the end.
    setAutoBackupVisible();
    // The run's settings reach the file through the store's background
    // writer: a flush to disk on the interface thread can take longer than a
    // frame while other programs write.
    PreferenceStore& store = *c.read(sharedPreferencesProvider);
    try {
        // Before the backup itself, so that a failed or empty run also waits
        // for the next interval.
        {
            // The inner braces end the burst before the first wait, so it is not held open during
            // the export.
            const PreferenceStore::Burst burst(store);
            prefs->setLastAutoRun(now);
        }
        // Local time to the minute: a run at 14:07 gets a name ending in "-1407.tarvo".
        // pruneAutoBackups knows automatic backups by this prefix and ending, so they must change
        // together.
        const QString fileName = kFilePrefix +
                                 now.toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
                                 QStringLiteral(".tarvo");
        VelkarisLog::i(kLogTag, QStringLiteral("Auto backup started"));
        const auto lock = c.read(backgroundTaskLockProvider);
        const QString pass = *password;
        // The lambda is not a coroutine itself; it hands its copies to one that takes them by
        // value. The running export therefore does not depend on the captures of a function object
        // that may be gone by then.
        std::function<QCoro::Task<QString>()> job = [this, fileName, pass] {
            return runAutoExportWithFallback(fileName, pass);
        };
        auto running = lock->run<QString>(kJobName, std::move(job));
        // The file really written, which may lie in the fallback folder; registering and pruning
        // therefore go by this path and not by `folder`.
        const QString path = co_await std::move(running);
        reportBackupProgress(BackupProgress::finalizing());
        // Lets the deferred report reach the status label before the
        // remaining steps, which may finish without another wait.
        auto settling = yieldToUi(UiYieldPriority::interactive);
        co_await std::move(settling);
        {
            const PreferenceStore::Burst burst(store);
            c.read(backupRegistryProvider)->registerPath(path);
            // Kept apart from the last run time, which failed and empty runs set too.
            prefs->recordSuccessfulBackup(now);
        }
        // Listing the folder is disk work: off the interface thread.
        auto pruning = [folder = QFileInfo(path).absolutePath()] { pruneAutoBackups(folder); };
        // The lambda holds a copy of the folder name and not the runner, so the other thread
        // touches no member. Pruning follows the records above, so an error in it cannot undo
        // them.
        auto pruned = runOffThread(std::move(pruning));
        co_await std::move(pruned);
        VelkarisLog::i(kLogTag, QStringLiteral("Auto backup finished: ") + path);
    } catch (const BackupExportException&) {
        // Nothing to back up: silent; the run still counts for the interval.
    } catch (...) {
        VelkarisLog::e(kLogTag, QStringLiteral("Auto backup failed"), std::current_exception());
    }
    // Reached after success, an empty run and a failure alike. Clearing the activity also makes
    // progress reports still in the queue drop out.
    clearAutoBackupVisible();
    m_running = false;
}

// The strings are taken by value because a coroutine can outlive the caller's variables across its
// waits.
QCoro::Task<QString> BackupAutoRunner::exportInto(QString directory, QString fileName, bool includeTrashed,
                                                  QString password) {
    ProgressCallback onProgress = [this](const BackupProgress& p) { reportBackupProgress(p); };
    if (m_exporter) {
        auto exporting = m_exporter(std::move(directory), std::move(fileName), includeTrashed,
                                    std::move(onProgress), std::move(password));
        QString path = co_await std::move(exporting);
        co_return path;
    }
    const auto service = m_container->read(backupServiceProvider);
    auto exporting = service->exportToPath(std::move(directory), std::move(fileName), includeTrashed,
                                           std::move(onProgress), std::move(password));
    QString path = co_await std::move(exporting);
    co_return path;
}

// Tries the saved folder, then at most once the fallback folder. An error from the second try goes
// straight to the caller.
QCoro::Task<QString> BackupAutoRunner::runAutoExportWithFallback(QString fileName, QString password) {
    using namespace backup_auto_runner_detail;
    const auto prefs = m_container->read(backupPreferencesProvider);
    // Read again when the job runs, so a folder changed since the test in tick is the one used.
    const QString folder = prefs->lastExportDirectory().value_or(QString());
    const bool includeTrashed = prefs->includeTrashedInExport();
    // Carries the error out of the handler, because co_await is not allowed inside a catch block.
    std::exception_ptr failure;
    try {
        // The name and password are copied, not moved, since a second try needs them again.
        auto exporting = exportInto(folder, fileName, includeTrashed, password);
        QString path = co_await std::move(exporting);
        co_return path;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString fallback = fallbackDirectory();
    // Other errors would not be cured by another folder, and the same folder would only fail
    // again. Rethrowing the stored exception keeps its type, which tick needs to tell an empty
    // backup from a failure.
    if (!isPermissionDenied(failure) || folder == fallback)
        std::rethrow_exception(failure);
    VelkarisLog::w(
        kLogTag,
        QStringLiteral("No write access to \"%1\"; switching auto-backup to \"%2\".").arg(folder, fallback));
    // Manual backups then also start there.
    {
        // Stored before the second try, so the switch remains even if that fails, and the next run
        // starts in the fallback folder.
        const PreferenceStore::Burst burst(*m_container->read(sharedPreferencesProvider));
        prefs->setLastExportDirectory(fallback);
    }
    auto exporting = exportInto(fallback, fileName, includeTrashed, password);
    QString path = co_await std::move(exporting);
    co_return path;
}

QString BackupAutoRunner::fallbackDirectory() const {
    // filePath only joins the names; it does not create the folder.
    return QDir(m_container->read(appDirectoriesProvider)->applicationSupport())
        .filePath(kFallbackFolderName);
}

// Rethrows the stored error to sort it by type. std::system_error must be caught before its base
// std::exception, or its code would never be looked at. A null pointer counts as no permission
// error.
bool BackupAutoRunner::isPermissionDenied(const std::exception_ptr& error) {
    using namespace backup_auto_runner_detail;
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        if (isPermissionCode(e.code().value()))
            return true;
        const QString text = QString::fromLocal8Bit(e.what()).toLower();
        return text.contains(QStringLiteral("permission denied")) ||
               text.contains(QStringLiteral("operation not permitted"));
    } catch (const std::exception& e) {
        // Without a code only the message is left: "Open failed: Permission denied" matches once
        // it is in lower case.
        const QString text = QString::fromLocal8Bit(e.what()).toLower();
        return text.contains(QStringLiteral("permission denied")) ||
               text.contains(QStringLiteral("operation not permitted"));
    } catch (...) {
        return false;
    }
}

// Keeps the newest automatic backups in `folder` and deletes the rest; a missing folder is no
// error.
void BackupAutoRunner::pruneAutoBackups(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Throws because an unreadable folder would otherwise list as empty and look as if there were
    // nothing to prune.
    if (!dir.isReadable())
        throw std::runtime_error(QStringLiteral("Cannot list %1").arg(folder).toStdString());
    QFileInfoList autos;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Both prefix and ending must fit, so files with other names in the same folder are left
        // alone.
        if (info.fileName().startsWith(kFilePrefix) &&
            info.filePath().toLower().endsWith(QStringLiteral(".tarvo")))
            autos.append(info);
    }
    // Newest first by modification time, not by the time in the name; files of equal time keep
    // their listed order.
    std::stable_sort(autos.begin(), autos.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    // Starts behind the files to keep: with a limit of 3 and five files, indexes 3 and 4 go. With
    // no more files than the limit the loop does not run.
    for (qsizetype i = kKeptAutoBackups; i < autos.size(); ++i)
        QFile::remove(autos[i].filePath()); // a failed deletion is ignored
}

// Shows the collecting phase at once, at 15 percent, before the exporter has reported anything.
void BackupAutoRunner::setAutoBackupVisible() {
    BackgroundTaskActivityChanges changes;
    changes.autoBackupRunning = true;
    changes.backupProgressPercent = backup_auto_runner_detail::percentForBackupPhase(BackupPhase::collecting);
    changes.backupPhase = BackupPhase::collecting;
    const auto activity = m_container->read(backgroundTaskActivityProvider);
    activity->setState(activity->state().copyWith(changes));
}

void BackupAutoRunner::clearAutoBackupVisible() {
    BackgroundTaskActivityChanges changes;
    changes.autoBackupRunning = false;
    changes.clearBackupProgress = true;
    const auto activity = m_container->read(backgroundTaskActivityProvider);
    activity->setState(activity->state().copyWith(changes));
}

void BackupAutoRunner::reportBackupProgress(const BackupProgress& progress) {
    // Deferred to the next event-loop turn; dropped when the runner is gone
    // (the context object) or the run has cleared its activity.
    const BackupPhase phase = progress.phase;
    // Only the phase is captured, by value, because `progress` may be gone when the queued call
    // runs in the runner's thread.
    QMetaObject::invokeMethod(
        this,
        [this, phase] {
            if (!m_container)
                return;
            const auto activity = m_container->read(backgroundTaskActivityProvider);
            // Without this test a report queued just before the end would put a percentage back
            // after the run was cleared.
            if (!activity->state().autoBackupRunning)
                return;
            BackgroundTaskActivityChanges changes;
            changes.backupProgressPercent = backup_auto_runner_detail::percentForBackupPhase(phase);
            changes.backupPhase = phase;
            activity->setState(activity->state().copyWith(changes));
        },
        Qt::QueuedConnection);
}

} // namespace velkaris
