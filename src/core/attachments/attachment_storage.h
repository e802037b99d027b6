#pragma once

// The attachments folder: a flat folder "attachments" in the documents
// directory holding one file per stored attachment, each named by a random
// UUID and the lower-cased extension of its display name. Pictures are stored
// in their optimised WebP form. Rows of the database refer to the files by
// that stored name alone; this class knows nothing of rows.
//
// Stored names also arrive from backups and sync files written elsewhere, so a
// stored name is only ever accepted as one plain file name inside the folder:
// anything with a separator, "." or "..", or an empty name names no file and is
// never opened or deleted.

#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/entry/attachment_dedupe.h"
#include "core/attachments/image_attachment_optimizer.h"
#include "core/attachments/orphan_attachment_cleanup_result.h"
#include "core/attachments/stored_file.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velkaris {

// A file-system failure while storing or listing attachments; the text is the platform's error.
class AttachmentStorageException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AttachmentStorage {
public:
    static constexpr const char* kFolderName = AttachmentDedupe::kAttachmentsFolder;

    explicit AttachmentStorage(QString documentsDir, ImageAttachmentOptimizer optimizer = {});

    // The folder's full path (it may not exist yet).
    QString folderPath() const { return folderIn(m_documentsDir); }

    // Brings a picked file in. Pictures become WebP (the source is not copied
    // then); everything else is copied unchanged. The MIME type always follows
    // the display name's extension, never the content.
    QCoro::Task<StoredFile> importFile(QString sourcePath, QString displayName) const;
    // Stores bytes that came in a backup or sync bundle; `mimeType` is used when
    // it contains a "/", else the extension decides.
    QCoro::Task<StoredFile> importBytes(QByteArray bytes, QString displayName, QString mimeType) const;
    // Writes an optimised picture as a new file meant to replace a stored one;
    // deletes nothing.
    QCoro::Task<StoredFile> replaceOptimizedImage(OptimizedImage image, QString displayName) const;
    // Removes the stored file when it exists; an unsafe name removes nothing.
    QCoro::Task<> deleteFile(QString relativePath) const;
    // The full path of a stored name, or an empty text when the name is not
    // one plain file name (it then names no file). Never fails.
    QString resolve(const QString& relativePath) const;
    // Removes every regular file directly in the folder; subfolders stay.
    QCoro::Task<> deleteAllFiles() const;
    // Removes every regular file directly in the folder whose name is not in
    // `referenced`. With `keepModifiedSince`, files modified at or after that
    // time stay as well: they may be imports whose rows are not written yet.
    QCoro::Task<OrphanAttachmentCleanupResult> deleteUnreferencedFiles(
        QSet<QString> referenced, std::optional<QDateTime> keepModifiedSince = std::nullopt) const;

    // Total bytes of all regular files under the folder; 0 (and no folder made) when it is missing.
    static QCoro::Task<qint64> folderSizeBytes(QString documentsDir);

    static QString mimeForExtension(const QString& extension);
    static QString kindForMime(const QString& mimeType);
    // A MIME type the optimiser works on: any picture except SVG.
    static bool isOptimizableImageMime(const QString& mimeType);
    // The display name's extension from its last "." on, lower-cased; empty
    // when the last path component has no "." after its first character.
    static QString extensionOf(const QString& displayName);
    // extensionOf for a name another device sent: kept only when it is one to
    // sixteen lower-case ASCII letters and digits after the ".", else empty.
    static QString incomingExtensionOf(const QString& displayName);
    // True for a single plain file name (see the class comment).
    static bool isSafeRelativePath(const QString& relativePath);
    static QString folderIn(const QString& documentsDir);

private:
    QCoro::Task<StoredFile> writeOptimizedImage(OptimizedImage image, QString displayName) const;
    QCoro::Task<StoredFile> writeBytes(QByteArray bytes, QString displayName, QString extension,
                                       QString mimeType) const;

    QString m_documentsDir;
    ImageAttachmentOptimizer m_optimizer;
};

inline const Provider<AttachmentStorage> attachmentStorageProvider{
    "attachmentStorageProvider",
    [](Ref& ref) { return std::make_shared<AttachmentStorage>(ref.watch(appDirectoriesProvider)->documents()); }};

} // namespace velkaris
