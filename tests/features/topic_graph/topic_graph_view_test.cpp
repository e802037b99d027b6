#include "core/di/async_notifier.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topic_graph/data/topic_graph_view_state_providers.h"
#include "features/topic_graph/domain/topic_graph_builder.h"
#include "features/topic_graph/presentation/topic_graph_canvas.h"
#include "support/graph_canvas_pictures.h"
#include "features/topic_graph/presentation/topic_graph_painter.h"
#include "features/topic_graph/presentation/topic_graph_view.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace velkaris {
namespace {

TopicGraphEntryInput tgvEntry(std::int64_t id, QSet<QString> tags, QString label = {}) {
    TopicGraphEntryInput e;
    e.id = id;
    e.label = label.isNull() ? QStringLiteral("note %1").arg(id) : label;
    e.tags = std::move(tags);
    return e;
}

// Alpha {A}: entries 1, 2 and the shared 3; Beta {B}: 3 and 4; Gamma {G}: 5.
TopicGraphData tgvSample() {
    return TopicGraphBuilder::build(
        {tgvEntry(1, {"A"}), tgvEntry(2, {"A"}), tgvEntry(3, {"A", "B"}), tgvEntry(4, {"B"}),
         tgvEntry(5, {"G"})},
        {{"ua", "Alpha", {"A"}, 0}, {"ub", "Beta", {"B"}, 0}, {"ug", "Gamma", {"G"}, 0}});
}

class TopicGraphViewTest : public ::testing::Test {
protected:
    TopicGraphViewTest() {
        m_graph = std::make_shared<AsyncNotifier<TopicGraphData>>(AsyncValue<TopicGraphData>::loading());
        auto graph = m_graph;
        m_container.overrideWith(topicGraphDataProvider, [graph](Ref&) { return graph; });
        m_container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    }
    void setGraph(TopicGraphData g) { m_graph->setState(AsyncValue<TopicGraphData>::data(std::move(g))); }

    static QPointF at(TopicGraphCanvas* canvas, const QString& key) {
        for (const auto& p : *canvas->placements())
            if (p.key == key)
                return canvas->transform().map(p.center);
        ADD_FAILURE() << "no node " << key.toStdString();
        return {};
    }
    static void mouse(QWidget* w, QEvent::Type type, QPointF pos, qint64 timestamp) {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(quint64(timestamp));
        QApplication::sendEvent(w, &e);
    }
    QString location() { return m_container.read(appRouterProvider)->location(); }

    ProviderContainer m_container;
    std::shared_ptr<AsyncNotifier<TopicGraphData>> m_graph;
};

TEST_F(TopicGraphViewTest, SpinnerEmptyErrorAndTheOldPictureDuringRecomputation) {
    TopicGraphView view(m_container);
    view.resize(900, 700);
    view.show();
    EXPECT_EQ(view.state(), TopicGraphView::State::loading);

    setGraph(tgvSample());
    QCoreApplication::processEvents();
    ASSERT_EQ(view.state(), TopicGraphView::State::graph);
    const TopicPlacements placements = view.canvas()->placements();
    ASSERT_TRUE(placements);
    EXPECT_EQ(placements->size(), 3u + 5u);

    m_graph->setState(m_graph->state().reloading());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), TopicGraphView::State::graph);
    EXPECT_EQ(view.canvas()->placements(), placements);

    setGraph({});
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), TopicGraphView::State::empty);
    EXPECT_EQ(view.messageLabel()->text(),
              QStringLiteral("No topics to display. Capture tagged notes so topics can form."));

    m_graph->setState(
        AsyncValue<TopicGraphData>::error(std::make_exception_ptr(std::runtime_error("disk gone"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), TopicGraphView::State::error);
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Error: disk gone"));
}

TEST_F(TopicGraphViewTest, TapsOpenTopicOrEntryLongPressHighlightsTheCluster) {
    setGraph(tgvSample());
    TopicGraphView view(m_container);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    TopicGraphCanvas* canvas = view.canvas();
    ASSERT_EQ(view.state(), TopicGraphView::State::graph);

    const QPointF alpha = at(canvas, "t:ua");
    mouse(canvas, QEvent::MouseButtonPress, alpha, 1000);
    mouse(canvas, QEvent::MouseButtonRelease, alpha, 1100);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/topics/ua");

    const QPointF four = at(canvas, "e:4");
    mouse(canvas, QEvent::MouseButtonPress, four, 2000);
    mouse(canvas, QEvent::MouseButtonRelease, four, 2100);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/entry?id=4");

    // A long press on the shared entry highlights it, its topics and their
    // entries, and opens nothing.
    const QString before = location();
    const QPointF three = at(canvas, "e:3");
    mouse(canvas, QEvent::MouseButtonPress, three, 5000);
    QTest::qWait(GraphCanvas::kLongPressMs + 80);
    mouse(canvas, QEvent::MouseButtonRelease, three, 5600);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_container.read(topicGraphHighlightProvider)->state(), QStringLiteral("e:3"));
    EXPECT_EQ(location(), before);
    TopicGraphPainter& painter = canvas->painter();
    for (const char* key : {"e:3", "t:ua", "t:ub", "e:1", "e:2", "e:4"})
        EXPECT_TRUE(painter.isHighlighted(key)) << key;
    EXPECT_TRUE(painter.isDimmed("t:ug"));
    EXPECT_TRUE(painter.isDimmed("e:5"));
}

