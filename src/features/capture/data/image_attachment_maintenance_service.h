#pragma once

// Brings pictures stored before the size rule into the stored form: every
// stored picture file is re-optimised once (however many rows share it) and
// its rows are pointed at the replacement. It also lists, per entry, what a
// run would look at. Its caller runs the job under the background task lock
// as "image-attachment-optimize".

#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/attachments/attachment_storage.h"
#include "core/attachments/image_attachment_optimizer.h"
#include "features/capture/domain/image_maintenance_preview_totals.h"
#include "features/capture/domain/image_maintenance_progress.h"
#include "features/capture/domain/image_maintenance_result.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velkaris {

class ImageAttachmentMaintenanceService {
public:
    static constexpr const char* kLogTag = "ImageMaintenance";
    // The run lets the interface breathe before every this many files.
    static constexpr int kYieldEvery = 4;

    ImageAttachmentMaintenanceService(std::shared_ptr<EntriesRepository> store,
                                      std::shared_ptr<AttachmentStorage> storage,
                                      ImageAttachmentOptimizer optimizer = {});

    // One pass over the picture rows as they are at the start. A missing,
    // undecodable or unreplaceable file is logged, counted as failed and
    // skipped; an error while reading or decoding a file ends the run.
    QCoro::Task<ImageMaintenanceResult> optimizeAllImages(
        std::function<void(ImageMaintenanceProgress)> onProgress = {});

    // One line per entry that owns pictures, revisions' pictures counted under
    // their root, newest display row first.
    QCoro::Task<ImageMaintenancePreviewTotals> listEntryPreviews();

private:
    std::shared_ptr<EntriesRepository> m_store;
    std::shared_ptr<AttachmentStorage> m_storage;
    ImageAttachmentOptimizer m_optimizer;
};

inline const Provider<ImageAttachmentMaintenanceService> imageAttachmentMaintenanceProvider{
    "imageAttachmentMaintenanceProvider", [](Ref& ref) {
        return std::make_shared<ImageAttachmentMaintenanceService>(ref.watch(entriesRepositoryProvider),
                                                                   ref.watch(attachmentStorageProvider));
    }};

} // namespace velkaris
