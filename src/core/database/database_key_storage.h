#pragma once

// The database key: 64 lower-case hexadecimal digits (32 random bytes) kept in
// "key.enc" of the purpose folder "database", encrypted under that purpose's
// device key. With a 64-character key the file is 92 bytes (12 + 64 + 16).

#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/security/device_key_storage.h"
#include "platform/key_store.h"

#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

class DatabaseKeyStorage {
public:
    virtual ~DatabaseKeyStorage() = default;
    // The stored key text, or nothing (no file, too short, not authentic).
    // Other failures (unreadable file, refusing key store) throw.
    virtual std::optional<QString> readKeyHex() = 0;
    // Stores the key text, replacing the earlier file.
    virtual void writeKeyHex(const QString& keyHex) = 0;
    // Before a new key replaces one that could not be used: keeps the old
    // file under another name, so that nothing is destroyed on the way.
    virtual void keepUnusableKeyAside() {}

    static std::shared_ptr<DatabaseKeyStorage> forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                           const AppDirectories& directories);
};

// The store of this platform: the device-key storage of the purpose "database".
class DesktopFileDatabaseKeyStorage : public DatabaseKeyStorage {
public:
    DesktopFileDatabaseKeyStorage(std::shared_ptr<KeyStore> keyStore, const QString& applicationSupport);
    std::optional<QString> readKeyHex() override;
    void writeKeyHex(const QString& keyHex) override;
    void keepUnusableKeyAside() override;
    // The path of "key.enc".
    QString keyFilePath() const { return m_storage.filePath(QStringLiteral("key.enc")); }

private:
    DeviceKeyStorage m_storage;
};

// 64 lower-case hex digits from 32 secure random bytes.
QString generateDatabaseKeyHex();

// The stored key when it is usable (at least 64 characters), else nothing.
std::optional<QString> loadDatabaseKeyHex(DatabaseKeyStorage& storage);

// Makes a new key and stores it; an unusable "key.enc" is kept aside first.
// Only the opening decides when that is safe: a new key for an existing
// encrypted database would lose that database.
QString createDatabaseKeyHex(DatabaseKeyStorage& storage);

inline const Provider<DatabaseKeyStorage> databaseKeyStorageProvider{
    "databaseKeyStorageProvider", [](Ref& ref) {
        return DatabaseKeyStorage::forPlatform(ref.watch(keyStoreProvider),
                                               *ref.watch(appDirectoriesProvider));
    }};

} // namespace velkaris
