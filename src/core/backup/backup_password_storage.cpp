/*
 * Builds the shared password checks on the virtual read and write calls and creates the file-based
 * implementation.
 */
#include "core/backup/backup_password_storage.h"

#include "core/files/app_directories.h"
#include "core/backup/desktop_file_backup_password_storage.h"
#include "platform/key_store.h"

namespace velkaris {

QCoro::Task<bool> BackupPasswordStorage::hasPassword() {
    auto reading = readPassword();
    const std::optional<QString> password = co_await std::move(reading);
    // An empty stored password counts as none.
    co_return password && !password->isEmpty();
}

QCoro::Task<> BackupPasswordStorage::persistRememberChoice(QString password, bool remember) {
    if (!remember || password.isEmpty())
        co_return;
    auto writing = writePassword(std::move(password));
    co_await std::move(writing);
}

// The support folder is resolved once, when the object is made, and passed on as a plain path.
std::shared_ptr<BackupPasswordStorage> BackupPasswordStorage::forPlatform(Ref& ref) {
    return std::make_shared<DesktopFileBackupPasswordStorage>(
        ref.watch(keyStoreProvider), ref.watch(appDirectoriesProvider)->applicationSupport());
}

} // namespace velkaris
