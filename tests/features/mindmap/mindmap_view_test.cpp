/*
 * Runs the map widgets offscreen or on a real display and checks what they show, how they react to
 * input and which pixels they draw. Rows set on a notifier flow through the filtered entries
 * provider into the prepared graph, which the view lays on its canvas; synthetic mouse, wheel,
 * touch and gesture events then change a transform and a highlight that live in the provider
 * container, not in the widget. After new rows the graph has to be awaited before the canvas is
 * used, because it is computed asynchronously. Later tests compare the worker's picture with
 * direct drawing, and the last group puts the same container under the map tab with its stored
 * choices.
 */
#include "core/di/async_data_await.h"
#include "core/di/async_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/files/app_directories.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/settings/preference_store.h"
#include "features/home/presentation/map_tab_view.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/data/mindmap_view_state_providers.h"
#include "features/mindmap/presentation/mindmap_screen.h"
#include "features/mindmap/presentation/mindmap_view.h"
#include "features/mindmap/presentation/tag_graph_painter.h"
#include "features/mindmap/presentation/tag_graph_view.h"
#include "mindmap_fixture.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/graph_reveal.h"
#include "shared/widgets/pull_to_refresh.h"
#include "support/graph_canvas_pictures.h"
#include "support/test_support.h"

#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace velkaris {
namespace {
using test::syncWait;

using test::taggedEntry;

// A container whose filtered home entries the test sets directly.
class MindmapViewTest : public ::testing::Test {
protected:
    // The overrides have to be in place before a widget first reads the container, so they are
    // made here and the views only in the tests.
    MindmapViewTest() {
        m_rows = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::data(sample()));
        // The lambda holds its own share of the notifier rather than this, so each call of the
        // provider returns the very notifier that setRows() changes.
        auto rows = m_rows;
        m_container.overrideWith(homeFilteredEntriesProvider, [rows](Ref&) { return rows; });
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        // A pull to refresh opens the database: each test its own, in its own
        // folder, keyed from memory.
        m_container.overrideWithValue(appDirectoriesProvider,
                                      std::make_shared<AppDirectories>(AppDirectories::under(m_dir.path())));
        m_container.overrideWithValue<KeyStore>(keyStoreProvider, std::make_shared<InMemoryKeyStore>());
    }
    // An entry list sheet is a top-level widget and need not go when the view goes. One left over
    // would be found by openSheet() in the next test. The body runs before the members are
    // destroyed, so the container still exists while the sheets are deleted.
    ~MindmapViewTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EntryListSheet*>(w))
                delete w;
    }

    // WORK is on three entries, IDEAS on two, the other tags on one. WORK is linked to IDEAS and
    // HOME, BOOKS only to IDEAS, and GARDEN to nothing. The row count and the dimming checked
    // further down follow from these links, so a change here changes those numbers.
    static EntryList sample() {
        return {taggedEntry(1, {"WORK", "IDEAS"}), taggedEntry(2, {"WORK", "HOME"}), taggedEntry(3, {"WORK"}),
                taggedEntry(4, {"IDEAS", "BOOKS"}), taggedEntry(5, {"GARDEN"})};
    }

    // Replaces the whole list and returns at once; the new graph comes later, so callers wait for
    // it or pump events.
    void setRows(EntryList rows) { m_rows->setState(AsyncValue<EntryList>::data(std::move(rows))); }

    // Shows a map view and waits for its first map.
    std::unique_ptr<MindmapView> showView(std::function<void()> cloud = {}, std::function<void()> list = {}) {
        // The size is set before the view is shown so that the first fit is made for 900 by 700,
        // the size the pixel distances in the tests assume.
        auto view = std::make_unique<MindmapView>(m_container, cloud, list);
        view->resize(900, 700);
        view->show();
        waitForMap(*view);
        return view;
    }

    // The graph being ready does not yet mean that the view shows it: the event passes let the
    // view take it up. A failed assertion here leaves only this helper, so the calling test goes
    // on after it.
    void waitForMap(MindmapView& view) {
        syncWait(awaitProviderData(m_container, mindmapPreparedGraphProvider));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(view.state(), MindmapView::State::graph);
    }

    // Maps the pill's centre from content to canvas coordinates with the transform of this moment.
    // The point is stale after a pan, zoom or new graph and must then be asked for again. An
    // unknown name records a failure and gives (0, 0), and the test continues.
    QPointF pillPoint(MindmapView& view, const QString& name) {
        TagGraphView* canvas = view.canvas();
        for (const auto& p : canvas->graph()->laidOut.nodes)
            if (p.node.name == name)
                return canvas->transform().map(p.center);
        ADD_FAILURE() << "no pill " << name.toStdString();
        return {};
    }

    // Delivered synchronously. Qt wants a move to name no changed button while the held ones stay
    // in buttons; a release passes NoButton there, since nothing is held any more.
    static void mouse(QWidget* w, QEvent::Type type, QPointF at, qint64 timestamp,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        // Speeds are set by these timestamps and not by the clock, so a drag said to last two
        // seconds takes no real time. Timers, such as the one for a long press, still need a real
        // wait.
        e.setTimestamp(quint64(timestamp));
        QApplication::sendEvent(w, &e);
    }

    // A press at `from`, moves in `steps` to `to` spread over `ms`, release.
    static void drag(QWidget* w, QPointF from, QPointF to, int steps, qint64 ms) {
        // With 4 steps over 40 ms the moves are stamped 1010, 1020, 1030 and 1040. With 0 steps
        // the loop does not run, so nothing is divided by zero, and press and release alone make a
        // tap.
        qint64 t = 1000;
        mouse(w, QEvent::MouseButtonPress, from, t);
        for (int i = 1; i <= steps; ++i)
            mouse(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), t + ms * i / steps);
        // The release has the place and time of the last move, so the pointer does not appear to
        // rest before it is let go.
        mouse(w, QEvent::MouseButtonRelease, to, t + ms, Qt::NoButton);
        QCoreApplication::processEvents();
    }

    // Finds a sheet among the application's windows, as the view offers no handle to it. Hidden
    // sheets do not count, and null means that none is open.
    static EntryListSheet* openSheet() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<EntryListSheet*>(w); s && s->isVisible())
                return s;
        return nullptr;
    }

    // These three read the container, so they also work when the view has been destroyed or
    // replaced. The transform is returned by value: a copy kept as before does not follow later
    // changes.
    std::optional<QString> highlight() { return m_container.read(mindmapHighlightProvider)->state(); }
    QTransform matrix() { return m_container.read(mindmapTransformControllerProvider)->value(); }
    bool adjusted() { return m_container.read(mindmapUserAdjustedTransformProvider)->state(); }

    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    // Members are destroyed in reverse order, so the container goes before this folder and the
    // preferences it was given. Keep both declared above it.
    test::TempDir m_dir;
    ProviderContainer m_container;
    std::shared_ptr<AsyncNotifier<EntryList>> m_rows;
};

