#include "shared/widgets/raster_bands.h"

#include "support/widget_test_support.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// A tall shape with smoothed, slanted and rounded edges, translucent.
void paintShape(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200, 90));
    QPainterPath path;
    path.moveTo(17.3, 3);
    path.lineTo(60, 3);
    path.quadTo(66.7, 3, 66.7, 12);
    path.lineTo(66.7, 150);
    path.quadTo(66.7, 171.4, 50, 171.4);
    path.lineTo(4.2, 171.4);
    path.closeSubpath();
    p.drawPath(path);
}

struct BandCase {
    const char* name;
    double ratio;
    QPointF offset;
};

class RasterBandsTest : public ::testing::TestWithParam<BandCase> {};

// Drawn band by band, the shape has the same pixels as drawn at once, and
// no fill of it goes to the thread pool.
TEST_P(RasterBandsTest, BandsGiveTheSamePixelsWithoutSharingAFill) {
    const BandCase& c = GetParam();
    const QSize size(80, 180);
    const auto draw = [&](bool banded, QImage& image) {
        image = QImage((QSizeF(size) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::white);
        return test::waitsForTheGlobalPool(
            [&] {
            QPainter p(&image);
            p.translate(c.offset);
            if (banded)
                paintInBands(p, QRect(0, 0, 70, 175), 5, [&](const QRectF&) { paintShape(p); });
            else
                paintShape(p);
            },
            banded ? 3000 : 300);
    };
    QImage plain;
    QImage banded;
    EXPECT_TRUE(draw(false, plain)) << "the shape should be large enough to be shared out at once";
    EXPECT_FALSE(draw(true, banded));
    EXPECT_TRUE(plain == banded);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RasterBandsTest,
                         ::testing::Values(BandCase{"one", 1.0, {0, 0}}, BandCase{"two", 2.0, {0, 0}},
                                           BandCase{"one_and_a_half", 1.5, {0, 0}},
                                           BandCase{"one_and_a_half_offset", 1.5, {1, 1}},
                                           BandCase{"two_offset_by_a_fraction", 2.0, {0.25, 0.75}}),
                         [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// A picture made band by band is the picture made at once, but for a level
// of rounding where a curve crosses from one band into the next.
TEST(RasterBands, APictureMadeInBandsIsTheSame) {
    for (const double ratio : {1.0, 1.5, 2.0}) {
        QImage whole((QSizeF(80, 180) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            paintShape(p);
        }
        QImage banded;
        EXPECT_FALSE(test::waitsForTheGlobalPool(
            [&] { banded = paintImageInBands(QSize(80, 180), ratio, 5, [](QPainter& p) { paintShape(p); }); }));
        EXPECT_EQ(banded.devicePixelRatio(), ratio);
        ASSERT_EQ(banded.size(), whole.size());
        EXPECT_LE(test::largestChannelDifference(banded, whole), 1) << ratio;
    }
}

} // namespace
} // namespace velkaris
