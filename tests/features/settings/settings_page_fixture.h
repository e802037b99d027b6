#pragma once

// The settings pages over a whole library (real database and folders,
// in-memory preferences and key store, a fixed clock), with developer unlock
// tokens checked against a test key, and a router showing the pages.

#include "core/security/test_keys.h"
#include "features/backup/backup_library_fixture.h"
#include "features/backup/backup_widget_helpers.h"

#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "shared/widgets/app_snack_bar.h"

#include <QFile>

namespace velkaris::test {

constexpr std::int64_t kSettingsNow = 1772356500;

struct SettingsPageFixture {
    SettingsPageFixture() {
        QFile keys(keysDir.file("keys.json"));
        keys.open(QIODevice::WriteOnly);
        keys.write(signer.keysFile("k1"));
        keys.close();
        const QString path = keysDir.file("keys.json");
        lib.container.overrideWith(devUnlockPublicKeysLoaderProvider,
                                   [path](Ref&) { return std::make_shared<DevUnlockPublicKeysLoader>(path); });
        router = lib.container.read(appRouterProvider);
        router->attach(&view);
        view.resize(900, 700);
        AppSnackBar::navigatorKey.attach(&view);
    }
    ~SettingsPageFixture() { AppSnackBar::hideCurrent(); }

    template <class Page> Page* open(const QString& location) {
        router->go(location);
        view.show();
        pumpEvents(20); // laid out, so clicks land on the rows
        return view.findChild<Page*>();
    }
    QString validToken() const {
        return signer.token(TestSigner::payload("k1", "Ada", kSettingsNow - 60, kSettingsNow + 3600));
    }
    void unlock() {
        ASSERT_EQ(syncWait(lib.container.read(developerAccessProvider)->redeemToken(validToken())), std::nullopt);
    }
    QString currentRoute() const { return router->currentMatch() ? router->currentMatch()->name : QString(); }

    BackupLibrary lib;
    TempDir keysDir;
    TestSigner signer;
    std::shared_ptr<AppRouter> router;
    RouterView view;
};

} // namespace velkaris::test