// Takes one view through loading, graph, empty and error, so each state also has to replace what
// the one before it left on screen.
TEST_F(MindmapViewTest, EmptyErrorAndMapStates) {
    MindmapView view(m_container);
    view.resize(600, 400);
    // The first computation shows the spinner (the layout waits a frame).
    EXPECT_EQ(view.state(), MindmapView::State::loading);
    waitForMap(view);
    // There are entries, but neither has a usable tag: one has none and the other only blanks. The
    // empty state therefore depends on the graph and not on the number of rows.
    setRows({taggedEntry(1, {}), taggedEntry(2, {"  "})});
    // waitForMap() will not do here, because it insists on the graph state.
    syncWait(awaitProviderData(m_container, mindmapPreparedGraphProvider));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), MindmapView::State::empty);
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("No entries to display in the mind map."));

    // A failed load gives no graph to wait for, so events are pumped until the view has taken up
    // the error. The text shown is the exception's own message after a prefix.
    m_rows->setState(AsyncValue<EntryList>::error(std::make_exception_ptr(std::runtime_error("disk gone"))));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), MindmapView::State::error);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("mindmapError"))->text(),
              QStringLiteral("Error: disk gone"));
}

// Two lists are set in quick succession, each with a tag the other lacks: TRAVEL marks the first
// and MUSIC the second, so the graph shown at the end tells which run it came from.
TEST_F(MindmapViewTest, OldMapStaysWhileRecomputingAndNewestRunWins) {
    auto view = showView();
    // Kept to compare identity: an equal graph built anew would not pass as the old one.
    const auto first = view->canvas()->graph();
    EntryList a = sample();
    a.push_back(taggedEntry(6, {"TRAVEL"}));
    EntryList b = sample();
    b.push_back(taggedEntry(7, {"MUSIC", "WORK"}));
    setRows(a);
    // A single pass lets the recomputation start. The view must neither go back to the spinner nor
    // drop the old graph meanwhile.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), MindmapView::State::graph);
    EXPECT_EQ(view->canvas()->graph(), first);
    setRows(b);
    waitForMap(*view);
    // Further passes give a late result of the first list the chance to arrive and wrongly replace
    // the second.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const TagGraphData& shown = view->canvas()->graph()->graph;
    EXPECT_GE(shown.indexOf(QStringLiteral("MUSIC")), 0);
    EXPECT_LT(shown.indexOf(QStringLiteral("TRAVEL")), 0);
}

// The same pill is used for both gestures, so the two outcomes differ only by how long the press
// is held.
TEST_F(MindmapViewTest, TapOpensSheetLongPressHighlightsWithoutOpening) {
    auto view = showView();
    QWidget* canvas = view->canvas();
    const QPointF work = pillPoint(*view, QStringLiteral("WORK"));
    // No steps and no time: a plain tap on the middle of the pill.
    drag(canvas, work, work, 0, 0);
    QCoreApplication::processEvents();
    EntryListSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Entries 1, 2 and 3 carry WORK, hence three rows.
    EXPECT_EQ(sheet->rowCount(), 3);
    // Removed so that the later check for no open sheet cannot find this one.
    delete sheet;

    mouse(canvas, QEvent::MouseButtonPress, work, 5000);
    // The long press runs on a real timer, so the wait is real too, with 80 ms to spare. The
    // highlight has to be there before the release.
    QTest::qWait(GraphCanvas::kLongPressMs + 80);
    EXPECT_EQ(highlight(), QStringLiteral("WORK"));
    mouse(canvas, QEvent::MouseButtonRelease, work, 5600, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr);
    const TagGraphPainter& painter = view->canvas()->painter();
    // IDEAS shares entry 1 with WORK and stays lit. BOOKS is linked to IDEAS only, two steps from
    // WORK, and is dimmed.
    EXPECT_TRUE(painter.isHighlighted(QStringLiteral("IDEAS")));
    EXPECT_TRUE(painter.isDimmed(QStringLiteral("BOOKS")));

    // A press off the pills clears the highlight.
    drag(canvas, QPointF(3, 3), QPointF(3, 3), 0, 0);
    EXPECT_EQ(highlight(), std::nullopt);
}

