/*
 * Puts attachment files into one flat folder under generated names, and measures and deletes them
 * there. An import settles the MIME type, offers a picture to the optimizer first and stores the
 * original content when no image comes back. Disk work runs as a job on a worker; its error text
 * is thrown as an exception after the await. A name handed in for deletion goes through resolve()
 * before a path is built from it. No row is written here: the returned StoredFile carries what the
 * caller needs to record one.
 */
#include "core/attachments/attachment_storage.h"

#include "core/files/atomic_file.h"
#include "core/attachments/image_attachment_policy.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace velkaris {

namespace {

// A worker's result: the value, or the platform's error text.
template <class T>
using Outcome = std::pair<T, QString>;

// File work runs on a worker so that copying a large file never stalls the
// interface; failures come back as text and are thrown here, on the caller's thread.
//
// g++ 12 destroys temporaries inside a co_await expression twice, so every
// awaited task and future below is a named local first.
template <class T>
QCoro::Task<T> onWorker(std::function<Outcome<T>()> job) {
    // Jobs capture their inputs by value and do not touch the storage object from the worker
    // thread.
    QFuture<Outcome<T>> future = QtConcurrent::run(std::move(job));
    Outcome<T> outcome = co_await future;
    // An empty text means success, so a failing job must give a non-empty one. The value that
    // comes with a failure is dropped.
    if (!outcome.second.isEmpty()) throw AttachmentStorageException(outcome.second.toStdString());
    co_return std::move(outcome.first);
}

// A random UUID keeps two imports with the same display name apart: "Scan.PDF" is stored as 36
// characters followed by ".pdf".
QString newStoredName(const QString& extension) {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + extension;
}

QString ensureFolder(const QString& folder) {
    if (QDir().mkpath(folder)) return {};
    return QStringLiteral("Could not create the folder %1").arg(folder);
}

// Asks the system to put a fresh copy on disk before its row is recorded. Best effort: a failed
// open or fsync is not reported and the import goes on.
void syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Direct regular files of the folder (links and subfolders are not included).
std::pair<QFileInfoList, QString> listFiles(const QString& folder) {
    const QDir dir(folder);
    // entryInfoList() also gives an empty list for a missing or unreadable folder; this check
    // keeps that from passing for an empty one.
    if (!dir.exists() || !dir.isReadable()) return {{}, QStringLiteral("Could not list the folder %1").arg(folder)};
    QFileInfoList files;
    const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : all) {
        // isFile() follows links, so a link to a file would be listed without the first test.
        if (!info.isSymLink() && info.isFile()) files.append(info);
    }
    return {files, QString()};
}

