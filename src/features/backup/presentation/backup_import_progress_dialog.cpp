#include "backup_import_progress_dialog.h"

namespace velkaris {

BackupImportProgressDialog::BackupImportProgressDialog(std::shared_ptr<ProcessTimelineController> controller,
                                                       QWidget* parent)
    : BackupTimelineDialog(std::move(controller), parent) {
    setObjectName(QStringLiteral("BackupImportProgressDialog"));
    retranslate();
}

void BackupImportProgressDialog::retranslate() {
    setHeading(QStringLiteral("download"), tr("Restoring backup"));
    setDoneText(tr("Restore complete. You can close this now."));
}

} // namespace velkaris
