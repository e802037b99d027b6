#pragma once

// The platform's iCloud document storage played by a local folder: the
// folder is the container. Files can be held back the way iCloud holds back
// content that has not reached this device: `notDownloaded` files are listed
// but their content stays away for a number of attempts (or for good), and
// `notGathered` files appear only in the folder listing, not in the metadata
// gather. `stallAll` makes every call wait for ever.

#include "core/tasks/completion_signal.h"
#include "platform/icloud_document_storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace velkaris::test {

class FolderICloudDocumentStorage : public ICloudDocumentStorage {
public:
    explicit FolderICloudDocumentStorage(QString root) : m_root(std::move(root)) {}

    bool available = true;
    bool hasContainer = true;
    bool stallAll = false;
    // Relative path -> reads and downloads that still find nothing (-1: for good).
    QHash<QString, int> notDownloaded;
    QSet<QString> notGathered;
    int readInPlaceCalls = 0, downloadCalls = 0;

    QString absolute(const QString& relativePath) const { return QDir(m_root).filePath(relativePath); }

    QCoro::Task<std::optional<bool>> isAvailable() override {
        co_await stalled();
        co_return std::optional<bool>(available);
    }
    QCoro::Task<std::optional<QString>> containerPath(QString) override {
        co_await stalled();
        co_return hasContainer ? std::optional<QString>(m_root) : std::nullopt;
    }
    QCoro::Task<std::vector<ICloudGatheredItem>> gather(QString) override {
        co_await stalled();
        std::vector<ICloudGatheredItem> out;
        QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString rel = QDir(m_root).relativeFilePath(info.absoluteFilePath());
            if (notGathered.contains(rel))
                continue;
            ICloudGatheredItem item;
            item.relativePath = rel;
            item.isDirectory = info.isDir();
            if (!item.isDirectory)
                item.sizeBytes = info.size();
            item.contentChangeDate = info.lastModified().toUTC();
            out.push_back(item);
        }
        co_return out;
    }
    QCoro::Task<std::vector<ICloudListedItem>> listContents(QString, QString folder) override {
        co_await stalled();
        std::vector<ICloudListedItem> out;
        const QDir dir(absolute(folder));
        for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            out.push_back({folder + QLatin1Char('/') + info.fileName(), info.isDir()});
        co_return out;
    }
    QCoro::Task<bool> documentExists(QString, QString path) override {
        co_await stalled();
        co_return QFileInfo::exists(absolute(path));
    }
    QCoro::Task<> remove(QString, QString path) override {
        co_await stalled();
        if (QFileInfo::exists(absolute(path)) && !QFile::remove(absolute(path)))
            throw ICloudStorageException("cannot remove " + path.toStdString());
    }
    QCoro::Task<std::optional<QByteArray>> readInPlace(QString, QString path) override {
        co_await stalled();
        ++readInPlaceCalls;
        if (heldBack(path))
            co_return QByteArray();
        QFile f(absolute(path));
        if (!f.open(QIODevice::ReadOnly))
            throw ICloudStorageException("cannot read " + path.toStdString());
        co_return f.readAll();
    }
    QCoro::Task<> download(QString, QString path, QString localPath) override {
        co_await stalled();
        ++downloadCalls;
        if (consumeHeldBack(path))
            co_return; // nothing arrived yet
        QFile::remove(localPath);
        if (!QFile::copy(absolute(path), localPath))
            throw ICloudStorageException("cannot download " + path.toStdString());
    }
    QCoro::Task<> upload(QString, QString path, QString localPath) override {
        co_await stalled();
        QDir().mkpath(QFileInfo(absolute(path)).absolutePath());
        QFile::remove(absolute(path));
        if (!QFile::copy(localPath, absolute(path)))
            throw ICloudStorageException("cannot upload " + path.toStdString());
    }
    QCoro::Task<> writeInPlace(QString, QString path, QByteArray bytes) override {
        co_await stalled();
        QDir().mkpath(QFileInfo(absolute(path)).absolutePath());
        QFile f(absolute(path));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw ICloudStorageException("cannot write " + path.toStdString());
    }

private:
    QCoro::Task<> stalled() {
        if (!stallAll)
            co_return;
        CompletionSignal never;
        m_never.push_back(never);
        co_await never;
    }
    bool heldBack(const QString& path) const { return notDownloaded.value(path, 0) != 0; }
    // One attempt (in place and download) uses up one held-back round.
    bool consumeHeldBack(const QString& path) {
        int& left = notDownloaded[path];
        if (left == 0)
            return false;
        if (left > 0)
            --left;
        return true;
    }

    QString m_root;
    std::vector<CompletionSignal> m_never;
};

} // namespace velkaris::test
