#pragma once

// The remembered backup password on the desktop: "password.enc" in the folder
// "backup" under application support holds nonce (12 bytes), AES-256-GCM
// ciphertext of the password's UTF-8 bytes and tag (16 bytes). The key is the
// "backup" purpose's device key in the platform key store (its "device.key"
// fallback file where no secret service runs).
//
// Only this password is encrypted under that key, so a lost key locks nothing
// else away: a read then makes a new key, reports the old file as not
// decryptable and gives none, and the next write stores the password anew.
// Key store, disk and cipher run on a worker.

#include "core/backup/backup_password_storage.h"
#include "core/security/device_key_password_file.h"
#include "platform/key_store.h"

namespace velkaris {

class DesktopFileBackupPasswordStorage : public BackupPasswordStorage {
public:
    DesktopFileBackupPasswordStorage(std::shared_ptr<KeyStore> keyStore, QString applicationSupport);

    QCoro::Task<std::optional<QString>> readPassword() override;
    QCoro::Task<> writePassword(QString password) override;
    QCoro::Task<> clearPassword() override;

    // The path of "password.enc".
    QString passwordFilePath() const;

private:
    DeviceKeyPasswordFile m_file;
};

} // namespace velkaris
