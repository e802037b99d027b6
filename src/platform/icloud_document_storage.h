#pragma once

// The operating system's iCloud document storage for one container of the
// application. Paths are relative to the container ("Documents/x"). A
// platform without iCloud answers unavailable and has no container; its
// other operations fail.

#include "core/di/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velkaris {

// What the metadata gather knows of one item of the container.
struct ICloudGatheredItem {
    QString relativePath;
    bool isDirectory = false;
    std::optional<qint64> sizeBytes;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> contentChangeDate;
};

// One item of a folder listing.
struct ICloudListedItem {
    QString relativePath;
    bool isDirectory = false;
};

// The platform refused or failed an operation of the document storage.
class ICloudStorageException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ICloudDocumentStorage {
public:
    virtual ~ICloudDocumentStorage() = default;
    // Whether iCloud documents can be used now; none when the platform gave
    // no answer (callers count that as false).
    virtual QCoro::Task<std::optional<bool>> isAvailable() = 0;

    // The container's local path; none when there is no container.
    virtual QCoro::Task<std::optional<QString>> containerPath(QString containerId);
    // Every item of the container, as far as its metadata arrived here.
    virtual QCoro::Task<std::vector<ICloudGatheredItem>> gather(QString containerId);
    // The items of one folder, including those whose metadata has not been
    // gathered yet.
    virtual QCoro::Task<std::vector<ICloudListedItem>> listContents(QString containerId, QString relativeFolder);
    virtual QCoro::Task<bool> documentExists(QString containerId, QString relativePath);
    virtual QCoro::Task<> remove(QString containerId, QString relativePath);
    // The content, or none when it is not on this device yet.
    virtual QCoro::Task<std::optional<QByteArray>> readInPlace(QString containerId, QString relativePath);
    // Copies the content to `localPath`, downloading it first when needed.
    virtual QCoro::Task<> download(QString containerId, QString relativePath, QString localPath);
    // Copies the local file into the container.
    virtual QCoro::Task<> upload(QString containerId, QString relativePath, QString localPath);
    virtual QCoro::Task<> writeInPlace(QString containerId, QString relativePath, QByteArray bytes);
};

// Linux and every other platform without iCloud.
class AbsentICloudDocumentStorage : public ICloudDocumentStorage {
public:
    QCoro::Task<std::optional<bool>> isAvailable() override;
};

inline const Provider<ICloudDocumentStorage> icloudDocumentStorageProvider{
    "icloudDocumentStorageProvider", [](Ref&) -> std::shared_ptr<ICloudDocumentStorage> {
        return std::make_shared<AbsentICloudDocumentStorage>();
    }};

} // namespace velkaris
