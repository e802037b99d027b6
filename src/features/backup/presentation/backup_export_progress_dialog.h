#pragma once

// The progress dialog of the backup being written: its heading and closing line over
// the shared timeline dialog.

#include "features/backup/presentation/backup_timeline_dialog.h"

namespace velkaris {

class BackupExportProgressDialog : public BackupTimelineDialog {
    Q_OBJECT
public:
    BackupExportProgressDialog(std::shared_ptr<ProcessTimelineController> controller, QWidget* parent);

protected:
    void retranslate() override;
};

} // namespace velkaris
