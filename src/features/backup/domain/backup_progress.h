#pragma once

// One progress report of a backup export: the phase and, while encrypting,
// how many entries the file holds.

#include "features/backup/domain/backup_phase.h"

namespace velkaris {

struct BackupProgress {
    BackupPhase phase = BackupPhase::collecting;
    int count = 0;

    static constexpr BackupProgress collecting() { return {BackupPhase::collecting, 0}; }
    static constexpr BackupProgress encrypting(int entryCount) {
        return {BackupPhase::encrypting, entryCount};
    }
    static constexpr BackupProgress writing() { return {BackupPhase::writing, 0}; }
    static constexpr BackupProgress finalizing() { return {BackupPhase::finalizing, 0}; }
    bool operator==(const BackupProgress&) const = default;
};

} // namespace velkaris
