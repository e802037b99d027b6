#pragma once

// The manual backup export behind "Create backup": the export of the backup
// service under a modal progress dialog with three steps (collect, encrypt,
// save). The save dialog opens from inside the export, during its last step.
// The outcome is decided when the progress dialog closes; work that goes on
// after an early "Close" is no longer reported.

#include "features/backup/data/backup_service.h"
#include "shared/widgets/process_timeline_controller.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

enum class BackupExportStep { collecting = 0, encrypting = 1, writing = 2 };

struct BackupExportFlowResult {
    std::optional<QString> path;
    std::exception_ptr failure;
    bool cancelled = false;
};

// "Collect data", "Encrypt backup", "Save file", all pending.
QList<ProcessStepData> buildBackupExportTimelineSteps();
// Starts the step of the progress's phase (writing and later: the last step).
void applyBackupProgressToTimeline(const BackupProgress& progress, ProcessTimelineController& controller);
BackupExportStep backupExportStepFor(BackupPhase phase);

QCoro::Task<BackupExportFlowResult> runBackupExportToFileFlow(QWidget* context, QString suggestedName,
                                                              bool includeTrashedEntries,
                                                              std::optional<QString> initialDirectory,
                                                              QString password,
                                                              std::shared_ptr<BackupService> service);

} // namespace velkaris
