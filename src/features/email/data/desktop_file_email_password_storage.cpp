/*
 * Reads and writes one password through a DeviceKeyPasswordFile and reduces the outcomes of a read
 * to an optional: a password for a loaded one, none for the others.
 */
#include "features/email/data/desktop_file_email_password_storage.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

namespace email_password_detail {

const QString kLogTag = QStringLiteral("EmailPassword");

} // namespace email_password_detail

DesktopFileEmailPasswordStorage::DesktopFileEmailPasswordStorage(std::shared_ptr<KeyStore> keyStore,
                                                                 QString applicationSupport)
    : m_file(std::move(keyStore), std::move(applicationSupport), QStringLiteral("email")) {}

QString DesktopFileEmailPasswordStorage::passwordFilePath() const { return m_file.filePath(); }

QCoro::Task<std::optional<QString>> DesktopFileEmailPasswordStorage::readPassword() {
    using namespace email_password_detail;
    const DeviceKeyPasswordFile::Read read = co_await m_file.read();
    // Only this outcome is logged, as a stored password exists but cannot be opened; the rest give
    // none without a warning. The caller cannot tell the cases apart.
    if (read.outcome == DeviceKeyPasswordFile::Outcome::notAuthentic) {
        VelkarisLog::w(kLogTag, QStringLiteral("read: stored IMAP password does not decrypt (device key changed?)"));
    }
    if (read.outcome != DeviceKeyPasswordFile::Outcome::loaded) co_return std::nullopt;
    const QString password = read.password;
    co_return password;
}

QCoro::Task<> DesktopFileEmailPasswordStorage::writePassword(QString password) {
    using namespace email_password_detail;
    co_await m_file.write(std::move(password));
    // Reached only when the write did not throw. The line names the event and leaves the password
    // out.
    VelkarisLog::d(kLogTag, QStringLiteral("write: IMAP password saved"));
}

} // namespace velkaris
