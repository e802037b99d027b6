#pragma once

// The entry store's statements on attachment rows, run synchronously on the
// database worker (inside one job of EntriesRepository). File contents are
// never touched here: rows only name files by their relative path.

#include "core/database/sql_connection.h"
#include "core/database/tables.h"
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

    explicit AttachmentStatements(SqlConnection& db) : m_db(db) {}

    // The row that now stands for the attachment: the entry's existing picture
    // of the same logical name or its row of the same stored file, else the
    // newly inserted row (which moves the entry's change time on).
    Attachment insertAttachment(const NewAttachment& attachment, Instant now);
    std::optional<Attachment> findDuplicateImageAttachment(std::int64_t entryId, const QString& fileName);
    // The entry's rows oldest first, one per logical picture and one per
    // stored file and name.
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
    SqlConnection& m_db;
};

} // namespace velkaris
