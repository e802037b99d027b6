/*
 * Writes the bytes to a hidden temporary file in the target's folder, flushes it and renames it
 * over the target. The two public writers differ only in whether the folder is flushed afterwards,
 * which makes the new name durable.
 */
#include "core/files/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaris {

namespace {

bool writeAll(int fd, const char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        // One call may write only part of the data, so the loop goes on from `done`.
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += n;
    }
    return true;
}

bool replaceThroughTemporary(const QString& path, const QByteArray& bytes, int mode) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) return false;
    // The same folder means the same file system, which `rename` needs to replace the target in
    // one step.
    const QString tmp = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-") +
                        QString::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray tmpName = QFile::encodeName(tmp);
    // O_EXCL refuses a name that already exists. The umask can narrow the mode given here, so it
    // is set again on the open file.
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    ::fchmod(fd, static_cast<mode_t>(mode));
    bool ok = writeAll(fd, bytes.constData(), bytes.size());
    ok = ok && ::fsync(fd) == 0;
    // Closes even after a failed write, so the descriptor does not leak; a failing close also
    // stops the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmpName.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(tmpName.constData());
        return false;
    }
    return true;
}

} // namespace

bool AtomicFile::write(const QString& path, const QByteArray& bytes, int mode) {
    if (!replaceThroughTemporary(path, bytes, mode))
        return false;
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

bool AtomicFile::writeNamingLater(const QString& path, const QByteArray& bytes, int mode) {
    return replaceThroughTemporary(path, bytes, mode);
}

bool AtomicFile::syncFolder(const QString& folder) {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

} // namespace velkaris
