/*
 * Tests the icon font from the name of an icon to the pixels it leaves. Names are first looked up
 * as code points, then the embedded font is asked for those glyphs, and last pixmaps and icons are
 * painted and measured. The painting tests share inkOf(), which reduces an image to its painted
 * area, strongest alpha and colour match, so no reference pictures are needed.
 */
#include "shared/widgets/font_icon.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// Ink of the image: count of pixels with any opacity and their bounding box.
struct Ink {
    int pixels = 0;
    QRect box;
    int maxAlpha = 0;
    bool onlyColour = true;
};

Ink inkOf(const QImage& source, const QColor& colour) {
    // A fixed format whose colours are not multiplied by alpha, so faint edge pixels can be read
    // like the others.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++ink.pixels;
            ink.box = ink.box.united(QRect(x, y, 1, 1));
            ink.maxAlpha = std::max(ink.maxAlpha, c.alpha());
            // Only nearly opaque pixels are judged by colour, since rounding at low alpha can
            // shift the channels of smooth edges.
            if (c.alpha() > 200 &&
                (std::abs(c.red() - colour.red()) > 8 || std::abs(c.green() - colour.green()) > 8 ||
                 std::abs(c.blue() - colour.blue()) > 8))
                ink.onlyColour = false;
        }
    }
    return ink;
}

TEST(FontIconTest, NamesResolveToTheFontsCodePoints) {
    // Code points as the font package lists them.
    EXPECT_EQ(FontIcon::codePoint(u"undo"), 0xe166u);
    EXPECT_EQ(FontIcon::codePoint(u"format_bold"), 0xe238u);
    EXPECT_EQ(FontIcon::codePoint(u"10k"), 0xe951u);          // first in byte order
    EXPECT_EQ(FontIcon::codePoint(u"zoom_out_map"), 0xe56bu); // last
    // Matching is exact: one letter too few or too many, other capitals or a non-ASCII letter all
    // yield 0, the value for an unknown name.
    for (const char16_t* unknown : {u"", u"format_bol", u"format_bold_", u"Format_Bold", u"undö"}) {
        EXPECT_EQ(FontIcon::codePoint(unknown), 0u) << QString::fromUtf16(unknown).toStdString();
        EXPECT_FALSE(FontIcon::exists(unknown));
    }
}

TEST(FontIconTest, TheEmbeddedFontHasTheGlyphs) {
    ASSERT_FALSE(FontIcon::family().isEmpty());
    const QFontMetricsF fm(FontIcon::font(24));
    for (const char16_t* name : {u"undo", u"redo", u"format_bold", u"format_italic", u"checklist",
                                 u"format_quote", u"link", u"format_list_numbered", u"format_list_bulleted"})
        EXPECT_TRUE(fm.inFontUcs4(FontIcon::codePoint(name))) << QString::fromUtf16(name).toStdString();
}

TEST(FontIconTest, PaintsTheGlyphInTheColourCentredInItsSquare) {
    const QColor red(220, 30, 40);
    for (int size : {20, 48}) {
        // The stop glyph, a square in the middle of the em square, shows where that square lands.
        const Ink square = inkOf(FontIcon::pixmap(u"stop", size, red).toImage(), red);
        ASSERT_GT(square.pixels, 0) << size;
        EXPECT_TRUE(square.onlyColour);
        // left + right equals size - 1 for a centred box: at size 20, columns 5 to 14 give 19. A
        // difference of 2 in the sum is one pixel of offset.
        EXPECT_LE(std::abs((square.box.left() + square.box.right()) - (size - 1)), 2) << size;
        EXPECT_LE(std::abs((square.box.top() + square.box.bottom()) - (size - 1)), 2) << size;
        EXPECT_GE(square.box.width(), size / 2);
    }
    // Ratio 2 doubles the device pixels, 20 to 40, so the square should cover about 20 of them.
    const QImage hiDpi = FontIcon::pixmap(u"stop", 20, red, 2.0).toImage();
    EXPECT_EQ(hiDpi.size(), QSize(40, 40));
    EXPECT_GE(inkOf(hiDpi, red).box.width(), 18); // the stop square is half the em square

    EXPECT_EQ(inkOf(FontIcon::pixmap(u"no_such_icon", 24, red).toImage(), red).pixels, 0);
}

TEST(FontIconTest, IconDrawsDisabledModeFainter) {
    const QColor blue(20, 60, 200);
    const QIcon icon = FontIcon::icon(u"format_bold", blue);
    const Ink normal = inkOf(icon.pixmap(QSize(32, 32), QIcon::Normal).toImage(), blue);
    const Ink disabled = inkOf(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), blue);
    ASSERT_GT(normal.pixels, 0);
    EXPECT_EQ(normal.maxAlpha, 255);
    EXPECT_GT(disabled.pixels, 0);
    // Below 110 of 255, so even the most solid part of the disabled glyph stays under half
    // opacity.
    EXPECT_LT(disabled.maxAlpha, 110);
}

} // namespace
} // namespace velkaris
