#pragma once

// The progress dialog of a backup being restored: its heading and closing line over
// the shared timeline dialog.

#include "features/backup/presentation/backup_timeline_dialog.h"

namespace velkaris {

class BackupImportProgressDialog : public BackupTimelineDialog {
    Q_OBJECT
public:
    BackupImportProgressDialog(std::shared_ptr<ProcessTimelineController> controller, QWidget* parent);

protected:
    void retranslate() override;
};

} // namespace velkaris
