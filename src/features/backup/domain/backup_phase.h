#pragma once

// The phases of writing a backup, in the order they run. `finalizing` is the
// automatic backup's own last step (registering and pruning files).

#include <QString>

namespace velkaris {

enum class BackupPhase { collecting, encrypting, writing, finalizing };

// "BackupPhase." followed by the value's name.
QString backupPhaseText(BackupPhase phase);

} // namespace velkaris
