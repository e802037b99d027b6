#pragma once

// A text look of the entry row styles: font, colour, line height and an
// optional strike-through line in a colour of its own.

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace velkaris {

struct EntryRowTextStyle {
    QFont font;
    QColor color;
    double lineHeight = 1.0; // a multiple of the font size
    QColor strikeColor;      // invalid: no strike-through

    // The style at another size (the compact titles).
    EntryRowTextStyle resized(int pixelSize) const;
    // Draws `text` elided to one line in `rect`, with its strike-through.
    void paint(QPainter& painter, const QRectF& rect, const QString& text) const;
};

EntryRowTextStyle makeEntryRowTextStyle(const QFont& base, int pixelSize, QFont::Weight weight, const QColor& color,
                                        double lineHeight);

} // namespace velkaris
