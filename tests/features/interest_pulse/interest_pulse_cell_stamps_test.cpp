#include "features/interest_pulse/presentation/interest_pulse_cell_stamps.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velkaris {
namespace {

// The largest difference of any channel between two images.
int pulseStampLargestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                worst =
                    std::max(worst, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
    }
    return worst;
}

struct StampCase {
    double ratio;
    QPointF offset; // where the painter starts inside the device
    double side;
    bool keep;
    // Drawn in a run over the upper line of cells (the lower line reaches
    // out of it and is drawn cell by cell).
    bool run = false;
};

class PulseCellStampsTest : public ::testing::TestWithParam<StampCase> {};

// A stamped cell gives the pixels of a direct rounded fill over a coloured
// surface (up to the rounding of one channel step), wherever the centre
// falls inside a device pixel and whatever the ratio, settled or growing.
TEST_P(PulseCellStampsTest, StampMatchesDirectFill) {
    const StampCase c = GetParam();
    const QSize pixels(int(120 * c.ratio), int(80 * c.ratio));
    QImage direct(pixels, QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(c.ratio);
    direct.fill(QColor(30, 40, 50));
    QImage stamped(pixels, QImage::Format_ARGB32_Premultiplied);
    stamped.setDevicePixelRatio(c.ratio);
    const QList<QPair<QPointF, QColor>> cells = {
        {QPointF(13, 13), QColor(229, 57, 53, 200)},
        {QPointF(39, 13), QColor(30, 136, 229, 90)},
        {QPointF(65.5, 39.25), QColor(67, 160, 71, 255)},
        {QPointF(91, 39), QColor(255, 255, 255, 40)},
    };
    InterestPulseCellStamps stamps;
    for (int round = 0; round < 2; ++round) { // the second round reuses kept stamps
        direct.fill(QColor(30, 40, 50));
        stamped.fill(QColor(30, 40, 50));
        QPainter pd(&direct), ps(&stamped);
        for (QPainter* p : {&pd, &ps}) {
            p->setRenderHint(QPainter::Antialiasing);
            p->translate(c.offset);
        }
        pd.setPen(Qt::NoPen);
        if (c.run)
            stamps.beginRun(ps, QRectF(0, 0, 120, 27));
        for (const auto& [center, color] : cells) {
            const double radius = 5 * c.side / 22;
            pd.setBrush(color);
            pd.drawRoundedRect(QRectF(center.x() - c.side / 2, center.y() - c.side / 2, c.side, c.side),
                               radius, radius);
            stamps.draw(ps, center, c.side, radius, color, c.keep);
        }
        if (c.run)
            stamps.endRun(ps);
        pd.end();
        ps.end();
        EXPECT_LE(pulseStampLargestDifference(direct, stamped), 1) << "round " << round;
    }
    EXPECT_GT(stamps.maskCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, PulseCellStampsTest,
                         ::testing::Values(StampCase{1, {0, 0}, 22, true}, StampCase{2, {0, 0}, 22, true},
                                           StampCase{2, {0, 0}, 13.37, false},
                                           StampCase{1, {3, 5}, 24.1, false},
                                           StampCase{2, {0.5, 1.5}, 0.4, false},
                                           StampCase{1.5, {0, 0}, 22, true},
                                           StampCase{1, {0, 0}, 22, true, true},
                                           StampCase{2, {0.5, 1.5}, 24.1, false, true},
                                           StampCase{1.5, {3, 5}, 13.37, true, true}));

// A painter that is not only moved and evenly scaled fills directly.
TEST(PulseCellStamps, RotatedPainterFillsDirectly) {
    QImage direct(60, 60, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    QImage stamped = direct.copy();
    InterestPulseCellStamps stamps;
    QPainter pd(&direct), ps(&stamped);
    for (QPainter* p : {&pd, &ps}) {
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(30, 30);
        p->rotate(30);
    }
    pd.setPen(Qt::NoPen);
    pd.setBrush(QColor(10, 120, 200, 180));
    pd.drawRoundedRect(QRectF(-11, -11, 22, 22), 5, 5);
    stamps.draw(ps, QPointF(0, 0), 22, 5, QColor(10, 120, 200, 180), true);
    pd.end();
    ps.end();
    EXPECT_EQ(direct, stamped);
    EXPECT_EQ(stamps.maskCount(), 0);
}

} // namespace
} // namespace velkaris
