/*
 * Compares a scroll bar painted by BandedScrollBarStyle with the same bar painted by the plain
 * application style, pixel by pixel. Each parameter row describes one bar state; bandedBarImage
 * builds a fresh window for it, once with the banded style installed and once without, and returns
 * the cut-out of the bar. As both pictures take the same path, a difference can come only from the
 * style.
 */
#include "shared/widgets/banded_scroll_bar_style.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>
#include <QStyle>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

struct BandedBarCase {
    const char* name;
    int height;
    int value; // of 0..1000
    bool sliderDown;
    bool enabled;
    bool dark;
    double ratio = 1.0;
    // At ratio 1.5 this offset falls between pixels (55.5, 16.5), while {38, 12} falls on whole
    // ones (57, 18).
    QPoint at = {37, 11};
};

// The bar as its window shows it: at an offset inside a parent.
QImage bandedBarImage(const BandedBarCase& c, bool banded) {
    QWidget window;
    window.setAutoFillBackground(true);
    // The window owns the bar and deletes it on return.
    auto& bar = *new QScrollBar(Qt::Vertical, &window);
    if (banded)
        BandedScrollBarStyle::installOn(&bar);
    if (c.dark) {
        QPalette dark = bar.palette();
        dark.setColor(QPalette::Window, QColor(30, 32, 36));
        dark.setColor(QPalette::Button, QColor(48, 50, 56));
        dark.setColor(QPalette::Base, QColor(20, 20, 24));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        bar.setPalette(dark);
    }
    // The range comes before the value, since setValue clamps to the current range: with the
    // default maximum of 99, 437 would become 99.
    bar.setRange(0, 1000);
    bar.setPageStep(120);
    bar.setValue(c.value);
    bar.setSliderDown(c.sliderDown);
    bar.setEnabled(c.enabled);
    bar.setGeometry(c.at.x(), c.at.y(), bar.sizeHint().width(), c.height);
    window.resize(bar.width() + 50, c.height + 20);
    if (c.ratio == 1.0)
        return window.grab().toImage().copy(bar.geometry());
    // A picture of the window at another pixel ratio than the screen's.
    QImage image((QSizeF(window.size()) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    // A new QImage holds uninitialised memory, so pixels left unpainted could differ between the
    // two pictures.
    image.fill(Qt::black);
    window.render(&image);
    // Halves are rounded: the offset 37, 11 at ratio 1.5 starts at pixel 56, 17.
    const QRect onImage((QRectF(bar.geometry()).topLeft() * c.ratio).toPoint(),
                      (QSizeF(bar.geometry().size()) * c.ratio).toSize());
    return image.copy(onImage);
}

class BandedScrollBarStyleTest : public ::testing::TestWithParam<BandedBarCase> {};

// The bands only split where the pixels land: the bar looks exactly as the
// application style paints it in one piece, in every state and at heights
// that end inside a band, on a band's edge or below one band.
TEST_P(BandedScrollBarStyleTest, PaintsTheSamePixelsAsTheStyleInOnePiece) {
    const BandedBarCase& c = GetParam();
    const QImage plain = bandedBarImage(c, false);
    const QImage banded = bandedBarImage(c, true);
    ASSERT_EQ(plain.size(), banded.size());
    // A height of 801 at ratio 1.5 is 1201.5 and rounds to 1202.
    ASSERT_EQ(plain.height(), qRound(c.height * c.ratio));
    EXPECT_TRUE(plain == banded) << c.name;
}

// The two band rows derive their heights from bandHeight, so they stay on a band's edge and below
// one band if that height changes.
INSTANTIATE_TEST_SUITE_P(
    States, BandedScrollBarStyleTest,
    ::testing::Values(BandedBarCase{"top", 800, 0, false, true, false},
                      BandedBarCase{"middle", 800, 437, false, true, false},
                      BandedBarCase{"bottom", 800, 1000, false, true, false},
                      BandedBarCase{"dragged", 800, 613, true, true, false},
                      BandedBarCase{"disabled", 800, 250, false, false, false},
                      BandedBarCase{"dark", 800, 437, false, true, true},
                      BandedBarCase{"dark dragged", 1411, 880, true, true, true},
                      BandedBarCase{"band edge", 3 * BandedScrollBarStyle::bandHeight(1.0), 500, false, true, false},
                      BandedBarCase{"one band", BandedScrollBarStyle::bandHeight(1.0) - 5, 500, false, true, false},
                      BandedBarCase{"odd height", 97, 33, false, true, true},
                      BandedBarCase{"double ratio", 800, 437, false, true, false, 2.0},
                      BandedBarCase{"double ratio dark dragged", 1411, 880, true, true, true, 2.0},
                      BandedBarCase{"one and a half on whole pixels", 800, 120, false, true, false, 1.5, {38, 12}},
                      BandedBarCase{"one and a half between pixels", 801, 120, false, true, false, 1.5}),
    [](const ::testing::TestParamInfo<BandedBarCase>& info) {
        // Blanks are not allowed in GoogleTest names, so "dark dragged" becomes "dark_dragged".
        // Names must also be unique within the suite.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

} // namespace
} // namespace velkaris
