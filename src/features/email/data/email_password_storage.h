#pragma once

// The IMAP password of e-mail import: the one secret of the feature, kept
// encrypted on this device and nowhere else (never in the preference store,
// never in a log line). There is no delete: a new password replaces the old.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

class EmailPasswordStorage {
public:
    virtual ~EmailPasswordStorage() = default;

    // The stored password, or none when nothing usable is stored.
    virtual QCoro::Task<std::optional<QString>> readPassword() = 0;
    // Encrypts and stores the password, replacing an earlier one.
    virtual QCoro::Task<> writePassword(QString password) = 0;

    static std::shared_ptr<EmailPasswordStorage> forPlatform(Ref& ref);
};

inline const Provider<EmailPasswordStorage> emailPasswordStorageProvider{
    "emailPasswordStorageProvider", [](Ref& ref) { return EmailPasswordStorage::forPlatform(ref); }};

} // namespace velkaris
