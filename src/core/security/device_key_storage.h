#pragma once

// Secrets at rest for one purpose ("database", "private_pin", "backup", ...):
// a folder named after the purpose under the application-support directory
// (mode 0700), a random 32-byte device key per purpose held by the platform
// key store, and files in that folder laid out as
//     nonce (12 bytes) ‖ AES-256-GCM ciphertext ‖ tag (16 bytes)
// written whole and atomically with mode 0600.
//
// A device key file left in the folder by an earlier installation is moved
// into the key store on first use, when it is exactly 32 bytes long. The
// fallback file "device.key" of a session without a secret service is always
// such a legacy file, so a key kept there moves into the secret service once
// one answers.
//
// A device key is made only where nothing depends on an earlier one: never
// while one of the purpose's protected files (the encrypted files written
// under it) exists. A key store that lost or cannot find the key must not
// lead to a new one that would lock those files away for good.
//
// All calls block on the key store and the disk: run them on a worker. No
// lock is held while the key store is asked.

#include "platform/key_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velkaris {

// The device key or an encrypted file could not be used (other than a file
// that is simply missing, too short or fails authentication).
class DeviceKeyException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeviceKeyStorage {
public:
    static constexpr int deviceKeyBytes = 32;

    // `protectedFiles`: the files of the folder encrypted under the device key.
    DeviceKeyStorage(std::shared_ptr<KeyStore> keyStore, const QString& applicationSupport, QString purpose,
                     QStringList legacyKeyFiles = {}, QStringList protectedFiles = {});

    QString purpose() const { return m_purpose; }
    // The purpose folder, created (0700) with its parents when missing.
    QString dir() const;
    // A file in the purpose folder (the folder is not created).
    QString filePath(const QString& fileName) const;

    // The purpose's device key: from the key store, else moved there from a
    // legacy key file, else made new and stored. Throws DeviceKeyException for
    // a stored key that is not 32 bytes or when a new key would be needed
    // while a protected file exists, KeyStoreException when the store fails.
    QByteArray deviceKey();
    // The device key as far as it exists (the store, else a legacy file);
    // never makes one.
    std::optional<QByteArray> existingDeviceKey();

    // The decrypted content of an encrypted file; nothing when the file is
    // missing, no longer than nonce and tag together (28 bytes), there is no
    // device key, or it fails authentication. Read errors throw.
    std::optional<QByteArray> readEncrypted(const QString& fileName);
    // Encrypts under a fresh nonce and replaces the file atomically (0600).
    void writeEncrypted(const QString& fileName, const QByteArray& plaintext);

    // The same for UTF-8 text; a decrypted file that is not UTF-8 throws.
    std::optional<QString> readSecret(const QString& fileName);
    void writeSecret(const QString& fileName, const QString& secret);

private:
    std::optional<QByteArray> takeLegacyKey();
    QByteArray findOrMakeDeviceKey();

    std::shared_ptr<KeyStore> m_keyStore;
    QString m_dir;
    QString m_purpose;
    QStringList m_legacyKeyFiles;
    QStringList m_protectedFiles;
};

} // namespace velkaris
