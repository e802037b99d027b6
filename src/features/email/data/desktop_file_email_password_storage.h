#pragma once

// The IMAP password on the desktop: "password.enc" in the folder "email"
// under application support holds nonce (12 bytes), the AES-256-GCM
// ciphertext of the password's UTF-8 bytes and the tag (16 bytes). The key is
// the "email" purpose's device key in the platform key store (a 0600
// "device.key" in the 0700 folder where no secret service runs).
//
// Only this password is sealed under that key: when the key is lost, a read
// makes a new one and gives none, and the user types the password again.
// Key store, disk and cipher run on a worker.

#include "core/security/device_key_password_file.h"
#include "features/email/data/email_password_storage.h"
#include "platform/key_store.h"

namespace velkaris {

class DesktopFileEmailPasswordStorage : public EmailPasswordStorage {
public:
    DesktopFileEmailPasswordStorage(std::shared_ptr<KeyStore> keyStore, QString applicationSupport);

    QCoro::Task<std::optional<QString>> readPassword() override;
    QCoro::Task<> writePassword(QString password) override;

    // The path of "password.enc".
    QString passwordFilePath() const;

private:
    DeviceKeyPasswordFile m_file;
};

} // namespace velkaris
