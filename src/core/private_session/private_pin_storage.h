#pragma once

// The private-entry PIN at rest: a salted, slow verifier of the PIN, encrypted
// under a device key of its own. The PIN itself is never stored.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace velkaris {

// A PIN that the store refuses: `name()` is the argument's name ("pin.length"),
// `message()` the reason ("too short"), `value()` the offending length.
class PrivatePinArgumentError : public std::invalid_argument {
public:
    PrivatePinArgumentError(QString name, QString message, int value)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()),
          m_name(std::move(name)), m_message(std::move(message)), m_value(value) {}
    QString name() const { return m_name; }
    QString message() const { return m_message; }
    int value() const { return m_value; }

private:
    QString m_name;
    QString m_message;
    int m_value;
};

class PrivatePinStorage {
public:
    virtual ~PrivatePinStorage() = default;
    // Whether a PIN record exists (its content is not examined).
    virtual QCoro::Task<bool> hasPin() = 0;
    // Replaces any earlier PIN. Fails with PrivatePinArgumentError for fewer
    // than 4 characters (UTF-16 code units).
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
