#pragma once

// The one remembered password of backups and sync files, kept on this device
// only when the user asks for it, so that automatic backups and automatic
// sync can run without asking and the screens can fill it in.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

class BackupPasswordStorage {
public:
    virtual ~BackupPasswordStorage() = default;

    // The stored password, or none when nothing usable is stored.
    virtual QCoro::Task<std::optional<QString>> readPassword() = 0;
    // Stores the password, replacing an earlier one.
    virtual QCoro::Task<> writePassword(QString password) = 0;
    virtual QCoro::Task<> clearPassword() = 0;

    // True when a non-empty password can be read.
    QCoro::Task<bool> hasPassword();
    // Writes the password when `remember` is on and it is not empty; never
    // clears an earlier one.
    QCoro::Task<> persistRememberChoice(QString password, bool remember);

    static std::shared_ptr<BackupPasswordStorage> forPlatform(Ref& ref);
};

inline const Provider<BackupPasswordStorage> backupPasswordStorageProvider{
    "backupPasswordStorageProvider", [](Ref& ref) { return BackupPasswordStorage::forPlatform(ref); }};

} // namespace velkaris
