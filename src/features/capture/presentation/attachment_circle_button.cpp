/*
 * Paints a filled circle with a cross or a download arrow on it and leaves clicks to
 * QAbstractButton. The circle darkens while the button is held down. It takes no keyboard focus,
 * so a click leaves the focus where it was.
 */
#include "features/capture/presentation/attachment_circle_button.h"

#include <QPainter>

namespace velkaris {

AttachmentCircleButton::AttachmentCircleButton(Glyph glyph, QColor fill, QColor foreground, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_fill(fill), m_foreground(foreground) {
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AttachmentCircleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? m_fill.darker(120) : m_fill);
    p.drawEllipse(rect());

    const qreal s = kGlyphSize;
    const QRectF g(QPointF(width() / 2.0 - s / 2, height() / 2.0 - s / 2), QSizeF(s, s));
    QPen pen(m_foreground, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (m_glyph == Glyph::cross) {
        const QRectF c = g.adjusted(3.5, 3.5, -3.5, -3.5);
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.topRight(), c.bottomLeft());
    } else {
        // The arrow's shaft ends at the tip of its head, 4.5 above the glyph's bottom; the head's
        // arms go 4 out and 4 up, and the bar lies 3.5 below the tip.
        const qreal cx = g.center().x();
        p.drawLine(QPointF(cx, g.top() + 1.5), QPointF(cx, g.bottom() - 4.5));
        p.drawPolyline(QPolygonF{QPointF(cx - 4, g.bottom() - 8.5), QPointF(cx, g.bottom() - 4.5),
                                 QPointF(cx + 4, g.bottom() - 8.5)});
        p.drawLine(QPointF(g.left() + 2, g.bottom() - 1), QPointF(g.right() - 2, g.bottom() - 1));
    }
}

} // namespace velkaris
