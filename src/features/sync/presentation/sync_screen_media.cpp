#include "features/sync/presentation/sync_screen_media.h"

#include "features/sync/presentation/lan_qr_scan_screen.h"
#include "features/sync/presentation/lan_sync_progress_dialog.h"

#include <QDialog>

namespace velkaris {

QCoro::Task<bool> SyncScreenMedia::isGDriveConfigured() {
    co_return false;
}

std::optional<GDriveSignInFailure> SyncScreenMedia::signInFailure(std::exception_ptr) const {
    return std::nullopt;
}

bool SyncScreenMedia::isGDriveAppleSetupFailure(std::exception_ptr) const {
    return false;
}

QCoro::Task<std::optional<LanQrPayload>> SyncScreenMedia::scanPairingCode(QWidget*) {
    if (!m_router)
        co_return std::nullopt;
    std::shared_ptr<AppRouter> router = m_router;
    const std::optional<LanQrPayload> payload = co_await LanQrScanScreen::scan(*router);
    co_return payload;
}

QDialog* SyncScreenMedia::openLanProgress(QWidget* context, std::shared_ptr<LanSyncProgressHolder> progress,
                                          std::optional<LanQrPayload> payload, bool host, std::function<void()> cancel) {
    LanSyncProgressDialog* dialog = LanSyncProgressDialog::openOver(context, std::move(payload), host, std::move(cancel));
    dialog->showProgress(progress->state());
    listenTo(progress.get(), dialog, [dialog, progress] { dialog->showProgress(progress->state()); });
    return dialog;
}

} // namespace velkaris
