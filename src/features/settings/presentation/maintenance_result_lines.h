#pragma once

// The result lines the maintenance run screen shows after each job. Counts
// that are zero for an optional line leave that line out, so a run that had
// nothing to do reads as short as it was.

#include "core/entry/attachment_cleanup_result.h"
#include "core/entry/entries_repository.h"
#include "core/entry/revision_compaction_result.h"
#include "features/capture/domain/image_maintenance_result.h"

#include <QCoreApplication>
#include <QStringList>

namespace velkaris {

class MaintenanceResultLines {
    Q_DECLARE_TR_FUNCTIONS(velkaris::MaintenanceResultLines)
public:
    static QStringList of(const EntriesCleanupResult& r);
    static QStringList of(const AttachmentCleanupResult& r);
    static QStringList of(const ImageMaintenanceResult& r);
    static QStringList of(const RevisionCompactionResult& r);
};

} // namespace velkaris
