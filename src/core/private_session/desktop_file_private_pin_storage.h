#pragma once

// The private PIN at rest, in the folder "private_pin" under application
// support: "pin.enc" holds the JSON text {"nonce", "mac", "cipher"} (base64 of
// the AES-256-GCM nonce, tag and ciphertext) whose plaintext is the verifier
//     "v1." + base64(salt, 16 bytes) + "." + base64(PBKDF2-HMAC-SHA256, 32 bytes)
// with 120000 iterations. The AES key is the purpose's own device key in the
// platform key store; "pin.key" of an earlier installation moves there.
//
// The key derivation, the key store and the cipher run on a QtConcurrent
// worker, never on the interface thread.

#include "core/private_session/private_pin_storage.h"
#include "platform/key_store.h"

#include <QByteArray>

namespace velkaris {

class DesktopFilePrivatePinStorage : public PrivatePinStorage {
public:
    static constexpr int iterations = 120000;
    static constexpr int saltBytes = 16;
    static constexpr int hashBytes = 32;
    static constexpr int minimumLength = 4;

    DesktopFilePrivatePinStorage(std::shared_ptr<KeyStore> keyStore, QString applicationSupport);

    QCoro::Task<bool> hasPin() override;
    QCoro::Task<> setPin(QString pin) override;
    QCoro::Task<bool> verifyPin(QString pin) override;
    QCoro::Task<> clearPin() override;

    // The path of "pin.enc".
    QString recordPath() const;

    // The verifier text for `pin` under `salt` (blocking: PBKDF2).
    static QString encodePinRecord(const QString& pin, const QByteArray& salt);
    // Whether `record` is a verifier of `pin` (blocking: PBKDF2). Compares the
    // whole hash whatever the bytes, so timing says nothing about the PIN.
    static bool verifyPinRecord(const QString& record, const QString& pin);

private:
    QString ensureFolder() const;
    std::shared_ptr<KeyStore> m_keyStore;
    QString m_support;
};

} // namespace velkaris
