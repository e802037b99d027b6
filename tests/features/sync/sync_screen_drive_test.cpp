// The Google Drive card of the sync screen against the local OAuth and Drive
// servers: this platform's browser sign-in, configured by a file as a user
// supplies one, the real Drive transport, and the screen's own buttons. Only
// the system browser is played by the test: it follows the authorisation
// address as a browser would, so the answer reaches the loopback listener.

#include "../backup/backup_library_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/presentation/sync_screen.h"
#include "platform/google_oauth_client.h"
#include "platform/system_opener.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/periodic_interval_dropdown.h"
#include "support/drive_test_server.h"
#include "support/oauth_test_server.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velkaris::test {
namespace drive_screen_test {
namespace {

// Set in the process that runs a test's body (see runsHere).
constexpr auto kOwnProcessVariable = "VELKARIS_TEST_OWN_PROCESS";

// The OAuth configuration file is read once per process, so a test that
// supplies one of its own needs a fresh process: it runs this executable
// again with only itself selected and takes that run's outcome. True in the
// fresh process, where the body runs.
bool runsHere() {
    if (qEnvironmentVariableIsSet(kOwnProcessVariable))
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                         QString::fromLatin1(info->name());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOwnProcessVariable), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    const bool finished = run.waitForFinished(240'000);
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << output.toStdString();
    return false;
}

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

QString shownNotice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

// The local servers and a configuration file naming them, as the
// environment variable hands it to the program.
struct LocalGoogle {
    OAuthTestServer oauth;
    DriveTestServer drive;
    TempDir folder;

    LocalGoogle() {
        oauth.start();
        // What the authorisation server hands out is what Drive accepts.
        oauth.nextAccessToken = DriveTestServer::kToken;
        drive.start();
        nlohmann::ordered_json config;
        config["DESKTOP_CLIENT_ID"] = OAuthTestServer::kClientId.toStdString();
        config["DESKTOP_CLIENT_SECRET"] = OAuthTestServer::kClientSecret.toStdString();
        config["AUTH_URI"] = oauth.authorizationUrl().toStdString();
        config["TOKEN_URI"] = oauth.tokenUrl().toStdString();
        config["DRIVE_API_ROOT"] = drive.apiRoot().toStdString();
        const QString path = folder.path() + QStringLiteral("/gdrive_oauth.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(config.dump()));
        file.close();
        qputenv(GoogleOAuthClient::kOverrideVariable, path.toUtf8());
    }
    ~LocalGoogle() { qunsetenv(GoogleOAuthClient::kOverrideVariable); }

    QStringList syncFolderNames() const {
        QStringList names;
        for (const DriveTestFile& f : drive.files())
            if (f.name == QLatin1String("velkaris-sync") && !f.trashed)
                for (const DriveTestFile& child : drive.childrenOf(f.id))
                    names << child.name;
        return names;
    }
};

// One installation with its sync screen; its system browser is the test's.
struct DriveInstallation {
    BackupLibrary lib;
    std::shared_ptr<TestBrowser> browser = std::make_shared<TestBrowser>();
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    SyncScreen* screen = nullptr;

    DriveInstallation() { lib.container.overrideWithValue<SystemOpener>(systemOpenerProvider, browser); }

    void open() {
        router = lib.container.read(appRouterProvider);
        router->attach(view.get());
        router->go("/settings/backup-analyze");
        router->push("/settings/sync");
        view->resize(900, 700);
        view->show();
        screen = view->findChild<SyncScreen*>();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->loadCount() >= 1; }));
    }
    // Clicks the button and waits until the action it started has ended.
    QString press(QAbstractButton* button, int ms = 20000) {
        AppSnackBar::hideCurrent();
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        waitUntil([&] { return screen->isBusy() || !shownNotice().isEmpty(); }, 2000);
        EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }, ms));
        pumpEvents(20);
        return shownNotice();
    }
    void connect() {
        press(screen->gdriveConnectButton());
        EXPECT_EQ(screen->gdriveAccountLabel()->text(), OAuthTestServer::kEmail);
    }
    QStringList contents() { return lib.userContents(); }
};

class SyncScreenDriveTest : public ::testing::Test {
protected:
    void SetUp() override { AppSnackBar::hideCurrent(); }
    void TearDown() override { AppSnackBar::hideCurrent(); }
};

