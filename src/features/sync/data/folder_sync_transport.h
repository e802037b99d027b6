#pragma once

// Sync files in a folder the user picked: index and delta files live in a
// sub-folder of it. Files are written under a hidden temporary name and then
// renamed, so a crash never leaves a half-written index or delta where a peer
// would read it. File work runs on a worker.

#include "core/di/provider_container.h"
#include "features/sync/domain/sync_file_meta.h"
#include "features/sync/domain/sync_index_file.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <stdexcept>
#include <vector>

namespace velkaris {

// A file of the sync folder that could not be read, written or deleted.
class FolderSyncException : public std::runtime_error {
public:
    explicit FolderSyncException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class FolderSyncTransport {
public:
    struct ReadFile {
        QString fileName;
        QByteArray bytes;
    };

    // `subFolder` below the chosen folder; `deltaExtension` without its dot.
    FolderSyncTransport(QString subFolder, QString deltaExtension);
    virtual ~FolderSyncTransport() = default;

    static constexpr char16_t kIndexExtension[] = u"tarvoidx";

    QString syncFolder(const QString& folderPath) const;

    // Only regular files are read, never through a symbolic link, and none
    // above its kind's cap (SyncFileLimits): anything else in the folder is
    // left out of the listings with a warning.

    // Every index file (name without extension, bytes); none when the
    // sub-folder is missing.
    virtual QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderPath);
    // Every delta file, sorted by path; each read through, in pieces, for its
    // hash. No fingerprints: a folder keeps no manifest. A failing read fails
    // the listing.
    virtual QCoro::Task<std::vector<SyncFileMeta>> listDeltas(QString folderPath);
    // Throws FolderSyncException when the file is missing or unreadable, not
    // a regular file or above the delta cap.
    virtual QCoro::Task<ReadFile> readDelta(QString fileName, QString folderPath);
    // Creates the sub-folder when missing and replaces any file of the name.
    // Used for delta and index files alike. The bytes are on the disk before
    // the name appears; with `nameLater` the name itself may be lost to a
    // power loss until `settleNames` runs (for a run of files written
    // together).
    virtual QCoro::Task<> writeDelta(QByteArray bytes, QString fileName, QString folderPath,
                                     bool nameLater = false);
    // Makes the names of the files written with `nameLater` durable.
    virtual QCoro::Task<> settleNames(QString folderPath);
    // Nothing when the file does not exist.
    virtual QCoro::Task<> deleteDelta(QString fileName, QString folderPath);
    // Deletes the sync folder below `folderPath` with everything in it;
    // nothing when it is missing. The picked folder itself and anything
    // beside the sync folder stay; links inside are removed, never followed.
    virtual QCoro::Task<> deleteSyncDirectory(QString folderPath);

private:
    QString m_subFolder;
    QString m_deltaExtension;
};

inline const Provider<FolderSyncTransport> folderSyncTransportProvider{
    "folderSyncTransportProvider", [](Ref&) {
        return std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"),
                                                     QStringLiteral("tarvodelta"));
    }};

} // namespace velkaris
