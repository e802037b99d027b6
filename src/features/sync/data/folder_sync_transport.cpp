#include "features/sync/data/folder_sync_transport.h"

#include "core/debug/velkaris_log.h"
#include "core/files/atomic_file.h"
#include "core/tasks/off_thread.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/domain/sync_delta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaris {

namespace folder_sync_transport_detail {

// Anyone who can write into the shared folder decides what lies there, so
// only regular files are read, never through a symbolic link (which could
// point at any file of this computer), and never beyond their kind's cap
// (SyncFileLimits), which is checked before a byte is read.
enum class Refusal { none, notRegular, tooLarge };

const QString kLogTag = QStringLiteral("Sync");

QString describe(Refusal refusal, const QString& name, qint64 size, qint64 cap) {
    if (refusal == Refusal::notRegular)
        return QStringLiteral("Folder sync: left out %1: not a regular file").arg(name);
    return QStringLiteral("Folder sync: left out %1: %2 bytes, more than the %3 such a file can hold")
        .arg(name)
        .arg(size)
        .arg(cap);
}

struct ListedFiles {
    QFileInfoList files;  // regular files within the cap, sorted by path
    QStringList leftOut;  // one log line per entry refused
};

// Entries of the folder whose lower-cased name ends in ".<extension>",
// sorted by path. Sub-folders and hidden temporary files never match;
// symbolic links, pipes, devices and files above `cap` are left out.
ListedFiles filesWithExtension(const QString& folder, const QString& extension, qint64 cap) {
    ListedFiles out;
    QDir dir(folder);
    if (!dir.exists())
        return out;
    const QString suffix = QStringLiteral(".") + extension.toLower();
    const auto filters = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : dir.entryInfoList(filters)) {
        if (!info.fileName().toLower().endsWith(suffix))
            continue;
        if (info.isDir() && !info.isSymLink())
            continue;
        if (info.isSymLink() || !info.isFile())
            out.leftOut << describe(Refusal::notRegular, info.fileName(), 0, cap);
        else if (info.size() > cap)
            out.leftOut << describe(Refusal::tooLarge, info.fileName(), info.size(), cap);
        else
            out.files.append(info);
    }
    std::sort(out.files.begin(), out.files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.absoluteFilePath() < b.absoluteFilePath();
    });
    return out;
}

[[noreturn]] void failRead(const QString& path, int error) {
    throw FolderSyncException(
        QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// An open regular file; closed with its owner.
struct OpenedFile {
    int fd = -1;
    qint64 size = 0;
    Refusal refusal = Refusal::none;
    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the entry itself (a symbolic link fails the open) without waiting
// on a pipe, and checks what the open handle is: a file swapped in after the
// listing is judged as it is now.
void openRegular(const QString& path, qint64 cap, OpenedFile& file) {
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno == ELOOP || errno == ENXIO || errno == ENODEV) {
            file.refusal = Refusal::notRegular;
            return;
        }
        failRead(path, errno);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        failRead(path, errno);
    file.size = st.st_size;
    if (!S_ISREG(st.st_mode))
        file.refusal = Refusal::notRegular;
    else if (file.size > cap)
        file.refusal = Refusal::tooLarge;
}

// Feeds the file's bytes to `sink` in pieces; a file that grows past `cap`
// while it is read counts as too large. Returns the bytes read.
template <class Sink> qint64 readPieces(const QString& path, OpenedFile& file, qint64 cap, Sink&& sink) {
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(file.fd, piece.data(), std::size_t(kPiece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failRead(path, errno);
        }
        if (n == 0)
            return total;
        total += n;
        if (total > cap) {
            file.refusal = Refusal::tooLarge;
            file.size = total;
            return total;
        }
        sink(piece.constData(), qsizetype(n));
    }
}

// The whole file, or why it was refused.
std::pair<QByteArray, Refusal> readCapped(const QString& path, qint64 cap) {
    OpenedFile file;
    openRegular(path, cap, file);
    if (file.refusal != Refusal::none)
        return {QByteArray(), file.refusal};
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size));
    readPieces(path, file, cap, [&bytes](const char* data, qsizetype n) { bytes.append(data, n); });
    if (file.refusal != Refusal::none)
        return {QByteArray(), file.refusal};
    return {std::move(bytes), Refusal::none};
}

// The file's SHA-256 and length, read in pieces: a listing holds no whole
// file in memory.
struct Hashed {
    QString sha256;
    qint64 length = 0;
    Refusal refusal = Refusal::none;
};

