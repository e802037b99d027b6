#include "lan_sync_progress_dialog.h"

#include "features/sync/presentation/lan_qr_code_section.h"
#include "features/sync/presentation/lan_sync_timeline.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace lan_dialog_detail {

QLabel* smallCentredLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(kitFont(KitTextRole::bodySmall, label->font()));
    label->hide();
    return label;
}

QProgressBar* slimBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->hide();
    return bar;
}

} // namespace lan_dialog_detail

LanSyncProgressDialog::LanSyncProgressDialog(std::optional<LanQrPayload> payload, bool isHost,
                                             std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_isHost(isHost), m_onCancel(std::move(onCancel)),
      m_progress(LanSyncProgress::of(isHost ? LanSyncPhase::waitingForPeer : LanSyncPhase::connecting)) {
    namespace d = lan_dialog_detail;
    setObjectName(QStringLiteral("lanSyncProgressDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
    column->addWidget(m_title);

    const int width = payload ? kWidthWithCode : kWidthWithoutCode;
    auto* content = new QWidget;
    content->setFixedWidth(width);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    if (payload) {
        m_code = new LanQrCodeSection(*payload, tr("Could not render the QR code. Try again."), content);
        body->addWidget(m_code);
        body->addSpacing(8);
    }
    m_timeline = new ProcessTimeline(lanSyncTimelineStepsForProgress(m_isHost, m_progress), content);
    // Its titles wrap within the column: its height follows the column's
    // fixed width, not its own minimum, which wraps them narrower still.
    QSizePolicy wraps = m_timeline->sizePolicy();
    wraps.setHeightForWidth(true);
    m_timeline->setSizePolicy(wraps);
    m_timeline->setMinimumHeight(1);
    body->addWidget(m_timeline);
    m_encryptBar = d::slimBar(content);
    m_encryptLine = d::smallCentredLine(content);
    m_transferBar = d::slimBar(content);
    m_transferLine = d::smallCentredLine(content);
    for (QWidget* w : {static_cast<QWidget*>(m_encryptBar), static_cast<QWidget*>(m_encryptLine),
                       static_cast<QWidget*>(m_transferBar), static_cast<QWidget*>(m_transferLine)})
        body->addWidget(w);
    body->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMinimumWidth(width + 4);
    // Tall enough for the whole content in its tallest phase (a bold active
    // step may wrap, a bar and its line show), measured in this style, font
    // and language at the column's fixed width, but never taller than the
    // smallest main window: beyond that it scrolls. A scroll bar that comes
    // and goes would jump the rows.
    const LanSyncProgress initial = m_progress;
    int tallest = 0;
    for (const LanSyncProgress& phase :
         {LanSyncProgress::of(m_progress.phase), LanSyncProgress::of(LanSyncPhase::preparing),
          LanSyncProgress::encrypting(1, 1), LanSyncProgress::transferring(1, 1),
          LanSyncProgress::of(LanSyncPhase::merging)}) {
        showProgress(phase);
        body->invalidate();
        tallest = std::max({tallest, content->minimumSizeHint().height(), content->heightForWidth(width)});
    }
    showProgress(initial);
    scroll->setMinimumHeight(std::min(tallest + 2 * scroll->frameWidth(), 560));
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("lanSyncCancel"));
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    retranslate();
    showProgress(m_progress);
}

LanSyncProgressDialog* LanSyncProgressDialog::openOver(QWidget* context, std::optional<LanQrPayload> payload,
                                                   bool isHost, std::function<void()> onCancel) {
    auto* dialog =
        new LanSyncProgressDialog(std::move(payload), isHost, std::move(onCancel), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->QDialog::open();
    return dialog;
}

void LanSyncProgressDialog::showProgress(const LanSyncProgress& progress) {
    m_progress = progress;
    m_timeline->setSteps(lanSyncTimelineStepsForProgress(m_isHost, progress));
    const bool encrypting = progress.phase == LanSyncPhase::encrypting && progress.total > 0;
    if (encrypting) {
        m_encryptBar->setValue(static_cast<int>(qint64(std::clamp(progress.done, 0, progress.total)) * 1000 /
                                                progress.total));
        m_encryptLine->setText(QStringLiteral("%1 / %2").arg(progress.done).arg(progress.total));
    }
    m_encryptBar->setVisible(encrypting);
    m_encryptLine->setVisible(encrypting);
    const bool transferring = progress.phase == LanSyncPhase::transferring && progress.bytesTotal > 0;
    if (transferring) {
        const qint64 done = std::clamp<qint64>(progress.bytesDone, 0, progress.bytesTotal);
        m_transferBar->setValue(static_cast<int>(done * 1000 / progress.bytesTotal));
        m_transferLine->setText(tr("Transferring… %1%").arg(progress.transferPercent()));
    }
    m_transferBar->setVisible(transferring);
    m_transferLine->setVisible(transferring);
}

void LanSyncProgressDialog::retranslate() {
    setWindowTitle(tr("Wi‑Fi sync"));
    m_title->setText(tr("Wi‑Fi sync"));
    m_cancel->setText(tr("Cancel"));
    showProgress(m_progress);
}

void LanSyncProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Only Cancel ends a session.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LanSyncProgressDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
