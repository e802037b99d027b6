#pragma once

// The phases of writing a backup, in the order they run. `finalizing` is the
// automatic backup's own last step (registering and pruning files).

#include "shared/domain/sync_backup_phases.h"

#include <QString>

namespace velkaris {

// "BackupPhase." followed by the value's name.
QString backupPhaseText(BackupPhase phase);

} // namespace velkaris
