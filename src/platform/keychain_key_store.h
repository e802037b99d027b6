#pragma once

// Device keys as items of the desktop's secret service: the service
// "Velkaris" (a constant: renaming the application must not orphan its keys),
// the account "device-key.<purpose>".
//
// What an answer means:
//   - no item: the purpose has no key yet;
//   - no backend, or nobody owns the service's name on the session bus: there
//     is no secret service (SecretServiceUnavailable; the platform store then
//     keeps keys in files);
//   - anything else (a D-Bus time-out, a dismissed unlock prompt, a refusal)
//     is a passing error: the call is tried again a few times and then fails
//     with KeyStoreException. It never counts as "no secret service", which
//     would make new keys beside the ones the service still holds.

#include "platform/key_store.h"

#include <chrono>

namespace velkaris {

// No secret service answered (none installed, no session bus). The platform
// store then falls back to device key files.
class SecretServiceUnavailable : public KeyStoreException {
public:
    using KeyStoreException::KeyStoreException;
};

// One call to the secret service and what came back.
class SecretServiceClient {
public:
    enum class Call { read, write, remove };
    enum class Error { none, entryNotFound, noBackend, notImplemented, accessDenied, timedOut, other };
    struct Answer {
        Error error = Error::none;
        QString text;
        QByteArray data;
    };

    virtual ~SecretServiceClient() = default;
    // Blocks until the service answers or the time-out passes; gives up with
    // BlockingWaitScope::Abandoned when the caller's work is abandoned.
    virtual Answer call(Call call, const QString& account, const QByteArray& data) = 0;
    // Whether the session bus answers and a secret service owns its name there
    // (or can be started by the bus).
    virtual bool serviceReachable() = 0;

    // The client over QtKeychain: its jobs run on a thread with its own event
    // loop, so no caller needs the interface thread. All clients share that
    // thread, which lasts as long as the application object.
    static std::shared_ptr<SecretServiceClient> qtKeychain(std::chrono::milliseconds timeout);
};

class KeychainKeyStore : public KeyStore {
public:
    static constexpr const char* serviceName = "Velkaris";

    struct Retry {
        // Attempts for a passing error, and the pause after the first failed
        // one (doubled after each further one).
        int attempts = 3;
        std::chrono::milliseconds pause{250};
    };

    // `timeout`: how long one call waits for the service.
    explicit KeychainKeyStore(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    KeychainKeyStore(std::shared_ptr<SecretServiceClient> client, Retry retry);

    std::optional<QByteArray> read(const QString& purpose) override;
    void write(const QString& purpose, const QByteArray& secret) override;
    void remove(const QString& purpose) override;

private:
    SecretServiceClient::Answer run(SecretServiceClient::Call call, const QString& purpose,
                                    const QByteArray& data);

    std::shared_ptr<SecretServiceClient> m_client;
    Retry m_retry;
};

} // namespace velkaris
