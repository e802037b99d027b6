#pragma once

// The five steps of a Wi-Fi session as its progress dialog shows them. The
// phases map onto the steps by name: waiting for the peer and connecting
// share the first, preparing and collecting the second. Every step before
// the current phase's is done, that one active, the rest pending; no step is
// ever shown failed.

#include "features/sync/domain/lan_sync_progress.h"
#include "shared/widgets/process_timeline_controller.h"

#include <QList>

namespace velkaris {

enum class LanSyncTimelineStep { connect, collect, encrypt, transfer, merge };

LanSyncTimelineStep lanSyncTimelineStepOf(LanSyncPhase phase);
// The five steps in order, each pending and without subtitle; the first
// reads differently on the host and on the client.
QList<ProcessStepData> buildLanSyncTimelineSteps(bool isHost);
QList<ProcessStepData> lanSyncTimelineStepsForProgress(bool isHost, const LanSyncProgress& progress);

} // namespace velkaris
