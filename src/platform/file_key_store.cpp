/*
 * Keeps each purpose's key in a file of its own below the root folder. Every operation first gets
 * its path from fileFor, which rejects an invalid purpose before the lock is taken or a file
 * touched, and then works under one mutex. A missing key is an ordinary result, while a file that
 * cannot be opened, written or removed raises KeyStoreException.
 */
#include "platform/file_key_store.h"

#include "core/files/atomic_file.h"
#include "core/files/secret_folder.h"

#include <QFile>

namespace velkaris {

QString FileKeyStore::fileFor(const QString& purpose) const {
    // The purpose becomes a folder name, so the check must come first: it lets no slash or dot
    // into the path.
    requireValidPurpose(purpose);
    return m_root + QLatin1Char('/') + purpose + QLatin1Char('/') + QLatin1String(fileName);
}

std::optional<QByteArray> FileKeyStore::read(const QString& purpose) {
    const QString path = fileFor(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw KeyStoreException("device key file is not readable: " + file.errorString().toStdString());
    }
    return file.readAll();
}

void FileKeyStore::write(const QString& purpose, const QByteArray& secret) {
    const QString path = fileFor(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    SecretFolder::ensure(m_root + QLatin1Char('/') + purpose);
    if (!AtomicFile::write(path, secret, 0600))
        throw KeyStoreException("device key file could not be written");
}

void FileKeyStore::remove(const QString& purpose) {
    const QString path = fileFor(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    // Removing a key that was never stored succeeds silently.
    if (QFile::exists(path) && !QFile::remove(path)) {
        throw KeyStoreException("device key file could not be removed");
    }
}

} // namespace velkaris
