#include "shared/widgets/hairline_drawer.h"

#include "shared/widgets/worker_picture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace velkaris {
namespace {

constexpr QRgb kLine = 0xff1d4ea0;

// The largest difference of a colour channel between two images, and the
// same counted only at pixels farther than `margin` from both ends.
struct Difference {
    int anywhere = 0;
    int awayFromEnds = 0;
};

Difference differenceOf(const QImage& a, const QImage& b, const QList<QLineF>& lines, double margin) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.anywhere = std::max(d.anywhere, diff);
            const QPointF centre(x + 0.5, y + 0.5);
            bool nearEnd = false;
            for (const QLineF& l : lines)
                nearEnd = nearEnd || QLineF(centre, l.p1()).length() < margin ||
                          QLineF(centre, l.p2()).length() < margin;
            if (!nearEnd)
                d.awayFromEnds = std::max(d.awayFromEnds, diff);
        }
    }
    return d;
}

QImage blank(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(QColor(250, 248, 240));
    return image;
}

// The raster engine's own stroke: a cosmetic pen for a hairline, flat caps.
QImage strokedByQt(QSize size, const QList<QLineF>& lines, double width, double dpr = 1) {
    QImage image = blank(size);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgb(kLine), width / dpr);
    pen.setCosmetic(width == 0);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLines(lines);
    return image;
}

QImage drawnDirectly(QSize size, const QList<QLineF>& lines, double width, double dpr = 1) {
    QImage image = blank(size);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    HairlineDrawer drawer(painter);
    EXPECT_TRUE(drawer.isValid());
    drawer.draw(lines, kLine, width);
    drawer.flush();
    return image;
}

struct LineCase {
    const char* name;
    double deviceWidth;
};

class HairlineDrawerTest : public ::testing::TestWithParam<LineCase> {};

// Lines at many angles across a wide image (drawn in several strips of
// rows), in both directions, overlapping one another: the same pixels as
// the raster engine's within a few levels away from the ends.
TEST_P(HairlineDrawerTest, MatchesTheRasterEngineAtEveryAngle) {
    const double width = GetParam().deviceWidth;
    const QSize size(1200, 160);
    QList<QLineF> lines;
    for (int i = 0; i < 24; ++i) {
        const double angle = i * 7.5 * M_PI / 180 + 0.013;
        const QPointF centre(40.3 + i * 47.1, 80.6);
        const QPointF reach(std::cos(angle) * 70, std::sin(angle) * 70);
        // Every other line runs backwards.
        lines << (i % 2 ? QLineF(centre + reach, centre - reach) : QLineF(centre - reach, centre + reach));
    }
    lines << QLineF(3.25, 20.5, 1190.75, 140.2) << QLineF(600.4, -30, 610.9, 200);
    const Difference d =
        differenceOf(strokedByQt(size, lines, width), drawnDirectly(size, lines, width), lines, width + 2);
    EXPECT_LE(d.awayFromEnds, 8);
    // A hairline's ends are cut across its major axis as the raster engine
    // cuts a cosmetic line.
    if (width == 0) {
        EXPECT_LE(d.anywhere, 8);
    }
}

// At pixel ratio 2 the painter's coordinates are scaled to the device.
TEST_P(HairlineDrawerTest, FollowsThePixelRatio) {
    const double width = GetParam().deviceWidth;
    const QList<QLineF> lines{QLineF(-5, 10.2, 130, 44.9), QLineF(20.5, -3, 41.25, 90)};
    const Difference d = differenceOf(strokedByQt(QSize(200, 160), lines, width, 2),
                                      drawnDirectly(QSize(200, 160), lines, width, 2), {}, 0);
    EXPECT_LE(d.anywhere, 8);
}

