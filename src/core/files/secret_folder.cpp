/*
 * Creates the folder, then sets its mode with chmod on every call, so a folder that already
 * existed with wider permissions is narrowed too.
 */
#include "core/files/secret_folder.h"

#include <QDir>
#include <QFile>

#include <stdexcept>
#include <sys/stat.h>

namespace velkaris {

QString SecretFolder::ensure(const QString& path) {
    if (!QDir().mkpath(path))
        throw std::runtime_error("folder could not be created: " + path.toStdString());
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
        throw std::runtime_error("folder could not be restricted to its owner: " + path.toStdString());
    }
    return path;
}

} // namespace velkaris
