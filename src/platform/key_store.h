#pragma once

// The platform's store of device keys: one secret item per purpose ("database",
// "private_pin", ...). On a desktop with a secret service the items live there;
// without one they fall back to a 0600 file "device.key" in the purpose's 0700
// folder under the application-support directory.
//
// Every call blocks until the platform answers. Call it from a worker (the
// database worker, a QtConcurrent task), not from the interface thread.
// Implementations are safe to call from several threads at once.

#include "core/di/provider_container.h"
#include "core/files/app_directories.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velkaris {

// The store refused or failed an operation (not merely "no such item").
class KeyStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The purpose's secret, or nothing when the store holds none.
    virtual std::optional<QByteArray> read(const QString& purpose) = 0;
    // Stores the secret, replacing an earlier one.
    virtual void write(const QString& purpose, const QByteArray& secret) = 0;
    // Removes the purpose's secret; removing a missing one is not an error.
    virtual void remove(const QString& purpose) = 0;

    // The store of this platform: the secret service with the file fallback.
    static std::shared_ptr<KeyStore> forPlatform(const AppDirectories& directories);

    // Purposes become folder names, so only [a-z0-9_] of 1 to 64 characters
    // are accepted; anything else throws std::invalid_argument.
    static void requireValidPurpose(const QString& purpose);
};

inline const Provider<KeyStore> keyStoreProvider{
    "keyStoreProvider", [](Ref& ref) { return KeyStore::forPlatform(*ref.watch(appDirectoriesProvider)); }};

} // namespace velkaris
