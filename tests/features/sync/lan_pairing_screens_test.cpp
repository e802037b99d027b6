/*
 * Drives the two ends of pairing by QR code as a user would: the dialog that shows a host's code
 * and a session's progress, and the page that takes such a code in. The dialog is fed progress
 * values directly and its steps, bars and scroll range are read back. The page runs inside a real
 * router, and its result comes back through a coroutine started during set-up, so tests act on the
 * widgets and then turn the event loop until that result lands in the fixture. Both halves build
 * their payloads with the same helper, differing only in expiry.
 */
#include "../backup/backup_library_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "features/sync/presentation/lan_qr_code_section.h"
#include "features/sync/presentation/lan_qr_scan_screen.h"
#include "features/sync/presentation/lan_sync_progress_dialog.h"
#include "shared/utils/qr_code_reader.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/process_timeline.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace lan_pairing_screens_test {

// Turns the event loop until the condition holds or the time is up, then asks the condition once
// more, so a result that lands during the last turn still counts. False means that it never came
// true in time.
bool settle(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

// An empty string means that no banner is up, so comparing with an expected text also fails when
// nothing was shown.
QString currentNotice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

// Only the expiry varies, so two payloads made for the same instant compare equal. The umlauts in
// the device label make a wrong text encoding show up once the code is read back.
LanQrPayload codeExpiringAt(Instant expiresAt) {
    return LanQrPayload{QStringLiteral("192.168.178.24"),
                        51234,
                        QStringLiteral("9b1f0e4c-6f0e-4f7a-9d4e-2b8c1a7e5d30"),
                        QStringLiteral("Zm9vYmFyYmF6cXV4cXV1eHF1dXpxdXV6cXV1enF1dXo="),
                        QStringLiteral("0d6c9f7e-host"),
                        QStringLiteral("Jörgs Büro-PC"),
                        expiresAt};
}

// Takes the picture from the label itself, so the tests read the pixels the dialog displays and
// not a code drawn anew.
QImage codeImageOf(LanSyncProgressDialog& dialog) {
    return dialog.codeSection()->codeLabel()->pixmap().toImage();
}

TEST(LanSyncProgressDialogTest, HostsCodeReadsBackAsThePayloadTextByteForByte) {
    const LanQrPayload code = codeExpiringAt(Instant::fromSeconds(1772356800));
    LanSyncProgressDialog dialog(code, true, {});
    ASSERT_TRUE(dialog.codeSection()->hasCode());
    const auto read = QrCodeReader::read(codeImageOf(dialog));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front(), code.toJsonString());

    // The clipboard holds text while the payload is UTF-8 bytes, so the bytes are decoded before
    // the comparison.
    QTest::mouseClick(dialog.codeSection()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(code.toJsonString()));
}

TEST(LanSyncProgressDialogTest, ShowsTheStepsAndBarsOfEachPhase) {
    const LanQrPayload code = codeExpiringAt(Instant::fromSeconds(1772356800));
    LanSyncProgressDialog host(code, true, {});
    LanSyncProgressDialog client(std::nullopt, false, {});
    EXPECT_EQ(host.timeline()->steps().first().title(), "Waiting for the other device…");
    EXPECT_EQ(client.timeline()->steps().first().title(), "Connecting…");
    EXPECT_EQ(client.codeSection(), nullptr);

    client.showProgress(LanSyncProgress::encrypting(1, 4));
    EXPECT_FALSE(client.encryptBar()->isHidden());
    // One file of four reads 250, a quarter counted in thousandths.
    EXPECT_EQ(client.encryptBar()->value(), 250);
    EXPECT_EQ(client.encryptLine()->text(), "1 / 4");
    const QList<ProcessStepData> steps = client.timeline()->steps();
    // Encrypting is the third step: reporting it marks the one before as done and leaves the one
    // after pending, although the phases between were never reported to this dialog.
    EXPECT_EQ(steps[1].status(), ProcessStepStatus::done);
    EXPECT_EQ(steps[2].status(), ProcessStepStatus::active);
    EXPECT_EQ(steps[3].status(), ProcessStepStatus::pending);

    client.showProgress(LanSyncProgress::transferring(5, 7));
    EXPECT_TRUE(client.encryptBar()->isHidden());
    EXPECT_FALSE(client.transferBar()->isHidden());
    // 5 of 7 is 71.4 percent, shown as 71.
    EXPECT_EQ(client.transferLine()->text(), "Transferring… 71%");
    // With a total of zero there is no share to show, so the bar that was visible a moment ago has
    // to hide again.
    client.showProgress(LanSyncProgress::transferring(0, 0));
    EXPECT_TRUE(client.transferBar()->isHidden());

    // Only Cancel ends it.
    bool cancelled = false;
    LanSyncProgressDialog shown(std::nullopt, false, [&] { cancelled = true; });
    shown.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&shown, &escape);
    EXPECT_TRUE(shown.isVisible());
    // The window manager's close button, as it reaches the window.
    QCloseEvent windowClose;
    // The event goes to the native window and not to the widget, which takes the path of a real
    // close button. The window handle exists only because the dialog was shown before.
    QApplication::sendEvent(shown.windowHandle(), &windowClose);
    EXPECT_TRUE(shown.isVisible());
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    // close() returns whether the widget accepted it, so the dialog that held out against the key
    // and the window button must give way to this call.
    EXPECT_TRUE(shown.close()) << "the caller's own close";
}

