/*
 * Decides whether two pictures are the same from their names and the SHA-256 of their stored
 * files. KeptPictures only looks up digests worked out beforehand and opens no file itself, so its
 * answers depend on the order of calls.
 */
#include "core/entry/attachment_dedupe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace velkaris {

QString AttachmentDedupe::stripLastExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString AttachmentDedupe::normalizedStem(const QString& fileName) {
    return stripLastExtension(fileName).toLower();
}

AttachmentDedupe::PictureDigest AttachmentDedupe::storedFileDigest(QString folder) {
    return [folder = std::move(folder)](const QString& relativePath) -> std::optional<QByteArray> {
        // QDir::filePath would follow separators and return an absolute path as it is, so such
        // names are refused before a file is opened.
        if (folder.isEmpty() || relativePath.isEmpty() || relativePath == QLatin1String(".") ||
            relativePath == QLatin1String("..") || relativePath.contains(QLatin1Char('/')) ||
            relativePath.contains(QLatin1Char('\\')) || relativePath.contains(QChar(0))) {
            return std::nullopt;
        }
        QFile file(QDir(folder).filePath(relativePath));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            return std::nullopt;
        return hash.result();
    };
}

bool AttachmentDedupe::KeptPictures::isDuplicateElseKeep(const QString& key, const QString& relativePath) {
    QStringList& kept = m_kept[key];
    const auto digest = m_digests.constFind(relativePath);
    for (const QString& path : kept) {
        if (path == relativePath)
            return true;
        // Without a digest only an equal path can match, so the loop goes on to the later paths
        // instead of ending here.
        if (digest == m_digests.constEnd())
            continue;
        const auto other = m_digests.constFind(path);
        if (other != m_digests.constEnd() && *other == *digest)
            return true;
    }
    kept << relativePath;
    return false;
}

} // namespace velkaris