// OpenSSL's SHA-256 (several times faster than Qt's own where the processor
// has SHA instructions): a listing hashes every delta file whole.
Hashed hashCapped(const QString& path, qint64 cap) {
    OpenedFile file;
    openRegular(path, cap, file);
    if (file.refusal != Refusal::none)
        return {QString(), file.size, file.refusal};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        throw FolderSyncException(QStringLiteral("Cannot hash %1").arg(path));
    const qint64 length = readPieces(path, file, cap, [&hash](const char* data, qsizetype n) {
        EVP_DigestUpdate(hash.get(), data, std::size_t(n));
    });
    if (file.refusal != Refusal::none)
        return {QString(), file.size, file.refusal};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &digestLength) != 1)
        throw FolderSyncException(QStringLiteral("Cannot hash %1").arg(path));
    const QByteArray raw(reinterpret_cast<const char*>(digest), int(digestLength));
    return {QString::fromLatin1(raw.toHex()), length, Refusal::none};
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
    using namespace folder_sync_transport_detail;
    struct Out {
        std::vector<SyncIndexFile> files;
        QStringList leftOut;
    };
    auto work = [folder = syncFolder(folderPath)] {
        Out out;
        const QString ext = QString::fromUtf16(kIndexExtension);
        const qint64 cap = SyncFileLimits::maxIndexFileBytes;
        ListedFiles listed = filesWithExtension(folder, ext, cap);
        out.leftOut = std::move(listed.leftOut);
        for (const QFileInfo& info : listed.files) {
            const QString name = info.fileName();
            auto [bytes, refusal] = readCapped(info.absoluteFilePath(), cap);
            if (refusal != Refusal::none) {
                out.leftOut << describe(refusal, name, info.size(), cap);
                continue;
            }
            out.files.push_back({name.left(name.size() - ext.size() - 1), std::move(bytes)});
        }
        return out;
    };
    Out out = co_await runOffThread(std::move(work));
    for (const QString& line : out.leftOut)
        VelkarisLog::w(kLogTag, line);
    co_return std::move(out.files);
}

QCoro::Task<std::vector<SyncFileMeta>> FolderSyncTransport::listDeltas(QString folderPath) {
    using namespace folder_sync_transport_detail;
    struct Out {
        std::vector<SyncFileMeta> files;
        QStringList leftOut;
    };
    auto work = [folder = syncFolder(folderPath), ext = m_deltaExtension] {
        Out out;
        const qint64 cap = SyncFileLimits::maxDeltaFileBytes;
        ListedFiles listed = filesWithExtension(folder, ext, cap);
        out.leftOut = std::move(listed.leftOut);
        for (const QFileInfo& info : listed.files) {
            const Hashed hashed = hashCapped(info.absoluteFilePath(), cap);
            if (hashed.refusal != Refusal::none) {
                out.leftOut << describe(hashed.refusal, info.fileName(), hashed.length, cap);
                continue;
            }
            SyncFileMeta meta;
            meta.fileName = info.fileName();
            meta.sha256 = hashed.sha256;
            meta.deviceId = SyncDelta::deviceIdFromFileName(meta.fileName);
            meta.exportedAt = Instant::fromDateTime(info.lastModified());
            meta.byteLength = hashed.length;
            out.files.push_back(std::move(meta));
        }
        return out;
    };
    Out out = co_await runOffThread(std::move(work));
    for (const QString& line : out.leftOut)
        VelkarisLog::w(kLogTag, line);
    co_return std::move(out.files);
}

QCoro::Task<FolderSyncTransport::ReadFile> FolderSyncTransport::readDelta(QString fileName,
                                                                          QString folderPath) {
    folder_sync_transport_detail::requirePlainName(fileName);
    auto work = [path = QDir(syncFolder(folderPath)).filePath(fileName), fileName] {
        using namespace folder_sync_transport_detail;
        const qint64 cap = SyncFileLimits::maxDeltaFileBytes;
        auto [bytes, refusal] = readCapped(path, cap);
        if (refusal == Refusal::notRegular)
            throw FolderSyncException(QStringLiteral("Cannot read %1: not a regular file").arg(path));
        if (refusal == Refusal::tooLarge)
            throw FolderSyncException(
                QStringLiteral("Cannot read %1: larger than the %2 bytes a sync file can hold").arg(path).arg(cap));
        return ReadFile{fileName, std::move(bytes)};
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

QCoro::Task<> FolderSyncTransport::deleteSyncDirectory(QString folderPath) {
    auto work = [path = syncFolder(folderPath)] {
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // A link in place of the folder: the link goes, what it points to stays.
            if (!QFile::remove(path))
                throw FolderSyncException(QStringLiteral("Cannot delete %1").arg(path));
            return;
        }
        if (!info.exists()) return;
        if (!QDir(path).removeRecursively())
            throw FolderSyncException(QStringLiteral("Cannot delete %1").arg(path));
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
