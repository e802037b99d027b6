#include "features/sync/data/folder_sync_transport.h"

#include "core/files/atomic_file.h"
#include "core/tasks/off_thread.h"
#include "features/sync/domain/sync_delta.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velkaris {

namespace folder_sync_transport_detail {

// Plain files of the folder whose lower-cased name ends in ".<extension>",
// sorted by path; sub-folders and hidden temporary files never match.
QFileInfoList filesWithExtension(const QString& folder, const QString& extension) {
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QString suffix = QStringLiteral(".") + extension.toLower();
    QFileInfoList out;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isFile() && info.fileName().toLower().endsWith(suffix))
            out.append(info);
    }
    std::sort(out.begin(), out.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.absoluteFilePath() < b.absoluteFilePath();
    });
    return out;
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FolderSyncException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FolderSyncException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

// A bare name: a name that would reach outside the sync folder is refused.
void requirePlainName(const QString& fileName) {
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        throw FolderSyncException(QStringLiteral("Invalid sync file name: %1").arg(fileName));
}

} // namespace folder_sync_transport_detail

FolderSyncTransport::FolderSyncTransport(QString subFolder, QString deltaExtension)
    : m_subFolder(std::move(subFolder)), m_deltaExtension(std::move(deltaExtension)) {}

QString FolderSyncTransport::syncFolder(const QString& folderPath) const {
    return QDir(folderPath).filePath(m_subFolder);
}

QCoro::Task<std::vector<SyncIndexFile>> FolderSyncTransport::listIndices(QString folderPath) {
    auto work = [folder = syncFolder(folderPath)] {
        std::vector<SyncIndexFile> out;
        const QString ext = QString::fromUtf16(kIndexExtension);
        for (const QFileInfo& info : folder_sync_transport_detail::filesWithExtension(folder, ext)) {
            const QString name = info.fileName();
            out.push_back({name.left(name.size() - ext.size() - 1),
                           folder_sync_transport_detail::readWhole(info.absoluteFilePath())});
        }
        return out;
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<std::vector<SyncFileMeta>> FolderSyncTransport::listDeltas(QString folderPath) {
    auto work = [folder = syncFolder(folderPath), ext = m_deltaExtension] {
        std::vector<SyncFileMeta> out;
        for (const QFileInfo& info : folder_sync_transport_detail::filesWithExtension(folder, ext)) {
            const QByteArray bytes = folder_sync_transport_detail::readWhole(info.absoluteFilePath());
            SyncFileMeta meta;
            meta.fileName = info.fileName();
            meta.sha256 =
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            meta.deviceId = SyncDelta::deviceIdFromFileName(meta.fileName);
            meta.exportedAt = Instant::fromDateTime(info.lastModified());
            meta.byteLength = bytes.size();
            out.push_back(std::move(meta));
        }
        return out;
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<FolderSyncTransport::ReadFile> FolderSyncTransport::readDelta(QString fileName,
                                                                          QString folderPath) {
    folder_sync_transport_detail::requirePlainName(fileName);
    auto work = [path = QDir(syncFolder(folderPath)).filePath(fileName), fileName] {
        return ReadFile{fileName, folder_sync_transport_detail::readWhole(path)};
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> FolderSyncTransport::writeDelta(QByteArray bytes, QString fileName, QString folderPath,
                                              bool nameLater) {
    folder_sync_transport_detail::requirePlainName(fileName);
    auto work = [folder = syncFolder(folderPath), fileName, bytes = std::move(bytes), nameLater] {
        if (!QDir().mkpath(folder))
            throw FolderSyncException(QStringLiteral("Cannot create %1").arg(folder));
        // The temporary name starts with "." and ends in neither extension,
        // so no listing picks it up before the rename.
        const QString path = QDir(folder).filePath(fileName);
        if (!(nameLater ? AtomicFile::writeNamingLater(path, bytes) : AtomicFile::write(path, bytes)))
            throw FolderSyncException(QStringLiteral("Cannot write %1 in %2").arg(fileName, folder));
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<> FolderSyncTransport::settleNames(QString folderPath) {
    auto work = [folder = syncFolder(folderPath)] {
        if (!AtomicFile::syncFolder(folder))
            throw FolderSyncException(QStringLiteral("Cannot flush %1").arg(folder));
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<> FolderSyncTransport::deleteDelta(QString fileName, QString folderPath) {
    folder_sync_transport_detail::requirePlainName(fileName);
    auto work = [path = QDir(syncFolder(folderPath)).filePath(fileName)] {
        QFile file(path);
        if (file.exists() && !file.remove() && file.exists())
            throw FolderSyncException(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()));
    };
    co_await runOffThread(std::move(work));
}

} // namespace velkaris
