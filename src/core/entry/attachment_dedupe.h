#pragma once

// When two picture rows stand for the same picture. A picture's name alone
// does not say it: phones and screenshot tools call every picture
// "image.png" or "Screenshot.png". Two rows are the same picture when they
// name the same stored file, or when their names share a logical key (the
// name without its last extension, in any letter case: "IMG_1.JPG" stored as
// "img_1.webp") and their stored files hold the same bytes. The optimiser
// encodes deterministically, so the same original imported twice is stored
// as the same bytes.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velkaris {

class AttachmentDedupe {
public:
    // The digest of a stored file by its relative path; none when the file
    // cannot be read (or the path names no file of the attachments folder).
    // Called on the database worker, so it must be safe on any thread.
    using PictureDigest = std::function<std::optional<QByteArray>(const QString& relativePath)>;

    // The folder of the documents directory that holds the attachment files.
    static constexpr const char* kAttachmentsFolder = "attachments";

    // The name without its last extension, lower-cased.
    static QString normalizedStem(const QString& fileName);
    static QString logicalImageKey(const QString& fileName) { return normalizedStem(fileName); }
    // The name without everything from its last ".", unless that "." is the
    // first character (".hidden" has no extension).
    static QString stripLastExtension(const QString& fileName);

    // SHA-256 of the files of `folder`. A relative path is a single plain file
    // name there; anything else (a path from a damaged backup or a peer) is
    // refused rather than read.
    static PictureDigest storedFileDigest(QString folder);

    // Remembers the pictures kept so far under their keys and answers whether
    // a further one is the same picture as one of them.
    class KeptPictures {
    public:
        // `digests` holds the digest of every path whose key is shared by
        // several rows; a path without a digest is only the same as itself.
        explicit KeptPictures(QHash<QString, QByteArray> digests = {}) : m_digests(std::move(digests)) {}
        // True when a kept picture under `key` is the same picture as the file
        // at `relativePath`; otherwise the file is kept under `key`.
        bool isDuplicateElseKeep(const QString& key, const QString& relativePath);

    private:
        QHash<QString, QByteArray> m_digests;
        QHash<QString, QStringList> m_kept;
    };
};

} // namespace velkaris
