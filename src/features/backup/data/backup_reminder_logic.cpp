/*
 * Finds the time of the last backup and decides whether it lies too far back. The lookup answers
 * from the preferences when it can; otherwise a worker reads the modification times of the
 * registered files and the newest is stored, so later calls skip the disk. Its result fits
 * isOverdue, where none counts as overdue.
 */
#include "features/backup/data/backup_reminder_logic.h"

#include "core/tasks/off_thread.h"

#include <QDateTime>
#include <QFileInfo>

namespace velkaris {

bool BackupReminderLogic::isOverdue(const std::optional<Instant>& lastBackup, Instant now) {
    if (!lastBackup)
        return true;
    // A difference of 604,800,000,000 microseconds is still false, one more is true. A backup time
    // later than now gives a negative difference and is not overdue.
    return now.micros() - lastBackup->micros() > kOverdueAfterMicros;
}

QCoro::Task<std::optional<Instant>>
BackupReminderLogic::resolveLastSuccessfulBackup(std::shared_ptr<BackupPreferences> prefs,
                                                 std::shared_ptr<BackupRegistry> registry) {
    if (const std::optional<Instant> recorded = prefs->lastSuccessfulBackupAt())
        co_return recorded;
    // Looking at the files is disk work: off the interface thread.
    auto newestFile = [paths = registry->paths()]() -> std::optional<std::int64_t> {
        std::optional<std::int64_t> newest;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (!info.isFile())
                continue;
            const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
            if (!modified.isValid())
                continue;
            const std::int64_t ms = modified.toMSecsSinceEpoch();
            // On equal times the earlier path wins.
            if (!newest || ms > *newest)
                newest = ms;
        }
        return newest;
    };
    auto looking = runOffThread(std::move(newestFile));
    const std::optional<std::int64_t> newest = co_await std::move(looking);
    if (!newest)
        co_return std::nullopt;
    const Instant found = Instant::fromMillis(*newest);
    prefs->setLastSuccessfulBackupAt(found);
    co_return found;
}

} // namespace velkaris
