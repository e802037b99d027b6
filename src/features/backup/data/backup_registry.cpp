/*
 * Keeps a list of file paths as JSON text under a single preference key. Registering and pruning
 * read the whole list, filter out paths whose files are gone and write the rest back. Deleting
 * everything stores an empty array, while clearing removes the key; both read back as an empty
 * list.
 */
#include "features/backup/data/backup_registry.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace velkaris {

namespace backup_registry_detail {

QStringList existingOnly(const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            kept << path;
    }
    return kept;
}

} // namespace backup_registry_detail

BackupRegistry::BackupRegistry(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

QStringList BackupRegistry::readPaths() const {
    const QString text = m_store->stringOr(kKey, QString());
    if (text.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return {};
    QStringList paths;
    // An element that is not text is converted, so the number 5 becomes the path "5".
    for (const QJsonValue& value : document.array())
        paths << (value.isString() ? value.toString() : value.toVariant().toString());
    return paths;
}

void BackupRegistry::writePaths(const QStringList& paths) {
    const QJsonArray array = QJsonArray::fromStringList(paths);
    m_store->setString(kKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void BackupRegistry::registerPath(const QString& path) {
    if (path.isEmpty())
        return;
    QStringList paths = readPaths();
    // With [a, b, c] stored, registering c gives [c, a, b]. The file must already be on disk, or
    // the filter below drops its path at once.
    paths.removeAll(path);
    paths.prepend(path);
    writePaths(backup_registry_detail::existingOnly(paths));
}

void BackupRegistry::pruneStale() {
    writePaths(backup_registry_detail::existingOnly(readPaths()));
}

int BackupRegistry::deleteAllRegistered() {
    int deleted = 0;
    for (const QString& path : readPaths()) {
        if (QFileInfo::exists(path) && QFile::remove(path))
            ++deleted;
    }
    writePaths({});
    return deleted;
}

bool BackupRegistry::clearRegistry() {
    return m_store->remove(kKey);
}

} // namespace velkaris
