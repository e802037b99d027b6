#pragma once

// What the capture and entry screens and the trash list call to work with an
// entry's attachments: attach a picked file, list, open, share, remove, and
// delete the stored files of an entry that goes for good. It joins the entry
// store's attachment rows with the files of the attachments folder.
//
// Several rows may name one stored file (a revision copies its root's rows, a
// merge moves rows), so a file is only deleted once no row names it any more,
// and rows always go before their file: a proven root never loses a file.

#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/attachments/attachment_import_tracker.h"
#include "core/attachments/attachment_storage.h"
#include "platform/share_sheet.h"
#include "platform/system_opener.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace velkaris {

class AttachmentService {
public:
    AttachmentService(std::shared_ptr<EntriesRepository> store, std::shared_ptr<AttachmentStorage> storage,
                      std::shared_ptr<SystemOpener> opener, std::shared_ptr<ShareSheet> shareSheet,
                      std::shared_ptr<AttachmentImportTracker> imports);

    // Stores the file and records its row. When the entry already has this
    // picture or file, the existing row comes back and the new file waits,
    // rowless, for the next clean-up. A failing import writes no row.
    QCoro::Task<Attachment> importAndAttach(std::int64_t entryId, QString displayName, QString sourcePath);
    // The entry's rows as the store lists them: oldest first, one per picture or file.
    QCoro::Task<std::vector<Attachment>> list(std::int64_t entryId);
    // A picture shows in the in-app viewer (with a share action), anything else
    // opens in its default application. Nothing happens once `context` is no
    // longer shown.
    QCoro::Task<> open(QPointer<QWidget> context, Attachment attachment);
    // Offers the file through the share sheet, labelled with the row's MIME type.
    QCoro::Task<> share(Attachment attachment);
    // Deletes the row, then the file when no other row names it. A file that
    // is already gone is no error.
    QCoro::Task<> remove(Attachment attachment);
    // Before an entry is deleted for good: deletes its attachment rows (and
    // those of its revisions, which go with a root), then every one of their
    // files that no other row names. The caller then deletes the entry itself.
    QCoro::Task<> deleteAllForEntry(std::int64_t entryId);

private:
    QCoro::Task<> deleteFileIfUnreferenced(QString relativePath);

    std::shared_ptr<EntriesRepository> m_store;
    std::shared_ptr<AttachmentStorage> m_storage;
    std::shared_ptr<SystemOpener> m_opener;
    std::shared_ptr<ShareSheet> m_shareSheet;
    std::shared_ptr<AttachmentImportTracker> m_imports;
};

inline const Provider<AttachmentService> attachmentServiceProvider{
    "attachmentServiceProvider", [](Ref& ref) {
        return std::make_shared<AttachmentService>(
            ref.watch(entriesRepositoryProvider), ref.watch(attachmentStorageProvider), ref.watch(systemOpenerProvider),
            ref.watch(shareSheetProvider), ref.watch(attachmentImportTrackerProvider));
    }};

} // namespace velkaris
