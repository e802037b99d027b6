#include "core/di/async_notifier.h"
#include "core/settings/preference_store.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/interest_graph/data/interest_graph_view_state_providers.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/interest_graph/presentation/interest_graph_canvas.h"
#include "features/interest_graph/presentation/interest_graph_painter.h"
#include "features/interest_graph/presentation/interest_graph_view.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "shared/utils/background_pool.h"
#include "shared/utils/clock.h"
#include "shared/widgets/entry_list_sheet.h"
#include "support/graph_canvas_pictures.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

const QDateTime kInterestNow(QDate(2025, 6, 10), QTime(15, 0));

EntryWithTags interestRow(std::int64_t id, QStringList tags, int daysAgo = 3,
                          std::optional<QString> title = {}) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("note %1").arg(id);
    e.entry.title = std::move(title);
    e.entry.createdAt = Instant::fromDateTime(kInterestNow.addDays(-daysAgo));
    e.tags = std::move(tags);
    return e;
}

class InterestGraphViewTest : public ::testing::Test {
protected:
    InterestGraphViewTest() {
        m_rows = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::data(sample()));
        auto rows = m_rows;
        m_container.overrideWith(homeFilteredEntriesProvider, [rows](Ref&) { return rows; });
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        auto clock = std::make_shared<FakeClock>(Instant::fromDateTime(kInterestNow));
        m_container.overrideWith(clockProvider,
                                 [clock](Ref&) { return std::static_pointer_cast<Clock>(clock); });
    }
    ~InterestGraphViewTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EntryListSheet*>(w))
                delete w;
    }

    // WORK used today; IDEAS, HOME and BOOKS its neighbours or theirs.
    static EntryList sample() {
        return {interestRow(1, {"WORK", "IDEAS"}, 0), interestRow(2, {"WORK", "HOME"}),
                interestRow(3, {"WORK"}), interestRow(4, {"IDEAS", "BOOKS"}), interestRow(5, {"GARDEN"}, 40)};
    }
    void setRows(EntryList rows) { m_rows->setState(AsyncValue<EntryList>::data(std::move(rows))); }

    std::unique_ptr<InterestGraphView> showView(std::function<void()> cloud = {},
                                                std::function<void()> list = {}) {
        auto view = std::make_unique<InterestGraphView>(m_container, cloud, list);
        view->resize(900, 700);
        view->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->state(), InterestGraphView::State::graph);
        return view;
    }

    static QPointF circlePoint(InterestGraphCanvas* canvas, const QString& tag) {
        for (const auto& p : *canvas->placements())
            if (p.node.tag == tag)
                return canvas->transform().map(p.center);
        ADD_FAILURE() << "no circle " << tag.toStdString();
        return {};
    }
    static void mouse(QWidget* w, QEvent::Type type, QPointF at, qint64 timestamp) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(quint64(timestamp));
        QApplication::sendEvent(w, &e);
    }
    static EntryListSheet* openSheet() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<EntryListSheet*>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    static QStringList rowTexts(EntryListSheet* sheet) {
        QStringList texts;
        for (int i = 0; i < sheet->rowCount(); ++i)
            texts << sheet->row(i)->accessibleName();
        return texts;
    }
    // The rows of the sheet a tap on the tag's circle opens (closed again).
    static QStringList tappedSheetRows(InterestGraphCanvas* canvas, const QString& tag) {
        const QPointF at = circlePoint(canvas, tag);
        mouse(canvas, QEvent::MouseButtonPress, at, 1000);
        mouse(canvas, QEvent::MouseButtonRelease, at, 1050);
        QCoreApplication::processEvents();
        EntryListSheet* sheet = openSheet();
        EXPECT_NE(sheet, nullptr) << tag.toStdString();
        const QStringList texts = sheet ? rowTexts(sheet) : QStringList();
        delete sheet;
        return texts;
    }
    std::optional<QString> highlight() { return m_container.read(interestGraphHighlightProvider)->state(); }

    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    ProviderContainer m_container;
    std::shared_ptr<AsyncNotifier<EntryList>> m_rows;
};