const QHash<QString, QString>& mimeTable() {
    // Keys are lower case and keep the dot, the form extensionOf() returns. kindForMime() reads
    // the values as its list of document types, so a non-picture type added here becomes a
    // "document" as well.
    static const QHash<QString, QString> table{
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".png"), QStringLiteral("image/png")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
        {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral(".heic"), QStringLiteral("image/heic")},
        {QStringLiteral(".pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {QStringLiteral(".md"), QStringLiteral("text/markdown")},
        {QStringLiteral(".csv"), QStringLiteral("text/csv")},
        {QStringLiteral(".rtf"), QStringLiteral("application/rtf")},
        {QStringLiteral(".doc"), QStringLiteral("application/msword")},
        {QStringLiteral(".docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral(".xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral(".xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral(".ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral(".pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral(".odt"), QStringLiteral("application/vnd.oasis.opendocument.text")},
    };
    return table;
}

} // namespace

AttachmentStorage::AttachmentStorage(QString documentsDir, ImageAttachmentOptimizer optimizer)
    : m_documentsDir(std::move(documentsDir)), m_optimizer(optimizer) {}

QString AttachmentStorage::folderIn(const QString& documentsDir) {
    return QDir(documentsDir).filePath(QLatin1String(kFolderName));
}

// An unknown or empty extension, such as ".zip", falls back to the general type, which
// kindForMime() then calls "other".
QString AttachmentStorage::mimeForExtension(const QString& extension) {
    return mimeTable().value(extension, QStringLiteral("application/octet-stream"));
}

QString AttachmentStorage::kindForMime(const QString& mimeType) {
    // Pictures must be settled before the scan: the table holds their types too and would make
    // them documents.
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
    // Every document type of the extension table; "application/octet-stream" is not one.
    const QHash<QString, QString>& table = mimeTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == mimeType) return QStringLiteral("document");
    }
    return QStringLiteral("other");
}

// SVG describes shapes rather than pixels, so it is not offered to the optimizer.
bool AttachmentStorage::isOptimizableImageMime(const QString& mimeType) {
    return mimeType.startsWith(QLatin1String("image/")) && mimeType != QLatin1String("image/svg+xml");
}

QString AttachmentStorage::extensionOf(const QString& displayName) {
    // Both separators count: a name from another system may carry either.
    const qsizetype cut = std::max(displayName.lastIndexOf(QLatin1Char('/')), displayName.lastIndexOf(QLatin1Char('\\')));
    const QString last = displayName.mid(cut + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".profile" gives none, "a.tar.GZ" gives ".gz", and
    // "note." gives a lone dot.
    return dot > 0 ? last.mid(dot).toLower() : QString();
}

QString AttachmentStorage::incomingExtensionOf(const QString& displayName) {
    // The extension becomes part of a stored file name: a long or odd one from
    // a peer must neither fail the write nor put strange characters on disk.
    const QString extension = extensionOf(displayName);
    // The size includes the dot, so 1 to 16 characters may follow it: ".jpeg" passes with 5, a
    // lone dot is dropped.
    if (extension.size() < 2 || extension.size() > 17) return {};
    for (qsizetype i = 1; i < extension.size(); ++i) {
        const char16_t c = extension.at(i).unicode();
        // The text is already lower case. One other character drops the whole extension, so
        // "x.c++" is stored without any.
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return {};
    }
    return extension;
}

bool AttachmentStorage::isSafeRelativePath(const QString& relativePath) {
    if (relativePath.isEmpty() || relativePath == QLatin1String(".") || relativePath == QLatin1String("..")) {
        return false;
    }
    // Files lie directly in the folder, so a valid name has no folder part: "a/../b" is refused
    // for its separators, while "..a" is an ordinary name.
    return !relativePath.contains(QLatin1Char('/')) && !relativePath.contains(QLatin1Char('\\')) &&
           !relativePath.contains(QChar(0));
}

// An empty result means that the name was refused, not that the file is missing; callers must test
// for it before using the path.
QString AttachmentStorage::resolve(const QString& relativePath) const {
    if (!isSafeRelativePath(relativePath)) return {};
    return QDir(folderPath()).filePath(relativePath);
}

QCoro::Task<StoredFile> AttachmentStorage::writeBytes(QByteArray bytes, QString displayName, QString extension,
                                                      QString mimeType) const {
    const QString folder = folderPath();
    // Must be filled in before the bytes move into the job, because the size is taken from them
    // here.
    StoredFile file{displayName, newStoredName(extension), mimeType, kindForMime(mimeType), bytes.size()};
    std::function<Outcome<StoredFile>()> job = [folder, file, bytes = std::move(bytes)]() -> Outcome<StoredFile> {
        if (QString error = ensureFolder(folder); !error.isEmpty()) return {file, error};
        if (!AtomicFile::write(QDir(folder).filePath(file.relativePath), bytes)) {
            return {file, QStringLiteral("Could not write the attachment %1").arg(file.relativePath)};
        }
        return {file, QString()};
    };
    QCoro::Task<StoredFile> task = onWorker<StoredFile>(std::move(job));
    StoredFile stored = co_await task;
    co_return stored;
}

// The stored extension and the MIME type both become WebP whatever the source was, so that they
// agree with the new bytes.
QCoro::Task<StoredFile> AttachmentStorage::writeOptimizedImage(OptimizedImage image, QString displayName) const {
    QCoro::Task<StoredFile> task = writeBytes(std::move(image.bytes), ImageAttachmentPolicy::webpDisplayFileName(displayName),
                                              QStringLiteral(".webp"), QStringLiteral("image/webp"));
    StoredFile stored = co_await task;
    co_return stored;
}

// Writes a new file under a new name. The file it stands in for is not touched here, so removing
// it is left to the caller.
QCoro::Task<StoredFile> AttachmentStorage::replaceOptimizedImage(OptimizedImage image, QString displayName) const {
    QCoro::Task<StoredFile> task = writeOptimizedImage(std::move(image), std::move(displayName));
    StoredFile stored = co_await task;
    co_return stored;
}

QCoro::Task<StoredFile> AttachmentStorage::importFile(QString sourcePath, QString displayName) const {
    // The type is judged by the display name alone; the ending of the source path has no say.
    // "Photo.JPG" gives ".jpg", then "image/jpeg", and so goes to the optimizer.
    const QString extension = extensionOf(displayName);
    const QString mime = mimeForExtension(extension);
    if (isOptimizableImageMime(mime)) {
        QCoro::Task<std::optional<OptimizedImage>> optimizing = m_optimizer.optimizeFile(sourcePath);
        std::optional<OptimizedImage> image = co_await optimizing;
        // No image is not an error: the source is then copied unchanged, with its own extension
        // and type.
        if (image) {
            QCoro::Task<StoredFile> writing = writeOptimizedImage(std::move(*image), displayName);
            StoredFile stored = co_await writing;
            co_return stored;
        }
    }
    const QString folder = folderPath();
    // The size is unknown until the copy exists; the job sets it on its own copy of this record,
    // which is why the lambda is mutable.
    StoredFile file{displayName, newStoredName(extension), mime, kindForMime(mime), 0};
    std::function<Outcome<StoredFile>()> job = [folder, sourcePath, file]() mutable -> Outcome<StoredFile> {
        if (QString error = ensureFolder(folder); !error.isEmpty()) return {file, error};
        const QString target = QDir(folder).filePath(file.relativePath);
        QFile source(sourcePath);
        if (!source.copy(target)) return {file, source.errorString()};
        syncToDisk(target);
        // Measured on the copy, so the recorded size is that of the stored file even if the source
        // changes meanwhile.
        file.sizeBytes = QFileInfo(target).size();
        return {file, QString()};
    };
    QCoro::Task<StoredFile> copying = onWorker<StoredFile>(std::move(job));
    StoredFile stored = co_await copying;
    co_return stored;
}

QCoro::Task<StoredFile> AttachmentStorage::importBytes(QByteArray bytes, QString displayName,
                                                       QString mimeType) const {
    const QString extension = incomingExtensionOf(displayName);
    // A type containing a slash is taken as given. Otherwise the extension decides: an empty type
    // with "plan.pdf" gives "application/pdf", and without a usable extension the general type is
    // used.
    const QString mime = mimeType.contains(QLatin1Char('/')) ? mimeType : mimeForExtension(extension);
    if (isOptimizableImageMime(mime)) {
        // The bytes are not moved here, since they are still needed when no image comes back.
        QCoro::Task<std::optional<OptimizedImage>> optimizing = m_optimizer.optimizeBytes(bytes);
        std::optional<OptimizedImage> image = co_await optimizing;
        if (image) {
            QCoro::Task<StoredFile> writing = writeOptimizedImage(std::move(*image), displayName);
            StoredFile stored = co_await writing;
            co_return stored;
        }
    }
    QCoro::Task<StoredFile> writing = writeBytes(std::move(bytes), displayName, extension, mime);
    StoredFile stored = co_await writing;
    co_return stored;
}

QCoro::Task<> AttachmentStorage::deleteFile(QString relativePath) const {
    const QString path = resolve(relativePath);
    // A refused name ends the call quietly, without an exception.
    if (path.isEmpty()) co_return;
    const QString folder = folderPath();
    std::function<Outcome<bool>()> job = [folder, path]() -> Outcome<bool> {
        if (QString error = ensureFolder(folder); !error.isEmpty()) return {false, error};
        // For a missing file both tests below are false, so the job reports success. A link
        // passes, even a broken one, and only the link itself is removed, not its target.
        const QFileInfo info(path);
        // Only files are stored here; a folder of that name is not ours to remove.
        if (!info.isSymLink() && !info.isFile()) return {true, QString()};
        QFile file(path);
        if (!file.remove()) return {false, file.errorString()};
        return {true, QString()};
    };
    QCoro::Task<bool> task = onWorker<bool>(std::move(job));
    co_await task;
}

QCoro::Task<> AttachmentStorage::deleteAllFiles() const {
    const QString folder = folderPath();
    std::function<Outcome<bool>()> job = [folder]() -> Outcome<bool> {
        if (QString error = ensureFolder(folder); !error.isEmpty()) return {false, error};
        auto [files, error] = listFiles(folder);
        if (!error.isEmpty()) return {false, error};
        // A file that cannot be removed is passed over; only a failure to create or list the
        // folder reaches the caller.
        for (const QFileInfo& info : files) QFile::remove(info.absoluteFilePath());
        return {true, QString()};
    };
    QCoro::Task<bool> task = onWorker<bool>(std::move(job));
    co_await task;
}

QCoro::Task<OrphanAttachmentCleanupResult> AttachmentStorage::deleteUnreferencedFiles(
    QSet<QString> referenced, std::optional<QDateTime> keepModifiedSince) const {
    const QString folder = folderPath();
    std::function<Outcome<OrphanAttachmentCleanupResult>()> job =
        [folder, referenced = std::move(referenced), keepModifiedSince]() -> Outcome<OrphanAttachmentCleanupResult> {
            OrphanAttachmentCleanupResult result;
            if (QString error = ensureFolder(folder); !error.isEmpty()) return {result, error};
            auto [files, error] = listFiles(folder);
            if (!error.isEmpty()) return {result, error};
            for (const QFileInfo& info : files) {
                // Stored names have no folder part, so the bare file name can be looked up
                // directly.
                if (referenced.contains(info.fileName())) continue;
                // The limit itself counts as recent: with 12:00:01, a file changed at 12:00:01
                // stays and one from 12:00:00 may go. Without a limit, age plays no part.
                if (keepModifiedSince && info.lastModified() >= *keepModifiedSince) continue;
                // Read while the file still exists. The totals grow only after a successful
                // removal, so a file that stays is not reported as freed space.
                const qint64 size = info.size();
                if (!QFile::remove(info.absoluteFilePath())) continue;
                result.deletedFiles += 1;
                result.deletedBytes += size;
            }
            return {result, QString()};
        };
    QCoro::Task<OrphanAttachmentCleanupResult> task = onWorker<OrphanAttachmentCleanupResult>(std::move(job));
    OrphanAttachmentCleanupResult result = co_await task;
    co_return result;
}

QCoro::Task<qint64> AttachmentStorage::folderSizeBytes(QString documentsDir) {
    const QString folder = folderIn(documentsDir);
    std::function<Outcome<qint64>()> job = [folder]() -> Outcome<qint64> {
        // A missing folder counts as 0 bytes and is not created, unlike in the jobs above.
        if (!QFileInfo(folder).isDir()) return {0, QString()};
        if (!QDir(folder).isReadable()) return {0, QStringLiteral("Could not list the folder %1").arg(folder)};
        qint64 total = 0;
        // Files in subfolders count towards the total, although the deleting jobs look only at
        // direct files. Linked folders are not entered, as FollowSymlinks is not set.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Skipping links keeps the size of a target elsewhere out of the total.
            if (!info.isSymLink() && info.isFile()) total += info.size();
        }
        return {total, QString()};
    };
    QCoro::Task<qint64> task = onWorker<qint64>(std::move(job));
    const qint64 total = co_await task;
    co_return total;
}

} // namespace velkaris