// The picture comes from a worker once the labels are fitted: the old one
// stays until the new one is ready, and the finished picture is what the
// painter draws on this thread, highlight and labels included.
TEST_F(TopicGraphViewTest, WorkerPictureKeepsTheOldOneAndMatchesTheDrawing) {
    setGraph(tgvSample());
    TopicGraphView view(m_container);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    TopicGraphCanvas* canvas = view.canvas();
    ASSERT_EQ(view.state(), TopicGraphView::State::graph);
    if (canvas->isFittingLabels()) {
        QSignalSpy fitted(canvas, &TopicGraphCanvas::labelsFitted);
        ASSERT_TRUE(fitted.wait(10000));
    }
    const QRgb surface = canvas->palette().color(QPalette::Window).rgb();
    const QImage plain = test::currentPicture(*canvas);
    const auto same = test::comparePictures(plain, test::drawnHere(*canvas), surface);
    EXPECT_LE(same.largestDifference, 2);
    EXPECT_GT(same.drawnPixels, 1000);

    m_container.read(topicGraphHighlightProvider)->setState(QStringLiteral("e:3"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(canvas->isPictureCurrent());
    EXPECT_EQ(test::comparePictures(test::shownPicture(*canvas), plain, surface).largestDifference, 0);
    const QImage lit = test::currentPicture(*canvas);
    EXPECT_GT(test::comparePictures(lit, plain, surface).largestDifference, 20);
    EXPECT_LE(test::comparePictures(lit, test::drawnHere(*canvas), surface).largestDifference, 2);
}

// 60 topics of eight entries each (over the worker threshold), every label
// starting with `prefix`; `opens` sets the topics apart from another such
// graph's, which would keep its layout otherwise.
TopicGraphData tgvLarge(const QString& prefix, int opens = 0) {
    std::vector<TopicGraphEntryInput> entries;
    std::vector<TopicGraphTopicInput> topics;
    for (int t = 0; t < 60; ++t) {
        const QString tag = QStringLiteral("T%1").arg(t);
        topics.push_back({QStringLiteral("u%1").arg(t), prefix + tag, {tag}, t % 4 + opens});
        for (int k = 0; k < 8; ++k) {
            const std::int64_t id = t * 8 + k + 1;
            entries.push_back(tgvEntry(id, {tag}, prefix + QStringLiteral(" note %1").arg(id)));
        }
    }
    return TopicGraphBuilder::build(entries, topics);
}

// A graph handed over before the last one was laid out makes the older
// layout stale, and one handed over while labels are fitted makes them
// stale (their fitting stops half done): no labels are announced while a
// newer layout runs, and what is drawn holds the newest graph's labels, as
// a painter fitting them while it draws would show them.
TEST(TopicGraphCanvas, TheNewestGraphsLabelsAreDrawnAsFitted) {
    const auto older = std::make_shared<const TopicGraphData>(tgvLarge(QStringLiteral("Old")));
    const auto middle = std::make_shared<const TopicGraphData>(tgvLarge(QStringLiteral("Middle"), 1));
    const auto newer = std::make_shared<const TopicGraphData>(tgvLarge(QStringLiteral("Much newer and longer"), 2));
    ASSERT_GT(older->topics.size() + older->entries.size(), std::size_t(TopicGraphCanvas::kWorkerThreshold));
    ASSERT_EQ(older->topics.size() + older->entries.size(), newer->topics.size() + newer->entries.size());
    TopicGraphCanvas canvas([](const QString&) {});
    canvas.resize(900, 700);
    int fittedDuringLayout = 0;
    QObject::connect(&canvas, &TopicGraphCanvas::labelsFitted, &canvas,
                     [&] { fittedDuringLayout += canvas.isLayingOut() ? 1 : 0; });
    GraphCanvasInputs inputs;
    inputs.transformController = std::make_shared<GraphTransformController>();
    canvas.setGraph(older, inputs);
    ASSERT_TRUE(canvas.isLayingOut());
    canvas.setGraph(middle, inputs);
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.isLayingOut(), 20000);
    canvas.setGraph(newer, inputs);
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.isLayingOut() && !canvas.isFittingLabels(), 20000);
    EXPECT_EQ(fittedDuringLayout, 0);
    ASSERT_EQ(canvas.graph(), newer);

    const TopicPlacements placements = canvas.placements();
    EXPECT_EQ(placements->front().topic->name, QStringLiteral("Much newer and longerT0"));
    const QColor surface(Qt::white);
    auto render = [&](const TopicGraphPainter& painter) {
        QImage image(canvas.laidOutSize().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        QPainter p(&image);
        painter.paint(p, QRectF(QPointF(0, 0), canvas.laidOutSize()), 1, surface);
        return image;
    };
    const TopicGraphPainter fittedWhileDrawn(placements, newer->edges);
    const QImage expected = render(fittedWhileDrawn);
    EXPECT_TRUE(render(canvas.painter()) == expected);
}

// Fitted into a small view no node's text is large enough to draw: the new
// layout's picture is shown without waiting for the labels, which are fitted
// after it and leave it as it is; zoomed in, the text is drawn.
TEST(TopicGraphCanvas, AViewTooSmallForTextShowsItsPictureFirstAndKeepsIt) {
    const auto graph = std::make_shared<const TopicGraphData>(tgvLarge(QStringLiteral("Label")));
    TopicGraphCanvas canvas([](const QString&) {});
    canvas.resize(300, 240);
    canvas.show();
    GraphCanvasInputs inputs;
    inputs.transformController = std::make_shared<GraphTransformController>();
    // What the canvas says the moment its layout is in, and whether the
    // picture drawn without text is still the current one once the labels
    // are in: taken as each happens, however quickly one follows another.
    std::optional<bool> textWhenLaidOut, fittingWhenLaidOut, shownFittingWhenLaidOut, currentWhenFitted;
    QObject::connect(&canvas, &TopicGraphCanvas::layoutApplied, &canvas, [&] {
        textWhenLaidOut = canvas.showsText();
        fittingWhenLaidOut = canvas.isFittingLabels();
        shownFittingWhenLaidOut = canvas.isFittingShownLabels();
    });
    QObject::connect(&canvas, &TopicGraphCanvas::labelsFitted, &canvas,
                     [&] { currentWhenFitted = canvas.isPictureCurrent(); });
    canvas.setGraph(graph, inputs);
    QTRY_VERIFY_WITH_TIMEOUT(currentWhenFitted.has_value(), 20000);
    EXPECT_EQ(textWhenLaidOut, false);
    EXPECT_EQ(fittingWhenLaidOut, true);
    EXPECT_EQ(shownFittingWhenLaidOut, false);
    EXPECT_TRUE(*currentWhenFitted);
    // The picture kept is what the content draws now, labels and all.
    const QImage first = test::currentPicture(canvas);
    const QRgb surface = canvas.palette().color(QPalette::Window).rgb();
    const auto kept = test::comparePictures(first, test::drawnHere(canvas), surface);
    EXPECT_LE(kept.largestDifference, 2);
    EXPECT_GT(kept.drawnPixels, 1000);

    // At 1.5 with the first topic in the middle of the view.
    const QPointF topic = canvas.placements()->front().center;
    inputs.transformController->setValue(QTransform(1.5, 0, 0, 1.5, 150 - 1.5 * topic.x(), 120 - 1.5 * topic.y()));
    ASSERT_TRUE(canvas.showsText());
    const QImage zoomed = test::currentPicture(canvas);
    EXPECT_LE(test::comparePictures(zoomed, test::drawnHere(canvas), surface).largestDifference, 2);
    // The text is there: the same view without labels looks different.
    TopicGraphPainter shapesOnly(canvas.placements(), graph->edges);
    shapesOnly.setWaitForLabels(true);
    QImage bare(canvas.size(), QImage::Format_RGB32);
    bare.fill(surface);
    {
        QPainter p(&bare);
        p.setTransform(canvas.transform());
        shapesOnly.paint(p, canvas.transform().inverted().mapRect(QRectF(canvas.rect())), 1.5, QColor(surface));
    }
    EXPECT_GT(test::comparePictures(zoomed, bare, surface).largestDifference, 50);
}

TopicGraphPlacement tgvPlacement(bool topic, double size, QString text) {
    TopicGraphPlacement p;
    p.size = size;
    if (topic) {
        p.topic = TopicGraphTopicNode{"u", text, 0, 0, 1, {}};
        p.key = "t:u";
    } else {
        p.entry = TopicGraphEntryNode{1, text, 0, {"u"}, 0};
        p.key = "e:1";
    }
    return p;
}

// A renamed topic or a relabelled entry leaves the shape as it was: nothing
// is laid out again, but the nodes drawn carry the new names.
TEST(TopicGraphCanvas, ANewNameKeepsTheLayoutAndIsDrawn) {
    const auto graph = std::make_shared<const TopicGraphData>(tgvSample());
    const auto renamed = std::make_shared<const TopicGraphData>(TopicGraphBuilder::build(
        {tgvEntry(1, {"A"}), tgvEntry(2, {"A"}, QStringLiteral("a new label")), tgvEntry(3, {"A", "B"}),
         tgvEntry(4, {"B"}), tgvEntry(5, {"G"})},
        {{"ua", "Alpha", {"A"}, 0}, {"ub", "Beta renamed", {"B"}, 0}, {"ug", "Gamma", {"G"}, 0}}));
    TopicGraphCanvas canvas([](const QString&) {});
    canvas.resize(900, 700);
    GraphCanvasInputs inputs;
    inputs.transformController = std::make_shared<GraphTransformController>();
    canvas.setGraph(graph, inputs);
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.isLayingOut() && !canvas.isFittingLabels(), 20000);
    const TopicPlacements before = canvas.placements();
    QSignalSpy laidOut(&canvas, &TopicGraphCanvas::layoutApplied);

    canvas.setGraph(renamed, inputs);
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.isLayingOut() && !canvas.isFittingLabels(), 20000);
    EXPECT_FALSE(canvas.isLayingOut());
    const TopicPlacements after = canvas.placements();
    ASSERT_EQ(after->size(), before->size());
    QStringList names;
    for (std::size_t i = 0; i < after->size(); ++i) {
        EXPECT_EQ((*after)[i].center, (*before)[i].center);
        EXPECT_EQ((*after)[i].size, (*before)[i].size);
        names << ((*after)[i].topic ? (*after)[i].topic->name : (*after)[i].entry->label);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Beta renamed"))) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("a new label"))) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Beta")));

    // The same graph again changes nothing.
    laidOut.clear();
    canvas.setGraph(std::make_shared<const TopicGraphData>(*renamed), inputs);
    EXPECT_EQ(canvas.placements(), after);
    EXPECT_EQ(laidOut.count(), 0);
}