TEST_F(InterestGraphViewTest, EmptyErrorAndReloadStates) {
    auto view = showView();
    const auto placements = view->canvas()->placements();
    // Reloading keeps the picture.
    m_rows->setState(m_rows->state().reloading());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestGraphView::State::graph);
    EXPECT_EQ(view->canvas()->placements(), placements);

    setRows({interestRow(1, {}), interestRow(2, {"  "})});
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestGraphView::State::empty);
    EXPECT_EQ(view->messageLabel()->text(), QStringLiteral("No entries to display in the interest graph."));

    m_rows->setState(AsyncValue<EntryList>::error(std::make_exception_ptr(std::runtime_error("disk gone"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestGraphView::State::error);
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Error: disk gone"));
    EXPECT_EQ(view->errorLabel()->parentWidget()->layout()->contentsMargins(), QMargins(24, 24, 24, 24));

    InterestGraphView loading(m_container);
    m_rows->setState(AsyncValue<EntryList>::loading());
    QCoreApplication::processEvents();
    EXPECT_EQ(loading.state(), InterestGraphView::State::loading);
}

TEST_F(InterestGraphViewTest, TapOpensSheetLongPressHighlightsNeighbourhood) {
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    const QPointF work = circlePoint(canvas, "WORK");
    mouse(canvas, QEvent::MouseButtonPress, work, 1000);
    mouse(canvas, QEvent::MouseButtonRelease, work, 1100);
    QCoreApplication::processEvents();
    EntryListSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("WORK"));
    EXPECT_EQ(sheet->rowCount(), 3);
    delete sheet;

    mouse(canvas, QEvent::MouseButtonPress, work, 5000);
    QTest::qWait(GraphCanvas::kLongPressMs + 80);
    EXPECT_EQ(highlight(), QStringLiteral("WORK"));
    mouse(canvas, QEvent::MouseButtonRelease, work, 5600);
    QCoreApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr);
    InterestGraphPainter& painter = canvas->painter();
    for (const char* ringed : {"WORK", "IDEAS", "HOME"})
        EXPECT_TRUE(painter.isRinged(ringed)) << ringed;
    EXPECT_TRUE(painter.isDimmed("BOOKS"));
    EXPECT_TRUE(painter.isDimmed("GARDEN"));
    EXPECT_EQ(canvas->connectedTags("NOPE"), QSet<QString>{"NOPE"});

    // Outside every circle the highlight clears.
    mouse(canvas, QEvent::MouseButtonPress, QPointF(2, 2), 9000);
    mouse(canvas, QEvent::MouseButtonRelease, QPointF(2, 2), 9050);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlight(), std::nullopt);
}

// The circles, lines and labels are drawn on a worker; what the canvas shows
// then is what its content draws here, glows included, and the glows of a
// layout come with its picture.
TEST_F(InterestGraphViewTest, WorkerPictureShowsTheContentWithItsGlows) {
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    const QImage shown = test::currentPicture(*canvas);
    EXPECT_FALSE(canvas->areGlowsPending());
    const auto compared = test::comparePictures(shown, test::drawnHere(*canvas),
                                                canvas->palette().color(QPalette::Window).rgb());
    EXPECT_LE(compared.largestDifference, 2);
    EXPECT_GT(compared.drawnPixels, 1000);

    // A worker's picture no longer wanted ends between the lines, circles
    // and labels, not at the end of its band.
    const QColor surface = canvas->palette().color(QPalette::Window);
    const QTransform t = canvas->transform();
    const InterestGraphPainter& painter = canvas->painter();
    const auto drawn = test::workerBandPixels(canvas->size(), surface, [&](QPainter& p, const QRectF& area) {
        p.setWorldTransform(t, true);
        const QRectF visible = t.inverted().mapRect(area);
        painter.paintBase(p, visible, 1, surface);
        painter.paintTop(p, visible, 1);
    });
    EXPECT_GT(drawn.wanted, 1000);
    EXPECT_EQ(drawn.stopped, 0);

    // A new layout: its glows wait for its picture.
    setRows(
        {interestRow(1, {"WORK", "IDEAS"}, 0), interestRow(2, {"BOOKS", "WORK"}), interestRow(3, {"SPORT"})});
    QCoreApplication::processEvents();
    if (!canvas->isPictureCurrent()) {
        EXPECT_TRUE(canvas->areGlowsPending());
    }
    test::currentPicture(*canvas);
    EXPECT_FALSE(canvas->areGlowsPending());
}

// Zoomed out, glows are copied pixel for pixel; a canvas that sits away
// from its window's corner shows them around their circles all the same
// (they once landed as far off as the canvas sat from the corner).
TEST_F(InterestGraphViewTest, GlowsStayOnTheirCirclesWhereverTheCanvasSits) {
    QWidget window;
    window.resize(1000, 700);
    auto* view = new InterestGraphView(m_container, {}, {}, &window);
    view->setGeometry(140, 30, 800, 600);
    window.show();
    QCoreApplication::processEvents();
    InterestGraphCanvas* canvas = view->canvas();
    m_container.read(interestGraphTransformControllerProvider)->setValue(QTransform(0.6, 0, 0, 0.6, 150, 120));
    test::currentPicture(*canvas);
    canvas->setPulse(1);
    const QImage alone = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // What the window's backing store holds, as the screen shows it.
    window.repaint();
    const QImage inWindow = window.screen()
                                ->grabWindow(window.winId())
                                .toImage()
                                .copy(QRect(canvas->mapTo(&window, QPoint(0, 0)), canvas->size()))
                                .convertToFormat(QImage::Format_RGB32);
    const auto compared = test::comparePictures(inWindow, alone, canvas->palette().color(QPalette::Window).rgb());
    EXPECT_LE(compared.largestDifference, 2);
}

