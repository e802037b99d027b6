#pragma once

// The sync files in "Documents/velkaris-sync" of the application's iCloud
// container, through the platform's document storage. A marker file
// "velkaris_sync_root" makes the folder exist and is never listed.
//
// A file can be listed before its content is on this device: listings join
// the metadata gather with the folder listing, and a read tries five times,
// in place and by download, waiting 0.8 s more after each attempt, before it
// reports the file as pending ("icloud_file_pending"). A file larger than
// its kind of sync file can be is refused unread ("file_too_large").
//
// Every call to the storage has a time limit (TransportTimeoutException
// "icloud_call"), so a storage that never answers fails a run instead of
// holding it. Names are bare file names: one that could reach outside the
// sync folder or the temporary folder is refused.

#include "features/sync/data/icloud_sync_transport.h"
#include "platform/icloud_document_storage.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velkaris {

class DocumentStorageICloudSyncTransport : public ICloudSyncTransport {
public:
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // The application's container, as its iCloud entitlement names it.
    static inline const QString kContainerId = QStringLiteral("iCloud.app.velkaris");
    static inline const QString kSyncFolder = QStringLiteral("Documents/velkaris-sync");
    static inline const QString kMarkerName = QStringLiteral("velkaris_sync_root");
    static constexpr int kReadAttempts = 5;
    static constexpr std::chrono::milliseconds kReadBackoffStep{800};
    static constexpr std::chrono::seconds kCallLimit{60};

    // `temporaryFolder` holds the files of downloads and uploads while they
    // run. `retryWait` waits between read attempts (timers without one).
    DocumentStorageICloudSyncTransport(std::shared_ptr<ICloudDocumentStorage> storage, QString temporaryFolder,
                                       std::chrono::milliseconds callLimit = kCallLimit, Sleep retryWait = {});

    QCoro::Task<std::vector<SyncIndexFile>> listIndices() override;
    QCoro::Task<std::vector<SyncFileMeta>> listDeltas() override;
    QCoro::Task<QByteArray> readDelta(QString fileName) override;
    QCoro::Task<> writeDelta(QByteArray bytes, SyncFileMeta meta) override;
    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName) override;
    QCoro::Task<> deleteDelta(QString fileName) override;
    QCoro::Task<> ensureSyncDirectory() override;
    QCoro::Task<> deleteAllSyncFiles() override;

    static QString cloudPath(const QString& fileName);

private:
    template <class T> QCoro::Task<T> limited(QCoro::Task<T> call);
    QCoro::Task<> limitedVoid(QCoro::Task<> call);
    QCoro::Task<QByteArray> readCloudBytes(QString relativePath, qint64 cap);
    QCoro::Task<> wait(std::chrono::milliseconds delay);

    std::shared_ptr<ICloudDocumentStorage> m_storage;
    QString m_temporaryFolder;
    std::chrono::milliseconds m_callLimit;
    Sleep m_retryWait;
};

} // namespace velkaris
