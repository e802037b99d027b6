/*
 * Builds the modal progress dialog of a Wi-Fi session and redraws it from the last LanSyncProgress
 * it was given. The constructor lays out the code, the timeline and both bars once, then
 * retranslate and showProgress fill them in. showProgress keeps a copy of its argument, so that a
 * language change can draw the same state again with new texts. Escape and the window manager's
 * close button are swallowed, and Cancel just runs the callback, so it is the caller that ends the
 * dialog.
 */
#include "lan_sync_progress_dialog.h"

#include "features/sync/presentation/grow_scroll_area_to_content.h"
#include "features/sync/presentation/lan_qr_code_section.h"
#include "features/sync/presentation/lan_sync_timeline.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"
#include "shared/widgets/process_timeline_panel.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

// The starting phase gives the timeline an active first step before any progress has arrived.
LanSyncProgressDialog::LanSyncProgressDialog(std::optional<LanQrPayload> payload, bool isHost,
                                             std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_isHost(isHost), m_onCancel(std::move(onCancel)),
      m_progress(LanSyncProgress::of(isHost ? LanSyncPhase::waitingForPeer : LanSyncPhase::connecting)) {
    setObjectName(QStringLiteral("lanSyncProgressDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
    column->addWidget(m_title);

    // The same width places the scroll area and measures its height below; with two different
    // values the text would wrap differently from what was measured.
    const int width = payload ? kWidthWithCode : kWidthWithoutCode;
    auto* content = new ProcessTimelinePanel(lanSyncTimelineStepsForProgress(m_isHost, m_progress), 8);
    if (payload) {
        // Without a payload m_code stays null, so codeSection() returns null on the client.
        m_code = new LanQrCodeSection(*payload, tr("Could not render the QR code. Try again."), content);
        content->addAboveSteps(m_code, 8);
    }
    m_timeline = content->timeline();
    m_encryptBar = content->addBar();
    m_encryptLine = content->addLine({.centred = true, .wrap = false});
    m_transferBar = content->addBar();
    m_transferLine = content->addLine({.centred = true, .wrap = false});
    content->addStretch();
    QScrollArea* scroll = content->placeInScrollArea(width, this);
    // Sized once: tall enough for the whole content with a bar showing, as
    // far as the screen leaves room beside the title and Cancel; beyond that
    // it scrolls.
    const QScreen* where = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With 900 pixels available the content may take 900 - 180 = 720; with 400 the floor of 300
    // applies. When there is no screen to ask, 560 is used.
    const int room = where ? std::max(where->availableGeometry().height() - 180, 300) : 560;
    growScrollAreaToContent(scroll, width, kBarReserve, room);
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
    // The returned pointer is dead once the dialog has closed, so a caller that keeps it needs a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->QDialog::open();
    return dialog;
}

void LanSyncProgressDialog::showProgress(const LanSyncProgress& progress) {
    m_progress = progress;
    m_timeline->setSteps(lanSyncTimelineStepsForProgress(m_isHost, progress));
    // A total of 0 would divide by zero below, so the bar stays hidden until the total is known.
    const bool encrypting = progress.phase == LanSyncPhase::encrypting && progress.total > 0;
    if (encrypting) {
        // The bar counts in thousandths: 3 of 8 gives 375. The product is taken in 64 bits because
        // done * 1000 could overflow an int.
        m_encryptBar->setValue(static_cast<int>(qint64(std::clamp(progress.done, 0, progress.total)) * 1000 /
                                                progress.total));
        m_encryptLine->setText(QStringLiteral("%1 / %2").arg(progress.done).arg(progress.total));
    }
    m_encryptBar->setVisible(encrypting);
    m_encryptLine->setVisible(encrypting);
    const bool transferring = progress.phase == LanSyncPhase::transferring && progress.bytesTotal > 0;
    if (transferring) {
        // Clamping keeps the bar value between 0 and 1000: 512 of 2048 bytes gives 250.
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
    // Step titles and the transfer line are translated when they are written, so the last progress
    // is shown again to replace them.
    showProgress(m_progress);
}

void LanSyncProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Only Cancel ends a session.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key without passing it on keeps QDialog from turning Escape into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LanSyncProgressDialog::closeEvent(QCloseEvent* event) {
    // The window manager's close button is no way out either: only Cancel ends a session,
    // and the dialog closes when the work has ended. Its own closing is
    // not spontaneous.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void LanSyncProgressDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
