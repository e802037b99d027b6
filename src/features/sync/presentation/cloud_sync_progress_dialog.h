#pragma once

// The modal dialog of a manual cloud sync: the six-step timeline, the plan's
// line, the upload bar (more than one chunk) and the download bar with the
// entries imported so far, and Cancel, which stops the run and closes the
// dialog at once. Neither Escape nor the window's close button closes it.
//
// `run` opens the dialog over a screen around one sync and closes it exactly
// once, by Cancel or when the sync ends; a report arriving after that changes
// nothing. The sync's result or failure ("cancelled" after Cancel) is passed
// on unchanged; the caller shows the notice.

#include "features/sync/domain/cloud_sync_progress.h"
#include "features/sync/domain/sync_run_result.h"
#include "shared/domain/sync_backup_phases.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <memory>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace velkaris {

class ProcessTimeline;

class CloudSyncProgressDialog : public QDialog {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(const CloudSyncProgress&)>;
    using Run = std::function<QCoro::Task<SyncRunResult>(ProgressCallback,
                                                         std::shared_ptr<CloudSyncSessionController>)>;

    static constexpr int kContentWidth = 300;
    // The content's least visible height; more as it grows, while the
    // screen has room.
    static constexpr int kMinContentHeight = 260;

    CloudSyncProgressDialog(std::function<void()> onCancel, QWidget* parent);

    void showProgress(const CloudSyncProgress& progress);
    const CloudSyncProgress& progress() const { return m_progress; }

    ProcessTimeline* timeline() const { return m_timeline; }
    QLabel* planLine() const { return m_plan; }
    QProgressBar* pushBar() const { return m_pushBar; }
    QLabel* pushLine() const { return m_pushLine; }
    QProgressBar* pullBar() const { return m_pullBar; }
    QLabel* pullLine() const { return m_pullLine; }
    QLabel* importedLine() const { return m_imported; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Fails with std::logic_error "context unmounted" when `context` is gone
    // or hidden, opening nothing.
    static QCoro::Task<SyncRunResult> runWithProgress(QWidget* context, Run run);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fitContent();

    std::function<void()> m_onCancel;
    CloudSyncProgress m_progress;
    ProcessTimeline* m_timeline = nullptr;
    QLabel* m_plan = nullptr;
    QProgressBar* m_pushBar = nullptr;
    QLabel* m_pushLine = nullptr;
    QProgressBar* m_pullBar = nullptr;
    QLabel* m_pullLine = nullptr;
    QLabel* m_imported = nullptr;
    QPushButton* m_cancel = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace velkaris
