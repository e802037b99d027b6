#pragma once

// Sends an entry out through the share sheet: its text as a plain-text file
// plus copies of its attachment files, and logs the share when the user
// picked a target. The copies go into the private per-user share folder
// (0700 under the temporary location, emptied at every start), because the
// entry may be private and the temporary location is shared by all users.

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "core/files/app_directories.h"
#include "core/attachments/attachment_storage.h"
#include "features/capture/data/entry_share_repository.h"
#include "features/capture/domain/entry_share_record.h"
#include "core/attachments/attachment_service.h"
#include "platform/share_sheet.h"

#include <QCoroTask>
#include <QRect>

#include <stdexcept>
#include <vector>

namespace velkaris {

// Neither text nor attachments.
class NothingToShareError : public std::invalid_argument {
public:
    NothingToShareError() : std::invalid_argument("Nothing to share") {}
};

class EntryShareService {
public:
    // The text file's base name is cut to this many characters (a whole long
    // title would make a name the file system refuses).
    static constexpr int kMaxFileBaseLength = 120;

    EntryShareService(std::shared_ptr<AttachmentService> attachments,
                      std::shared_ptr<AttachmentStorage> storage,
                      std::shared_ptr<EntryShareRepository> repository, std::shared_ptr<ShareSheet> sheet,
                      AppDirectories dirs);

    QCoro::Task<EntryShareOutcome> shareEntry(EntryWithTags entry, QRect anchor, QString sourceLabel);
    QCoro::Task<EntryShareOutcome> shareDraft(QString content, std::int64_t entryId, QRect anchor,
                                              QString source, QString sourceLabel, QStringList tags,
                                              QString title);

    // The text file's name for a subject ("velkaris-entry.txt" without one).
    static QString textFileName(const std::optional<QString>& subject);

private:
    QCoro::Task<std::vector<ShareSheetFile>> attachmentFiles(std::int64_t entryId);
    QCoro::Task<EntryShareOutcome> share(std::int64_t entryId, std::vector<ShareSheetFile> attachments,
                                         QRect anchor, std::optional<QString> subject, QString text);

    std::shared_ptr<AttachmentService> m_attachments;
    std::shared_ptr<AttachmentStorage> m_storage;
    std::shared_ptr<EntryShareRepository> m_repository;
    std::shared_ptr<ShareSheet> m_sheet;
    AppDirectories m_dirs;
};

inline const Provider<EntryShareService> entryShareServiceProvider{
    "entryShareServiceProvider", [](Ref& ref) {
        return std::make_shared<EntryShareService>(
            ref.watch(attachmentServiceProvider), ref.watch(attachmentStorageProvider),
            ref.watch(entryShareRepositoryProvider), ref.watch(shareSheetProvider),
            *ref.watch(appDirectoriesProvider));
    }};

} // namespace velkaris
