#include "core/security/device_key_password_file.h"

#include "core/security/device_key_storage.h"
#include "core/tasks/off_thread.h"

#include <QFile>
#include <QFileInfo>

namespace velkaris {

namespace device_key_password_file_detail {

// Nonce and tag together; a file no longer than this holds no ciphertext.
constexpr qint64 kSealOverhead = 12 + 16;

DeviceKeyStorage storageFor(const std::shared_ptr<KeyStore>& keyStore, const QString& support, const QString& purpose) {
    // No protected files: the password is the only thing under this key, and
    // losing the key must not block a new one (the user simply types the
    // password again).
    return DeviceKeyStorage(keyStore, support, purpose, {QStringLiteral("device.key")}, {});
}

} // namespace device_key_password_file_detail

DeviceKeyPasswordFile::DeviceKeyPasswordFile(std::shared_ptr<KeyStore> keyStore, QString applicationSupport,
                                             QString purpose, QString fileName)
    : m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)), m_purpose(std::move(purpose)),
      m_fileName(std::move(fileName)) {}

QString DeviceKeyPasswordFile::filePath() const {
    return m_support + QLatin1Char('/') + m_purpose + QLatin1Char('/') + m_fileName;
}

QCoro::Task<DeviceKeyPasswordFile::Read> DeviceKeyPasswordFile::read() const {
    using namespace device_key_password_file_detail;
    auto work = [keyStore = m_keyStore, support = m_support, purpose = m_purpose, fileName = m_fileName] {
        DeviceKeyStorage storage = storageFor(keyStore, support, purpose);
        const QString path = storage.dir() + QLatin1Char('/') + fileName;
        Read read;
        if (!QFile::exists(path)) return read;
        if (QFileInfo(path).size() <= kSealOverhead) {
            read.outcome = Outcome::tooShort;
            return read;
        }
        // Made here when missing, so that the file's failure below is told
        // apart from a missing key: it is then simply not authentic.
        storage.deviceKey();
        const std::optional<QString> secret = storage.readSecret(fileName);
        if (!secret) {
            read.outcome = Outcome::notAuthentic;
            return read;
        }
        read.outcome = Outcome::loaded;
        read.password = *secret;
        return read;
    };
    Read read = co_await runOffThread(std::move(work));
    co_return read;
}

QCoro::Task<> DeviceKeyPasswordFile::write(QString password) const {
    using namespace device_key_password_file_detail;
    auto work = [keyStore = m_keyStore, support = m_support, purpose = m_purpose, fileName = m_fileName, password] {
        storageFor(keyStore, support, purpose).writeSecret(fileName, password);
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<bool> DeviceKeyPasswordFile::remove() const {
    using namespace device_key_password_file_detail;
    auto work = [keyStore = m_keyStore, support = m_support, purpose = m_purpose, fileName = m_fileName] {
        const QString path = storageFor(keyStore, support, purpose).dir() + QLatin1Char('/') + fileName;
        return !QFile::exists(path) || QFile::remove(path);
    };
    const bool gone = co_await runOffThread(std::move(work));
    co_return gone;
}

} // namespace velkaris
