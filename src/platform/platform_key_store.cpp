/*
 * Sends each key operation to the secret service until one finds it unavailable, and from then on
 * to the files. read, write and remove all pass through withStore, which repeats the failed
 * operation on the files at once, so the caller sees only the second result. The switch is not
 * undone during the object's life.
 */
#include "platform/platform_key_store.h"

#include "core/debug/velkaris_log.h"
#include "platform/keychain_key_store.h"

namespace velkaris {

PlatformKeyStore::PlatformKeyStore(const QString& applicationSupport, std::shared_ptr<KeyStore> secretService)
    : m_secretService(secretService ? std::move(secretService) : std::make_shared<KeychainKeyStore>()),
      m_files(applicationSupport) {}

void PlatformKeyStore::switchToFiles(const std::exception& why) {
    bool expected = false;
    // When several threads fail together, only one turns false into true, so the warning is logged
    // once.
    if (m_fallback.compare_exchange_strong(expected, true)) {
        VelkarisLog::w(QStringLiteral("KeyStore"),
                       QStringLiteral("No secret service answers; device keys are kept in owner-only files "
                                      "\"device.key\" in their purpose folders"),
                       QString::fromUtf8(why.what()));
    }
}

template <class F> auto PlatformKeyStore::withStore(F&& op) -> decltype(op(std::declval<KeyStore&>())) {
    if (!m_fallback.load()) {
        // Any other exception passes to the caller and leaves the secret service in use.
        try {
            return op(*m_secretService);
        } catch (const SecretServiceUnavailable& e) {
            switchToFiles(e);
        }
    }
    return op(m_files);
}

std::optional<QByteArray> PlatformKeyStore::read(const QString& purpose) {
    return withStore([&](KeyStore& s) { return s.read(purpose); });
}

void PlatformKeyStore::write(const QString& purpose, const QByteArray& secret) {
    withStore([&](KeyStore& s) { s.write(purpose, secret); });
}

void PlatformKeyStore::remove(const QString& purpose) {
    withStore([&](KeyStore& s) { s.remove(purpose); });
}

} // namespace velkaris