TEST(TopicGraphCanvas, HitTestPrefersTheNearerCentre) {
    // A topic of size 50 at (100, 100): bounds 61 x 39 around it; an entry
    // of size 20 at (150, 100) overlapping its right side.
    TopicGraphPlacement topic = tgvPlacement(true, 50, "T");
    topic.center = QPointF(100, 100);
    TopicGraphPlacement entry = tgvPlacement(false, 20, "E");
    entry.center = QPointF(150, 100);
    const std::vector<TopicGraphPlacement> all{topic, entry};
    const struct {
        QPointF at;
        int expected;
    } cases[] = {
        {{120, 100}, 0},           // both hit, the topic's centre nearer
        {{130, 100}, 1},           // both hit, the entry's centre nearer
        {{125, 100}, 0},           // equal distance: the earlier stays
        {{100 - 61 - 6, 100}, 0},  // the grown left edge belongs to the rectangle
        {{100, 100 + 39 + 6}, -1}, // the grown bottom edge does not
        {{150, 100 - 26}, 1},      // the grown circle's edge belongs to it
        {{400, 400}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopicGraphCanvas::hitTest(all, c.at), c.expected) << c.at.x() << "," << c.at.y();
}

TEST(TopicGraphPainter, LabelsShrinkToFitAndCutAfterTheirLastLine) {
    // One very long word shrinks in steps of 0.5 to 8 or below.
    const auto word = TopicGraphPainter::fitLabel(tgvPlacement(true, 40, QString(40, QChar(u'W'))));
    EXPECT_LE(word.fontSize, 8.0);
    EXPECT_GT(word.fontSize, 7.4);
    const auto fits = TopicGraphPainter::fitLabel(tgvPlacement(true, 78, "Travel"));
    EXPECT_DOUBLE_EQ(fits.fontSize, std::clamp(78 * 0.32, 9.0, 16.0));
    EXPECT_FALSE(fits.text.linesCut());

    const QString many =
        QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                       "fourteen fifteen sixteen seventeen eighteen nineteen twenty");
    const auto topic = TopicGraphPainter::fitLabel(tgvPlacement(true, 40, many));
    EXPECT_EQ(topic.text.lineCount(), 3);
    EXPECT_TRUE(topic.text.shownText().endsWith(QChar(0x2026)));
    const auto entry = TopicGraphPainter::fitLabel(tgvPlacement(false, 16, many));
    EXPECT_EQ(entry.text.lineCount(), 2);
    EXPECT_TRUE(entry.text.shownText().endsWith(QChar(0x2026)));

    EXPECT_EQ(TopicGraphPainter::fitLabel(tgvPlacement(false, 20, "   ")).text.lineCount(), 0);
}