TEST_F(MindmapViewTest, PressCancelledBeyondTwelvePixels) {
    auto view = showView();
    QWidget* canvas = view->canvas();
    // Twelve pixels is the last distance that still counts as a tap, and thirteen the first that
    // does not. The time is 200 ms in both rounds, so only the distance decides.
    for (const auto& [distance, opens] : {std::pair{12.0, true}, std::pair{13.0, false}}) {
        // Looked up in each round, as a drag may have moved the view.
        const QPointF work = pillPoint(*view, QStringLiteral("WORK"));
        drag(canvas, work, work + QPointF(distance, 0), 4, 200);
        QCoreApplication::processEvents();
        EntryListSheet* sheet = openSheet();
        EXPECT_EQ(sheet != nullptr, opens) << distance;
        delete sheet;
    }
}

// A drag to the right opens the cloud page and one to the left the list page, if it goes far
// enough or is quick enough. The four drags cover far and slow both ways, short and quick, and
// short and slow.
TEST_F(MindmapViewTest, SwipeFromOutsideTheHullOpensNeighbourPages) {
    int cloud = 0, list = 0;
    auto view = showView([&] { ++cloud; }, [&] { ++list; });
    QWidget* canvas = view->canvas();
    // A precondition: a drag that begins within the graph's content would not test the page swipe.
    ASSERT_FALSE(view->canvas()->isInsideGraphContent(QPointF(2, 2)));
    const QTransform before = matrix();
    // Just over 18 % of the width. For a canvas 900 wide that is 162 + 8 = 170 px, which over two
    // seconds is only 85 px/s, so distance alone has to open the page.
    const double far = 0.18 * canvas->width() + 8;
    drag(canvas, QPointF(2, 2), QPointF(2 + far, 2), 10, 2000); // slow but far
    EXPECT_EQ(cloud, 1);
    // A swipe that turns the page must not pan the map as well.
    EXPECT_EQ(matrix(), before);
    drag(canvas, QPointF(2 + far, 2), QPointF(2, 2), 10, 2000);
    EXPECT_EQ(list, 1);
    drag(canvas, QPointF(2, 2), QPointF(42, 2), 4, 40); // short and quick: 1000 px/s
    EXPECT_EQ(cloud, 2);
    drag(canvas, QPointF(2, 2), QPointF(22, 2), 4, 2000); // short and slow
    // 20 px in two seconds is 10 px/s, neither far nor quick, so the total stays at two cloud and
    // one list.
    EXPECT_EQ(cloud + list, 3);
}

// Starts at the same corner as the page swipe above. With no callbacks to call, the drag pans the
// map instead.
TEST_F(MindmapViewTest, ScreenWithoutPageCallbacksPansAndGoesBack) {
    MindmapScreen screen(m_container);
    screen.resize(900, 700);
    screen.show();
    waitForMap(*screen.view());
    QWidget* canvas = screen.view()->canvas();
    const QTransform before = matrix();
    drag(canvas, QPointF(2, 2), QPointF(202, 42), 10, 500);
    // The whole 200 px count, including the first few, which are travelled before the press can be
    // told from a tap.
    EXPECT_DOUBLE_EQ(matrix().dx() - before.dx(), 200);
    EXPECT_DOUBLE_EQ(matrix().dy() - before.dy(), 40);
    // A pan by hand marks the transform as the user's own, and automatic fitting then leaves it
    // alone.
    EXPECT_TRUE(adjusted());
}

