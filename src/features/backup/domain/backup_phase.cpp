/*
 * Maps each phase of a backup to a fixed, untranslated text through a plain switch.
 */
#include "features/backup/domain/backup_phase.h"

namespace velkaris {

QString backupPhaseText(BackupPhase phase) {
    switch (phase) {
    case BackupPhase::collecting:
        return QStringLiteral("BackupPhase.collecting");
    case BackupPhase::encrypting:
        return QStringLiteral("BackupPhase.encrypting");
    case BackupPhase::writing:
        return QStringLiteral("BackupPhase.writing");
    case BackupPhase::finalizing:
        return QStringLiteral("BackupPhase.finalizing");
    }
    // Reached only by a value outside the listed phases, which gives a null string.
    return QString();
}

} // namespace velkaris
