/*
 * Builds a small SVG document in memory from an icon's outline and a colour, and lets QSvgRenderer
 * draw it. The drawing itself happens in paint: pixmap hands it a transparent canvas, and icon
 * gathers pixmaps of several sizes. Nothing is cached, so each call builds and parses the SVG
 * again.
 */
#include "shared/widgets/kit_icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace velkaris {

namespace {

// 24 x 24 outlines; "C" stands for the colour the caller asks for.
const char* svgBody(KitIcon icon) {
    switch (icon) {
    case KitIcon::check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5" fill="none" stroke="C" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>)";
    case KitIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" fill="none" stroke="C" stroke-width="2.6" stroke-linecap="round"/>)";
    case KitIcon::editNote:
        return R"(<path d="M4 7h12M4 11h12M4 15h7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
               R"(<path d="M13 20.5l.9-3.1 5.6-5.6 2.2 2.2-5.6 5.6z" fill="C"/>)";
    case KitIcon::deleteRounded:
        return R"(<path d="M9.5 4.5h5M5 7.5h14" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
               R"(<path d="M6.8 9.5h10.4l-.8 9.6a1.9 1.9 0 0 1-1.9 1.7H9.5a1.9 1.9 0 0 1-1.9-1.7z" fill="C"/>)";
    case KitIcon::lockRounded:
        // The even-odd rule turns the circle inside the body into a hole, so the background shows
        // through it.
        return R"(<path d="M8 10.5V7.8a4 4 0 0 1 8 0v2.7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
               R"(<path fill-rule="evenodd" d="M7.5 10h9a2.5 2.5 0 0 1 2.5 2.5v6a2.5 2.5 0 0 1-2.5 2.5h-9A2.5 2.5 0 0 1 5 18.5v-6A2.5 2.5 0 0 1 7.5 10zM12 13.6a1.6 1.6 0 1 0 0 3.2 1.6 1.6 0 1 0 0-3.2z" fill="C"/>)";
    case KitIcon::visibility:
        return R"(<path d="M2.5 12c3-5.6 16-5.6 19 0-3 5.6-16 5.6-19 0z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)"
               R"(<circle cx="12" cy="12" r="3" fill="C"/>)";
    case KitIcon::visibilityOff:
        return R"(<path d="M2.5 12c3-5.6 16-5.6 19 0-3 5.6-16 5.6-19 0z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)"
               R"(<circle cx="12" cy="12" r="3" fill="C"/><path d="M4 4l16 16" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
    case KitIcon::article:
        return R"(<rect x="4.5" y="3.5" width="15" height="17" rx="2.2" fill="none" stroke="C" stroke-width="2"/>)"
               R"(<path d="M8 8.5h8M8 12h8M8 15.5h5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
    case KitIcon::verified:
        // The tick has a fixed white stroke instead of the placeholder, so it stays white whatever
        // colour is asked for.
        return R"(<path d="M12 1.8l2.4 2 3.1-.4.9 3 2.8 1.5-1 3 1 3-2.8 1.5-.9 3-3.1-.4-2.4 2-2.4-2-3.1.4-.9-3-2.8-1.5 1-3-1-3 2.8-1.5.9-3 3.1.4z" fill="C"/>)"
               R"(<path d="M8 12.2l2.8 2.8L16.2 9.5" fill="none" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case KitIcon::arrowBack:
        return R"(<path d="M19.5 12H5.5M11.5 5.5L5 12l6.5 6.5" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    }
    // Reached only by a value outside the enum; the empty body then draws nothing.
    return "";
}

QByteArray svgFor(KitIcon icon, const QColor& color) {
    QByteArray body(svgBody(icon));
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    // The quotes are part of the match, so a C inside path data, where it is a curve command,
    // would be left alone.
    body.replace("\"C\"", "\"" + rgb + "\"");
    // The hex name carries no alpha, so it goes on the group instead: alpha 128 becomes 0.502.
    // QByteArray::number writes a decimal point in every locale, as SVG needs.
    const QByteArray opacity = QByteArray::number(color.alphaF(), 'f', 3);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><g opacity=\"" + opacity + "\">" + body +
           "</g></svg>";
}

} // namespace

void KitIcons::paint(QPainter& painter, KitIcon icon, const QRectF& target, const QColor& color) {
    QSvgRenderer renderer(svgFor(icon, color));
    // The 24 x 24 view box is stretched to the target, so only a square one keeps the proportions.
    renderer.render(&painter, target);
}

QPixmap KitIcons::pixmap(KitIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    // Size 24 at ratio 2 gives 48 x 48 real pixels; with the ratio set on the pixmap, painting
    // still uses 24 x 24 units.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, icon, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon KitIcons::icon(KitIcon icon, const QColor& color) {
    QIcon result;
    // These are made at pixel ratio 1, and QIcon picks among them by the size requested.
    for (int size : {16, 24, 32, 48}) result.addPixmap(pixmap(icon, size, color));
    return result;
}

} // namespace velkaris
