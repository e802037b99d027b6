#pragma once

// The maintenance jobs that run in the maintenance run screen; the screen
// picks its runner, lock job name and texts by this value.

namespace velkaris {

enum class MaintenanceJobKind { entriesCleanup, attachmentCleanup, imageOptimize, revisionCompaction };

} // namespace velkaris
