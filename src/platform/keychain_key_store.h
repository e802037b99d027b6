#pragma once

// Device keys as items of the desktop's secret service (through QtKeychain):
// the service is the application's name, the account "device-key.<purpose>".
// QtKeychain's jobs are driven on the application's thread; a call from a
// worker hands the job over and waits for its answer.

#include "platform/key_store.h"

namespace velkaris {

// No secret service answered (none installed, no session bus). The platform
// store then falls back to device key files.
class SecretServiceUnavailable : public KeyStoreException {
public:
    using KeyStoreException::KeyStoreException;
};

class KeychainKeyStore : public KeyStore {
public:
    // `timeoutMs`: how long a call waits for the service before it fails.
    explicit KeychainKeyStore(int timeoutMs = 30000) : m_timeoutMs(timeoutMs) {}

    std::optional<QByteArray> read(const QString& purpose) override;
    void write(const QString& purpose, const QByteArray& secret) override;
    void remove(const QString& purpose) override;

private:
    int m_timeoutMs;
};

} // namespace velkaris