TEST_F(MindmapViewTest, WheelAndPinchZoomAboutThePointerWithinLimits) {
    auto view = showView();
    QWidget* canvas = view->canvas();
    const QPointF at(300, 200);
    // The content point under the pointer before zooming; it has to be there afterwards as well.
    const QPointF content = matrix().inverted().map(at);
    const double s0 = GraphTransformController::maxScale(matrix());
    // The pixel delta is left empty, as with an ordinary mouse wheel. An angle delta of 120 is one
    // notch in Qt.
    auto wheel = [&](int delta, Qt::ScrollPhase phase, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, phase,
                      false);
        QApplication::sendEvent(canvas, &e);
    };
    wheel(120, Qt::NoScrollPhase);
    EXPECT_NEAR(GraphTransformController::maxScale(matrix()), s0 * 1.2, 1e-9);
    EXPECT_NEAR((matrix().map(content) - at).manhattanLength(), 0, 1e-6);
    // Sixty notches of 1.2 would multiply the scale by more than fifty thousand, so the upper
    // limit is certainly met.
    for (int i = 0; i < 60; ++i)
        wheel(120, Qt::NoScrollPhase);
    EXPECT_LE(GraphTransformController::maxScale(matrix()), 10.0);
    // The scale may stop short of the limit, but by less than one notch: it ends above 10 / 1.2,
    // about 8.33, and not above 10.
    EXPECT_GT(GraphTransformController::maxScale(matrix()), 10.0 / 1.2);
    // These events carry a scroll phase like a trackpad's, which without Control would pan, as
    // shown at the end of this test. With Control held they zoom, here down to the lower limit.
    for (int i = 0; i < 80; ++i)
        wheel(-120, Qt::ScrollUpdate, Qt::ControlModifier);
    EXPECT_GE(GraphTransformController::maxScale(matrix()), TagGraphView::kMinScale);
    // Again within one notch of the limit, this time from above.
    EXPECT_LT(GraphTransformController::maxScale(matrix()), TagGraphView::kMinScale * 1.2);

    // A trackpad pinch zooms by its increments.
    const double s1 = GraphTransformController::maxScale(matrix());
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    // The value is an increment and not a factor: 0.5 enlarges by 1.5, then 0.2 by 1.2, together
    // 1.8 times the scale before the gesture.
    auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, device, 2, at, at, canvas->mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(canvas, &e);
    };
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::ZoomNativeGesture, 0.2);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(GraphTransformController::maxScale(matrix()), s1 * 1.5 * 1.2, 1e-9);

    // Phased trackpad scrolls pan without zooming.
    const QTransform beforePan = matrix();
    QWheelEvent begin(at, canvas->mapToGlobal(at), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollBegin, false);
    QApplication::sendEvent(canvas, &begin);
    // The pixel delta and the angle delta differ on purpose. The pan has to follow the pixels, 30
    // to the right and 10 up, and not the angle of -40.
    QWheelEvent move(at, canvas->mapToGlobal(at), QPoint(30, -10), QPoint(0, -40), Qt::NoButton,
                     Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(canvas, &move);
    QWheelEvent end(at, canvas->mapToGlobal(at), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollEnd, false);
    QApplication::sendEvent(canvas, &end);
    // The scale must be the same as before, since a zoom about the pointer would also shift the
    // offsets checked next.
    EXPECT_DOUBLE_EQ(matrix().m11(), beforePan.m11());
    EXPECT_DOUBLE_EQ(matrix().dx() - beforePan.dx(), 30);
    EXPECT_DOUBLE_EQ(matrix().dy() - beforePan.dy(), -10);
}

// A real window on a real X display, turned by the X server's own wheel
// events (run under Xvfb by its own test entry; skipped elsewhere).
TEST_F(MindmapViewTest, AWheelOverARealWindowZoomsAboutThePointer) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // Skipped, not failed, as sendEvent() already covers the arithmetic on other platforms; this
    // one adds the path through the X server.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    auto view = showView();
    QWidget* canvas = view->canvas();
    view->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(200);
    // The assertion returns from the lambda only. A failed command is reported, and the test goes
    // on to the next step.
    auto x = [&](const QStringList& args) {
        ASSERT_EQ(QProcess::execute(xdotool, args), 0) << args.join(' ').toStdString();
    };
    // Single notches, then quick runs of notches as a turned wheel sends
    // them, past the largest and the smallest scale and back: every notch
    // zooms about the pointer, and one beyond a limit leaves the view as it
    // was.
    struct Turn {
        QPoint at;
        int notches;
        int button; // 4 zooms in, 5 out
    };
    // The order matters, because each turn starts from the scale the last one left: thirty notches
    // in run into the upper limit, forty out into the lower, and the last five come back from
    // there.
    for (const Turn turn : {Turn{{300, 200}, 1, 4}, Turn{{120, 500}, 1, 4}, Turn{{700, 90}, 1, 4},
                            Turn{{400, 300}, 30, 4}, Turn{{420, 330}, 6, 5}, Turn{{250, 420}, 40, 5},
                            Turn{{600, 450}, 5, 4}}) {
        const QPoint at = turn.at;
        // The X server counts device pixels: a scaled screen's logical
        // position is multiplied out (the screen starts at 0, 0).
        const QPointF global = QPointF(canvas->mapToGlobal(at)) * canvas->devicePixelRatioF();
        // With --sync the command waits until the pointer has moved, so the notches that follow
        // are sent at the new place.
        x({"mousemove", "--sync", QString::number(qRound(global.x())), QString::number(qRound(global.y()))});
        QTest::qWait(50);
        const QTransform before = matrix();
        const QPointF content = before.inverted().map(QPointF(at));
        double expected = GraphTransformController::maxScale(before);
        // Works out the scale notch by notch. A notch that would cross a limit is dropped, not cut
        // to fit: with a limit of 10, a scale of 9 stays 9, because 10.8 is too large.
        for (int i = 0; i < turn.notches; ++i) {
            const double next = turn.button == 4 ? expected * 1.2 : expected / 1.2;
            if (next >= TagGraphView::kMinScale && next <= GraphCanvas::kMaxScale)
                expected = next;
        }
        auto scale = [&] { return GraphTransformController::maxScale(matrix()); };
        const QString notches = QString::number(turn.notches), button = QString::number(turn.button);
        x({"click", "--repeat", notches, "--delay", "10", button});
        // The clicks reach the window through the event loop after the command has ended, so the
        // scale is polled for up to three seconds. The tolerance is relative because the scales
        // differ widely.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(scale() - expected) < 1e-6 * expected; }, 3000))
            << turn.notches << " notches of button " << turn.button << ": scale " << scale() << ", not "
            << expected;
        // Notches refused at a limit do not change the scale, so the poll can succeed before the
        // last has come. This lets them arrive before the position is checked.
        QTest::qWait(50);
        // One point of content is followed through the whole run of notches. A pixel is allowed
        // because the pointer is set to whole device pixels.
        EXPECT_NEAR((matrix().map(content) - QPointF(at)).manhattanLength(), 0, 1.0)
            << "point " << at.x() << "," << at.y() << " moved to " << matrix().map(content).x() << ","
            << matrix().map(content).y();
    }
}

