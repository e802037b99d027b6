#pragma once

// Runs one maintenance job under the background task lock and shows its
// progress, then its result lines or its failure. It cannot be left while
// the job runs; afterwards "OK" or closing the window closes it.

#include "core/di/provider_container.h"
#include "features/settings/domain/maintenance_job_kind.h"
#include "features/settings/domain/maintenance_progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace velkaris {

class MaintenanceRunScreen : public QDialog {
    Q_OBJECT
public:
    MaintenanceRunScreen(MaintenanceJobKind kind, ProviderContainer& container, QWidget* parent);

    MaintenanceJobKind kind() const { return m_kind; }
    const MaintenanceProgress& progress() const { return m_progress; }
    QString runningLabelText() const;
    QPushButton* okButton() const { return m_ok; }

    // Starts the job; the screen stays open when it ends.
    void start();
    // Replaces the shown state (progress of the job, or its outcome).
    void emitProgress(MaintenanceProgress progress);

    static QString lockJobName(MaintenanceJobKind kind);
    static QString title(MaintenanceJobKind kind);
    static QString resultTitle(MaintenanceJobKind kind);
    static QString runningLabel(MaintenanceJobKind kind, int done, int total);

    // Closing is refused while the job runs.
    void reject() override;

private:
    void rebuild();

    MaintenanceJobKind m_kind;
    ProviderContainer& m_container;
    MaintenanceProgress m_progress;
    QStackedLayout* m_pages;
    QProgressBar* m_bar;
    QLabel* m_runningLabel;
    QLabel* m_resultTitle;
    QVBoxLayout* m_lines;
    QLabel* m_error;
    QPushButton* m_ok;
};

} // namespace velkaris
