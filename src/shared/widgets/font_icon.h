#pragma once

// Icons by name from the packaged icon font: the name is the icon's ligature
// name in the font ("format_bold", "undo", "checklist"), drawn as one glyph in
// any size and colour. The font and its name table are embedded at build time.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace velkaris {

class FontIcon {
public:
    // The glyph's code point, or 0 when the font has no icon of that name.
    static char32_t codePoint(QStringView name);
    static bool exists(QStringView name) { return codePoint(name) != 0; }

    // The registered family (loaded on first use; needs a QGuiApplication).
    static QString family();
    // The icon font at a pixel size, without fallback to other fonts.
    static QFont font(int pixelSize);

    // Draws the icon centred in `target`, its em square as large as the
    // smaller side. An unknown name draws nothing.
    static void paint(QPainter& painter, QStringView name, const QRectF& target, const QColor& color);
    // A square transparent pixmap of `size` logical pixels.
    static QPixmap pixmap(QStringView name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // A scalable icon for buttons and menus; disabled buttons draw it in
    // `disabledColor` (default: `color` at 38 % opacity).
    static QIcon icon(QStringView name, const QColor& color, const QColor& disabledColor = QColor());
};

} // namespace velkaris