TEST(TopicGraphPainter, HighlightDimsOthersAndAnUnknownKeyDimsEverything) {
    const TopicGraphData g = tgvSample();
    auto shifted = TopicGraphLayoutEngine::shiftToPositive(TopicGraphLayoutEngine::compute(g));
    auto placements = std::make_shared<const std::vector<TopicGraphPlacement>>(shifted.placements);
    TopicGraphPainter painter(placements, g.edges);
    const QColor surface(Qt::white);
    auto render = [&] {
        QImage image(shifted.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        QPainter p(&image);
        painter.paint(p, QRectF(QPointF(0, 0), shifted.size), 1, surface);
        return image;
    };
    auto pixelAt = [&](const QImage& img, const QString& key) {
        for (const auto& p : *placements)
            if (p.key == key) // off the label, inside the shape
                return img.pixelColor((p.center + QPointF(0, p.halfHeight() * 0.8)).toPoint());
        return QColor();
    };
    const QImage plain = render();
    const QColor gamma = graphPaletteColor(2);
    EXPECT_EQ(pixelAt(plain, "t:ug").rgb(), gamma.rgb()); // a topic at its full colour
    // A worker's picture no longer wanted ends between the links and the
    // nodes, not at the end of its band.
    const auto drawn = test::workerBandPixels(
        shifted.size.toSize(), surface, [&](QPainter& p, const QRectF& area) { painter.paint(p, area, 1, surface); });
    EXPECT_GT(drawn.wanted, 100);
    EXPECT_EQ(drawn.stopped, 0);

    painter.setHighlight(QStringLiteral("t:ua"), g.highlightCluster("t:ua"));
    const QImage lit = render();
    const QColor dim = TopicGraphPainter::mix(surface, gamma, 0.28);
    EXPECT_LE(std::abs(pixelAt(lit, "t:ug").red() - dim.red()), 2);
    EXPECT_EQ(pixelAt(lit, "t:ua").rgb(), graphPaletteColor(0).rgb());

    painter.setHighlight(QStringLiteral("t:gone"), g.highlightCluster("t:gone"));
    for (const auto& p : *placements)
        EXPECT_TRUE(painter.isDimmed(p.key)) << p.key.toStdString();
}

} // namespace
} // namespace velkaris