TEST_F(InterestGraphViewTest, PulseRunsOnlyWhileShownAndSomethingGlows) {
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    EXPECT_TRUE(canvas->isPulsing());
    // The glows come with the first picture.
    test::currentPicture(*canvas);
    QTest::qWait(150);
    EXPECT_GT(canvas->pulseRepaints(), 0);

    view->hide();
    EXPECT_FALSE(canvas->isPulsing());
    const int repaints = canvas->pulseRepaints();
    QTest::qWait(150);
    EXPECT_EQ(canvas->pulseRepaints(), repaints);

    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas->isPulsing());
    // Nothing used today: nothing to pulse.
    setRows({interestRow(1, {"WORK", "IDEAS"}), interestRow(2, {"BOOKS"})});
    QCoreApplication::processEvents();
    EXPECT_FALSE(canvas->isPulsing());
}

// A canvas shown off screen and painted over and over as the screen would
// paint it; by default with 300 tags, a third of them used today.
class GlowingCanvas {
public:
    static InterestGraphPtr glowingGraph() {
        EntryList rows;
        for (int i = 0; i < 300; ++i)
            for (int k = 0; k <= i % 40; ++k)
                rows.push_back(interestRow(1000 * i + k,
                                           {QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i / 5)},
                                           i % 3 == 0 ? 0 : 5));
        return std::make_shared<const InterestGraphData>(InterestGraphBuilder::build(rows, 8, kInterestNow));
    }

    explicit GlowingCanvas(InterestGraphPtr graph = glowingGraph()) {
        canvas.resize(1400, 900);
        canvas.setAttribute(Qt::WA_DontShowOnScreen);
        canvas.show();
        inputs.transformController = std::make_shared<GraphTransformController>();
        canvas.setGraph(std::move(graph), inputs);
    }
    // Paints and lets the event loop turn until `done`; `eachTurn` after
    // every turn.
    bool turnUntil(const std::function<bool()>& done, const std::function<void()>& eachTurn = {}) {
        QImage image(canvas.size() * canvas.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(canvas.devicePixelRatioF());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            canvas.render(&image);
            if (done())
                return true;
            QThread::msleep(3);
            QCoreApplication::processEvents();
            if (eachTurn)
                eachTurn();
        }
        return false;
    }
    // Until the layout, its picture and every glow's sprites are in place.
    bool settle(const std::function<void()>& eachTurn = {}) {
        return turnUntil(
            [this] {
                return !canvas.isLayingOut() && canvas.isPictureCurrent() && !canvas.areGlowsPending() &&
                       !canvas.areGlowSpritesPending();
            },
            eachTurn);
    }

    GraphCanvasInputs inputs;
    InterestGraphCanvas canvas{[](const InterestGraphNode&) {}};
};

// A canvas painted over and over while its glow sprites are made asks for
// the next batch while the one before, already made, still waits to be
// handed over. That batch once took the next one's result in its place, so
// sprites went missing (or an empty result was read) and the glows never
// came.
TEST(InterestGraphCanvasSprites, EveryBatchAskedForWhileAnotherIsHandedOverArrives) {
    GlowingCanvas glowing;
    EXPECT_TRUE(glowing.settle());
}

// After a fit the glows' sprites for the new scale wait until the fitted
// picture and the margin around it are drawn: a batch of a hundred glows'
// sprites made meanwhile held a background thread the picture's bands
// wanted and kept the sharp picture from the screen for longer, and one
// begun between the picture and its margin held it through the next
// picture.
TEST(InterestGraphCanvasSprites, SpritesForANewScaleWaitForItsPictureAndMargin) {
    GlowingCanvas glowing;
    InterestGraphCanvas& canvas = glowing.canvas;
    ASSERT_TRUE(glowing.settle());
    for (const QSize size : {QSize(1200, 780), QSize(1400, 900), QSize(900, 600)}) {
        const QTransform before = canvas.transform();
        canvas.resize(size);
        bool madeWhilePictureWaited = false;
        EXPECT_TRUE(glowing.settle(
            [&] { madeWhilePictureWaited |= canvas.areGlowSpritesBeingMade() && !canvas.isPictureSettled(); }));
        EXPECT_NE(canvas.transform(), before);
        EXPECT_FALSE(madeWhilePictureWaited) << size.width();
    }
}

