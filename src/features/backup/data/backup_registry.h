#pragma once

// The backup files this device wrote, most recently registered first, so that
// the backup screen can list them and erasing all data can delete them. Kept
// in the preference store as a JSON array of paths; a damaged value reads as
// an empty list and is replaced by the next write.

#include "core/di/provider_container.h"
#include "core/settings/preference_store.h"

#include <QStringList>

#include <memory>

namespace velkaris {

class BackupRegistry {
public:
    static inline const QString kKey = QStringLiteral("backup_file_registry_v1");

    explicit BackupRegistry(std::shared_ptr<PreferenceStore> store);

    QStringList paths() const { return readPaths(); }
    // Puts the path first (moving it when known) and drops the paths whose
    // files are gone. An empty path is ignored.
    void registerPath(const QString& path);
    void pruneStale();
    // Deletes every registered file that exists and empties the list; the
    // number of files deleted.
    int deleteAllRegistered();
    // Forgets the list; the files stay. False when the preference file could
    // not be written.
    bool clearRegistry();

private:
    QStringList readPaths() const;
    void writePaths(const QStringList& paths);

    std::shared_ptr<PreferenceStore> m_store;
};

inline const Provider<BackupRegistry> backupRegistryProvider{
    "backupRegistryProvider",
    [](Ref& ref) { return std::make_shared<BackupRegistry>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
