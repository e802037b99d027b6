#include "features/sync/data/sync_merge_service.h"

#include "core/database/db_worker.h"
#include "core/database/table_access.h"
#include "core/database/tables.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/attachment_statements.h"
#include "core/entry/entries_repository.h"
#include "core/entry/entry_store_statements.h"
#include "core/tags/tag_utils.h"
#include "features/capture/data/attachment_storage.h"
#include "shared/utils/clock.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFile>
#include <QHash>
#include <QtConcurrent>

#include <chrono>
#include <stdexcept>

namespace velkaris {

namespace sync_merge_collect {

const QString kSyncLogTag = QStringLiteral("Sync");

// The five tables a bundle is made of, read in one job so they agree.
struct CollectedTables {
    std::vector<Entry> entries;
    std::vector<Attachment> attachments;
    std::vector<EntryTag> links;
    std::vector<Tag> tags;
    std::vector<EntryProof> proofs;
};

// What reading one attachment file gave: its bytes as base64, or that the
// file is not there. A file that is there but cannot be read is a failure.
struct AttachmentFileRead {
    bool present = false;
    QByteArray base64;
    QString error;
};

AttachmentFileRead readAttachmentFile(const QString& path) {
    AttachmentFileRead read;
    if (path.isEmpty() || !QFile::exists(path))
        return read;
    read.present = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    read.base64 = file.readAll().toBase64();
    if (file.error() != QFileDevice::NoError)
        read.error = file.errorString();
    return read;
}

BackupEntry toBackupEntry(const Entry& row) {
    BackupEntry e;
    e.id = row.id;
    e.uuid = row.uuid;
    e.title = row.title;
    e.content = row.content;
    e.metadata = row.metadata;
    e.source = row.source;
    e.createdAt = row.createdAt;
    e.updatedAt = row.updatedAt;
    e.derivedFromEntryId = row.derivedFromEntryId;
    return e;
}

BackupEntryProof toBackupProof(const EntryProof& row) {
    BackupEntryProof p;
    p.id = row.id;
    p.entryId = row.entryId;
    p.contentHash = row.contentHash;
    p.bindingHash = row.bindingHash;
    p.canonicalVersion = row.canonicalVersion;
    p.chainProofId = row.chainProofId;
    p.chainId = row.chainId;
    p.submitterAddress = row.submitterAddress;
    p.userOpHash = row.userOpHash;
    p.txHash = row.txHash;
    p.registeredAt = row.registeredAt;
    p.status = row.status;
    p.createdAt = row.createdAt;
    return p;
}

BackupAttachment toBackupAttachment(const Attachment& row) {
    BackupAttachment a;
    a.id = row.id;
    a.entryId = row.entryId;
    a.fileName = row.fileName;
    a.relativePath = row.relativePath;
    a.mimeType = row.mimeType;
    a.kind = row.kind;
    a.sizeBytes = row.sizeBytes;
    a.createdAt = row.createdAt;
    return a;
}

} // namespace sync_merge_collect

SyncMergeService::SyncMergeService(std::shared_ptr<DbWorker> database,
                                   std::shared_ptr<EntriesRepository> entries,
                                   std::shared_ptr<AttachmentStorage> attachments,
                                   std::function<void()> onProofsImported, std::shared_ptr<Clock> clock,
                                   QString appVersion)
    : m_db(std::move(database)), m_entries(std::move(entries)), m_attachments(std::move(attachments)),
      m_onProofsImported(std::move(onProofsImported)), m_clock(std::move(clock)),
      m_appVersion(appVersion.isEmpty() ? QStringLiteral("0.0.0") : std::move(appVersion)) {}

QCoro::Task<QSet<std::int64_t>> SyncMergeService::exportSelectedEntryIds(bool includeTrashedEntries) {
    auto job = [](SqlConnection& c) { return EntryStoreStatements(c).allEntryRows(); };
    auto rowsTask = m_db->run(std::move(job));
    const std::vector<Entry> rows = co_await std::move(rowsTask);
    QSet<std::int64_t> selected;
    selected.reserve(qsizetype(rows.size()));
    for (const Entry& row : rows)
        selected.insert(row.id);
    if (includeTrashedEntries)
        co_return selected;

    // A display row carries the tags of the root's newest revision: what the
    // user sees in the trash. Leaving such a root out also leaves out its
    // revisions, so no trashed note travels as a revision without its root.
    auto displayTask = m_entries->getAllEntriesWithTags();
    const EntryList display = co_await std::move(displayTask);
    QSet<std::int64_t> trashedRoots;
    for (const EntryWithTags& row : display) {
        if (TrashTag::isTrashed(row.tags))
            trashedRoots.insert(row.entry.id);
    }
    for (const Entry& row : rows) {
        const std::int64_t root = row.derivedFromEntryId.value_or(row.id);
        if (trashedRoots.contains(root))
            selected.remove(row.id);
    }
    co_return selected;
}

QCoro::Task<BackupBundle> SyncMergeService::collectFullBundle(bool includeTrashedEntries) {
    using namespace sync_merge_collect;
    BackupBundle bundle;
    bundle.formatVersion = 1;
    bundle.exportedAt = m_clock->now();
    bundle.appVersion = m_appVersion;

    auto readJob = [](SqlConnection& c) {
        CollectedTables t;
        t.entries = EntryStoreStatements(c).allEntryRows();
        t.attachments = AttachmentStatements(c).listAll();
        t.links = selectWhere(c, EntryTagsTable(), QString(), {}, QStringLiteral("rowid"));
        t.tags = selectWhere(c, TagsTable(), QString(), {}, QStringLiteral("id"));
        t.proofs = selectWhere(c, EntryProofsTable(), QString(), {}, QStringLiteral("id"));
        return t;
    };
    auto readTask = m_db->run(std::move(readJob));
    const CollectedTables tables = co_await std::move(readTask);
    auto selectionTask = exportSelectedEntryIds(includeTrashedEntries);
    const QSet<std::int64_t> selected = co_await std::move(selectionTask);

    for (const Entry& row : tables.entries) {
        if (selected.contains(row.id))
            bundle.entries.push_back(toBackupEntry(row));
    }
    QSet<std::int64_t> linkedTags;
    for (const EntryTag& link : tables.links) {
        if (!selected.contains(link.entryId))
            continue;
        bundle.entryTags.push_back(BackupEntryTag{link.entryId, link.tagId});
        linkedTags.insert(link.tagId);
    }
    for (const Tag& tag : tables.tags) {
        if (linkedTags.contains(tag.id))
            bundle.tags.push_back(BackupTag{tag.id, tag.name});
    }
    for (const EntryProof& proof : tables.proofs) {
        if (selected.contains(proof.entryId))
            bundle.entryProofs.push_back(toBackupProof(proof));
    }

    // One picture per logical name and entry: the optimiser may have stored a
    // JPEG and its WebP form under one name, and the receiver needs only one.
    QSet<QString> seenPictures;
    int appended = 0;
    for (const Attachment& row : tables.attachments) {
        if (!selected.contains(row.entryId))
            continue;
        if (row.kind == QLatin1String(AttachmentStatements::kImageKind)) {
            const QString key = QString::number(row.entryId) + QLatin1Char('|') +
                                AttachmentDedupe::normalizedStem(row.fileName);
            if (seenPictures.contains(key))
                continue;
            seenPictures.insert(key);
        }
        BackupAttachment attachment = toBackupAttachment(row);
        const QString path = m_attachments->resolve(row.relativePath);
        QFuture<AttachmentFileRead> reading = QtConcurrent::run([path] { return readAttachmentFile(path); });
        const AttachmentFileRead read = co_await reading;
        if (!read.error.isEmpty()) {
            throw std::runtime_error(QStringLiteral("cannot read attachment file %1: %2")
                                         .arg(row.relativePath, read.error)
                                         .toStdString());
        }
        if (read.present) {
            attachment.dataBase64 = read.base64;
        } else {
            VelkarisLog::w(kSyncLogTag,
                           QStringLiteral("attachment bytes missing on disk: entry=%1 file=%2 path=%3")
                               .arg(QString::number(row.entryId), row.fileName, row.relativePath));
        }
        bundle.attachments.push_back(std::move(attachment));
        if (++appended % 2 == 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    co_return bundle;
}

QCoro::Task<BackupEntryCounts> SyncMergeService::countEntryCounts(bool includeTrashedEntries) {
    auto selectionTask = exportSelectedEntryIds(includeTrashedEntries);
    const QSet<std::int64_t> selected = co_await std::move(selectionTask);
    auto rawTask = m_entries->getAllRawEntriesWithTags();
    const EntryList raw = co_await std::move(rawTask);
    std::vector<std::pair<std::int64_t, QStringList>> rows;
    rows.reserve(raw.size());
    for (const EntryWithTags& row : raw) {
        if (selected.contains(row.entry.id))
            rows.emplace_back(row.entry.id, row.tags);
    }
    BackupEntryCounts counts = BackupEntryCounts::fromTaggedRows(rows);
    auto displayTask = m_entries->getAllEntriesWithTags();
    const EntryList display = co_await std::move(displayTask);
    counts.notes = int(display.size());
    co_return counts;
}

} // namespace velkaris
