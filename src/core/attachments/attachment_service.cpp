#include "core/attachments/attachment_service.h"

#include "core/debug/velkaris_log.h"
#include "core/attachments/attachment_file_info.h"
#include "shared/attachments/attachment_opener.h"

namespace velkaris {

namespace {

AttachmentFileInfo fileInfoOf(const Attachment& a) {
    return AttachmentFileInfo{a.fileName, a.relativePath, a.mimeType, a.kind, a.sizeBytes};
}

// Offers a stored file through the share sheet, labelled with the row's MIME type.
QCoro::Task<> shareStoredFile(std::shared_ptr<AttachmentStorage> storage, std::shared_ptr<ShareSheet> sheet,
                              Attachment attachment) {
    const QString path = storage->resolve(attachment.relativePath);
    if (path.isEmpty()) throw AttachmentStorageException("The attachment is stored outside the attachments folder");
    QCoro::Task<> sharing = sheet->shareFile(path, attachment.fileName, attachment.mimeType);
    co_await sharing;
}

// The viewer's share button: runs on its own, so a failure can only be logged.
// It holds the storage and the share sheet themselves, not the service: an
// erase or a restore rebuilds the service while the viewer may stay open.
QCoro::Task<> shareDetached(std::shared_ptr<AttachmentStorage> storage, std::shared_ptr<ShareSheet> sheet,
                            Attachment attachment) {
    try {
        QCoro::Task<> sharing = shareStoredFile(std::move(storage), std::move(sheet), std::move(attachment));
        co_await sharing;
    } catch (...) {
        VelkarisLog::w(QStringLiteral("Attachments"), QStringLiteral("Could not share the attachment"),
                       std::current_exception());
    }
}

} // namespace

AttachmentService::AttachmentService(std::shared_ptr<EntriesRepository> store,
                                     std::shared_ptr<AttachmentStorage> storage, std::shared_ptr<SystemOpener> opener,
                                     std::shared_ptr<ShareSheet> shareSheet,
                                     std::shared_ptr<AttachmentImportTracker> imports)
    : m_store(std::move(store)), m_storage(std::move(storage)), m_opener(std::move(opener)),
      m_shareSheet(std::move(shareSheet)), m_imports(std::move(imports)) {}

QCoro::Task<Attachment> AttachmentService::importAndAttach(std::int64_t entryId, QString displayName,
                                                           QString sourcePath) {
    // Until the row exists, the clean-up must take the new file for an import, not an orphan.
    const AttachmentImportTracker::Scope running = m_imports->begin();
    QCoro::Task<StoredFile> importing = m_storage->importFile(std::move(sourcePath), std::move(displayName));
    const StoredFile stored = co_await importing;
    QCoro::Task<Attachment> inserting = m_store->insertAttachment(entryId, stored.fileName, stored.kind,
                                                                  stored.mimeType, stored.relativePath, stored.sizeBytes);
    Attachment row = co_await inserting;
    co_return row;
}

QCoro::Task<std::vector<Attachment>> AttachmentService::list(std::int64_t entryId) {
    QCoro::Task<std::vector<Attachment>> reading = m_store->getAttachments(entryId);
    std::vector<Attachment> rows = co_await reading;
    co_return rows;
}

QCoro::Task<> AttachmentService::open(QPointer<QWidget> context, Attachment attachment) {
    std::function<void()> onShare = [storage = m_storage, sheet = m_shareSheet, attachment] {
        shareDetached(storage, sheet, attachment);
    };
    QCoro::Task<> opening = AttachmentOpener::open(std::move(context), fileInfoOf(attachment), *m_storage, *m_opener,
                                                   std::move(onShare));
    co_await opening;
}

QCoro::Task<> AttachmentService::share(Attachment attachment) {
    QCoro::Task<> sharing = shareStoredFile(m_storage, m_shareSheet, std::move(attachment));
    co_await sharing;
}

QCoro::Task<> AttachmentService::deleteFileIfUnreferenced(QString relativePath) {
    QCoro::Task<bool> checking = m_store->_isAttachmentPathReferenced(relativePath);
    const bool stillUsed = co_await checking;
    if (stillUsed) co_return;
    QCoro::Task<> deleting = m_storage->deleteFile(std::move(relativePath));
    co_await deleting;
}

QCoro::Task<> AttachmentService::remove(Attachment attachment) {
    QCoro::Task<int> deletingRow = m_store->deleteAttachmentRow(attachment.id);
    co_await deletingRow;
    QCoro::Task<> deletingFile = deleteFileIfUnreferenced(attachment.relativePath);
    co_await deletingFile;
}

QCoro::Task<> AttachmentService::deleteAllForEntry(std::int64_t entryId) {
    // Deleting a root takes its revisions with it, and their rows name the
    // root's files too; they go first so that those files can go as well.
    QCoro::Task<QHash<std::int64_t, std::int64_t>> mapping = m_store->entryIdToRootIdMap();
    const QHash<std::int64_t, std::int64_t> rootOf = co_await mapping;
    std::vector<std::int64_t> family{entryId};
    for (auto it = rootOf.cbegin(); it != rootOf.cend(); ++it) {
        if (it.value() == entryId && it.key() != entryId) family.push_back(it.key());
    }
    std::vector<Attachment> rows;
    for (const std::int64_t member : family) {
        QCoro::Task<std::vector<Attachment>> reading = list(member);
        std::vector<Attachment> own = co_await reading;
        rows.insert(rows.end(), own.begin(), own.end());
    }
    for (const Attachment& row : rows) {
        QCoro::Task<int> deletingRow = m_store->deleteAttachmentRow(row.id);
        co_await deletingRow;
    }
    for (const Attachment& row : rows) {
        QCoro::Task<> deletingFile = deleteFileIfUnreferenced(row.relativePath);
        co_await deletingFile;
    }
}

} // namespace velkaris