INSTANTIATE_TEST_SUITE_P(Widths, HairlineDrawerTest,
                         ::testing::Values(LineCase{"hairline", 0}, LineCase{"width1_3", 1.3},
                                           LineCase{"width2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wide line's square ends: the ink around each end is that of the raster
// engine's flat cap (within a tenth), however the end is cut across pixels.
TEST(HairlineDrawerEnds, WideEndsHoldTheInkOfAFlatCap) {
    for (const QLineF& line : {QLineF(20.3, 30.7, 70.6, 48.2), QLineF(50.5, 10.25, 47.1, 70.8),
                               QLineF(80.9, 80.1, 22.2, 21.6)}) {
        for (double width : {1.3, 2.0}) {
            const QImage qt = strokedByQt(QSize(100, 100), {line}, width);
            const QImage own = drawnDirectly(QSize(100, 100), {line}, width);
            for (const QPointF& end : {line.p1(), line.p2()}) {
                double inkQt = 0, inkOwn = 0;
                for (int y = 0; y < 100; ++y) {
                    for (int x = 0; x < 100; ++x) {
                        if (QLineF(QPointF(x + 0.5, y + 0.5), end).length() > width + 2)
                            continue;
                        inkQt += 250 - qRed(qt.pixel(x, y));
                        inkOwn += 250 - qRed(own.pixel(x, y));
                    }
                }
                EXPECT_NEAR(inkOwn, inkQt, 0.1 * inkQt) << line.x1() << "," << line.y1() << " width " << width;
            }
        }
    }
}

// Opacity blends the colour at its share of the coverage, over whatever
// lies beneath: over the plain surface, the same as the raster engine
// drawing the colour mixed over the surface.
TEST(HairlineDrawerOpacity, BlendsAtItsShareOfTheCoverage) {
    const QList<QLineF> lines{QLineF(4.4, 8.1, 92.3, 61.7)};
    const QColor surface(250, 248, 240), line = QColor::fromRgb(kLine);
    const double share = 0.35;
    const QColor mixed(int(std::lround(line.red() * share + surface.red() * (1 - share))),
                       int(std::lround(line.green() * share + surface.green() * (1 - share))),
                       int(std::lround(line.blue() * share + surface.blue() * (1 - share))));
    QImage qt = blank(QSize(100, 70));
    {
        QPainter painter(&qt);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(mixed, 0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(lines);
    }
    QImage own = blank(QSize(100, 70));
    {
        QPainter painter(&own);
        HairlineDrawer drawer(painter);
        drawer.draw(lines, kLine, 0, share);
    }
    EXPECT_LE(differenceOf(qt, own, {}, 0).anywhere, 4);
}

// Only a plain painter on a 32-bit image is drawn into directly.
TEST(HairlineDrawerValidity, OnlyAPlainPainterOnAnOpaqueOrPremultipliedImage) {
    QImage rgb = blank(QSize(8, 8)), premultiplied = blank(QSize(8, 8), QImage::Format_ARGB32_Premultiplied),
           straight = blank(QSize(8, 8), QImage::Format_ARGB32);
    {
        QPainter painter(&rgb);
        EXPECT_TRUE(HairlineDrawer(painter).isValid());
        painter.setClipRect(0, 0, 4, 4);
        EXPECT_FALSE(HairlineDrawer(painter).isValid());
        painter.setClipping(false);
        painter.setOpacity(0.5);
        EXPECT_FALSE(HairlineDrawer(painter).isValid());
        painter.setOpacity(1);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        EXPECT_FALSE(HairlineDrawer(painter).isValid());
    }
    {
        QPainter painter(&premultiplied);
        EXPECT_TRUE(HairlineDrawer(painter).isValid());
    }
    {
        QPainter painter(&straight);
        EXPECT_FALSE(HairlineDrawer(painter).isValid());
    }
}

// In a band of a worker's picture that is no longer wanted, the lines queued
// are dropped instead of drawn; one still wanted gets them all.
TEST(HairlineDrawerStop, APictureNoLongerWantedDropsItsQueuedLines) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "wanted");
        std::atomic<bool> stop{false};
        WorkerPicture::Spec spec;
        spec.rect = QRectF(0, 0, 200, 40);
        spec.fill = QColor(250, 248, 240);
        const QImage image = WorkerPicture::render(
            spec,
            [&](QPainter& painter, const QRectF&) {
                HairlineDrawer drawer(painter);
                ASSERT_TRUE(drawer.isValid());
                for (int i = 0; i < 600; ++i)
                    drawer.draw(QLineF(0, 0.5 + i % 40, 200, 39.5 - i % 40), kLine, 0);
                // Told while the band is under way, as a newer request does.
                stop.store(stopped);
                drawer.flush();
            },
            1, {}, &stop);
        int touched = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                touched += image.pixel(x, y) != spec.fill.rgb() ? 1 : 0;
        if (stopped)
            EXPECT_EQ(touched, 0);
        else
            EXPECT_GT(touched, 200 * 40 / 2);
    }
}

} // namespace
} // namespace velkaris
