/*
 * Keeps the text of the database key in encrypted device-key storage and makes a new one on
 * request. `loadDatabaseKeyHex` gives nothing for a missing or short key and creates none itself;
 * the caller must decide whether to call `createDatabaseKeyHex`, which moves the old file aside,
 * generates a key and stores it.
 */
#include "core/database/database_key_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/security/secure_random.h"

#include <QDateTime>
#include <QFile>

namespace velkaris {

namespace {
const QString kKeyFile = QStringLiteral("key.enc");
constexpr int kKeyHexLength = 64;
} // namespace

std::shared_ptr<DatabaseKeyStorage> DatabaseKeyStorage::forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                                    const AppDirectories& directories) {
    return std::make_shared<DesktopFileDatabaseKeyStorage>(std::move(keyStore),
                                                           directories.applicationSupport());
}

DesktopFileDatabaseKeyStorage::DesktopFileDatabaseKeyStorage(std::shared_ptr<KeyStore> keyStore,
                                                             const QString& applicationSupport)
    : m_storage(std::move(keyStore), applicationSupport, QStringLiteral("database"),
                {QStringLiteral("device.key")}, {kKeyFile}) {}

std::optional<QString> DesktopFileDatabaseKeyStorage::readKeyHex() {
    return m_storage.readSecret(kKeyFile);
}

void DesktopFileDatabaseKeyStorage::writeKeyHex(const QString& keyHex) {
    m_storage.writeSecret(kKeyFile, keyHex);
}

void DesktopFileDatabaseKeyStorage::keepUnusableKeyAside() {
    const QString path = keyFilePath();
    if (!QFile::exists(path))
        return;
    // The time goes down to milliseconds to keep names apart. Should the name exist all the same,
    // QFile::rename refuses to overwrite it and the exception follows.
    const QString aside =
        path + QStringLiteral(".unusable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (!QFile::rename(path, aside))
        throw DeviceKeyException("the unusable database key file could not be kept aside");
    VelkarisLog::w(QStringLiteral("Database"), QStringLiteral("The database key file could not be used; it was kept as ") +
                                                  aside + QStringLiteral(" and a new key is made"));
}

QString generateDatabaseKeyHex() {
    return QString::fromLatin1(SecureRandom::bytes(kKeyHexLength / 2).toHex());
}

std::optional<QString> loadDatabaseKeyHex(DatabaseKeyStorage& storage) {
    // A text of 63 characters counts as no key; one of 64 or more is returned whole, not cut.
    std::optional<QString> stored = storage.readKeyHex();
    // The characters are not examined: a key that opened the database before
    // must go on opening it.
    if (stored && stored->size() >= kKeyHexLength)
        return stored;
    return std::nullopt;
}

QString createDatabaseKeyHex(DatabaseKeyStorage& storage) {
    // If this throws, no key has been written and the old file is still in place.
    storage.keepUnusableKeyAside();
    const QString key = generateDatabaseKeyHex();
    // Stored before it is returned: if writing throws, no caller gets a key that would be lost
    // afterwards.
    storage.writeKeyHex(key);
    return key;
}

} // namespace velkaris
