#pragma once

// The modal dialog of a running registration: a fingerprint and "Creating
// proof", the six-step timeline, a closing line once every step is done, and
// "Close" as soon as one step is done or failed. The registration starts
// once, after the dialog's first frame, and is not stopped by closing. A run
// that ends with no failed step closes the dialog after 700 ms; a failed one
// stays open on its failed step until the user closes it.

#include "shared/widgets/process_timeline_controller.h"

#include <QCoroTask>
#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace velkaris {

class ProcessTimeline;
class ProcessTimelinePanel;

class ProofProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAutoCloseDelay{700};

    ProofProgressDialog(std::shared_ptr<ProcessTimelineController> controller, std::function<QCoro::Task<>()> run,
                        QWidget* parent);

    QPushButton* closeButton() const { return m_close; }
    QLabel* doneLabel() const { return m_doneLine; }
    ProcessTimeline* timeline() const;
    bool hasStarted() const { return m_started; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> start();
    void follow();
    void retranslate();

    std::shared_ptr<ProcessTimelineController> m_controller;
    std::function<QCoro::Task<>()> m_run;
    bool m_started = false;
    ProcessTimelinePanel* m_panel;
    QLabel* m_doneLine;
    QPushButton* m_close;
};

} // namespace velkaris