TEST_F(MindmapViewTest, TwoFingersPanAndZoomAndCancelThePress) {
    auto view = showView();
    QWidget* canvas = view->canvas();
    QPointingDevice* touch = QTest::createTouchDevice();
    const QPointF work = pillPoint(*view, QStringLiteral("WORK"));
    const double s0 = GraphTransformController::maxScale(matrix());
    QTest::touchEvent(canvas, touch).press(0, work.toPoint());
    // A touch sequence is sent when its temporary is destroyed, so each statement is one event.
    // The first finger is already down on the pill when the second joins 100 px to its right.
    QTest::touchEvent(canvas, touch).move(0, work.toPoint()).press(1, (work + QPointF(100, 0)).toPoint());
    // The fingers move apart from 100 to 200 px, which doubles the scale. Their midpoint stays
    // where it was.
    QTest::touchEvent(canvas, touch)
        .move(0, (work - QPointF(50, 0)).toPoint())
        .move(1, (work + QPointF(150, 0)).toPoint());
    QTest::touchEvent(canvas, touch)
        .release(0, (work - QPointF(50, 0)).toPoint())
        .release(1, (work + QPointF(150, 0)).toPoint());
    QCoreApplication::processEvents();
    // Longer than a long press takes: if the second finger had not cancelled the first one's
    // press, WORK would be highlighted by now.
    QTest::qWait(GraphCanvas::kLongPressMs + 50);
    EXPECT_NEAR(GraphTransformController::maxScale(matrix()), s0 * 2, 1e-6);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(highlight(), std::nullopt);
}

TEST_F(MindmapViewTest, RefitsAfterGraphChangesAndSignificantResizesOnly) {
    auto view = showView();
    const QTransform fitted = matrix();
    EXPECT_FALSE(adjusted());
    // One pixel wider is not worth a new fit and must leave the transform exactly as it was.
    view->resize(901, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(matrix(), fitted);
    // Three pixels more than the fitted width is enough to fit again, as the user has not moved
    // the map yet.
    view->resize(903, 700);
    QCoreApplication::processEvents();
    EXPECT_NE(matrix(), fitted);

    // The user's zoom survives resizes and a switch to another view and back.
    QWheelEvent e(QPointF(100, 100), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->canvas(), &e);
    EXPECT_TRUE(adjusted());
    const QTransform zoomed = matrix();
    // A much larger change than the one that caused a fit above, yet the zoom made by hand has to
    // stay.
    view->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(matrix(), zoomed);
    // Destroys the widget. Transform and adjusted flag stay in the container, and the new view
    // must take them over instead of fitting the graph on its first show.
    view.reset();
    auto again = showView();
    EXPECT_EQ(matrix(), zoomed);

    // New entries change the graph: fitted again one frame later.
    EntryList more = sample();
    // Twelve new tags, each linked to WORK, make a layout that the old zoom cannot match by
    // chance.
    for (int i = 0; i < 12; ++i)
        more.push_back(taggedEntry(100 + i, {QStringLiteral("NEW%1").arg(i), "WORK"}));
    setRows(more);
    waitForMap(*again);
    // The graph is shown first and fitted a frame later, so more passes are needed than
    // waitForMap() makes.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(adjusted());
    EXPECT_NE(matrix(), zoomed);
    const QSizeF content = again->canvas()->graph()->laidOut.size;
    // The box of the whole layout as it lies on the canvas. A fit centres it and leaves 40 px on
    // the side that limits the scale, so either the left or the top margin is 40 while the other
    // may be larger.
    const QRectF drawn = matrix().mapRect(QRectF(QPointF(), content));
    EXPECT_NEAR(drawn.center().x(), again->canvas()->width() / 2.0, 1e-6);
    EXPECT_TRUE(std::abs(drawn.left() - 40) < 1e-6 || std::abs(drawn.top() - 40) < 1e-6);
}

// Both entries share the tag SECRET, and only the first is also PRIVATE. One node thus shows a
// hidden label beside an open one.
TEST_F(MindmapViewTest, LockedPrivateEntriesAreListedWithoutTheirTitle) {
    setRows({taggedEntry(1, {"PRIVATE", "SECRET"}, QStringLiteral("body"), QStringLiteral("My diary")),
             taggedEntry(2, {"SECRET"}, QStringLiteral("open note"))});
    auto graph = [this] { return syncWait(awaitProviderData(m_container, mindmapPreparedGraphProvider)); };
    const auto locked = graph();
    // A reference into the graph that locked holds, so locked has to stay in scope while it is
    // used. Entries keep list order: index 0 is the private one.
    const TagNode& secret = locked->graph.nodes[locked->graph.indexOf(QStringLiteral("SECRET"))];
    EXPECT_EQ(secret.entries[0].label, QStringLiteral("Private entry"));
    EXPECT_EQ(secret.entries[1].label, QStringLiteral("open note"));
    // The rows stay the same; the unlock alone has to lead to a new graph with the real title.
    m_container.read(privateSessionUnlockedProvider)->unlock();
    QCoreApplication::processEvents();
    const auto unlocked = graph();
    EXPECT_EQ(unlocked->graph.nodes[unlocked->graph.indexOf(QStringLiteral("SECRET"))].entries[0].label,
              QStringLiteral("My diary"));
}

// Draws straight into an image on this thread and looks for mixed colours, which only
// anti-aliasing leaves along a curve or a slanted line.
TEST_F(MindmapViewTest, PillCornersAndDiagonalEdgesAreAntialiased) {
    auto view = showView();
    TagGraphView* canvas = view->canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas->renderContent(painter, matrix(), QRectF(canvas->rect()));
    painter.end();
    const auto& nodes = canvas->graph()->laidOut.nodes;
    const QColor pillColor = nodes[0].color;
    // In the square at the box's top-left corner the rounded corner's arc
    // runs from edge to edge: anti-aliased, the pixels along it are partly
    // covered, mixes well above the 40 % shadow and short of the pill;
    // without, each is either shadow or pill. The square stops short of the
    // label, which starts 0.4 of the corner radius in.
    const QRectF box = matrix().mapRect(TagGraphPainter::boxOf(nodes[0]));
    // The corner radius follows the font size on screen but cannot exceed half the height, where
    // the ends become half circles.
    const double radius = std::min(nodes[0].fontSize * matrix().m11(), box.height() / 2);
    // Blue serves as the measure of cover: 0 is the white ground and 1 the pill. With a pill blue
    // of 196 the range is 59, and a pixel of 220 gives 35 / 59, about 0.59, which counts as partly
    // covered.
    const double blueRange = 255.0 - pillColor.blue();
    int partial = 0;
    // A radius of 13 gives 4, so the loops look at 5 by 5 pixels.
    const int side = int(radius * 0.38);
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x) {
            const QColor c = image.pixelColor(int(box.left()) + x, int(box.top()) + y);
            const double cover = (255.0 - c.blue()) / blueRange;
            if (cover > 0.45 && cover < 0.95)
                ++partial;
        }
    }
    EXPECT_GE(partial, 3) << "the rounded corner is drawn without anti-aliasing";
    // Along a diagonal edge between pills, shades between the line colour
    // and the surface appear.
    int shades = 0;
    for (const auto& line : canvas->graph()->laidOut.edges) {
        const QPointF a = matrix().map(line.from), b = matrix().map(line.to);
        // Nearly level or upright lines are passed over, since they show few or no steps between
        // pixels.
        if (std::abs(a.x() - b.x()) < 20 || std::abs(a.y() - b.y()) < 20)
            continue;
        // The middle of the line is farthest from the pills at its ends. The 7 by 7 pixels around
        // it are searched for different colours.
        const QPointF mid = (a + b) / 2;
        QSet<QRgb> seen;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                seen.insert(image.pixel((mid + QPointF(dx, dy)).toPoint()));
        shades = std::max(shades, int(seen.size()));
    }
    // One good edge is enough, as the largest count is kept. It stays 0, and the check fails, if
    // no edge is slanted enough.
    EXPECT_GE(shades, 3);
}