TEST_F(InterestGraphViewTest, LockedPrivateEntriesAreNamedAsSuchAndFollowUnlock) {
    setRows(
        {interestRow(1, {"WORK", "PRIVATE"}, 2, QStringLiteral("Salary talk")), interestRow(2, {"WORK"})});
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    const auto placements = canvas->placements();
    EXPECT_TRUE(tappedSheetRows(canvas, "WORK").contains(QStringLiteral("Private entry")));
    m_container.read(privateSessionUnlockedProvider)->unlock();
    QCoreApplication::processEvents();
    // Same tags and ties: the layout stays, the labels follow.
    EXPECT_EQ(canvas->placements(), placements);
    const QStringList unlocked = tappedSheetRows(canvas, "WORK");
    EXPECT_TRUE(unlocked.contains(QStringLiteral("Salary talk")));
    EXPECT_FALSE(unlocked.contains(QStringLiteral("Private entry")));
}

// Keeps every thread of the background pool waiting until it goes: work
// handed to the pool meanwhile (a layout on its worker) waits its turn.
class HeldBackgroundPool {
public:
    HeldBackgroundPool() : m_threads(backgroundPool()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i)
            backgroundPool()->start([state = m_state] {
                state->started.release();
                state->release.acquire();
            });
        // Work already on the pool (a picture) ends first.
        m_held = m_state->started.tryAcquire(m_threads, 20000);
    }
    ~HeldBackgroundPool() { m_state->release.release(m_threads); }
    bool isHeld() const { return m_held; }

private:
    struct State {
        QSemaphore started;
        QSemaphore release;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_threads;
    bool m_held = false;
};

// A sheet opened while a new graph is laid out lists the tag's entries as
// the new graph has them, not as the picture still shown does: that one
// was built before the lock and names the private entry.
TEST_F(InterestGraphViewTest, SheetOpenedWhileANewGraphIsLaidOutTakesItsEntriesAndLabels) {
    m_container.read(privateSessionUnlockedProvider)->unlock();
    EntryList rows{interestRow(1, {"WORK", "PRIVATE"}, 2, QStringLiteral("Salary talk")),
                   interestRow(2, {"WORK"})};
    setRows(rows);
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    ASSERT_TRUE(tappedSheetRows(canvas, "WORK").contains(QStringLiteral("Salary talk")));
    const auto shown = canvas->placements();

    // WORK gains an entry in a graph large enough for the worker, which is
    // held until the end; the session locks meanwhile.
    rows.push_back(interestRow(3, {"WORK"}));
    for (int i = 0; i < InterestGraphCanvas::kWorkerThreshold + 50; ++i)
        rows.push_back(
            interestRow(100 + i, {QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i / 3 * 3)}));
    HeldBackgroundPool held;
    ASSERT_TRUE(held.isHeld());
    setRows(rows);
    QCoreApplication::processEvents();
    m_container.read(privateSessionUnlockedProvider)->lock();
    QCoreApplication::processEvents();
    ASSERT_TRUE(canvas->isLayingOut());
    ASSERT_EQ(canvas->placements(), shown);

    const QStringList texts = tappedSheetRows(canvas, "WORK");
    EXPECT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Private entry")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Salary talk")));
}

TEST_F(InterestGraphViewTest, ChangedGraphIsLaidOutAgainAndLargeOnesOnAWorker) {
    auto view = showView();
    InterestGraphCanvas* canvas = view->canvas();
    const auto before = canvas->placements();
    EntryList more = sample();
    more.push_back(interestRow(9, {"MUSIC", "WORK"}));
    setRows(more);
    QCoreApplication::processEvents();
    EXPECT_NE(canvas->placements(), before);
    EXPECT_EQ(canvas->placements()->size(), 6u);

    // A graph past the worker threshold: the old picture stays until the
    // worker is done, then the new one is fitted.
    EntryList big;
    for (int i = 0; i < InterestGraphCanvas::kWorkerThreshold + 50; ++i)
        big.push_back(
            interestRow(100 + i, {QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i / 3 * 3)}));
    const auto shown = canvas->placements();
    QSignalSpy applied(canvas, &InterestGraphCanvas::layoutApplied);
    setRows(big);
    QCoreApplication::processEvents();
    // On a busy machine the worker can be done within that one turn of the
    // event loop; otherwise the old picture must still be there meanwhile.
    if (applied.isEmpty()) {
        EXPECT_TRUE(canvas->isLayingOut());
        EXPECT_EQ(canvas->placements(), shown);
        ASSERT_TRUE(applied.wait(20000));
    }
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(canvas->isLayingOut());
    EXPECT_EQ(canvas->placements()->size(), std::size_t(InterestGraphCanvas::kWorkerThreshold + 50));
    // The worker's layout is the engine's layout.
    const auto expected =
        InterestGraphLayoutEngine::shiftToPositive(InterestGraphLayoutEngine::compute(*canvas->graph()));
    EXPECT_EQ(canvas->placements()->front().center, expected.placements.front().center);
    EXPECT_EQ(canvas->laidOutSize(), expected.size);
}

