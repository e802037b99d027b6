#pragma once

// Restoring a backup from the backup screen: the file is chosen (or named),
// read and decrypted under a small reading dialog, its contents are shown for
// confirmation, and the merge runs under a progress dialog with four steps
// (read, decrypt, import, refresh) before the home views reload.

#include "features/backup/data/backup_service.h"
#include "shared/widgets/process_timeline_controller.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

class ProviderContainer;

enum class BackupImportStep { reading = 0, decrypting = 1, merging = 2, refreshing = 3 };

struct BackupImportFlowResult {
    std::optional<BackupImportResult> result;
    std::optional<QString> path;
    std::exception_ptr failure;
    bool cancelled = false;
};

QList<ProcessStepData> buildBackupImportTimelineSteps();
// Starts the step of the progress's phase; while merging, the active step's
// subtitle counts the merge's items.
void applyBackupImportProgressToTimeline(const BackupImportProgress& progress,
                                         ProcessTimelineController& controller);

// True when the user chose "Import".
QCoro::Task<bool> showBackupImportPreviewDialog(QWidget* context, BackupImportPreview preview);

QCoro::Task<BackupImportFlowResult> runBackupImportFlow(QWidget* context, std::optional<QString> knownPath,
                                                        QString password, ProviderContainer& container,
                                                        std::shared_ptr<BackupService> service);

} // namespace velkaris
