#pragma once

// The private-entry PIN at rest: a salted, slow verifier of the PIN, encrypted
// under a device key of its own. The PIN itself is never stored.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velkaris {

class PrivatePinStorage {
public:
    virtual ~PrivatePinStorage() = default;
    // Whether a PIN record exists (its content is not examined).
    virtual QCoro::Task<bool> hasPin() = 0;
    // Replaces any earlier PIN. Fails for fewer than 4 characters.
    virtual QCoro::Task<> setPin(QString pin) = 0;
    // True only when the record decrypts and matches; never fails.
    virtual QCoro::Task<bool> verifyPin(QString pin) = 0;
    // Removes the record; the device key stays.
    virtual QCoro::Task<> clearPin() = 0;

    // The store of this platform (the file-based one).
    static std::shared_ptr<PrivatePinStorage> forPlatform(Ref& ref);
};

inline const Provider<PrivatePinStorage> privatePinStorageProvider{
    "privatePinStorageProvider", [](Ref& ref) { return PrivatePinStorage::forPlatform(ref); }};

} // namespace velkaris
