#include "backup_timeline_dialog.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"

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

BackupTimelineDialog::BackupTimelineDialog(std::shared_ptr<ProcessTimelineController> controller,
                                           QWidget* parent)
    : QDialog(parent), m_controller(std::move(controller)) {
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
    heading->addWidget(m_icon);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);
    m_timeline = new ProcessTimeline({}, this);
    m_timeline->follow(m_controller.get());
    column->addWidget(m_timeline);
    m_doneLine = new QLabel(this);
    m_doneLine->setWordWrap(true);
    m_doneLine->hide();
    column->addWidget(m_doneLine);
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
    follow();
}

void BackupTimelineDialog::setHeading(const QString& icon, const QString& title) {
    m_iconName = icon;
    m_icon->setPixmap(FontIcon::pixmap(icon, 24, KitColorScheme::of(this).primary, devicePixelRatioF()));
    m_title->setText(title);
    setWindowTitle(title);
}

void BackupTimelineDialog::setDoneText(const QString& text) {
    m_doneLine->setText(text);
}

bool BackupTimelineDialog::allDone() const {
    const QList<ProcessStepData> steps = m_controller->steps();
    return !steps.isEmpty() && std::all_of(steps.begin(), steps.end(), [](const ProcessStepData& s) {
        return s.status() == ProcessStepStatus::done;
    });
}

void BackupTimelineDialog::follow() {
    const QList<ProcessStepData> steps = m_controller->steps();
    const bool anyFinished = std::any_of(steps.begin(), steps.end(), [](const ProcessStepData& s) {
        return s.status() == ProcessStepStatus::done || s.status() == ProcessStepStatus::failed;
    });
    m_close->setVisible(anyFinished);
    m_doneLine->setVisible(allDone());
}

void BackupTimelineDialog::workFinished() {
    if (!allDone())
        return;
    QPointer<BackupTimelineDialog> self(this);
    QTimer::singleShot(kAutoCloseDelay, this, [self] {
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
    m_started = true;
    // After the first frame, so the timeline is on screen before work begins.
    QPointer<BackupTimelineDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_start)
            self->m_start();
    });
}

void BackupTimelineDialog::keyPressEvent(QKeyEvent* event) {
    // Escape closes only once "Close" is offered.
    if (event->key() == Qt::Key_Escape && !m_close->isVisible()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BackupTimelineDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_close->setText(tr("Close"));
        retranslate();
    }
    if (event->type() == QEvent::PaletteChange && !m_iconName.isEmpty())
        m_icon->setPixmap(
            FontIcon::pixmap(m_iconName, 24, KitColorScheme::of(this).primary, devicePixelRatioF()));
}

} // namespace velkaris
