#include "core/backup/desktop_file_backup_password_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/security/device_key_storage.h"
#include "core/tasks/off_thread.h"

#include <QFile>
#include <QFileInfo>

namespace velkaris {

namespace backup_password_detail {

const QString kLogTag = QStringLiteral("BackupPassword");
const QString kPurpose = QStringLiteral("backup");
const QString kPasswordFile = QStringLiteral("password.enc");
const QString kLegacyKeyFile = QStringLiteral("device.key");
// Nonce and tag together; a file no longer than this holds no ciphertext.
constexpr qint64 kSealOverhead = 12 + 16;

enum class ReadOutcome { noneStored, tooShort, loaded, notAuthentic };

struct PasswordRead {
    ReadOutcome outcome = ReadOutcome::noneStored;
    QString password;
};

DeviceKeyStorage keyStorage(const std::shared_ptr<KeyStore>& keyStore, const QString& support) {
    // No protected files: the password is the only thing under this key, and
    // losing it must not block a new key (the user simply types it again).
    return DeviceKeyStorage(keyStore, support, kPurpose, {kLegacyKeyFile}, {});
}

} // namespace backup_password_detail

DesktopFileBackupPasswordStorage::DesktopFileBackupPasswordStorage(std::shared_ptr<KeyStore> keyStore,
                                                                   QString applicationSupport)
    : m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)) {}

QString DesktopFileBackupPasswordStorage::passwordFilePath() const {
    return m_support + QLatin1Char('/') + backup_password_detail::kPurpose + QLatin1Char('/') +
           backup_password_detail::kPasswordFile;
}

QCoro::Task<std::optional<QString>> DesktopFileBackupPasswordStorage::readPassword() {
    using namespace backup_password_detail;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support] {
        DeviceKeyStorage storage = keyStorage(keyStore, support);
        const QString path = storage.dir() + QLatin1Char('/') + kPasswordFile;
        PasswordRead read;
        if (!QFile::exists(path))
            return read;
        if (QFileInfo(path).size() <= kSealOverhead) {
            read.outcome = ReadOutcome::tooShort;
            return read;
        }
        // Made here when missing, so that the file's failure below is told
        // apart from a missing key: it is then simply not authentic.
        storage.deviceKey();
        const std::optional<QString> secret = storage.readSecret(kPasswordFile);
        if (!secret) {
            read.outcome = ReadOutcome::notAuthentic;
            return read;
        }
        read.outcome = ReadOutcome::loaded;
        read.password = *secret;
        return read;
    };
    const PasswordRead read = co_await runOffThread(std::move(work));
    switch (read.outcome) {
    case ReadOutcome::noneStored:
        VelkarisLog::d(kLogTag, QStringLiteral("read: none stored (desktop)"));
        co_return std::nullopt;
    case ReadOutcome::tooShort:
        co_return std::nullopt;
    case ReadOutcome::notAuthentic:
        VelkarisLog::w(kLogTag, QStringLiteral("read: desktop decrypt failed (device key mismatch?)"));
        co_return std::nullopt;
    case ReadOutcome::loaded:
        VelkarisLog::d(kLogTag, QStringLiteral("read: password loaded (desktop)"));
        co_return read.password;
    }
    co_return std::nullopt;
}

QCoro::Task<> DesktopFileBackupPasswordStorage::writePassword(QString password) {
    using namespace backup_password_detail;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support, password] {
        keyStorage(keyStore, support).writeSecret(kPasswordFile, password);
    };
    co_await runOffThread(std::move(work));
    VelkarisLog::d(kLogTag, QStringLiteral("write: password saved (desktop)"));
}

QCoro::Task<> DesktopFileBackupPasswordStorage::clearPassword() {
    using namespace backup_password_detail;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support] {
        const QString path = keyStorage(keyStore, support).dir() + QLatin1Char('/') + kPasswordFile;
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw std::runtime_error("the stored backup password could not be removed");
        }
    };
    co_await runOffThread(std::move(work));
    VelkarisLog::d(kLogTag, QStringLiteral("clear: password removed (desktop)"));
}

} // namespace velkaris
