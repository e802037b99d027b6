/*
 * Drives the global notice banner through its static interface on a real 600 by 400 window, with
 * real timers and mouse clicks. The fixture attaches that window as the navigator and shortens the
 * hide delay; tests then show notices, let the event loop run for a set time and look at which
 * banner is current, visible or still a child. Delay, navigator and current banner are static and
 * outlive a test, so they are put back after each one. Banners may be deleted while events run,
 * hence the QPointer wherever one is looked at after its removal.
 */
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "support/test_support.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

class AppSnackBarTest : public ::testing::Test {
protected:
    QWidget root;

    void SetUp() override {
        AppSnackBar::hideDelay = std::chrono::milliseconds(400);
        root.resize(600, 400);
        root.show();
        AppSnackBar::navigatorKey.attach(&root);
    }
    // The banner is taken down while its window is still attached; root itself is destroyed after
    // this, as a member of the fixture.
    void TearDown() override {
        AppSnackBar::hideCurrent();
        AppSnackBar::hideDelay = AppSnackBar::kDefaultHideDelay;
        AppSnackBar::navigatorKey.attach(nullptr);
        test::pumpEvents(1);
    }
    // Counts hidden banners too, so zero means that the objects are gone and not merely out of
    // sight.
    static int bannersIn(QWidget& w) { return int(w.findChildren<TopNoticeBanner*>(Qt::FindDirectChildrenOnly).size()); }
    static int visibleBanners(QWidget& w) {
        int n = 0;
        for (auto* b : w.findChildren<TopNoticeBanner*>(Qt::FindDirectChildrenOnly)) n += b->isVisible() ? 1 : 0;
        return n;
    }
};

// The first notice would end at 800 ms and the second starts at about 400 ms. Had the old timer
// carried over, the second would last some 400 ms, so asking for at least 700 tells the two apart
// and leaves 100 ms for timer slack. The 5000 ms limit keeps a banner that never goes from hanging
// the loop.
TEST_F(AppSnackBarTest, ANewNoticeReplacesTheOldAtOnceAndStaysItsOwnTime) {
    AppSnackBar::hideDelay = std::chrono::milliseconds(800);
    AppSnackBar::showGlobal("first");
    QPointer<TopNoticeBanner> first = AppSnackBar::currentBanner();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), "first");
    EXPECT_EQ(first->parentWidget(), &root);
    EXPECT_EQ(first->width(), 600 - 2 * TopNoticeBanner::kMargin);

    test::pumpEvents(400);
    AppSnackBar::showGlobal("second");
    QElapsedTimer shown;
    shown.start();
    // A null pointer (already deleted) and a hidden banner both count as removed.
    EXPECT_FALSE(first && first->isVisible()) << "removed without animation";
    EXPECT_EQ(visibleBanners(root), 1);
    // It stays its full time from its own start, not from the first notice's.
    while (AppSnackBar::currentBanner() && shown.elapsed() < 5000) test::pumpEvents(10);
    EXPECT_GE(shown.elapsed(), 700) << "longer than what was left of the first notice";
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);
    test::pumpEvents(1);
    EXPECT_EQ(bannersIn(root), 0);
}

// A page's top bar stays uncovered: the banner lies below its back action.
TEST_F(AppSnackBarTest, TheBannerLeavesThePagesBackActionFree) {
    ProviderContainer container;
    auto* back = new BackAction(container, &root);
    back->setGeometry(8, 8, 40, 40);
    back->show();
    AppSnackBar::showGlobal("Saved.");
    TopNoticeBanner* banner = AppSnackBar::currentBanner();
    ASSERT_NE(banner, nullptr);
    // Waits until the banner has slid to its resting place. This has to stay below the 400 ms hide
    // delay, because the raw pointer is used afterwards.
    test::pumpEvents(TopNoticeBanner::kSlideDuration.count() + 100);
    EXPECT_FALSE(banner->geometry().intersects(back->geometry()));
    // QRect::bottom() is the last row inside the rectangle: 8 + 40 - 1 = 47. Adding 1 gives row
    // 48, the first one free, and the margin starts there.
    EXPECT_EQ(banner->y(), back->geometry().bottom() + 1 + TopNoticeBanner::kMargin);
    AppSnackBar::hideCurrent();
    // Without a top bar it stands at the top edge.
    back->hide();
    AppSnackBar::showGlobal("Saved.");
    test::pumpEvents(TopNoticeBanner::kSlideDuration.count() + 100);
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->y(), TopNoticeBanner::kMargin);
}

TEST_F(AppSnackBarTest, ActionButtonOnlyWithLabelAndCallback) {
    // A label without a callback gives no button, as there would be nothing to run.
    AppSnackBar::showGlobal("no callback", QStringLiteral("Undo"));
    EXPECT_EQ(AppSnackBar::currentBanner()->actionButton(), nullptr);

    int ran = 0;
    AppSnackBar::showGlobal("with callback", QStringLiteral("Undo"), [&ran] { ++ran; });
    QPointer<TopNoticeBanner> banner = AppSnackBar::currentBanner();
    ASSERT_NE(banner->actionButton(), nullptr);
    EXPECT_EQ(banner->actionButton()->text(), "Undo");
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);
    EXPECT_FALSE(banner && banner->isVisible());
    // The hide timer was cancelled: a later notice keeps its full time.
    AppSnackBar::showGlobal("later");
    test::pumpEvents(300);
    EXPECT_NE(AppSnackBar::currentBanner(), nullptr);
}

TEST_F(AppSnackBarTest, NothingWithoutANavigator) {
    AppSnackBar::navigatorKey.attach(nullptr);
    AppSnackBar::showGlobal("nobody listens");
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);
    AppSnackBar::show(nullptr, "no context either");
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);

    // With a context, the context's window shows it.
    QWidget child(&root);
    // The navigator is still detached here, so the window is found through the child. The banner
    // belongs to root and not to the child.
    AppSnackBar::show(&child, "via context");
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->parentWidget(), &root);
}

TEST_F(AppSnackBarTest, TapsSlideOutOnceAndTheTimerWinsOverASlideOut) {
    // Long enough that the timer stays out of the first half, which runs for about 700 ms.
    AppSnackBar::hideDelay = std::chrono::milliseconds(2000);
    AppSnackBar::showGlobal("tap me");
    QPointer<TopNoticeBanner> banner = AppSnackBar::currentBanner();
    test::pumpEvents(300);
    QTest::mouseClick(banner, Qt::LeftButton);
    // The second click lands during the slide-out and must not disturb it.
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_TRUE(banner->isDismissing());
    EXPECT_TRUE(banner->isVisible()) << "still sliding out";
    test::pumpEvents(400);
    EXPECT_FALSE(banner && banner->isVisible());
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);

    // The timer fires while a tap-dismiss is still sliding out.
    AppSnackBar::hideDelay = std::chrono::milliseconds(100);
    AppSnackBar::showGlobal("tap then time out");
    QPointer<TopNoticeBanner> second = AppSnackBar::currentBanner();
    QTest::mouseClick(second, Qt::LeftButton);
    // At 150 ms the 100 ms timer has fired.
    test::pumpEvents(150);
    EXPECT_FALSE(second && second->isVisible()) << "removed at once by the timer";
    // Gives a slide-out that was cut short time to end, to show that nothing is left behind.
    test::pumpEvents(300);
    EXPECT_EQ(bannersIn(root), 0);
}

} // namespace
} // namespace velkaris
