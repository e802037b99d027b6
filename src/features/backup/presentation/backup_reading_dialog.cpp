/*
 * Shows a modal ring with a line of text and starts the work given to it once, one event-loop turn
 * after the first show. Whoever runs the work ends the dialog through closeNow, since Escape is
 * swallowed here.
 */
#include "backup_reading_dialog.h"

#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace velkaris {

BackupReadingDialog::BackupReadingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BackupReadingDialog"));
    setModal(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    auto* ring = new ProgressRing(28, 2.5, this);
    ring->setColor(KitColorScheme::of(this).primary);
    row->addWidget(ring);
    m_text = new QLabel(tr("Reading backup…"), this);
    row->addWidget(m_text, 1);
    setWindowTitle(m_text->text());
}

// Does nothing while the dialog is hidden, so a second call does not emit finished again.
void BackupReadingDialog::closeNow() {
    if (isVisible())
        accept();
}

void BackupReadingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started)
        return;
    // Set before the timer is armed, so a later show event cannot start the work twice.
    m_started = true;
    QPointer<BackupReadingDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_start)
            self->m_start();
    });
}

void BackupReadingDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BackupReadingDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_text->setText(tr("Reading backup…"));
}

} // namespace velkaris
