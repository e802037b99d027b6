#pragma once

// The desktop key store: the secret service while it answers; where none does,
// device key files (FileKeyStore) under the application-support directory,
// announced by one warning in the log for the life of the process.

#include "platform/file_key_store.h"
#include "platform/key_store.h"

#include <atomic>
#include <memory>

namespace velkaris {

class PlatformKeyStore : public KeyStore {
public:
    // `secretService` defaults to the QtKeychain store.
    explicit PlatformKeyStore(const QString& applicationSupport,
                              std::shared_ptr<KeyStore> secretService = nullptr);

    std::optional<QByteArray> read(const QString& purpose) override;
    void write(const QString& purpose, const QByteArray& secret) override;
    void remove(const QString& purpose) override;

    bool usesFileFallback() const { return m_fallback.load(); }

private:
    template <class F> auto withStore(F&& op) -> decltype(op(std::declval<KeyStore&>()));
    void switchToFiles(const std::exception& why);

    std::shared_ptr<KeyStore> m_secretService;
    FileKeyStore m_files;
    std::atomic<bool> m_fallback{false};
};

} // namespace velkaris
