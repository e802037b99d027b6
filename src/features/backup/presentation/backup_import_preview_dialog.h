#pragma once

// What a backup file holds, shown before anything is merged: file name, when
// and by which version it was written, the entry counts, attachments and
// proofs. "Import" accepts; "Cancel", Escape or closing rejects.

#include "features/backup/domain/backup_import_preview.h"

#include <QDialog>

class QPushButton;

namespace velkaris {

class BackupImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    BackupImportPreviewDialog(const BackupImportPreview& preview, QWidget* parent);

    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The content lines in their order (for tests and screen readers).
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
    QPushButton* m_import;
    QPushButton* m_cancel;
};

} // namespace velkaris
