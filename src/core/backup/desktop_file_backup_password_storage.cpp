/*
 * Keeps the backup password in a file handled by DeviceKeyPasswordFile, to which each operation
 * delegates. Reading gives the caller an empty optional for each outcome other than loaded,
 * without saying why. Removal is stricter and throws when the file reports failure. Log lines name
 * the outcome, never the password.
 */
#include "core/backup/desktop_file_backup_password_storage.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

namespace backup_password_detail {

const QString kLogTag = QStringLiteral("BackupPassword");

} // namespace backup_password_detail

DesktopFileBackupPasswordStorage::DesktopFileBackupPasswordStorage(std::shared_ptr<KeyStore> keyStore,
                                                                   QString applicationSupport)
    : m_file(std::move(keyStore), std::move(applicationSupport), QStringLiteral("backup")) {}

QString DesktopFileBackupPasswordStorage::passwordFilePath() const { return m_file.filePath(); }

QCoro::Task<std::optional<QString>> DesktopFileBackupPasswordStorage::readPassword() {
    using namespace backup_password_detail;
    using Outcome = DeviceKeyPasswordFile::Outcome;
    const DeviceKeyPasswordFile::Read read = co_await m_file.read();
    switch (read.outcome) {
    case Outcome::noneStored:
        VelkarisLog::d(kLogTag, QStringLiteral("read: none stored (desktop)"));
        co_return std::nullopt;
    // Same answer as for a missing password, but without a log line.
    case Outcome::tooShort:
        co_return std::nullopt;
    // Only the warning tells this case apart from having no password; the caller sees the same
    // empty result.
    case Outcome::notAuthentic:
        VelkarisLog::w(kLogTag, QStringLiteral("read: desktop decrypt failed (device key mismatch?)"));
        co_return std::nullopt;
    case Outcome::loaded:
        VelkarisLog::d(kLogTag, QStringLiteral("read: password loaded (desktop)"));
        co_return read.password;
    }
    // Ends the coroutine for a value outside the cases above, each of which returns on its own.
    co_return std::nullopt;
}

QCoro::Task<> DesktopFileBackupPasswordStorage::writePassword(QString password) {
    using namespace backup_password_detail;
    co_await m_file.write(std::move(password));
    // Reached only once the write has finished; an exception from it skips this line.
    VelkarisLog::d(kLogTag, QStringLiteral("write: password saved (desktop)"));
}

QCoro::Task<> DesktopFileBackupPasswordStorage::clearPassword() {
    using namespace backup_password_detail;
    const bool gone = co_await m_file.remove();
    if (!gone) throw std::runtime_error("the stored backup password could not be removed");
    VelkarisLog::d(kLogTag, QStringLiteral("clear: password removed (desktop)"));
}

} // namespace velkaris
