/*
 * Builds text styles from a base font and paints a single line of text with them. Making and
 * resizing both work on copies, so the base font and the source style stay unchanged. The line
 * height is only stored here and plays no part in painting.
 */
#include "shared/widgets/entry_row_text_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velkaris {

EntryRowTextStyle makeEntryRowTextStyle(const QFont& base, int pixelSize, QFont::Weight weight, const QColor& color,
                                        double lineHeight) {
    EntryRowTextStyle style;
    style.font = base;
    style.font.setPixelSize(pixelSize);
    style.font.setWeight(weight);
    style.color = color;
    style.lineHeight = lineHeight;
    return style;
}

EntryRowTextStyle EntryRowTextStyle::resized(int pixelSize) const {
    EntryRowTextStyle copy = *this;
    copy.font.setPixelSize(pixelSize);
    return copy;
}

void EntryRowTextStyle::paint(QPainter& painter, const QRectF& rect, const QString& text) const {
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // The line's length comes from the elided text, so it ends where the visible text ends.
    if (strikeColor.isValid()) {
        // The strike-through has its own colour, so it is drawn apart from the text.
        const double width = metrics.horizontalAdvance(shown);
        // Painter y grows downward, so the line lies just under the centre: a strike-out position
        // of 4 moves it down by 0.6.
        const double y = rect.center().y() + metrics.strikeOutPos() * 0.15;
        painter.setPen(QPen(strikeColor, std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.left() + width, y));
    }
    painter.restore();
}

} // namespace velkaris
