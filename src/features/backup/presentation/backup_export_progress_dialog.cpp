#include "backup_export_progress_dialog.h"

namespace velkaris {

BackupExportProgressDialog::BackupExportProgressDialog(std::shared_ptr<ProcessTimelineController> controller,
                                                       QWidget* parent)
    : BackupTimelineDialog(std::move(controller), parent) {
    setObjectName(QStringLiteral("BackupExportProgressDialog"));
    retranslate();
}

void BackupExportProgressDialog::retranslate() {
    setHeading(QStringLiteral("backup"), tr("Creating backup"));
    setDoneText(tr("Backup saved. You can close this now."));
}

} // namespace velkaris
