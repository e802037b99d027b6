/*
 * Sorts Google sign-in failures into kinds and opens the Wi-Fi pairing screens. Failures arrive as
 * exception pointers that each classifier rethrows to recover the type, so callers must pass a
 * non-null one. Router and auth service may both be absent: scanning then yields no code, and only
 * the OAuth configuration can count as configured.
 */
#include "features/sync/presentation/sync_screen_media.h"

#include "features/sync/data/gdrive_oauth_config.h"
#include "features/sync/data/gdrive_setup_errors.h"
#include "features/sync/presentation/lan_qr_scan_screen.h"
#include "features/sync/presentation/lan_sync_progress_dialog.h"

#include "platform/google_sign_in_exception.h"

#include <QDialog>

namespace velkaris {

QCoro::Task<bool> SyncScreenMedia::isGDriveConfigured() {
    const std::optional<GDriveOAuthConfig> config = initGDriveOAuthConfig();
    if (config && config->isConfigured())
        co_return true;
    co_return m_auth && m_auth->isConfigured();
}

std::optional<GDriveSignInFailure> SyncScreenMedia::signInFailure(std::exception_ptr failure) const {
    using Kind = GDriveSignInFailure::Kind;
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleSignInException& e) {
        // The order decides the kind: a cancel wins over the set-up checks, and only a failure
        // that none of them claims keeps its message, as `other`.
        if (e.code() == QLatin1String("canceled"))
            return GDriveSignInFailure{Kind::cancelled, QString()};
        if (isGDriveKeychainError(e))
            return GDriveSignInFailure{Kind::keychain, QString()};
        if (isGDriveConsoleSetupError(e))
            return GDriveSignInFailure{Kind::consoleSetup, QString()};
        return GDriveSignInFailure{Kind::other, QString::fromUtf8(e.what())};
    } catch (...) {
        return std::nullopt;
    }
}

bool SyncScreenMedia::isGDriveAppleSetupFailure(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // Tests every std::exception, where signInFailure classifies GoogleSignInException alone.
        return isGDriveAppleSetupError(e) || isGDriveClientSecretError(e) || isGDriveKeychainError(e);
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::optional<LanQrPayload>> SyncScreenMedia::scanPairingCode(QWidget*) {
    if (!m_router)
        co_return std::nullopt;
    // The local copy keeps the router alive while the scan is suspended, even if this object goes
    // away meanwhile.
    std::shared_ptr<AppRouter> router = m_router;
    const std::optional<LanQrPayload> payload = co_await LanQrScanScreen::scan(*router);
    co_return payload;
}

QDialog* SyncScreenMedia::openLanProgress(QWidget* context, std::shared_ptr<LanSyncProgressHolder> progress,
                                          std::optional<LanQrPayload> payload, bool host, std::function<void()> cancel) {
    LanSyncProgressDialog* dialog = LanSyncProgressDialog::openOver(context, std::move(payload), host, std::move(cancel));
    dialog->showProgress(progress->state());
    // The state is shown once above so the dialog need not wait for a change; the captured
    // `progress` keeps the holder alive with the listener.
    listenTo(progress.get(), dialog, [dialog, progress] { dialog->showProgress(progress->state()); });
    return dialog;
}

} // namespace velkaris
