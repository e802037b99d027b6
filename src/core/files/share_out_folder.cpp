/*
 * Gives each user id one fixed path and decides from lstat whether what lies there may be used.
 * Preparing and emptying share one check of type, owner and mode. Preparing can create a missing
 * folder or narrow too wide a mode, while emptying deletes only when the check passes as it
 * stands.
 */
#include "core/files/share_out_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace velkaris {

namespace share_out_folder_detail {

// A directory (not a link to one) owned by this user, readable by nobody else.
bool isPrivateFolder(const QString& path, bool* exists) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0) {
        *exists = false;
        return false;
    }
    *exists = true;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace share_out_folder_detail

QString ShareOutFolder::pathFor(const AppDirectories& dirs) {
    return QDir(dirs.temporary()).filePath(QStringLiteral("velkaris-share-%1").arg(::getuid()));
}

QString ShareOutFolder::prepare(const AppDirectories& dirs) {
    const QString path = pathFor(dirs);
    const QByteArray native = QFile::encodeName(path);
    bool exists = false;
    if (share_out_folder_detail::isPrivateFolder(path, &exists))
        return path;
    if (!exists) {
        QDir().mkpath(dirs.temporary());
        // mkdir with 0700 itself: there is no moment in which the folder is
        // open to others.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create the share folder");
    }
    // mkdir may have met an entry that appeared since the first check, so type and owner are read
    // again. lstat reports a link as a link, which fails S_ISDIR.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw std::runtime_error("the share folder is not this user's own folder");
    // Mode 0755 leaves 055 after the mask, so it is narrowed to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw std::runtime_error("cannot make the share folder private");
    return path;
}

bool ShareOutFolder::empty(const AppDirectories& dirs) {
    const QString path = pathFor(dirs);
    bool exists = false;
    // A missing folder counts as empty and gives true; one that fails the check gives false.
    if (!share_out_folder_detail::isPrivateFolder(path, &exists))
        return !exists;
    // Each removal stands to the left of "&& clean", so one failure does not keep later entries
    // from being removed.
    bool clean = true;
    const QDir folder(path);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links are removed themselves, never followed.
        if (entry.isDir() && !entry.isSymLink())
            clean = QDir(entry.filePath()).removeRecursively() && clean;
        else
            clean = QFile::remove(entry.filePath()) && clean;
    }
    return clean;
}

} // namespace velkaris
