#pragma once

// The entry store's statements on attachment rows, run synchronously on the
// database worker (inside one job of EntriesRepository). Rows name files by
// their relative path; file contents are read only through the picture
// digest the store was given, to tell two pictures of one name apart.

#include "core/database/sql_connection.h"
#include "core/database/tables.h"
#include "core/entry/attachment_dedupe.h"
#include "shared/utils/instant.h"

#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

struct NewAttachment {
    std::int64_t entryId = 0;
    QString fileName;
    QString kind;
    QString mimeType;
    QString relativePath;
    std::int64_t sizeBytes = 0;
};

class AttachmentStatements {
public:
    static constexpr const char* kImageKind = "image";

    // Without a digest a picture is only the same as the rows of its own file.
    explicit AttachmentStatements(SqlConnection& db, AttachmentDedupe::PictureDigest digest = {})
        : m_db(db), m_digest(std::move(digest)) {}

    // Whether a newly inserted row moves its entry's change time on. A file
    // merged in from another device keeps the time of the version it came
    // with: moving it on would make this copy look newer than later edits
    // made elsewhere, and the merge would then refuse them.
    enum class EntryTime { moveOn, keep };
    // The row that now stands for the attachment: the entry's existing row of
    // the same picture or of the same stored file, else the newly inserted row
    // (which, with `moveOn`, moves the entry's change time on).
    Attachment insertAttachment(const NewAttachment& attachment, Instant now,
                                EntryTime entryTime = EntryTime::moveOn);
    // The entry's oldest picture row of the same logical name; given the new
    // file's relative path, only one that is the same picture.
    std::optional<Attachment> findDuplicateImageAttachment(std::int64_t entryId, const QString& fileName,
                                                           const QString& relativePath = QString());
    // The digests of the picture rows whose key (as `keyOf` makes it) is
    // shared by rows of different files: what KeptPictures needs to tell them apart.
    QHash<QString, QByteArray> digestsWhereKeysMeet(const std::vector<Attachment>& rows,
                                                    const std::function<QString(const Attachment&)>& keyOf) const;
    // The entry's rows oldest first, one per picture and one per stored file
    // and name.
    std::vector<Attachment> getAttachments(std::int64_t entryId);
    int deleteAttachmentRow(std::int64_t id);
    // Rows in table order (ascending id) — optionally only pictures.
    std::vector<Attachment> listAll();
    std::vector<Attachment> listAllImages();
    // Every row ordered by the given column list (a fixed SQL text).
    std::vector<Attachment> listOrderedBy(const QString& orderBy);
    int updateFileMetaForRelativePath(const QString& fileName, const QString& mimeType, const QString& oldRelativePath,
                                      const QString& newRelativePath, std::int64_t sizeBytes);
    QSet<QString> referencedRelativePaths();
    bool isPathReferenced(const QString& relativePath);

    // Deletes the rows by id in one pass; returns how many existed. The
    // paths of the deleted rows that no remaining row uses are appended to
    // `unreferenced` in the order their rows were deleted, each once.
    int deleteRowsAndCollectUnreferencedPaths(const std::vector<Attachment>& rows, QStringList& unreferenced);

    static bool isImage(const Attachment& row);

private:
    std::optional<QByteArray> digestOf(const QString& relativePath) const;

    SqlConnection& m_db;
    AttachmentDedupe::PictureDigest m_digest;
};

} // namespace velkaris
