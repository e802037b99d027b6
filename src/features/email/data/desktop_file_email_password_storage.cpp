#include "features/email/data/desktop_file_email_password_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/security/device_key_storage.h"
#include "core/tasks/off_thread.h"

#include <QFile>
#include <QFileInfo>

namespace velkaris {

namespace email_password_detail {

const QString kLogTag = QStringLiteral("EmailPassword");
const QString kPurpose = QStringLiteral("email");
const QString kPasswordFile = QStringLiteral("password.enc");
const QString kFallbackKeyFile = QStringLiteral("device.key");
// Nonce and tag together; a file no longer than this holds no ciphertext.
constexpr qint64 kSealOverhead = 12 + 16;

enum class EmailReadOutcome { noneStored, loaded, notAuthentic };

struct EmailPasswordRead {
    EmailReadOutcome outcome = EmailReadOutcome::noneStored;
    QString password;
};

DeviceKeyStorage emailKeyStorage(const std::shared_ptr<KeyStore>& keyStore, const QString& support) {
    // No protected files: losing the key must not block a new one, since the
    // password is all it guards and the user can type it again.
    return DeviceKeyStorage(keyStore, support, kPurpose, {kFallbackKeyFile}, {});
}

} // namespace email_password_detail

DesktopFileEmailPasswordStorage::DesktopFileEmailPasswordStorage(std::shared_ptr<KeyStore> keyStore,
                                                                 QString applicationSupport)
    : m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)) {}

QString DesktopFileEmailPasswordStorage::passwordFilePath() const {
    return m_support + QLatin1Char('/') + email_password_detail::kPurpose + QLatin1Char('/') +
           email_password_detail::kPasswordFile;
}

QCoro::Task<std::optional<QString>> DesktopFileEmailPasswordStorage::readPassword() {
    using namespace email_password_detail;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support] {
        DeviceKeyStorage storage = emailKeyStorage(keyStore, support);
        const QString path = storage.dir() + QLatin1Char('/') + kPasswordFile;
        EmailPasswordRead read;
        if (!QFile::exists(path) || QFileInfo(path).size() <= kSealOverhead) return read;
        // Made here when missing, so that the file then simply fails to
        // authenticate and the next write seals under the new key.
        storage.deviceKey();
        const std::optional<QString> secret = storage.readSecret(kPasswordFile);
        if (!secret) {
            read.outcome = EmailReadOutcome::notAuthentic;
            return read;
        }
        read.outcome = EmailReadOutcome::loaded;
        read.password = *secret;
        return read;
    };
    const EmailPasswordRead read = co_await runOffThread(std::move(work));
    if (read.outcome == EmailReadOutcome::notAuthentic) {
        VelkarisLog::w(kLogTag, QStringLiteral("read: stored IMAP password does not decrypt (device key changed?)"));
    }
    if (read.outcome != EmailReadOutcome::loaded) co_return std::nullopt;
    const QString password = read.password;
    co_return password;
}

QCoro::Task<> DesktopFileEmailPasswordStorage::writePassword(QString password) {
    using namespace email_password_detail;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support, password] {
        emailKeyStorage(keyStore, support).writeSecret(kPasswordFile, password);
    };
    co_await runOffThread(std::move(work));
    VelkarisLog::d(kLogTag, QStringLiteral("write: IMAP password saved"));
}

} // namespace velkaris