// While a new graph is laid out on a worker the last picture stays as it
// is: the old layout is not drawn again for the new inputs (nor the margin
// around it), which would take the processors the layout needs.
TEST(InterestGraphCanvasLayout, TheOldLayoutIsNotDrawnAgainWhileANewOneIsMade) {
    const auto graphOf = [](int tags, int community) {
        EntryList rows;
        for (int i = 0; i < tags; ++i)
            rows.push_back(
                interestRow(i + 1, {QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i / community)}));
        return std::make_shared<const InterestGraphData>(InterestGraphBuilder::build(rows, 8, kInterestNow));
    };
    GlowingCanvas shown(graphOf(InterestGraphCanvas::kWorkerThreshold + 100, 3));
    InterestGraphCanvas& canvas = shown.canvas;
    ASSERT_TRUE(shown.turnUntil([&] { return !canvas.isLayingOut() && canvas.isPictureSettled(); }));

    // A graph of another shape, large enough to keep the worker a while.
    QSignalSpy applied(&canvas, &InterestGraphCanvas::layoutApplied);
    int picturesWhileLayingOut = 0;
    QObject::connect(&canvas, &GraphCanvas::pictureReady, &canvas, [&] {
        picturesWhileLayingOut += canvas.isLayingOut() ? 1 : 0;
    });
    canvas.setGraph(graphOf(1500, 3), shown.inputs);
    ASSERT_TRUE(canvas.isLayingOut());
    ASSERT_TRUE(shown.turnUntil([&] { return !applied.isEmpty(); }));
    EXPECT_EQ(picturesWhileLayingOut, 0);
    // The new layout's picture follows.
    EXPECT_TRUE(shown.turnUntil([&] { return canvas.isPictureSettled(); }));
}

// ---- painter ----

TEST(InterestGraphPainterRules, LinesStrengthsAndGlow) {
    using P = InterestGraphPainter;
    struct LineCase {
        bool cross;
        int shared;
        int peak;
        double opacity;
        double width;
    };
    for (const LineCase& c : {LineCase{true, 3, 3, 0.11, 0.8}, LineCase{false, 4, 4, 0.5, 4.5},
                              LineCase{false, 2, 4, 0.325, 2.75}, LineCase{false, 1, 1, 0.5, 4.5}}) {
        const P::LineStyle s = P::lineStyle(c.cross, c.shared, c.peak);
        EXPECT_DOUBLE_EQ(s.opacity, c.opacity) << c.shared << "/" << c.peak;
        EXPECT_DOUBLE_EQ(s.width, c.width) << c.shared << "/" << c.peak;
    }
    struct StrengthCase {
        double days;
        bool dimmed;
        double strength;
    };
    for (const StrengthCase& c :
         {StrengthCase{0, false, 1}, StrengthCase{15, false, 0.65}, StrengthCase{30, false, 0.55},
          StrengthCase{90, false, 0.55}, StrengthCase{30, true, 0.105}, StrengthCase{0, true, 0.35}})
        EXPECT_NEAR(P::strength(c.days, c.dimmed), c.strength, 1e-12) << c.days << c.dimmed;

    const auto low = InterestGlowSprites::ring(40, 0);
    const auto high = InterestGlowSprites::ring(40, 1);
    EXPECT_DOUBLE_EQ(low.radius, 42);
    EXPECT_DOUBLE_EQ(high.radius, 45);
    EXPECT_DOUBLE_EQ(low.width, 3);
    EXPECT_DOUBLE_EQ(high.width, 7);
    EXPECT_DOUBLE_EQ(high.opacity, 0.8);
    EXPECT_DOUBLE_EQ(InterestGlowSprites::ring(40, 0.5).sigma, 7);
}