TEST_F(SyncScreenDriveTest, connectsInTheBrowserSyncsDailyAndByHandAndDisconnects) {
    if (!runsHere())
        return;
    LocalGoogle google;
    DriveInstallation a;
    a.lib.add("Written on the desk");
    a.open();
    // A desktop client in the configuration is a configured Drive.
    EXPECT_FALSE(a.screen->gdriveNotConfiguredLabel()->isVisible());
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");
    EXPECT_FALSE(a.screen->syncGDriveButton()->isEnabled());

    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "");
    ASSERT_EQ(a.browser->opened.size(), 1);
    EXPECT_EQ(a.browser->opened[0].toString(QUrl::RemoveQuery), google.oauth.authorizationUrl());
    EXPECT_EQ(google.oauth.codesExchanged, 1);
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), OAuthTestServer::kEmail);
    EXPECT_EQ(a.screen->gdriveConnectButton()->text(), "Disconnect");
    EXPECT_EQ(syncWait(a.lib.container.read(syncRepositoryProvider)->getOrCreateState()).gdriveAccountEmail,
              std::optional<QString>(OAuthTestServer::kEmail));

    QComboBox* schedule = a.screen->gdriveInterval()->comboBox();
    ASSERT_TRUE(schedule->isEnabled());
    const int daily = schedule->findText("Every day");
    ASSERT_GE(daily, 0);
    // Opened and chosen from its list, as with the mouse.
    QTest::mouseClick(schedule, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return schedule->view()->isVisible(); }));
    QAbstractItemView* list = schedule->view();
    // A release right after opening belongs to the opening click.
    pumpEvents(QApplication::doubleClickInterval() + 100);
    const QPoint item = list->visualRect(list->model()->index(daily, 0)).center();
    QTest::mouseMove(list->viewport(), item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    EXPECT_TRUE(waitUntil([&] {
        return a.lib.prefs->getString(SyncPreferences::kGdriveAutoInterval) == std::optional<QString>("1d");
    }));

    QTest::keyClicks(a.screen->passwordField(), "drive words");
    EXPECT_EQ(a.press(a.screen->syncGDriveButton()), "Already up to date.") << "alone on the Drive";
    EXPECT_FALSE(google.syncFolderNames().isEmpty()) << "the run wrote its index to the Drive folder";

    // A second computer signs in to the same account and finds the first.
    DriveInstallation b;
    b.lib.add("Written on the laptop");
    b.open();
    b.connect();
    QTest::keyClicks(b.screen->passwordField(), "drive words");
    EXPECT_EQ(b.press(b.screen->syncGDriveButton()), "Pushed 1 entry · 0 imported · 0 duplicates skipped");
    EXPECT_EQ(a.press(a.screen->syncGDriveButton()), "Pushed 1 entry · 1 imported · 0 duplicates skipped");
    EXPECT_EQ(b.press(b.screen->syncGDriveButton()), "Pushed 0 entries · 1 imported · 0 duplicates skipped");
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(a.contents().size(), 2);
    EXPECT_NE(a.screen->lastPushLabel()->text(), "Last push: Never");
    EXPECT_EQ(a.screen->gdriveInterval()->comboBox()->currentText(), "Every day") << "the reload keeps it";

    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "");
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");
    EXPECT_EQ(a.screen->gdriveConnectButton()->text(), "Connect Google Drive");
    EXPECT_FALSE(a.screen->syncGDriveButton()->isEnabled());
    EXPECT_FALSE(a.screen->gdriveInterval()->comboBox()->isEnabled());
    EXPECT_FALSE(syncWait(a.lib.container.read(syncRepositoryProvider)->getOrCreateState()).gdriveAccountEmail);
    EXPECT_FALSE(syncWait(a.lib.container.read(gdriveAuthServiceProvider)->hasUsableSession()))
        << "signing out forgets the session";
}

QDialog* signInWaiting() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("googleSignInWaiting") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST_F(SyncScreenDriveTest, aSignInTheUserGivesUpEndsAsCancelledAndTheCardStaysUsable) {
    if (!runsHere())
        return;
    LocalGoogle google;
    DriveInstallation a;
    a.open();

    // The user declines on the consent page.
    google.oauth.refuseConsent = true;
    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "Google sign-in was cancelled.");
    EXPECT_FALSE(signInWaiting());
    google.oauth.refuseConsent = false;

    // The user closes the browser without answering, then gives up on the
    // dialog that waits for it.
    a.browser->follow = false;
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->gdriveConnectButton(), Qt::LeftButton);
    QDialog* waiting = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (waiting = signInWaiting()) != nullptr; }));
    EXPECT_TRUE(a.screen->isBusy());
    QTest::mouseClick(waiting->findChild<QPushButton*>("googleSignInCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !a.screen->isBusy(); }));
    EXPECT_EQ(shownNotice(), "Google sign-in was cancelled.");
    EXPECT_FALSE(signInWaiting());
    EXPECT_EQ(a.browser->opened.size(), 2);
    for (QWidget* control : std::initializer_list<QWidget*>{a.screen->gdriveConnectButton(), a.screen->passwordField(),
                                                            a.screen->syncFolderButton(), a.screen->gdriveHelpButton()})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");
    EXPECT_FALSE(a.screen->gdriveNotConfiguredLabel()->isVisible());

    // In German; and then a sign-in that does come back.
    a.browser->follow = true;
    google.oauth.refuseConsent = true;
    AppTranslations::apply("de");
    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "Google-Anmeldung abgebrochen.");
    AppTranslations::apply("en");
    google.oauth.refuseConsent = false;
    a.connect();
    EXPECT_FALSE(signInWaiting());
}

// Not run with the suite: serves the local OAuth and Drive servers to the
// running program, for looking at the Drive card in each state by hand.
// VELKARIS_LOCAL_GOOGLE_CONFIG names the configuration file it writes (start
// the program with VELKARIS_GDRIVE_OAUTH_CONFIG set to it and a browser
// stand-in that follows the authorisation address, e.g. "curl -sL"). While a
// file of the same name with ".stall" appended exists, Drive requests are
// not answered (a sync that keeps running); removing the configuration file
// ends the servers.
TEST(LocalGoogleServers, DISABLED_serveToTheRunningProgram) {
    const QString path = qEnvironmentVariable("VELKARIS_LOCAL_GOOGLE_CONFIG");
    ASSERT_FALSE(path.isEmpty());
    LocalGoogle google;
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable(GoogleOAuthClient::kOverrideVariable), path));
    const QString stall = path + QStringLiteral(".stall");
    google.drive.stallWhen([stall](const DriveTestRequest&) { return QFile::exists(stall); });
    while (QFile::exists(path))
        pumpEvents(200);
}

} // namespace
} // namespace drive_screen_test
} // namespace velkaris::test
