#include "core/security/device_key_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/files/atomic_file.h"
#include "core/files/secret_folder.h"
#include "core/security/aes_gcm.h"
#include "core/security/constant_time.h"
#include "core/security/secure_random.h"

#include <QFile>
#include <QStringDecoder>

#include <mutex>

namespace velkaris {

namespace {

// One device key per purpose must come into being only once, even when two
// workers ask for it at the same moment (the second would otherwise make a
// key of its own and orphan what the first encrypted).
std::mutex g_deviceKeyMutex;

const QString kTag = QStringLiteral("DeviceKey");

} // namespace

DeviceKeyStorage::DeviceKeyStorage(std::shared_ptr<KeyStore> keyStore, const QString& applicationSupport,
                                   QString purpose, QStringList legacyKeyFiles)
    : m_keyStore(std::move(keyStore)), m_purpose(std::move(purpose)),
      m_legacyKeyFiles(std::move(legacyKeyFiles)) {
    KeyStore::requireValidPurpose(m_purpose);
    m_dir = applicationSupport + QLatin1Char('/') + m_purpose;
    const QString fallbackFile = QStringLiteral("device.key");
    if (!m_legacyKeyFiles.contains(fallbackFile))
        m_legacyKeyFiles.append(fallbackFile);
}

QString DeviceKeyStorage::dir() const {
    return SecretFolder::ensure(m_dir);
}

QString DeviceKeyStorage::filePath(const QString& fileName) const {
    return m_dir + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> DeviceKeyStorage::takeLegacyKey() {
    for (const QString& name : m_legacyKeyFiles) {
        QFile file(filePath(name));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            throw DeviceKeyException("legacy device key file is not readable: " +
                                     file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // Anything but 32 bytes cannot be an AES-256 key; such a file is left
        // where it is rather than trusted or destroyed.
        if (bytes.size() != deviceKeyBytes)
            continue;
        m_keyStore->write(m_purpose, bytes);
        // The file goes only once the store gives the same key back.
        const std::optional<QByteArray> stored = m_keyStore->read(m_purpose);
        if (stored && constantTimeEquals(*stored, bytes) && !file.remove()) {
            VelkarisLog::w(kTag,
                           QStringLiteral("Legacy device key file could not be removed after the move"));
        }
        return bytes;
    }
    return std::nullopt;
}

QByteArray DeviceKeyStorage::deviceKey() {
    std::lock_guard<std::mutex> guard(g_deviceKeyMutex);
    if (std::optional<QByteArray> stored = m_keyStore->read(m_purpose)) {
        if (stored->size() != deviceKeyBytes) {
            throw DeviceKeyException("the stored device key of purpose " + m_purpose.toStdString() + " has " +
                                     std::to_string(stored->size()) + " bytes instead of 32");
        }
        return *stored;
    }
    if (std::optional<QByteArray> legacy = takeLegacyKey())
        return *legacy;
    const QByteArray fresh = SecureRandom::bytes(deviceKeyBytes);
    m_keyStore->write(m_purpose, fresh);
    return fresh;
}

std::optional<QByteArray> DeviceKeyStorage::readEncrypted(const QString& fileName) {
    QFile file(filePath(fileName));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw DeviceKeyException("encrypted file is not readable: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    const std::optional<AesGcm::Sealed> sealed = AesGcm::split(bytes);
    if (!sealed)
        return std::nullopt;
    return AesGcm::open(deviceKey(), sealed->nonce, sealed->ciphertext, sealed->tag);
}

void DeviceKeyStorage::writeEncrypted(const QString& fileName, const QByteArray& plaintext) {
    const QString path = dir() + QLatin1Char('/') + fileName;
    const QByteArray bytes = AesGcm::join(AesGcm::seal(deviceKey(), plaintext));
    if (!AtomicFile::write(path, bytes, 0600))
        throw DeviceKeyException("encrypted file could not be written");
}

std::optional<QString> DeviceKeyStorage::readSecret(const QString& fileName) {
    const std::optional<QByteArray> plain = readEncrypted(fileName);
    if (!plain)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*plain);
    if (decoder.hasError())
        throw DeviceKeyException("the decrypted secret is not UTF-8 text");
    return text;
}

void DeviceKeyStorage::writeSecret(const QString& fileName, const QString& secret) {
    writeEncrypted(fileName, secret.toUtf8());
}

} // namespace velkaris
