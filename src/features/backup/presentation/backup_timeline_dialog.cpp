/*
 * Shows a controller's progress and ties the dialog's closing to it. Each change signal from the
 * controller runs follow(), which decides whether the button and the closing line are visible. The
 * first show queues the start callback, so setStartWork() has to be called before that callback
 * fires; whoever runs the work then reports back through workFinished() or closeNow().
 */
#include "backup_timeline_dialog.h"

#include "shared/widgets/process_timeline.h"
#include "shared/widgets/process_timeline_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

BackupTimelineDialog::BackupTimelineDialog(std::shared_ptr<ProcessTimelineController> controller,
                                           QWidget* parent)
    : QDialog(parent), m_controller(std::move(controller)) {
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    m_panel = new ProcessTimelinePanel({}, 14, this);
    // The timeline receives a raw pointer; m_controller shares ownership and so keeps the
    // controller alive meanwhile.
    m_panel->timeline()->follow(m_controller.get());
    m_doneLine = m_panel->addLine({.small = false});
    column->addWidget(m_panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("backupDialogClose"));
    m_close->setText(tr("Close"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_controller.get(), &ProcessTimelineController::changed, this, &BackupTimelineDialog::follow);
    // The signal reports only later changes, so the controller's present state is applied once by
    // hand.
    follow();
}

void BackupTimelineDialog::setHeading(const QString& icon, const QString& title) {
    m_panel->setHeading(icon, title);
    setWindowTitle(title);
}

ProcessTimeline* BackupTimelineDialog::timeline() const {
    return m_panel->timeline();
}

void BackupTimelineDialog::setDoneText(const QString& text) {
    m_doneLine->setText(text);
}

void BackupTimelineDialog::follow() {
    m_close->setVisible(m_controller->anyEnded());
    m_doneLine->setVisible(m_controller->allDone());
}

void BackupTimelineDialog::workFinished() {
    // Without every step done, no timer starts and the dialog stays open for the user to read.
    if (!m_controller->allDone())
        return;
    QPointer<BackupTimelineDialog> self(this);
    QTimer::singleShot(kAutoCloseDelay, this, [self] {
        // The user may press the button during the 700 ms; the visibility check then avoids a
        // second accept().
        if (self && self->isVisible())
            self->accept();
    });
}

void BackupTimelineDialog::closeNow() {
    if (isVisible())
        accept();
}

void BackupTimelineDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started)
        return;
    // Set before the timer is queued, so hiding and showing the dialog again cannot start the work
    // twice.
    m_started = true;
    // After the first frame, so the timeline is on screen before work begins.
    QPointer<BackupTimelineDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        // An unset callback is skipped, since calling an empty std::function would throw.
        if (self && self->m_start)
            self->m_start();
    });
}

void BackupTimelineDialog::keyPressEvent(QKeyEvent* event) {
    // Escape closes only once "Close" is offered.
    if (event->key() == Qt::Key_Escape && !m_close->isVisible()) {
        // Returning without the base class keeps QDialog from rejecting on Escape, and accepting
        // the event stops it from going on to the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BackupTimelineDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_close->setText(tr("Close"));
        // Runs only on a language change, so a subclass must set its initial texts itself.
        retranslate();
    }
}

} // namespace velkaris
