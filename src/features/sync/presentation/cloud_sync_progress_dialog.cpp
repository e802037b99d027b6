/*
 * Builds the progress window of a sync run and ties its lifetime to that run. Each report is
 * stored whole and turned into timeline steps, the plan's text and the bar that suits the phase,
 * after which the scroll area is fitted to what shows. runWithProgress opens the window, hands the
 * run a report callback and a session that Cancel can stop, waits, and then passes on the outcome.
 * Its lambdas share flags that live outside the dialog, because the dialog may be deleted while
 * the run is still going.
 */
#include "cloud_sync_progress_dialog.h"

#include "features/sync/presentation/cloud_sync_timeline.h"
#include "features/sync/presentation/grow_scroll_area_to_content.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"
#include "shared/widgets/process_timeline_panel.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace velkaris {

CloudSyncProgressDialog::CloudSyncProgressDialog(std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("cloudSyncProgressDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("cloudSyncTitle"));
    title->setFont(kitFont(KitTextRole::titleMedium, font()));
    column->addWidget(title);

    auto* content = new ProcessTimelinePanel(CloudSyncTimeline::stepsForProgress(m_progress), 8);
    m_timeline = content->timeline();
    m_plan = content->addLine({.centred = true});
    m_pushBar = content->addBar();
    m_pushLine = content->addLine({.centred = true});
    m_pullBar = content->addBar();
    m_pullLine = content->addLine({.centred = true});
    m_imported = content->addLine({.centred = true});
    QScrollArea* scroll = m_scroll = content->placeInScrollArea(kContentWidth, this);
    scroll->setMinimumHeight(kMinContentHeight);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cloudSyncCancel"));
    m_cancel->setFlat(true);
    // m_onCancel is read at the moment of the click, which lets runWithProgress set it after
    // construction.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    // The title and the button get their first texts here; showProgress then hides the lines and
    // bars that the initial state does not need.
    retranslate();
    showProgress(m_progress);
}

void CloudSyncProgressDialog::showProgress(const CloudSyncProgress& progress) {
    m_progress = progress;
    m_timeline->setSteps(CloudSyncTimeline::stepsForProgress(progress));
    if (progress.planReady) {
        m_plan->setText(progress.planIndexOnly
                            ? tr("%1 to download, %2 peer(s) — upload waits for peer index")
                                  .arg(progress.planPull)
                                  .arg(progress.planPeers)
                            : tr("%1 to download, %2 to upload, %3 peer(s)")
                                  .arg(progress.planPull)
                                  .arg(progress.planPush)
                                  .arg(progress.planPeers));
    }
    m_plan->setVisible(progress.planReady);
    // Requiring more than one chunk also keeps the division below away from a zero total.
    const bool pushBar = progress.phase == CloudSyncPhase::pushing && progress.pushTotalChunks > 1;
    if (pushBar) {
        // The bar counts in thousandths: 3 of 8 chunks gives 375. Multiplying first matters, since
        // 3 / 8 in integers would be 0.
        m_pushBar->setValue(progress.pushCompletedChunks * 1000 / progress.pushTotalChunks);
        m_pushLine->setText(
            tr("Uploading… %1 of %2").arg(progress.pushCompletedChunks).arg(progress.pushTotalChunks));
    }
    m_pushBar->setVisible(pushBar);
    m_pushLine->setVisible(pushBar);
    const bool pullBar = progress.phase == CloudSyncPhase::pulling && progress.totalFiles > 0;
    if (pullBar) {
        m_pullBar->setValue(static_cast<int>(progress.pullFraction().value_or(0.0) * 1000));
        m_pullLine->setText(
            tr("Downloading… %1 of %2").arg(progress.completedFiles).arg(progress.totalFiles));
        m_imported->setText(tr("%n entries imported", nullptr, progress.importedEntries));
    }
    m_pullBar->setVisible(pullBar);
    m_pullLine->setVisible(pullBar);
    m_imported->setVisible(pullBar && progress.importedEntries > 0);
    // Comes last because the texts and visibility set above change the height the content needs.
    fitContent();
}

// The dialog grows as lines of later phases show, and scrolls only where two
// thirds of the screen are filled.
void CloudSyncProgressDialog::fitContent() {
    const QScreen* where = screen();
    // An available height of 900 allows 600 for the scroll area; with no screen known there is no
    // upper limit.
    const int room = where ? where->availableGeometry().height() * 2 / 3 : std::numeric_limits<int>::max();
    growScrollAreaToContent(m_scroll, kContentWidth, 0, room);
}

void CloudSyncProgressDialog::retranslate() {
    setWindowTitle(tr("Syncing…"));
    if (auto* title = findChild<QLabel*>(QStringLiteral("cloudSyncTitle")))
        title->setText(tr("Syncing…"));
    m_cancel->setText(tr("Cancel"));
    // Step titles are translated when the steps are built, so they are built again from the last
    // progress received.
    m_timeline->setSteps(CloudSyncTimeline::stepsForProgress(m_progress));
}

void CloudSyncProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Back and Escape do not close it: only Cancel stops a run.
    if (event->key() == Qt::Key_Escape) {
        // QDialog answers Escape by rejecting the dialog, so the key is consumed before the base
        // class sees it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CloudSyncProgressDialog::closeEvent(QCloseEvent* event) {
    // The window manager's close button is no way out either: only Cancel stops a run,
    // and the dialog closes when the work has ended. Its own closing is
    // not spontaneous.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CloudSyncProgressDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QCoro::Task<SyncRunResult> CloudSyncProgressDialog::runWithProgress(QWidget* context, Run run) {
    // The context can be destroyed while the run is awaited, so it is held in a guarded pointer
    // and tested again afterwards.
    QPointer<QWidget> ctx(context);
    if (!ctx || !ctx->isVisible())
        throw std::logic_error("context unmounted");
    const auto session = std::make_shared<CloudSyncSessionController>();
    // Whether the holder of the progress still listens, and whether the
    // dialog was closed already (by Cancel or at the end, whichever first).
    const auto listening = std::make_shared<bool>(true);
    const auto closed = std::make_shared<bool>(false);
    // Starts with an empty cancel handler, because the real one needs closeOnce, which in turn
    // needs the dialog. It is set below, before the dialog opens.
    auto* dialog = new CloudSyncProgressDialog({}, ctx->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CloudSyncProgressDialog> shown(dialog);
    // The flag is set before close() is called, so a second call, even one made during closing,
    // returns at once.
    const auto closeOnce = [shown, closed] {
        if (*closed)
            return;
        *closed = true;
        if (shown)
            shown->close();
    };
    // The dialog closes without waiting for the run to stop. The coroutine still awaits the run,
    // and its result or failure reaches the caller as usual.
    dialog->m_onCancel = [session, closeOnce] {
        session->cancel();
        closeOnce();
    };
    // open() returns at once, unlike exec(), so the coroutine can go on to start the run while the
    // dialog is showing.
    dialog->open();
    // Captures by value, so a run that keeps this callback after the coroutine has ended still
    // finds a live flag and a pointer that turns null with the dialog.
    const auto onProgress = [listening, shown](const CloudSyncProgress& p) {
        if (*listening && shown)
            shown->showProgress(p);
    };
    std::exception_ptr failure;
    SyncRunResult result;
    // The call to run is inside the block too, so a throw before any task exists is handled like a
    // failure while awaiting.
    try {
        auto running = run(onProgress, session);
        result = co_await std::move(running);
    } catch (...) {
        // Kept rather than rethrown here, so the closing steps below also happen on failure.
        failure = std::current_exception();
    }
    if (ctx)
        closeOnce();
    else
        *closed = true;
    *listening = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace velkaris
