/*
 * Plays program starts and ends to check that a window comes back with the size and place it had.
 * DesktopWindowPersistence keeps them as four doubles in a PreferenceStore: restoreAndShow applies
 * those it can use, a resize or move starts a delayed save, and closing saves at once. Values must
 * therefore be in the store before the restore, and the tests pump events to let the save timer
 * run. A second object over the same store stands for the next start.
 */
#include "core/window/desktop_window_persistence.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

#include <limits>

namespace velkaris {
namespace {

// The order of the members matters: they are destroyed from the last up, so persistence goes
// before the window it points to.
class WindowPersistenceTest : public ::testing::Test {
protected:
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    QWidget window;
    std::unique_ptr<DesktopWindowPersistence> persistence;

    void restore() {
        persistence = std::make_unique<DesktopWindowPersistence>(&window, prefs);
        persistence->restoreAndShow(QColor("#0C0D0F"));
        test::pumpEvents(10);
    }
    QPoint centredTopLeft(QSize size) const {
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        return frame.topLeft();
    }
    void savePosition(double x, double y) {
        prefs->setDouble("desktop_window_x", x);
        prefs->setDouble("desktop_window_y", y);
    }
};

TEST_F(WindowPersistenceTest, NoSavedKeysOpensDefaultCentred) {
    restore();
    EXPECT_EQ(window.size(), QSize(1200, 820));
    EXPECT_EQ(window.minimumSize(), QSize(900, 620));
    EXPECT_EQ(window.pos(), centredTopLeft(window.size()));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#0C0D0F"));
}

TEST_F(WindowPersistenceTest, SavedValuesThatDoNotCount) {
    // Too narrow: the default size, but the position still applies.
    prefs->setDouble("desktop_window_width", 399);
    // Width and height stand or fall together: with the width refused, the height comes out as
    // 820, not 900.
    prefs->setDouble("desktop_window_height", 900);
    savePosition(30, 40);
    restore();
    EXPECT_EQ(window.size(), QSize(1200, 820));
    EXPECT_EQ(window.pos(), QPoint(30, 40));
}

// The x has no y, so the window is centred both ways; the NaN height takes the width of 1000 down
// with it.
TEST_F(WindowPersistenceTest, HalfAPositionOrNaNCentres) {
    prefs->setDouble("desktop_window_x", 30);
    prefs->setDouble("desktop_window_width", 1000);
    prefs->setDouble("desktop_window_height", std::nan(""));
    restore();
    EXPECT_EQ(window.size(), QSize(1200, 820));
    EXPECT_EQ(window.pos(), centredTopLeft(window.size()));
}

TEST_F(WindowPersistenceTest, ValuesNoWindowCanTakeAreIgnored) {
    // Edited or damaged preference files: none of these may reach an int.
    const double inf = std::numeric_limits<double>::infinity();
    // 3e9 is above the int limit of 2147483647, and converting such a double to int is undefined
    // behaviour. A new window in each round keeps the result from being left over from the one
    // before.
    for (const double huge : {1e300, 3e9, inf, -inf}) {
        SCOPED_TRACE(huge);
        prefs->setDouble("desktop_window_width", huge);
        prefs->setDouble("desktop_window_height", 900);
        savePosition(huge, 40);
        QWidget fresh;
        DesktopWindowPersistence restored(&fresh, prefs);
        restored.restoreAndShow(Qt::white);
        EXPECT_EQ(fresh.size(), QSize(1200, 820));
        QRect frame(QPoint(0, 0), fresh.size());
        frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        EXPECT_EQ(fresh.pos(), frame.topLeft());
    }
}

TEST_F(WindowPersistenceTest, PositionOnAScreenThatIsGoneCentres) {
    // Size and position are judged apart: the size is kept though the position is dropped.
    prefs->setDouble("desktop_window_width", 1000);
    prefs->setDouble("desktop_window_height", 700);
    savePosition(-50000, 30000);
    restore();
    EXPECT_EQ(window.size(), QSize(1000, 700));
    EXPECT_EQ(window.pos(), centredTopLeft(window.size()));
}

TEST(WindowPersistenceFile, ASaveIsOneFileWriteThatKeepsAllFourValues) {
    test::TempDir dir;
    const QString path = dir.file("preferences.json");
    auto store = PreferenceStore::open(path);
    QWidget window;
    DesktopWindowPersistence persistence(&window, store);
    persistence.setSaveDelay(std::chrono::milliseconds(0));
    persistence.restoreAndShow(Qt::white);
    window.resize(1000, 700);
    window.move(50, 60);
    test::pumpEvents(30);
    // Gets the first save out of the way before counting; otherwise its write could fall into the
    // difference.
    store->flush();
    const int before = store->fileWrites();
    // No events are pumped between the resize and closing, so the close itself must save, and all
    // four values must go out in one write.
    window.resize(1010, 710);
    window.close();
    store->flush();
    EXPECT_EQ(store->fileWrites(), before + 1);
    auto reopened = PreferenceStore::open(path);
    EXPECT_EQ(reopened->getDouble("desktop_window_width"), 1010);
    EXPECT_EQ(reopened->getDouble("desktop_window_height"), 710);
    EXPECT_EQ(reopened->getDouble("desktop_window_x"), 50);
    EXPECT_EQ(reopened->getDouble("desktop_window_y"), 60);
}

TEST_F(WindowPersistenceTest, ComesBackWhereItWasLeft) {
    restore();
    window.resize(1000, 700);
    window.move(50, 60);
    window.close();
    EXPECT_FALSE(persistence->hasPendingSave());
    EXPECT_EQ(prefs->getDouble("desktop_window_width"), 1000);
    EXPECT_EQ(prefs->getDouble("desktop_window_height"), 700);
    EXPECT_EQ(prefs->getDouble("desktop_window_x"), 50);
    EXPECT_EQ(prefs->getDouble("desktop_window_y"), 60);

    QWidget next;
    DesktopWindowPersistence again(&next, prefs);
    again.restoreAndShow(Qt::white);
    EXPECT_EQ(next.size(), QSize(1000, 700));
    EXPECT_EQ(next.pos(), QPoint(50, 60));
}

TEST_F(WindowPersistenceTest, TenResizesAHundredMillisecondsApartWriteOnce) {
    restore();
    QSignalSpy saves(persistence.get(), &DesktopWindowPersistence::saved);
    QElapsedTimer clock;
    qint64 lastResize = 0;
    for (int i = 0; i < 10; ++i) {
        window.resize(1000 + 10 * i, 700);
        // In the first round the clock is not valid yet, so it is started and the comma yields 0;
        // times count from the first resize.
        lastResize = clock.isValid() ? clock.elapsed() : (clock.start(), 0);
        test::pumpEvents(100);
    }
    // A resize comes every 100 ms and starts the 250 ms wait again, so it has not run out yet. The
    // last width is 1000 + 10 * 9 = 1090.
    EXPECT_EQ(saves.count(), 0);
    ASSERT_TRUE(saves.wait(1000));
    EXPECT_GE(clock.elapsed() - lastResize, 235);  // 250 ms, less 5 % for coarse timers
    test::pumpEvents(300);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(prefs->getDouble("desktop_window_width"), 1090);
}

TEST_F(WindowPersistenceTest, CloseCancelsThePendingSaveAndSavesOnce) {
    restore();
    QSignalSpy saves(persistence.get(), &DesktopWindowPersistence::saved);
    window.resize(1111, 700);
    test::pumpEvents(100);
    EXPECT_TRUE(persistence->hasPendingSave());
    window.close();
    EXPECT_EQ(saves.count(), 1);
    // About 100 ms of the delay had passed at closing; a timer still running would fire in this
    // time and make a second save.
    test::pumpEvents(400);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(prefs->getDouble("desktop_window_width"), 1111);
}

} // namespace
} // namespace velkaris