// A glow zoomed out or at 1x, copied from a sprite at the device's
// resolution, sits where the scaled one does and carries as much colour, at
// ratio 1 and 2.
TEST(InterestGraphPainterRules, SettledGlowMatchesTheScaledOne) {
    for (const auto& [scale, ratio] : {std::pair{0.4, 1.0}, {0.4, 2.0}, {1.0, 1.0}, {1.0, 2.0}}) {
        auto glow = [&](bool settled) {
            QImage image(QSize(int(200 * ratio), int(200 * ratio)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(3.3, 7.1);
            p.scale(scale, scale);
            InterestGlowSprites sprites;
            sprites.draw(p, QPointF(92, 88) / scale, 40, 0.5, qRgb(30, 140, 200), scale * ratio, settled);
            return image;
        };
        auto centroid = [](const QImage& image, double* mass) {
            double sum = 0, x = 0, y = 0;
            for (int j = 0; j < image.height(); ++j)
                for (int i = 0; i < image.width(); ++i) {
                    const double w = 255 - qRed(image.pixel(i, j));
                    sum += w;
                    x += w * i;
                    y += w * j;
                }
            *mass = sum;
            return QPointF(x / std::max(sum, 1.0), y / std::max(sum, 1.0));
        };
        double scaledMass = 0, settledMass = 0;
        const QPointF scaled = centroid(glow(false), &scaledMass);
        const QPointF settled = centroid(glow(true), &settledMass);
        EXPECT_LT(QLineF(scaled, settled).length(), 1.0) << scale << " " << ratio;
        EXPECT_NEAR(settledMass / scaledMass, 1.0, 0.1) << scale << " " << ratio;
        // At the centre of the circle itself there is no glow.
        EXPECT_EQ(glow(true).pixelColor(QPointF(3.3 + 92, 7.1 + 88).toPoint() * ratio), QColor(Qt::white));
    }
}

// A deferred cache makes no sprite while drawing: it draws nothing for a
// glow it has no step of, lists every step of that glow, and once the
// sprites made elsewhere are back draws exactly what an immediate cache
// draws; a missing step is drawn at the nearest step it has.
TEST(InterestGraphPainterRules, DeferredGlowSpritesArriveFromElsewhere) {
    // Settled: copied pixel for pixel; mid-zoom: scaled sprites.
    for (const bool settled : {true, false}) {
        for (const double ratio : {1.0, 2.0}) {
            auto glow = [&](InterestGlowSprites& sprites, double pulse) {
                QImage image(QSize(int(200 * ratio), int(200 * ratio)), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter p(&image);
                p.translate(3.3, 7.1);
                p.scale(0.4, 0.4);
                sprites.draw(p, QPointF(230, 220), 40, pulse, qRgb(30, 140, 200), 0.4 * ratio, settled);
                return image;
            };
            QImage blank(QSize(int(200 * ratio), int(200 * ratio)), QImage::Format_ARGB32_Premultiplied);
            blank.setDevicePixelRatio(ratio);
            blank.fill(Qt::white);
            InterestGlowSprites immediate;
            InterestGlowSprites deferred;
            deferred.setDeferred(true);

            EXPECT_EQ(glow(deferred, 0.5), blank) << ratio;
            EXPECT_EQ(deferred.count(), 0);
            EXPECT_TRUE(deferred.isWaiting());
            InterestGlowSprites::Batch batch = deferred.takeWanted();
            EXPECT_EQ(int(batch.keys.size() + batch.scaled.size()), InterestGlowSprites::kSteps);
            EXPECT_FALSE(deferred.hasWanted());
            // Asked again while being made: nothing more is wanted.
            glow(deferred, 0.5);
            EXPECT_FALSE(deferred.hasWanted());

            // Only one step made: every pulse value is drawn at it.
            InterestGlowSprites::Batch one = batch;
            const int half = InterestGlowSprites::stepOf(0.5);
            std::erase_if(one.keys, [&](const InterestGlowSprites::ExactKey& k) { return k.step != half; });
            std::erase_if(one.scaled, [&](quint64 k) { return InterestGlowSprites::ScaledKey::of(k).step != half; });
            deferred.add(InterestGlowSprites::make(one));
            EXPECT_EQ(glow(deferred, 1.0), glow(immediate, 0.5)) << ratio;

            deferred.add(InterestGlowSprites::make(batch));
            EXPECT_FALSE(deferred.isWaiting());
            for (const double pulse : {0.0, 0.5, 1.0})
                EXPECT_EQ(glow(deferred, pulse), glow(immediate, pulse)) << settled << ratio << " " << pulse;
        }
    }
    // Exact sprites made for another zoom are dropped.
    InterestGlowSprites other;
    other.setDeferred(true);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.scale(0.4, 0.4);
    other.draw(p, QPointF(230, 220), 40, 0.5, qRgb(30, 140, 200), 0.4, true);
    InterestGlowSprites::Batch stale = other.takeWanted();
    ASSERT_FALSE(stale.keys.empty());
    stale.resolution *= 2;
    other.add(InterestGlowSprites::make(stale));
    EXPECT_EQ(other.count(), 0);
}

// Sprites at the device's resolution are kept for the glows on screen: a
// glow there is no room for is drawn scaled, glows no longer drawn make room
// for new ones, and sprites still being made for a glow given up are not
// kept. Large glows at 1x and ratio 2 take some 15 MB each.
TEST(InterestGraphPainterRules, ExactGlowSpritesKeepTheGlowsOnScreen) {
    const QRgb colors[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(200, 200, 40),
                           qRgb(40, 200, 200), qRgb(200, 40, 200), qRgb(120, 120, 120), qRgb(0, 0, 0)};
    // Glows at x, in one frame; the four on the left reach no farther
    // right than x = 260.
    struct At {
        QRgb color;
        double x;
    };
    auto frame = [](InterestGlowSprites& sprites, std::initializer_list<At> glows) {
        QImage image(QSize(1120, 500), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        sprites.beginFrame();
        for (const At& glow : glows)
            sprites.draw(p, QPointF(glow.x, 125), 94, 0.5, glow.color, 2, true);
        return image;
    };
    const QRect right(580, 0, 540, 500);
    InterestGlowSprites room;
    const QImage exact = frame(room, {{colors[4], 420}});
    const QImage blank = frame(room, {});

    InterestGlowSprites sprites;
    const QImage fifth = frame(sprites, {{colors[0], 125}, {colors[1], 125}, {colors[2], 125},
                                         {colors[3], 125}, {colors[4], 420}});
    EXPECT_LE(sprites.bytes(), InterestGlowSprites::kByteLimit);
    // No room left: drawn all the same, but scaled.
    EXPECT_NE(fifth.copy(right), exact.copy(right));
    EXPECT_NE(fifth.copy(right), blank.copy(right));
    // Now the only glow on screen: the others made room for it.
    EXPECT_EQ(frame(sprites, {{colors[4], 420}}), exact);
    EXPECT_LE(sprites.bytes(), InterestGlowSprites::kByteLimit);

    InterestGlowSprites deferred;
    deferred.setDeferred(true);
    frame(deferred, {{colors[0], 125}, {colors[1], 125}, {colors[2], 125}, {colors[3], 125}});
    const InterestGlowSprites::Batch first = deferred.takeWanted();
    ASSERT_EQ(int(first.keys.size()), 4 * InterestGlowSprites::kSteps);
    frame(deferred, {{colors[4], 125}, {colors[5], 125}, {colors[6], 125}, {colors[7], 125}});
    deferred.add(InterestGlowSprites::make(first));
    EXPECT_EQ(deferred.count(), 0);
    EXPECT_LE(deferred.bytes(), InterestGlowSprites::kByteLimit);
}

TEST(InterestGraphPainterRules, LabelsFitInsideTheirCircle) {
    // One word wider than 1.65 r even at 8.5 px: drawn at 8.5, cut to the width.
    const CanvasText wide = InterestGraphPainter::fitLabel("SUPERCALIFRAGILISTICEXPIALIDOCIOUS", 26);
    EXPECT_LE(wide.width(), 1.65 * 26 + 0.5);
    EXPECT_LE(wide.lineCount(), 3);
    // Four short words in a small circle: at most three lines, the rest cut.
    const CanvasText words = InterestGraphPainter::fitLabel("RED BLUE GREEN GOLD", 26);
    EXPECT_LE(words.lineCount(), 3);
    EXPECT_LE(words.width(), 1.65 * 26 + 0.5);
    // A short tag in a large circle keeps 16 px on one line.
    const CanvasText big = InterestGraphPainter::fitLabel("  ART ", 94);
    EXPECT_EQ(big.lineCount(), 1);
    EXPECT_EQ(big.shownText(), "ART");
    EXPECT_NEAR(big.height(),
                CanvasText("ART",
                           [] {
                               CanvasTextStyle s;
                               s.pixelSize = 16;
                               s.weight = QFont::Bold;
                               s.lineHeight = 1.05;
                               return s;
                           }())
                    .height(),
                0.01);
    EXPECT_EQ(InterestGraphPainter::fitLabel("   ", 60).lineCount(), 0);
}

TEST(InterestGraphPainterRules, LargeGraphLinesPairedInPartsDrawAsOnOneThread) {
    // 300 tags in a ring, each tied to its next three and to one across the
    // ring: every line once, from the tag that sorts first, whichever part
    // of the tags it falls in.
    std::vector<InterestGraphPlacement> all;
    for (int i = 0; i < 300; ++i) {
        InterestGraphPlacement p;
        p.node.tag = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        p.node.community = i % 7;
        p.node.colorIndex = i % 5;
        for (int k : {1, 2, 3, 150})
            p.node.neighbours << InterestNeighbour{
                QStringLiteral("T%1").arg((i + k) % 300, 3, 10, QLatin1Char('0')), 1 + (i * k) % 4};
        const double angle = i * 2 * M_PI / 300;
        p.center = QPointF(600 + 500 * std::cos(angle), 400 + 350 * std::sin(angle));
        p.radius = 4;
        all.push_back(p);
    }
    auto placements = std::make_shared<const std::vector<InterestGraphPlacement>>(std::move(all));
    const QColor surface(250, 248, 242);
    auto render = [&](bool inParts) {
        InterestGraphPainter::pairLinesInParts(inParts);
        InterestGraphPainter painter(placements);
        InterestGraphPainter::pairLinesInParts(true);
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        painter.paintBase(p, QRectF(0, 0, 1200, 800), 1, surface);
        return image;
    };
    const QImage one = render(false);
    EXPECT_NE(one.pixelColor(600, 400), surface); // the lines across the ring
    EXPECT_TRUE(render(true) == one);
}

TEST(InterestGraphPainterRules, DrawsFadedCirclesGlowAndHighlightRing) {
    InterestGraphData graph = InterestGraphBuilder::build(
        {interestRow(1, {"A", "B"}, 0), interestRow(2, {"A", "B"}, 0), interestRow(3, {"C"}, 45)}, 8,
        kInterestNow);
    auto placements = std::make_shared<const std::vector<InterestGraphPlacement>>(
        InterestGraphLayoutEngine::shiftToPositive(InterestGraphLayoutEngine::compute(graph)).placements);
    const QColor surface(250, 248, 242);
    auto render = [&](double pulse, std::optional<QString> highlighted) {
        InterestGraphPainter painter(placements);
        if (highlighted)
            painter.setHighlight(highlighted, {"A", "B"});
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        painter.paint(p, QRectF(0, 0, 1200, 800), 1, surface, pulse);
        return image;
    };
    auto find = [&](const QString& tag) {
        for (const auto& p : *placements)
            if (p.node.tag == tag)
                return p;
        return InterestGraphPlacement{};
    };
    const InterestGraphPlacement a = find("A"), c = find("C");
    const QImage plain = render(0, std::nullopt);
    // C was last used 45 days ago: drawn at the 0.55 floor.
    const QColor cFill = plain.pixelColor((c.center + QPointF(0, c.radius * 0.8)).toPoint());
    const QColor expected = InterestGraphPainter::mix(surface, graphPaletteColor(c.node.colorIndex), 0.55);
    EXPECT_NEAR(cFill.red(), expected.red(), 2);
    EXPECT_NEAR(cFill.green(), expected.green(), 2);
    // A glows: beside its edge the glow is brighter at the peak of the pulse.
    const QPoint beside = (a.center + QPointF(a.radius + 6, 0)).toPoint();
    const QImage peak = render(1, std::nullopt);
    EXPECT_NE(plain.pixelColor(beside), surface);
    EXPECT_LT(peak.pixelColor(beside).lightness(), plain.pixelColor(beside).lightness());
    // No glow next to C.
    EXPECT_EQ(plain.pixelColor((c.center + QPointF(c.radius + 8, 0)).toPoint()), surface);
    // Highlight: ring of 3 at r + 2 on A; C dimmed to 35 % of its strength.
    const QImage lit = render(0, QStringLiteral("A"));
    const QColor ring = lit.pixelColor((a.center + QPointF(0, -(a.radius + 2))).toPoint());
    const QColor aColor = graphPaletteColor(a.node.colorIndex);
    EXPECT_NEAR(ring.red(), aColor.red(), 24);
    EXPECT_NEAR(ring.blue(), aColor.blue(), 24);
    const QColor dimmed = lit.pixelColor((c.center + QPointF(0, c.radius * 0.8)).toPoint());
    const QColor dimExpected =
        InterestGraphPainter::mix(surface, graphPaletteColor(c.node.colorIndex), 0.3 * 0.35);
    EXPECT_NEAR(dimmed.red(), dimExpected.red(), 2);
    EXPECT_NEAR(dimmed.blue(), dimExpected.blue(), 2);
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

TEST_F(InterestGraphViewTest, CreatedBeforeItsPageShowsItFitsWhenShown) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* view = new InterestGraphView(m_container);
    layout->addWidget(view);
    page.resize(1100, 800);
    page.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QTransform t = m_container.read(interestGraphTransformControllerProvider)->value();
    const QSizeF content = view->canvas()->laidOutSize();
    const QSizeF viewport = view->canvas()->size();
    const double expected =
        std::min((viewport.width() - 80) / content.width(), (viewport.height() - 80) / content.height());
    EXPECT_NEAR(t.m11(), std::clamp(expected, 0.12, 10.0), 1e-6)
        << viewport.width() << "x" << viewport.height();
    EXPECT_FALSE(m_container.read(interestGraphUserAdjustedTransformProvider)->state());
}

} // namespace
} // namespace velkaris
