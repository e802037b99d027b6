// Overlapping semi-transparent discs composed in one layer must look as the
// same discs filled one after another by QPainter.

#include "features/topics/presentation/translucent_discs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace velkaris;

namespace {

struct DiscCase {
    const char* name;
    qreal dpr;
    QSizeF canvas;
    std::vector<TranslucentDisc> discs;
    double painterOpacity = 1;
};

// The largest difference of any channel between the layer and the plain
// fills, both over the same coloured background.
int discLayerDifference(const DiscCase& c, const QColor& color) {
    QImage images[2];
    for (int k = 0; k < 2; ++k) {
        images[k] = QImage((c.canvas * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        images[k].setDevicePixelRatio(c.dpr);
        images[k].fill(QColor(0xF2, 0xEC, 0xE0));
        QPainter p(&images[k]);
        p.setOpacity(c.painterOpacity);
        if (k == 0) {
            EXPECT_TRUE(paintTranslucentDiscs(p, c.discs, color, QRectF(QPointF(0, 0), c.canvas)));
            continue;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (const TranslucentDisc& d : c.discs) {
            QColor fill = color;
            fill.setAlphaF(float(color.alphaF() * d.opacity));
            p.setBrush(fill);
            p.drawEllipse(d.centre, d.radius, d.radius);
        }
    }
    int worst = 0;
    for (int y = 0; y < images[0].height(); ++y)
        for (int x = 0; x < images[0].width(); ++x) {
            const QRgb a = images[0].pixel(x, y), b = images[1].pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    return worst;
}

} // namespace

TEST(TranslucentDiscs, LookAsTheDiscsFilledOneAfterAnother) {
    // A row of overlapping discs on one line (the rows above the line
    // are the ones below turned over where the line sits on the pixel
    // grid), discs at other heights, tiny and large ones, ones cut by
    // the canvas's edges, and the painter's own opacity.
    std::vector<TranslucentDisc> row;
    for (int i = 0; i < 24; ++i)
        row.push_back({QPointF(2 + i * 12.54, 43), 3 + (i * 7) % 25 + 0.37 * (i % 3), 0.18 + 0.02 * (i % 17)});
    const std::vector<TranslucentDisc> scattered{
        {QPointF(20.3, 17.8), 0.8, 1.0},  {QPointF(40.71, 30.2), 2.0, 0.9}, {QPointF(70.5, 40.5), 5.3, 0.6},
        {QPointF(100.25, 45.1), 20.7, 0.5}, {QPointF(115, 50.6), 18, 0.4},  {QPointF(-3, 10), 9, 0.7},
        {QPointF(150, 88), 12, 0.8},
    };
    const std::vector<DiscCase> cases{
        {"row at ratio 1", 1, {300, 92}, row},
        {"row at ratio 2", 2, {300, 92}, row},
        {"row at ratio 1.5, line on a pixel centre", 1.5, {300, 92}, row},
        {"row at ratio 1.5, line off the grid", 1.5, {300, 93}, [&] {
             auto moved = row;
             for (auto& d : moved)
                 d.centre.ry() += 0.1;
             return moved;
         }()},
        {"scattered at ratio 1", 1, {160, 92}, scattered},
        {"scattered at ratio 2", 2, {160, 92}, scattered},
        {"row under a painter at 60 %", 2, {300, 92}, row, 0.6},
    };
    for (const QColor& color : {QColor(0x7E, 0x4E, 0x98), QColor(0x20, 0xA0, 0x60, 200)})
        for (const DiscCase& c : cases)
            // One step of rounding per disc there, one for the pile here; a
            // disc a tenth of a pixel too large moves edge pixels by far more.
            EXPECT_LE(discLayerDifference(c, color), 3) << c.name << " in " << color.name(QColor::HexArgb).toStdString();
}

TEST(TranslucentDiscs, LeavesTurnedPaintersToTheCaller) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.rotate(30);
    EXPECT_FALSE(paintTranslucentDiscs(p, {{QPointF(20, 20), 10, 0.5}}, Qt::black, QRectF(0, 0, 40, 40)));
    p.end();
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
}
