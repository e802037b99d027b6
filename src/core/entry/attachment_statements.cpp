/*
 * Reads and writes the rows of the attachments table and keeps one picture from showing up twice
 * in an entry. Inserting looks for an equal row first and hands that back; listing an entry's
 * attachments leaves out duplicates that are already stored, without deleting them. Both compare
 * file digests through the optional digest function and go through rows oldest first, so the
 * earliest row wins. Deleting or updating here changes rows only: the paths that lose their last
 * row are reported to the caller.
 */
#include "core/entry/attachment_statements.h"

#include "core/database/table_access.h"
#include "core/entry/entry_store_statements.h"
#include "core/entry/attachment_dedupe.h"

#include <sqlite3.h>

namespace velkaris {

namespace {

// Rows are met in creation order; rows created in the same second keep the
// order they were inserted in.
const QString kOldestFirst = QStringLiteral("created_at, id");

} // namespace

bool AttachmentStatements::isImage(const Attachment& row) { return row.kind == QLatin1String(kImageKind); }

// With no digest function set, each picture counts as unreadable, so only equal paths make two of
// them the same.
std::optional<QByteArray> AttachmentStatements::digestOf(const QString& relativePath) const {
    if (!m_digest) return std::nullopt;
    return m_digest(relativePath);
}

// Returns the row that now stands for the attachment, which may be an older one with another file
// name or path. In that case nothing is written and the entry's update time stays as it was, even
// with EntryTime::moveOn.
Attachment AttachmentStatements::insertAttachment(const NewAttachment& a, Instant now, EntryTime entryTime) {
    const AttachmentsTable table;
    if (a.kind == QLatin1String(kImageKind)) {
        if (auto same = findDuplicateImageAttachment(a.entryId, a.fileName, a.relativePath)) return *same;
    }
    // Applies to every kind: a second row for the same file in this entry is not added, even under
    // a different file name.
    if (auto samePath = selectSingle(m_db, table, QStringLiteral("entry_id = ? AND relative_path = ? ORDER BY ") +
                                                      kOldestFirst,
                                     {a.entryId, a.relativePath})) {
        return *samePath;
    }
    const auto companion =
        AttachmentsCompanion::insert(a.entryId, a.fileName, a.relativePath, now,
                                     {.mimeType = a.mimeType, .kind = a.kind, .sizeBytes = a.sizeBytes});
    const std::int64_t id = insertInto(m_db, table, companion);
    if (entryTime == EntryTime::moveOn) EntryStoreStatements(m_db).touchUpdatedAt(a.entryId, now);
    return *selectSingle(m_db, table, QStringLiteral("id = ?"), {id});
}

// Returns the oldest image row of the entry that matches. A null relativePath asks by name alone,
// so the first row with the same stem is the answer; an empty but non-null path is still compared
// as a path.
std::optional<Attachment> AttachmentStatements::findDuplicateImageAttachment(std::int64_t entryId,
                                                                             const QString& fileName,
                                                                             const QString& relativePath) {
    const QString key = AttachmentDedupe::normalizedStem(fileName);
    const auto rows = selectWhere(m_db, AttachmentsTable(), QStringLiteral("entry_id = ? AND kind = ?"),
                                  {entryId, QString::fromLatin1(kImageKind)}, kOldestFirst);
    // Read the new file at most once, and only when a row of its name exists.
    std::optional<std::optional<QByteArray>> newDigest;
    for (const Attachment& row : rows) {
        if (AttachmentDedupe::normalizedStem(row.fileName) != key) continue;
        if (relativePath.isNull() || row.relativePath == relativePath) return row;
        // The outer optional says whether the read was tried, the inner one whether it gave a
        // digest, so an unreadable file is not read again for each row.
        if (!newDigest) newDigest = digestOf(relativePath);
        // Goes on rather than giving up, since a later row may still name the very same path.
        if (!*newDigest) continue;
        const auto rowDigest = digestOf(row.relativePath);
        if (rowDigest && *rowDigest == **newDigest) return row;
    }
    return std::nullopt;
}

// Hashes only files whose key is shared by at least two different paths. Three rows that all name
// "a.webp" give a set of one path, so nothing is read; "a.webp" and "b.webp" under one key are
// both read.
QHash<QString, QByteArray>
AttachmentStatements::digestsWhereKeysMeet(const std::vector<Attachment>& rows,
                                           const std::function<QString(const Attachment&)>& keyOf) const {
    QHash<QString, QByteArray> digests;
    if (!m_digest) return digests;
    QHash<QString, QSet<QString>> pathsByKey;
    for (const Attachment& row : rows) {
        if (isImage(row)) pathsByKey[keyOf(row)].insert(row.relativePath);
    }
    for (const QSet<QString>& paths : std::as_const(pathsByKey)) {
        if (paths.size() < 2) continue;
        for (const QString& path : paths) {
            // One path can stand under several keys; a digest already found is used again.
            if (digests.contains(path)) continue;
            if (auto digest = m_digest(path)) digests.insert(path, *digest);
        }
    }
    return digests;
}

// Pictures are compared by stem and then by path or bytes, other attachments by path and name
// together.
std::vector<Attachment> AttachmentStatements::getAttachments(std::int64_t entryId) {
    std::vector<Attachment> rows =
        selectWhere(m_db, AttachmentsTable(), QStringLiteral("entry_id = ?"), {entryId}, kOldestFirst);
    AttachmentDedupe::KeptPictures pictures(digestsWhereKeysMeet(
        rows, [](const Attachment& row) { return AttachmentDedupe::normalizedStem(row.fileName); }));
    std::vector<Attachment> kept;
    QSet<QString> files;
    for (Attachment& row : rows) {
        if (isImage(row)) {
            if (pictures.isDuplicateElseKeep(AttachmentDedupe::normalizedStem(row.fileName), row.relativePath)) continue;
        } else {
            // Both parts count: one file attached under two names stays listed twice, while an
            // exact repeat is dropped.
            const QString key = row.relativePath + QLatin1Char('|') + row.fileName;
            if (files.contains(key)) continue;
            files.insert(key);
        }
        // The row is moved from last, after its name and path have been used for the comparison.
        kept.push_back(std::move(row));
    }
    return kept;
}

int AttachmentStatements::deleteAttachmentRow(std::int64_t id) {
    return deleteWhere(m_db, AttachmentsTable(), QStringLiteral("id = ?"), {id});
}

std::vector<Attachment> AttachmentStatements::listAll() { return listOrderedBy(QStringLiteral("id")); }

std::vector<Attachment> AttachmentStatements::listAllImages() {
    return selectWhere(m_db, AttachmentsTable(), QStringLiteral("kind = ?"), {QString::fromLatin1(kImageKind)},
                       QStringLiteral("id"));
}

std::vector<Attachment> AttachmentStatements::listOrderedBy(const QString& orderBy) {
    return selectWhere(m_db, AttachmentsTable(), QString(), {}, orderBy);
}

// Changes every row that names the old path, in whichever entry, so rows sharing a file keep
// pointing to the same one.
int AttachmentStatements::updateFileMetaForRelativePath(const QString& fileName, const QString& mimeType,
                                                        const QString& oldRelativePath,
                                                        const QString& newRelativePath, std::int64_t sizeBytes) {
    AttachmentsCompanion changes;
    changes.fileName = fileName;
    changes.relativePath = newRelativePath;
    changes.mimeType = mimeType;
    changes.sizeBytes = sizeBytes;
    return updateWhere(m_db, AttachmentsTable(), changes, QStringLiteral("relative_path = ?"), {oldRelativePath});
}

QSet<QString> AttachmentStatements::referencedRelativePaths() {
    QSet<QString> paths;
    SqlStatement st = m_db.prepare(QStringLiteral("SELECT DISTINCT relative_path FROM attachments"));
    while (st.step()) paths.insert(st.text(0));
    return paths;
}

// The value selected does not matter, only whether a row came back; LIMIT 1 stops at the first
// match.
bool AttachmentStatements::isPathReferenced(const QString& relativePath) {
    return m_db.scalar(QStringLiteral("SELECT 1 FROM attachments WHERE relative_path = ? LIMIT 1"), {relativePath})
        .has_value();
}

// Appends to `unreferenced` without clearing it and returns the number of rows really deleted. If
// rows 1 and 2 name "a.webp" and are deleted while row 3 still names it, the result is 2 and the
// path is not listed.
int AttachmentStatements::deleteRowsAndCollectUnreferencedPaths(const std::vector<Attachment>& rows,
                                                                QStringList& unreferenced) {
    if (rows.empty()) return 0;
    int deleted = 0;
    SqlStatement st = m_db.prepare(QStringLiteral("DELETE FROM attachments WHERE id = ?"));
    for (const Attachment& row : rows) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        st.reset();
        st.bind(1, row.id);
        st.step();
        // Holds the count of the latest delete only, so it is added up after each step; an id that
        // is already gone adds 0.
        deleted += sqlite3_changes(m_db.handle());
    }
    // One scan of what is left instead of one lookup over the whole table per
    // deleted row: a path still named by any row keeps its file.
    const QSet<QString> remaining = referencedRelativePaths();
    // Several deleted rows may share a path, which should be reported once.
    QSet<QString> listed;
    for (const Attachment& row : rows) {
        if (remaining.contains(row.relativePath) || listed.contains(row.relativePath)) continue;
        listed.insert(row.relativePath);
        unreferenced << row.relativePath;
    }
    return deleted;
}

} // namespace velkaris