TEST(LanSyncProgressDialogTest, EveryPhaseFitsWithoutAScrollBarInBothLanguages) {
    // A scroll bar that comes and goes would narrow the code's column, wrap
    // the steps anew and jump the rows.
    const std::vector<LanSyncProgress> phases{
        LanSyncProgress::of(LanSyncPhase::waitingForPeer), LanSyncProgress::of(LanSyncPhase::connecting),
        LanSyncProgress::of(LanSyncPhase::collecting),     LanSyncProgress::encrypting(1, 4),
        LanSyncProgress::transferring(5, 7),               LanSyncProgress::of(LanSyncPhase::merging)};
    for (const char* language : {"en", "de"}) {
        // The language is set before the dialog is built, so its texts are created in that
        // language.
        AppTranslations::apply(language);
        for (const bool withCode : {true, false}) {
            std::optional<LanQrPayload> code;
            if (withCode)
                code = codeExpiringAt(Instant::fromSeconds(1772356800));
            LanSyncProgressDialog dialog(code, withCode, {});
            dialog.show();
            const auto* scroll = dialog.findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            for (const LanSyncProgress& p : phases) {
                dialog.showProgress(p);
                // The layout has to catch up with the new phase first, or the scroll range would
                // still be that of the phase before.
                QApplication::processEvents();
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
                    << language << (withCode ? " host" : " client") << ", phase " << int(p.phase);
            }
        }
    }
    // Other tests compare English texts, so the language must not stay on German.
    AppTranslations::apply("en");
}

// The scan page as the sync screen opens it, over an installation whose
// clock stands at 1772356500.
class LanQrScanScreenTest : public ::testing::Test {
protected:
    // Opens the page in the order it depends on: the router gets its view, a page to return to is
    // opened, the view is shown, and only then does the scan start. The coroutine runs at once up
    // to its first wait, which is why the page can be looked up right after the call.
    void SetUp() override {
        AppSnackBar::hideCurrent();
        router = lib.container.read(appRouterProvider);
        router->attach(view.get());
        router->go("/settings/backup-analyze");
        view->resize(900, 700);
        view->show();
        auto scanning = [](std::shared_ptr<AppRouter> r, std::optional<std::optional<LanQrPayload>>* out,
                           int* results) -> QCoro::Task<> {
            *out = co_await LanQrScanScreen::scan(*r);
            ++*results;
        };
        // The task object dies with this function while the coroutine runs on. The coroutine
        // therefore gets the router by value and pointers to fixture members as parameters, and
        // uses no captures or locals of this function.
        QCoro::Task<> running = scanning(router, &returned, &results);
        (void)running;
        screen = view->findChild<LanQrScanScreen*>();
        ASSERT_TRUE(screen);
    }
    void paste(const QString& text) {
        screen->pairingTextField()->setPlainText(text);
        QTest::mouseClick(screen->useTextButton(), Qt::LeftButton);
    }

    BackupLibrary lib;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    LanQrScanScreen* screen = nullptr;
    // Two levels: the outer one is empty while the page is open, the inner one is empty when the
    // page closed without a code.
    std::optional<std::optional<LanQrPayload>> returned;
    int results = 0;
    // Expires 300 seconds after the installation's clock, so it counts as valid.
    const LanQrPayload fresh = codeExpiringAt(Instant::fromSeconds(1772356800));
};

TEST_F(LanQrScanScreenTest, WithoutACameraSaysSoAndTakesThePastedPairingText) {
    EXPECT_TRUE(screen->cameraNote()->text().contains("no camera"));
    paste(QStringLiteral("https://example.org/join"));
    EXPECT_EQ(currentNotice(), "Not a valid Velkaris sync code.");
    // One second before the clock's 1772356500, the nearest whole second that is already past.
    paste(QString::fromUtf8(codeExpiringAt(Instant::fromSeconds(1772356499)).toJsonString()));
    EXPECT_EQ(currentNotice(), "QR code expired. Generate a new one.");
    EXPECT_FALSE(returned);

    // Two good readings in a row close the page once.
    const QString text = QString::fromUtf8(fresh.toJsonString());
    screen->onDetect(text);
    screen->onDetect(text);
    ASSERT_TRUE(settle([&] { return returned.has_value(); }));
    // A second return would arrive after the first, so the loop gets more turns before the results
    // are counted.
    pumpEvents(20);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(*returned, fresh);
}

TEST_F(LanQrScanScreenTest, APictureOfTheHostsCodePairsLikeTheCamera) {
    LanSyncProgressDialog host(fresh, true, {});
    TempDir dir;
    const QString picture = dir.file("code.png");
    ASSERT_TRUE(codeImageOf(host).scaled(640, 640).save(picture));
    // The answer of the file dialog has to be in place before the click that asks for it.
    lib.dialogs->openAnswer = PickedFile{picture, "code.png", {}};
    QTest::mouseClick(screen->openPictureButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return returned.has_value(); }));
    EXPECT_EQ(*returned, fresh);
}

TEST_F(LanQrScanScreenTest, GoingBackReturnsNothing) {
    router->pop();
    ASSERT_TRUE(settle([&] { return returned.has_value(); }));
    EXPECT_FALSE(returned->has_value());
}

} // namespace lan_pairing_screens_test
} // namespace velkaris::test
