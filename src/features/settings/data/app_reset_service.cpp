/*
 * Erases the user's data in a fixed order: remote and local sync data, backups, attachment files,
 * the database, the PIN and finally the settings. The order matters because the early steps depend
 * on what the later ones remove: the sync state names the folders to delete, and the backup
 * registry and preferences name the backup places. Helpers for the optional parts run only when
 * their option is set.
 */
#include "features/settings/data/app_reset_service.h"

#include "core/database/app_database.h"
#include "core/debug/velkaris_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace velkaris {

namespace app_reset_service_impl {

// Rethrows the captured exception to get at its type, so it needs a non-null pointer, as
// std::current_exception gives inside a handler.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// A missing text and an empty one both count as not configured.
bool filled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace app_reset_service_impl
using namespace app_reset_service_impl;

// The sync state is read before anything is deleted, as its folder path and Drive id are needed
// for the sync deletions. Settings come last: resetSettings clears the registry and the export
// directory that deleteBackups reads, and signs out of the account whose Drive files are to be
// deleted.
QCoro::Task<> AppResetService::eraseAllData(EraseAllDataOptions options) {
    const SyncState state = co_await m.syncRepository->getOrCreateState();
    if (options.deleteSyncFolders)
        co_await deleteSyncFolders(state.syncFolderPath, state.gdriveFolderId, state.icloudSyncEnabled);
    if (options.deleteBackups) deleteBackups();
    co_await m.attachments->deleteAllFiles();
    co_await AppDatabase::wipeAllUserData(*m.database);
    co_await m.privatePin->clearPin();
    if (options.resetSyncAndBackupSettings) co_await resetSettings();
    VelkarisLog::i(kLogTag, QStringLiteral("all local data erased"));
}

// The parameters are taken by value so that they live in the coroutine across its suspensions.
QCoro::Task<> AppResetService::deleteSyncFolders(std::optional<QString> folderPath,
                                                 std::optional<QString> driveFolderId, bool icloudOn) {
    // Three independent places: one that fails leaves the others to go.
    if (filled(folderPath)) {
        try {
            co_await m.folderTransport->deleteSyncDirectory(*folderPath);
        } catch (...) {
            VelkarisLog::w(kLogTag, QStringLiteral("Local sync folder delete failed: ") + describe(std::current_exception()));
        }
    }
    if (filled(driveFolderId)) {
        try {
            co_await m.gdriveTransport->deleteAllSyncFiles(*driveFolderId);
        } catch (...) {
            VelkarisLog::w(kLogTag, QStringLiteral("Google Drive sync delete failed: ") + describe(std::current_exception()));
        }
    }
    if (icloudOn) {
        try {
            co_await m.icloudTransport->deleteAllSyncFiles();
        } catch (...) {
            VelkarisLog::w(kLogTag, QStringLiteral("iCloud sync delete failed: ") + describe(std::current_exception()));
        }
    }
}

// Covers registered backups first, then sweeps the last export directory and the automatic backup
// folder for files by name. A folder that is both is swept once.
void AppResetService::deleteBackups() {
    m.backupRegistry->deleteAllRegistered();
    QStringList directories;
    if (const auto exportDir = m.backupPreferences->lastExportDirectory(); filled(exportDir))
        directories << *exportDir;
    // With an empty base, the automatic folder would become a relative path and point into the
    // working directory.
    if (!m.applicationSupport.isEmpty()) {
        const QString autoFolder = QDir(m.applicationSupport).filePath(kAutoBackupFolder);
        if (!directories.contains(autoFolder)) directories << autoFolder;
    }
    for (const QString& directory : directories) deleteTarvoFilesInDirectory(directory);
}

// Matching ignores case: "Velkaris-Backup-1.TARVO" goes, "notes.tarvo" stays. Listing system
// entries also brings up dangling links on Unix, along with pipes and sockets, which the
// file-or-link test then skips.
void AppResetService::deleteTarvoFilesInDirectory(const QString& path) {
    QDir dir(path);
    if (!dir.exists()) return;
    // Direct entries only; a subfolder named like a backup stays.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName().toLower();
        if (!name.startsWith(QLatin1String("velkaris-backup")) || !name.endsWith(QLatin1String(".tarvo"))) continue;
        // A link is removed itself; its target is never followed.
        if (!entry.isFile() && !entry.isSymLink()) continue;
        // One that cannot go is left; the others still go.
        QFile::remove(entry.filePath());
    }
}

// Each clearing that reports failure throws, so the steps after it do not run while those before
// it stay done.
QCoro::Task<> AppResetService::resetSettings() {
    if (!m.backupPreferences->clearAll()) throw std::runtime_error("the backup settings could not be cleared");
    if (!m.syncPreferences->clearAll()) throw std::runtime_error("the sync settings could not be cleared");
    if (!m.backupRegistry->clearRegistry()) throw std::runtime_error("the backup list could not be cleared");
    co_await m.backupPassword->clearPassword();
    // The e-mails waiting for approval live in a file of their own: emptied in
    // memory first (so nothing writes them back), then the file goes.
    co_await m.pendingEmails->load();
    m.pendingEmails->replace({});
    m.pendingEmails->flush();
    const QString queue = m.pendingEmails->filePath();
    // A queue file that does not exist is no failure; only one that resists removal is.
    if (QFile::exists(queue) && !QFile::remove(queue))
        throw std::runtime_error("the queued e-mails could not be deleted");
    // A failed sign-out is only logged, so it cannot turn the finished local reset into an error.
    try {
        co_await m.gdriveAuth->signOut();
    } catch (...) {
        VelkarisLog::w(kLogTag,
                       QStringLiteral("Google sign-out during erase failed: ") + describe(std::current_exception()));
    }
}

} // namespace velkaris
