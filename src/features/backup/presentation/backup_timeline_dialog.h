#pragma once

// The modal progress dialog of a backup export or restore: a title with its
// icon, the step timeline, a line once every step is done, and "Close" as
// soon as one step is done or failed. The work starts once, after the first
// frame, and is not stopped by closing; a run that ends with every step done
// closes the dialog after 700 ms, a failed one waits for "Close".

#include "shared/widgets/process_timeline_controller.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace velkaris {

class ProcessTimeline;
class ProcessTimelinePanel;

class BackupTimelineDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAutoCloseDelay{700};

    BackupTimelineDialog(std::shared_ptr<ProcessTimelineController> controller, QWidget* parent);

    // Called once, after the dialog's first frame.
    void setStartWork(std::function<void()> start) { m_start = std::move(start); }
    // The work has ended: closes after the delay when every step is done.
    void workFinished();
    // Closes at once (when the work found nothing to do).
    void closeNow();

    QPushButton* closeButton() const { return m_close; }
    QLabel* doneLabel() const { return m_doneLine; }
    ProcessTimeline* timeline() const;
    bool hasStarted() const { return m_started; }

protected:
    void setHeading(const QString& icon, const QString& title);
    void setDoneText(const QString& text);
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void retranslate() {}

private:
    void follow();

    std::shared_ptr<ProcessTimelineController> m_controller;
    std::function<void()> m_start;
    bool m_started = false;
    ProcessTimelinePanel* m_panel;
    QLabel* m_doneLine;
    QPushButton* m_close;
};

} // namespace velkaris
