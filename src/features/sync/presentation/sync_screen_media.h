#pragma once

// What the sync screen needs of the Google sign-in configuration and of the
// Wi-Fi pairing screens, in one place: whether the packaged OAuth
// configuration names a client, how a failed sign-in reads, the scan page and
// the Wi-Fi progress dialog. Tests put scripted media in the container.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/router/app_router.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/lan_sync_progress.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace velkaris {

using LanSyncProgressHolder = ValueNotifier<LanSyncProgress>;

// A failure of the platform's Google sign-in, as the screen tells them apart.
struct GDriveSignInFailure {
    enum class Kind { cancelled, keychain, consoleSetup, other };
    Kind kind = Kind::other;
    QString text;
};

class SyncScreenMedia {
public:
    explicit SyncScreenMedia(std::shared_ptr<AppRouter> router = {}, std::shared_ptr<GDriveAuthService> auth = {})
        : m_router(std::move(router)), m_auth(std::move(auth)) {}
    virtual ~SyncScreenMedia() = default;

    // Whether the build carries a Google OAuth client to sign in with: one
    // of the configuration's identifiers, or the client of this platform's
    // own sign-in (a desktop build's, under a key only that layer reads).
    virtual QCoro::Task<bool> isGDriveConfigured();
    // The failure as a sign-in failure, or none when it is another kind.
    virtual std::optional<GDriveSignInFailure> signInFailure(std::exception_ptr failure) const;
    // Whether the failure means the signing or keychain set-up of the
    // application is incomplete.
    virtual bool isGDriveAppleSetupFailure(std::exception_ptr failure) const;

    // Opens the scan page over `context` and waits: the scanned pairing code,
    // or none when the user went back.
    virtual QCoro::Task<std::optional<LanQrPayload>> scanPairingCode(QWidget* context);
    // Opens the Wi-Fi progress dialog over `context` without waiting for it.
    // It watches `progress`, shows the code when one is given, and runs
    // `cancel` from its Cancel button; the caller closes it.
    virtual QDialog* openLanProgress(QWidget* context, std::shared_ptr<LanSyncProgressHolder> progress,
                                     std::optional<LanQrPayload> payload, bool host, std::function<void()> cancel);

private:
    std::shared_ptr<AppRouter> m_router;
    std::shared_ptr<GDriveAuthService> m_auth;
};

inline const Provider<SyncScreenMedia> syncScreenMediaProvider{
    "syncScreenMediaProvider", [](Ref& ref) {
        return std::make_shared<SyncScreenMedia>(ref.read(appRouterProvider), ref.watch(gdriveAuthServiceProvider));
    }};

} // namespace velkaris
