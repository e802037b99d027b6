/*
 * Creates the platform's key store on the application support folder and holds the purpose check
 * that stores share.
 */
#include "platform/key_store.h"

#include "platform/platform_key_store.h"

#include <QRegularExpression>

namespace velkaris {

std::shared_ptr<KeyStore> KeyStore::forPlatform(const AppDirectories& directories) {
    return std::make_shared<PlatformKeyStore>(directories.applicationSupport());
}

// Throws for an empty name too: "drive_key" passes, "Drive-Key" does not.
void KeyStore::requireValidPurpose(const QString& purpose) {
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (!valid.match(purpose).hasMatch()) {
        throw std::invalid_argument("key store purpose must be 1 to 64 of [a-z0-9_]");
    }
}

} // namespace velkaris
