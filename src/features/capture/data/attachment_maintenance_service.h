#pragma once

// The attachment clean-up of the maintenance screen: removes duplicate
// attachment rows (deleting the files they alone used), then every file of
// the attachments folder that no row names. Its caller runs it under the
// background task lock as the job "attachment-cleanup".

#include "core/di/provider_container.h"
#include "core/entry/attachment_cleanup_result.h"
#include "core/entry/entries_repository.h"
#include "core/attachments/attachment_import_tracker.h"
#include "core/attachments/attachment_storage.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velkaris {

class AttachmentMaintenanceService {
public:
    AttachmentMaintenanceService(std::shared_ptr<EntriesRepository> store, std::shared_ptr<AttachmentStorage> storage,
                                 std::shared_ptr<AttachmentImportTracker> imports);

    // `onProgress` receives rows done and rows in all during the duplicate
    // passes. A failure there ends the job before any file of the sweep is
    // touched. The sweep leaves files alone that an import may still be
    // recording (written since the job or the oldest running import began).
    QCoro::Task<AttachmentCleanupResult> cleanupAll(std::function<void(int, int)> onProgress = {});

private:
    std::shared_ptr<EntriesRepository> m_store;
    std::shared_ptr<AttachmentStorage> m_storage;
    std::shared_ptr<AttachmentImportTracker> m_imports;
};

inline const Provider<AttachmentMaintenanceService> attachmentMaintenanceProvider{
    "attachmentMaintenanceProvider", [](Ref& ref) {
        return std::make_shared<AttachmentMaintenanceService>(ref.watch(entriesRepositoryProvider),
                                                              ref.watch(attachmentStorageProvider),
                                                              ref.watch(attachmentImportTrackerProvider));
    }};

} // namespace velkaris
