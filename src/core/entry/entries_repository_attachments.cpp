// The entry store's operations on attachment rows.

#include "core/entry/attachment_statements.h"
#include "core/entry/entries_repository.h"
#include "core/tasks/ui_yield.h"
#include "core/entry/attachment_dedupe.h"

#include <algorithm>

namespace velkaris {

namespace {

// Long passes pause for the interface every 16 rows.
constexpr int kRowsPerYield = 16;

// The id holds no bar, so the first bar ends it and two different pairs cannot give the same key:
// entry 1 with "2|a" gives "1|2|a", entry 12 with "a" gives "12|a". The callers pass either an
// entry id or a root id, which sets how far duplicates are looked for.
QString entryKey(std::int64_t entryId, const QString& text) {
    return QString::number(entryId) + QLatin1Char('|') + text;
}

// The two counts can differ: removing one of two rows that share a file gives rowsDeleted 1 and
// filesDeleted 0.
struct RowRemoval {
    int rowsDeleted = 0;
    int filesDeleted = 0;
};

// Deletes the rows in one transaction, then the file of every deleted row
// that no remaining row names. Several rows may share one file (a revision
// shares its root's files), so a file goes only with the last row using it.
QCoro::Task<RowRemoval> removeRowsAndFreedFiles(std::shared_ptr<DbWorker> db, std::vector<Attachment> rows,
                                                EntriesRepository::AttachmentFileDeleter deleteFile) {
    RowRemoval out;
    // Nothing to remove costs no transaction, and both counts stay 0.
    if (rows.empty()) co_return out;
    struct Deleted {
        int rows = 0;
        QStringList freedPaths;
    };
    // The job takes the rows over, so it depends on nothing in this coroutine while it waits for
    // the worker.
    auto job = [rows = std::move(rows)](SqlConnection& c) {
        Deleted d;
        // The freed paths are collected in the same transaction as the deletion, so no other job
        // can add or drop a row between the two steps.
        d.rows = AttachmentStatements(c).deleteRowsAndCollectUnreferencedPaths(rows, d.freedPaths);
        return d;
    };
    auto task = db->transaction(std::move(job));
    // No file is touched until this await has returned. If the transaction throws, the loop below
    // is not reached and the surviving rows still have their files.
    const Deleted deleted = co_await std::move(task);
    out.rowsDeleted = deleted.rows;
    // Without a deleter the rows are gone all the same; the freed files stay stored and
    // filesDeleted remains 0.
    if (!deleteFile) co_return out;
    // Files go one after another. An exception from deleteFile ends the loop with the rows already
    // deleted and the later paths not tried.
    for (const QString& path : deleted.freedPaths) {
        auto removal = deleteFile(path);
        co_await std::move(removal);
        ++out.filesDeleted;
    }
    co_return out;
}

QCoro::Task<> pause() {
    auto task = yieldToUi(UiYieldPriority::interactive);
    co_await std::move(task);
}

} // namespace

QCoro::Task<Attachment> EntriesRepository::insertAttachment(std::int64_t entryId, QString fileName, QString kind,
                                                            QString mimeType, QString relativePath,
                                                            std::int64_t sizeBytes,
                                                            AttachmentStatements::EntryTime entryTime) {
    const NewAttachment a{entryId, fileName, kind, mimeType, relativePath, sizeBytes};
    // The time is taken here, when the coroutine runs, not when the worker gets to the job, so the
    // job needs no access to the clock.
    const Instant now = m_clock->now();
    // The job holds copies of its values and of the digest function rather than the repository
    // itself. The look for an existing row and the insert share one transaction, so no other job
    // can add the same attachment in between.
    auto job = [a, now, entryTime, digest = m_pictureDigest](SqlConnection& c) {
        return AttachmentStatements(c, digest).insertAttachment(a, now, entryTime);
    };
    auto task = m_db->transaction(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<Attachment>> EntriesRepository::findDuplicateImageAttachment(std::int64_t entryId,
                                                                                      QString fileName,
                                                                                      QString relativePath) {
    auto job = [entryId, fileName, relativePath, digest = m_pictureDigest](SqlConnection& c) {
        return AttachmentStatements(c, digest).findDuplicateImageAttachment(entryId, fileName, relativePath);
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<Attachment>> EntriesRepository::getAttachments(std::int64_t entryId) {
    // The digest goes along because this list leaves duplicates out, and telling pictures of one
    // name apart needs their stored bytes. The result can therefore be shorter than the number of
    // rows the entry has.
    auto job = [entryId, digest = m_pictureDigest](SqlConnection& c) {
        return AttachmentStatements(c, digest).getAttachments(entryId);
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<int> EntriesRepository::deleteAttachmentRow(std::int64_t id) {
    auto job = [id](SqlConnection& c) { return AttachmentStatements(c).deleteAttachmentRow(id); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<Attachment>> EntriesRepository::listAllAttachments() {
    auto job = [](SqlConnection& c) { return AttachmentStatements(c).listAll(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<Attachment>> EntriesRepository::listAllImageAttachments() {
    auto job = [](SqlConnection& c) { return AttachmentStatements(c).listAllImages(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<int> EntriesRepository::updateAllAttachmentFileMetaForRelativePath(QString fileName, QString mimeType,
                                                                               QString oldRelativePath,
                                                                               QString newRelativePath,
                                                                               std::int64_t sizeBytes) {
    // Copies the five parameters into the job. Naming a member in this lambda would capture the
    // repository pointer as well and tie the job to the repository's lifetime.
    auto job = [=](SqlConnection& c) {
        return AttachmentStatements(c).updateFileMetaForRelativePath(fileName, mimeType, oldRelativePath,
                                                                     newRelativePath, sizeBytes);
    };
    auto task = m_db->transaction(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QSet<QString>> EntriesRepository::referencedAttachmentRelativePaths() {
    auto job = [](SqlConnection& c) { return AttachmentStatements(c).referencedRelativePaths(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<bool> EntriesRepository::_isAttachmentPathReferenced(QString relativePath) {
    auto job = [relativePath](SqlConnection& c) { return AttachmentStatements(c).isPathReferenced(relativePath); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<AttachmentCleanupResult> EntriesRepository::cleanupDuplicateAttachments(AttachmentFileDeleter deleteFile,
                                                                                    ProgressCallback onProgress) {
    // Rows and digests come out of one job, so the digests belong to exactly the rows that are
    // compared.
    struct Listed {
        std::vector<Attachment> rows;
        QHash<QString, QByteArray> digests;
    };
    auto read = [digest = m_pictureDigest](SqlConnection& c) {
        AttachmentStatements statements(c, digest);
        Listed l;
        // Rows of one entry and one path come out next to each other, oldest first, with the id
        // deciding between equal times. The first row met for a file is therefore its oldest, and
        // that is the one the loop below keeps.
        l.rows = statements.listOrderedBy(QStringLiteral("entry_id, relative_path, created_at, id"));
        // This key must stay the same as the one given to the picture check below; otherwise
        // digests would be prepared for other groups than those compared.
        l.digests = statements.digestsWhereKeysMeet(l.rows, [](const Attachment& row) {
            return entryKey(row.entryId, AttachmentDedupe::normalizedStem(row.fileName));
        });
        return l;
    };
    auto readTask = m_db->run(std::move(read));
    const Listed listed = co_await std::move(readTask);
    const std::vector<Attachment>& rows = listed.rows;
    const int total = static_cast<int>(rows.size());

    // Same file on one entry: the first row of each entry and path stays.
    std::vector<Attachment> duplicates;
    // Points into the listed rows, which stay unchanged in this coroutine across its pauses. The
    // duplicates are copies instead, since they are handed on to a worker job.
    std::vector<const Attachment*> kept;
    QSet<QString> fileKeys;
    for (int i = 0; i < total; ++i) {
        // True for i = 0, 16, 32 and so on, so the first pause comes before any row has been
        // handled.
        if (i % kRowsPerYield == 0) {
            auto breather = pause();
            co_await std::move(breather);
        }
        // Only this pass counts upwards, from 1 to total. The later passes repeat total of total,
        // so progress never runs backwards.
        if (onProgress) onProgress(i + 1, total);
        const Attachment& row = rows[static_cast<size_t>(i)];
        const QString key = entryKey(row.entryId, row.relativePath);
        // Example: rows 1 and 2 of entry 5 both name a.png. Row 1 stores the key "5|a.png" and
        // stays; row 2 finds it and becomes a duplicate.
        if (fileKeys.contains(key)) {
            duplicates.push_back(row);
        } else {
            fileKeys.insert(key);
            kept.push_back(&row);
        }
    }
    // Same picture on one entry (one picture stored as two files under one
    // logical name); two different pictures of one name both stay.
    AttachmentDedupe::KeptPictures pictures(listed.digests);
    // Goes over the kept rows only, so no row can be listed as a duplicate twice.
    for (const Attachment* row : kept) {
        if (onProgress) onProgress(total, total);
        // Other kinds of attachment are compared by path alone: two documents of one name in two
        // files both stay.
        if (!AttachmentStatements::isImage(*row)) continue;
        const QString key = entryKey(row->entryId, AttachmentDedupe::normalizedStem(row->fileName));
        if (pictures.isDuplicateElseKeep(key, row->relativePath)) duplicates.push_back(*row);
    }
    // Must finish before the cross-revision step, which reads the rows afresh: rows removed here
    // are gone by then and cannot be counted twice.
    auto removeTask = removeRowsAndFreedFiles(m_db, std::move(duplicates), deleteFile);
    const RowRemoval removed = co_await std::move(removeTask);

    auto crossTask = _removeCrossRevisionDuplicateAttachments(deleteFile, onProgress, total);
    const CrossRevisionAttachmentCleanup cross = co_await std::move(crossTask);

    // With no rows at all this reports 0 of 0, so a callback must not divide by the total.
    if (onProgress) onProgress(total, total);
    AttachmentCleanupResult result;
    // The number from the first read; the rows read again by the cross-revision step are not
    // added.
    result.attachmentRowsScanned = total;
    result.duplicateRowsRemoved = removed.rowsDeleted + cross.deleted;
    result.orphanFilesDeleted = removed.filesDeleted + cross.orphanFilesDeleted;
    co_return result;
}

QCoro::Task<CrossRevisionAttachmentCleanup>
EntriesRepository::_removeCrossRevisionDuplicateAttachments(AttachmentFileDeleter deleteFile,
                                                            ProgressCallback onProgress, int total) {
    // Rows and entries are read in one job, so both maps fit the rows they are used with.
    struct Snapshot {
        std::vector<Attachment> rows;
        QHash<std::int64_t, std::int64_t> rootOf;
        QHash<std::int64_t, std::int64_t> canonicalOf;
        QHash<QString, QByteArray> digests;
    };
    auto read = [digest = m_pictureDigest](SqlConnection& c) {
        Snapshot s;
        AttachmentStatements statements(c, digest);
        s.rows = statements.listOrderedBy(QStringLiteral("entry_id, created_at, id"));
        if (s.rows.empty()) return s;
        const std::vector<Entry> entries = EntryStoreStatements(c).allEntryRows();
        s.rootOf = EntryRows::rootIdMap(entries);
        s.canonicalOf = EntryRows::canonicalIdByRootId(entries);
        // Keyed by the root instead of the entry, so that copies within a family meet: with
        // revision 9 of root 7, pictures on either get a key starting "7|".
        s.digests = statements.digestsWhereKeysMeet(s.rows, [&s](const Attachment& row) {
            return entryKey(s.rootOf.value(row.entryId, row.entryId), AttachmentDedupe::normalizedStem(row.fileName));
        });
        return s;
    };
    auto readTask = m_db->run(std::move(read));
    const Snapshot snap = co_await std::move(readTask);
    if (snap.rows.empty()) co_return CrossRevisionAttachmentCleanup{};

    struct Placed {
        const Attachment* row;
        std::int64_t root;
        bool onCanonical;
    };
    std::vector<Placed> placed;
    placed.reserve(snap.rows.size());
    for (const Attachment& row : snap.rows) {
        // An entry missing from the map counts as its own root, and a root without a canonical
        // entry as its own canonical one.
        const std::int64_t root = snap.rootOf.value(row.entryId, row.entryId);
        const std::int64_t canonical = snap.canonicalOf.value(root, root);
        placed.push_back(Placed{&row, root, canonical == row.entryId});
    }
    // Rows on the canonical entry (the newest revision, else the root) win;
    // among the others the oldest.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        // Families are not grouped by this order, which does no harm because the keys below carry
        // the root. The id as last criterion makes the order complete, so the same rows always
        // give the same survivors.
        if (a.onCanonical != b.onCanonical) return a.onCanonical;
        if (a.row->createdAt != b.row->createdAt) return a.row->createdAt < b.row->createdAt;
        return a.row->id < b.row->id;
    });

    std::vector<Attachment> duplicates;
    QSet<QString> pathKeys;
    AttachmentDedupe::KeptPictures pictures(snap.digests);
    for (size_t i = 0; i < placed.size(); ++i) {
        if (i % kRowsPerYield == 0) {
            auto breather = pause();
            co_await std::move(breather);
        }
        if (onProgress) onProgress(total, total);
        const Placed& p = placed[i];
        // Example: root 7 and its newest revision 9 both name x.png. The row on 9 sorts first and
        // stores "7|x.png"; the row on 7 becomes a duplicate. The file stays, since the row on 9
        // still names it.
        const QString pathKey = entryKey(p.root, p.row->relativePath);
        if (pathKeys.contains(pathKey)) {
            duplicates.push_back(*p.row);
            continue;
        }
        // The check also records the picture when it is new, so it must run only for images and
        // only after the path check has let the row through.
        if (AttachmentStatements::isImage(*p.row) &&
            pictures.isDuplicateElseKeep(entryKey(p.root, AttachmentDedupe::normalizedStem(p.row->fileName)),
                                         p.row->relativePath)) {
            duplicates.push_back(*p.row);
            continue;
        }
        // Reached by kept rows only, so each stored path belongs to a row that stays.
        pathKeys.insert(pathKey);
    }
    auto removeTask = removeRowsAndFreedFiles(m_db, std::move(duplicates), deleteFile);
    const RowRemoval removed = co_await std::move(removeTask);
    co_return CrossRevisionAttachmentCleanup{removed.rowsDeleted, removed.filesDeleted};
}

} // namespace velkaris
