#pragma once

// What the picture optimisation will scan, per entry, before it runs: how
// many pictures, stored files and attachment rows each entry holds, with a
// warning when duplicate rows should be cleaned first. Accepted means start.

#include "core/di/provider_container.h"
#include "features/capture/domain/image_maintenance_preview_totals.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velkaris {

class ImageMaintenancePreviewScreen : public QDialog {
    Q_OBJECT
public:
    ImageMaintenancePreviewScreen(ImageMaintenancePreviewTotals totals, ProviderContainer& container, QWidget* parent);

    static QString entryLabel(const ImageMaintenanceEntryPreview& row);
    static QString entrySubtitle(const ImageMaintenanceEntryPreview& row);
    QString summaryText() const;
    bool showsDuplicateWarning() const;
    QPushButton* optimizeButton() const { return m_optimize; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    ImageMaintenancePreviewTotals m_totals;
    QLabel* m_summary;
    QLabel* m_warning;
    QPushButton* m_optimize;
    QPushButton* m_cancel;
};

} // namespace velkaris
