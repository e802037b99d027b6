/*
 * Sets up what a test of the identity pages needs and lets it play the user. The constructor
 * replaces the providers for preferences, wallet, dialogs and system opener before it reads the
 * router from the container, so that pages opened later find the replacements. A test fills in the
 * dialog answers, opens a page by its location and runs the event loop with `waitFor` until the
 * result shows in the page, the notice or the recorded calls. Contract settings and notices live
 * outside the fixture, so it clears them when it ends.
 */
#pragma once

// The identity screens over a wallet of their own (an in-memory key store and
// a temporary folder), in-memory preferences, scripted file dialogs and a
// recording system opener, with a router showing the pages.

#include "core/blockchain/contract_config.h"
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/wallet_keys.h"
#include "core/blockchain/wallet_service.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "platform/file_dialogs.h"
#include "platform/in_memory_key_store.h"
#include "shared/widgets/app_snack_bar.h"
#include "support/recording_system_opener.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <QApplication>
#include <QElapsedTimer>

namespace velkaris::test {

// A widely published development phrase. The key and address below belong to its first account, so
// the three have to be changed together.
inline const QString kIdentityJunkPhrase =
    QStringLiteral("test test test test test test test test test test test junk");
inline const QString kIdentityJunkKey =
    QStringLiteral("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
inline const QString kIdentityJunkAddress = QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266");

// The personal-message signature of `message` by `keyHex`, as a wallet gives
// it (r ‖ s ‖ v with v 27 or 28), in hex with "0x".
inline QString personalSignature(const QString& message, const QString& keyHex) {
    // The length in the signed prefix counts UTF-8 bytes, not characters: "é" counts as 2.
    const QByteArray bytes = message.toUtf8();
    // The \x19 stands in a literal of its own because the E of "Ethereum" is a hex digit and would
    // be read as part of the escape.
    const auto sig = Secp256k1Keys::sign(
        Keccak256::hash(QByteArray("\x19") + "Ethereum Signed Message:\n" + QByteArray::number(bytes.size()) + bytes),
        EthHex::decode(keyHex));
    // Recovery id 0 gives 27 and 1 gives 28, so the hex text ends in 1b or 1c.
    return EthHex::encode(sig.r + sig.s + QByteArray(1, static_cast<char>(27 + sig.recoveryId)));
}

// Answers the save dialog with `savePath` (nothing: cancelled) and the open
// dialog with `picked`.
class ScriptedIdentityDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget*, QString, QStringList) override {
        // Answers with a copy, so the same file is given again if the dialog is opened twice.
        std::optional<PickedFile> answer = picked;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget*, QString, QString suggestedName,
                                                         std::optional<QString>, QStringList) override {
        // Noted before answering, so a test can see that the dialog was asked for even when the
        // answer is a cancel.
        suggested = suggestedName;
        ++saveAsked;
        std::optional<QString> answer = savePath;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString, std::optional<QString>) override {
        co_return std::nullopt;
    }
    std::optional<QString> savePath;
    std::optional<PickedFile> picked;
    QString suggested;
    int saveAsked = 0;
};

// The condition is tested before the clock, so one that already holds succeeds without running any
// events. It returns false once `ms` has passed, and a slow event handler can make it overrun.
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Empty when no banner is up, which looks the same as a banner without text.
inline QString currentNotice() {
    TopNoticeBanner* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

struct IdentityFixture {
    IdentityFixture() {
        ContractConfig::reset();
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(walletServiceProvider, wallet);
        // The provider gets the interface, while the fixture keeps the concrete pointer to the
        // same object for scripting and reading it.
        container.overrideWithValue(fileDialogsProvider, std::static_pointer_cast<FileDialogs>(dialogs));
        container.overrideWithValue(systemOpenerProvider, std::static_pointer_cast<SystemOpener>(opener));
        router = container.read(appRouterProvider);
        // Not the home page: it would open the notes database.
        router->go(QStringLiteral("/test-start"));
        router->attach(&view);
        view.resize(900, 700);
        AppSnackBar::navigatorKey.attach(&view);
    }
    ~IdentityFixture() {
        // Runs while the view still exists, since members are destroyed only after this body.
        AppSnackBar::hideCurrent();
        ContractConfig::reset();
    }

    // Returns null if the location shows no page of this type. The view owns the page, so the
    // pointer must not be deleted or kept past the next navigation.
    template <class Page> Page* open(const QString& location) {
        router->go(location);
        view.show();
        pumpEvents(20);
        return view.findChild<Page*>();
    }
    QString currentRoute() const { return router->currentMatch() ? router->currentMatch()->name : QString(); }

    // Declared first because the storage below takes its path on construction. Members are
    // destroyed in reverse order, so the view goes first and the folder last.
    TempDir dir;
    std::shared_ptr<InMemoryKeyStore> keyStore = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<DesktopFileWalletKeyStorage> storage =
        std::make_shared<DesktopFileWalletKeyStorage>(keyStore, dir.path());
    std::shared_ptr<WalletService> wallet = std::make_shared<WalletService>(storage);
    std::shared_ptr<ScriptedIdentityDialogs> dialogs = std::make_shared<ScriptedIdentityDialogs>();
    std::shared_ptr<RecordingSystemOpener> opener = std::make_shared<RecordingSystemOpener>();
    ProviderContainer container;
    std::shared_ptr<AppRouter> router;
    RouterView view;
};

} // namespace velkaris::test
