// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_progress_dialog.h"

#include "shared/widgets/process_timeline.h"
#include "shared/widgets/process_timeline_panel.h"

#include <QCoroTimer>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

ProofProgressDialog::ProofProgressDialog(std::shared_ptr<ProcessTimelineController> controller,
                                         std::function<QCoro::Task<>()> run, QWidget* parent)
    : QDialog(parent), m_controller(std::move(controller)), m_run(std::move(run)) {
    setObjectName(QStringLiteral("proofProgressDialog"));
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    m_panel = new ProcessTimelinePanel({}, 12, this);
    m_panel->giveSpareHeightToSteps();
    m_panel->timeline()->follow(m_controller.get());
    m_doneLine = m_panel->addLine();
    m_doneLine->setObjectName(QStringLiteral("proofProgressDone"));
    // Six steps and a failure text fit every screen the window fits on: the
    // dialog grows with its content instead of scrolling it.
    column->addWidget(m_panel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("proofProgressClose"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_controller.get(), &ProcessTimelineController::changed, this, &ProofProgressDialog::follow);
    retranslate();
    follow();
}

ProcessTimeline* ProofProgressDialog::timeline() const {
    return m_panel->timeline();
}

void ProofProgressDialog::retranslate() {
    m_panel->setHeading(QStringLiteral("fingerprint"), tr("Creating proof"));
    setWindowTitle(m_panel->titleLabel()->text());
    m_doneLine->setText(tr("Proof created. You can close this now."));
    m_close->setText(tr("Close"));
}

void ProofProgressDialog::follow() {
    m_close->setVisible(m_controller->anyEnded());
    m_doneLine->setVisible(m_controller->allDone());
}

void ProofProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) return;
    // After the first frame, so the timeline is on screen before work begins.
    QPointer<ProofProgressDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->start();
    });
}

QCoro::Task<> ProofProgressDialog::start() {
    if (m_started || !isVisible()) co_return;
    m_started = true;
    QPointer<ProofProgressDialog> self(this);
    std::function<QCoro::Task<>()> run = m_run;
    co_await run();
    if (!self || !self->isVisible()) co_return;
    const QList<ProcessStepData> steps = self->m_controller->steps();
    if (std::any_of(steps.begin(), steps.end(),
                    [](const ProcessStepData& s) { return s.status() == ProcessStepStatus::failed; }))
        co_return;
    co_await QCoro::sleepFor(kAutoCloseDelay);
    if (self && self->isVisible()) self->accept();
}

void ProofProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Escape closes only once "Close" is offered.
    if (event->key() == Qt::Key_Escape && m_close->isHidden()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProofProgressDialog::closeEvent(QCloseEvent* event) {
    // The window's own close button counts as "Close": offered only once a
    // step has ended.
    if (m_close->isHidden()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ProofProgressDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace velkaris
