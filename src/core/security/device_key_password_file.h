#pragma once

// A remembered password sealed under a purpose's device key: the file
// (default "password.enc") in the purpose folder under application support
// holds nonce (12 bytes), the AES-256-GCM ciphertext of the password's UTF-8
// bytes and the tag (16 bytes). The key is the purpose's device key in the
// platform key store (its "device.key" fallback file where no secret service
// runs).
//
// The password is the only thing under that key, so a lost key locks nothing
// else away: a read then makes a new key and finds the old file not
// authentic, and the next write seals the password anew under the new key.
// Key store, disk and cipher run on a worker; the caller decides what to log.

#include "platform/key_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velkaris {

class DeviceKeyPasswordFile {
public:
    enum class Outcome {
        noneStored,
        // No longer than nonce and tag together: no ciphertext at all.
        tooShort,
        // The file fails authentication (the device key changed).
        notAuthentic,
        loaded,
    };
    struct Read {
        Outcome outcome = Outcome::noneStored;
        QString password;
    };

    DeviceKeyPasswordFile(std::shared_ptr<KeyStore> keyStore, QString applicationSupport, QString purpose,
                          QString fileName = QStringLiteral("password.enc"));

    QString filePath() const;

    QCoro::Task<Read> read() const;
    // Seals under a fresh nonce and replaces the file atomically (0600).
    QCoro::Task<> write(QString password) const;
    // Whether no file remains: false when it exists and could not be removed.
    QCoro::Task<bool> remove() const;

private:
    std::shared_ptr<KeyStore> m_keyStore;
    QString m_support;
    QString m_purpose;
    QString m_fileName;
};

} // namespace velkaris