// The picture comes from a worker: until the new one is ready the canvas
// keeps showing the old one, and the finished picture is what the content
// draws on this thread, highlight included.
TEST_F(MindmapViewTest, WorkerPictureKeepsTheOldOneAndMatchesTheDrawing) {
    auto view = showView();
    TagGraphView* canvas = view->canvas();
    const QRgb surface = canvas->palette().color(QPalette::Window).rgb();
    const QImage plain = test::currentPicture(*canvas);
    const auto same = test::comparePictures(plain, test::drawnHere(*canvas), surface);
    EXPECT_LE(same.largestDifference, 2);
    // Guards the comparison before it: two blank pictures would agree as well.
    EXPECT_GT(same.drawnPixels, 1000);

    // Set in the container, without a gesture, so nothing but the highlight changes between the
    // two pictures.
    m_container.read(mindmapHighlightProvider)->setState(QStringLiteral("WORK"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(canvas->isPictureCurrent());
    // No tolerance here: what is shown must be the old picture itself, not a partly redrawn one.
    EXPECT_EQ(test::comparePictures(test::shownPicture(*canvas), plain, surface).largestDifference, 0);
    const QImage lit = test::currentPicture(*canvas);
    ASSERT_TRUE(canvas->isPictureCurrent());
    // The highlight has to make a visible difference, or the match checked next would also hold
    // for the old picture.
    EXPECT_GT(test::comparePictures(lit, plain, surface).largestDifference, 20);
    EXPECT_LE(test::comparePictures(lit, test::drawnHere(*canvas), surface).largestDifference, 2);
}

// One painter drawn again after its highlight changed or at another scale
// draws its edges for the highlight and scale of that drawing (the edges'
// colours and widths are worked out once and then shared by the bands of a
// picture).
TEST(TagGraphPainterEdges, FollowTheHighlightAndScaleOfEachDrawing) {
    TagGraphLaidOut laidOut;
    laidOut.size = QSizeF(400, 100);
    // A and B lie level at a height of 20, with the edge between them. C sits at (200, 90) and
    // reaches up only to 82, so it does not cover the edge's middle at (200, 20), where the colour
    // is read.
    for (const auto& [name, x] :
         {std::pair{QStringLiteral("A"), 40.0}, {QStringLiteral("B"), 360.0}, {QStringLiteral("C"), 200.0}}) {
        TagGraphNodePlacement p;
        p.node.name = name;
        p.center = QPointF(x, name == QStringLiteral("C") ? 90 : 20);
        p.color = QColor(0xFF3F7FC4);
        p.halfSize = QSizeF(12, 8);
        laidOut.nodes << p;
    }
    TagGraphEdgeLine edge;
    edge.from = QPointF(40, 20);
    edge.to = QPointF(360, 20);
    edge.fromName = QStringLiteral("A");
    edge.toName = QStringLiteral("B");
    edge.color = QColor::fromRgbF(0.25f, 0.5f, 0.77f, 0.75f);
    // At full scale the line covers heights 17.75 to 22.25, so the pixel row read at 20 lies
    // wholly inside it and has the pure edge colour.
    edge.width = 4.5;
    laidOut.edges << edge;
    const QColor surface(Qt::white);
    // The painter gets the address of the layout, which is therefore complete by now and declared
    // first, so that it outlives the painter.
    TagGraphPainter painter(&laidOut);
    // Uses the one painter for every call, so anything it keeps from an earlier highlight or scale
    // would show. At 0.2 the image is 80 by 20 and the pixel read is (40, 4).
    auto middleOfEdge = [&](double scale) {
        QImage image(int(400 * scale), int(100 * scale), QImage::Format_RGB32);
        image.fill(surface);
        QPainter p(&image);
        p.scale(scale, scale);
        painter.paint(p, QRectF(0, 0, 400, 100), scale, surface);
        p.end();
        return image.pixelColor(QPointF(200 * scale, 20 * scale).toPoint());
    };
    const QColor plain = middleOfEdge(1);
    EXPECT_EQ(plain, TagGraphPainter::edgeColor(edge, false, surface));
    // A worker's picture no longer wanted ends between the edges and the
    // pills, not at the end of its band.
    const auto drawn = test::workerBandPixels(QSize(400, 100), surface, [&](QPainter& p, const QRectF& area) {
        painter.paint(p, area, 1, surface);
    });
    // Shows that a wanted picture does draw its pills, so the zero after it means an early end and
    // not an empty layout.
    EXPECT_GT(drawn.wanted, 100);
    EXPECT_EQ(drawn.stopped, 0);
    // Keeps only C, so both ends of the edge are dimmed and the edge is drawn in its dimmed
    // colour.
    painter.setHighlight(QStringLiteral("C"), {QStringLiteral("C")});
    EXPECT_EQ(middleOfEdge(1), TagGraphPainter::edgeColor(edge, true, surface));
    // One end kept is not enough; both ends kept keep the edge as it is.
    painter.setHighlight(QStringLiteral("A"), {QStringLiteral("A"), QStringLiteral("C")});
    EXPECT_EQ(middleOfEdge(1), TagGraphPainter::edgeColor(edge, true, surface));
    painter.setHighlight(QStringLiteral("A"), {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(middleOfEdge(1), plain);
    // Clearing the highlight has to bring back the first colour exactly.
    painter.setHighlight(std::nullopt, {});
    EXPECT_EQ(middleOfEdge(1), plain);
    // Thinner than a device pixel at a fifth: a hairline of its share of
    // the colour, lighter than the full line.
    EXPECT_GT(middleOfEdge(0.2).lightness(), plain.lightness());
    // Back at full scale, nothing of the hairline's colour or width may remain.
    EXPECT_EQ(middleOfEdge(1), plain);
}

// ---- map tab ----

class MapTabTest : public MindmapViewTest {
protected:
    // The callbacks write to the fixture's counters, which outlive the tab because each test holds
    // it in a local. Preferences meant for its first look have to be stored before this is called.
    std::unique_ptr<MapTabView> tab() {
        auto t = std::make_unique<MapTabView>(
            m_container, true, [this] { ++m_cloud; }, [this] { ++m_list; });
        t->resize(900, 700);
        t->show();
        QCoreApplication::processEvents();
        return t;
    }
    int m_cloud = 0;
    int m_list = 0;
};

TEST_F(MapTabTest, StoredChoiceAndEnabledSetDecideWhatIsShown) {
    // The stored name tagTreemap is not the name of the view it leads to: it has to come out as
    // the tags representation.
    m_prefs->setString(QStringLiteral("map_representation"), QStringLiteral("tagTreemap"));
    {
        auto t = tab();
        EXPECT_EQ(t->shown(), MapRepresentation::tags);
        EXPECT_TRUE(t->selector()->isVisible());
        EXPECT_TRUE(t->selector()->segment(MapRepresentation::tags)->selectedLook());
        // A click stores the choice and switches the view at once; no events are pumped before the
        // checks.
        t->selector()->segment(MapRepresentation::mindmap)->click();
        EXPECT_EQ(m_prefs->getString(QStringLiteral("map_representation")), QStringLiteral("mindmap"));
        EXPECT_EQ(t->shown(), MapRepresentation::mindmap);
        EXPECT_NE(qobject_cast<GraphReveal*>(t->representationView()), nullptr);
    }
}

// The list holds one name twice and one that is unknown. After both are sorted out a single
// representation is left, so there is nothing to select.
TEST_F(MapTabTest, SingleEnabledRepresentationHidesTheSelectorAndBecomesTheChoice) {
    m_prefs->setStringList(QStringLiteral("map_representations_enabled"),
                           {QStringLiteral("pulse"), QStringLiteral("pulse"), QStringLiteral("bogus")});
    auto t = tab();
    EXPECT_EQ(t->shown(), MapRepresentation::pulse);
    EXPECT_FALSE(t->selector()->isVisible());
    QCoreApplication::processEvents();
    // Nobody clicked: the tab itself has to store the only representation left as the choice.
    EXPECT_EQ(m_prefs->getString(QStringLiteral("map_representation")), QStringLiteral("pulse"));
}

TEST_F(MapTabTest, TagChartsOpenPagesOnlyAboveTheFlingSpeed) {
    m_prefs->setString(QStringLiteral("map_representation"), QStringLiteral("tags"));
    auto t = tab();
    auto* tags = t->findChild<MapTagsRepresentation*>();
    ASSERT_NE(tags, nullptr);
    // Calls the end of a drag directly with its speed, leaving out the gesture. Exactly 350 either
    // way does nothing, 351 opens the cloud page and -351 the list page.
    tags->dragEnded(350);
    tags->dragEnded(-350);
    EXPECT_EQ(m_cloud + m_list, 0);
    tags->dragEnded(351);
    tags->dragEnded(-351);
    EXPECT_EQ(m_cloud, 1);
    EXPECT_EQ(m_list, 1);
}

TEST_F(MapTabTest, ASwipeOrAPullOverTheBarsReachesTheTagCharts) {
    m_prefs->setString(QStringLiteral("map_representation"), QStringLiteral("tags"));
    m_prefs->setString(QStringLiteral("tag_chart_layout"), QStringLiteral("bars"));
    auto t = tab();
    // Polls for up to three seconds, since the bars appear only when their data is there. Gives
    // the last visible bar, or null after the time is up, which the callers assert on.
    auto findBar = [&]() -> QWidget* {
        QWidget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : t->findChildren<QWidget*>("tagBar"))
                    if (w->isVisible())
                        found = w;
                return found != nullptr;
            },
            3000);
        return found;
    };
    ASSERT_NE(findBar(), nullptr);
    // New rows: the bars are made again, after the tab was set up.
    auto rows = sample();
    rows.push_back(taggedEntry(6, {"WORK", "TRAVEL"}));
    setRows(rows);
    QTest::qWait(50);
    // Looked up again because the new rows replace the bars, and the earlier pointer may no longer
    // be valid.
    QWidget* bar = findBar();
    ASSERT_NE(bar, nullptr);
    // Near the right end, in the bar's own coordinates, to leave room for 160 px to the left. Over
    // 80 ms that is 2000 px/s, far above the fling speed.
    const QPointF start(bar->width() - 40, bar->height() / 2.0);
    // A quick swipe to the left, begun and ended on a bar.
    drag(bar, start, start - QPointF(160, 0), 4, 80);
    EXPECT_EQ(m_list, 1) << "the bar kept the release";
    // A pull down over a bar starts a refresh and lets go.
    bar = findBar();
    ASSERT_NE(bar, nullptr);
    QWidget* host = bar;
    // Climbs from the bar to the pull widget around it. The cast after the loop is sound because
    // the loop ends only on such a widget or on null, which is asserted.
    while (host && !qobject_cast<PullToRefresh*>(host))
        host = host->parentWidget();
    ASSERT_NE(host, nullptr);
    auto* pull = static_cast<PullToRefresh*>(host);
    // Capture and spy are set up before the drag, so that neither the start of the refresh nor an
    // early message is missed.
    test::CapturedConsole console;
    QSignalSpy started(pull, &PullToRefresh::refreshStarted);
    drag(bar, start, start + QPointF(0, 200), 10, 600);
    EXPECT_EQ(started.count(), 1);
    EXPECT_LT(pull->pullDistance(), PullToRefresh::kMaxPull);
    // The refresh runs on the container, then the pull settles back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pull->isRefreshing() && pull->pullDistance() == 0; }, 10000))
        << "the pull stuck at " << pull->pullDistance();
    // A refresh that fails would settle back just the same, so the console is searched for its
    // message.
    EXPECT_FALSE(console.lines().join(u'\n').contains(QStringLiteral("Refresh failed")))
        << console.lines().join(u'\n').toStdString();
}

TEST_F(MapTabTest, UserZoomSurvivesRepresentationSwitches) {
    auto t = tab();
    auto* view = t->findChild<MindmapView*>();
    ASSERT_NE(view, nullptr);
    waitForMap(*view);
    QWheelEvent e(QPointF(100, 100), QPointF(), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // A delta of 240, two notches at once, makes the transform the user's own.
    QApplication::sendEvent(view->canvas(), &e);
    const QTransform zoomed = matrix();
    // The tag charts need no database, which this fixture does not provide.
    t->selector()->segment(MapRepresentation::tags)->click();
    t->selector()->segment(MapRepresentation::mindmap)->click();
    QCoreApplication::processEvents();
    // The transform is read from the container, so this holds whether or not the map's widget was
    // made anew by the switch.
    EXPECT_EQ(matrix(), zoomed);
}

} // namespace
} // namespace velkaris
