#pragma once

// The six steps of a cloud sync run as the progress dialog shows them: every
// step before the one of the current phase done, that one active, the rest
// pending. No step is ever shown failed.

#include "features/sync/domain/cloud_sync_progress.h"
#include "shared/widgets/process_timeline_controller.h"

#include <QCoreApplication>
#include <QList>

namespace velkaris {

class CloudSyncTimeline {
    Q_DECLARE_TR_FUNCTIONS(CloudSyncTimeline)
public:
    enum class Step { plan, collect, encrypt, push, pull, finalize };

    // The six steps in order, each pending and without subtitle.
    static QList<ProcessStepData> buildSteps();
    static QList<ProcessStepData> stepsForProgress(const CloudSyncProgress& progress);
    static Step stepOf(CloudSyncPhase phase);
};

} // namespace velkaris
