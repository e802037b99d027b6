/*
 * Paints one checkable segment so that neighbours placed side by side look like a single outlined
 * pill. The edge given at construction decides which end is rounded and which segment draws the
 * shared border. Checked state, hover and focus are read afresh at each paint, so nothing but the
 * edge is stored.
 */
#include "todo_filter_segment.h"

#include "shared/widgets/kit_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velkaris {

TodoFilterSegment::TodoFilterSegment(Edge edge, QWidget* parent) : QAbstractButton(parent), m_edge(edge) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    setFont(f);
}

QSize TodoFilterSegment::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 24, 32};
}

QSize TodoFilterSegment::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 12, 32};
}

void TodoFilterSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The half-pixel inset centres the one-pixel outline on whole pixels. Except on the last
    // segment, the right side is pushed just past the widget and clipped, so the next segment's
    // left line is the only divider.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, m_edge == Edge::last ? -0.5 : 0.5, -0.5);
    const double radius = r.height() / 2;
    QPainterPath path;
    // Round only the outer ends of the joined row.
    const bool roundLeft = m_edge == Edge::first;
    const bool roundRight = m_edge == Edge::last;
    path.moveTo(r.left() + (roundLeft ? radius : 0), r.top());
    path.lineTo(r.right() - (roundRight ? radius : 0), r.top());
    // The path runs clockwise: this arc goes from the top (90 degrees) round to the bottom, and
    // the left one from the bottom (270) back to the top. At a height of 32 the radius is 15.5.
    if (roundRight)
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, r.height()), 90, -180);
    else
        path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left() + (roundLeft ? radius : 0), r.bottom());
    if (roundLeft)
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, r.height()), 270, -180);
    else
        path.lineTo(r.left(), r.top());
    path.closeSubpath();
    // The checked fill wins over the hover tint, and both go under the outline, which would
    // otherwise be partly covered.
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.primaryContainer);
        p.drawPath(path);
    } else if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.onSurface, 0.06));
        p.drawPath(path);
    }
    p.setPen(QPen(scheme.outline, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(scheme.primary, 0.7), 1.0, Qt::DotLine));
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
    }
    p.setPen(isChecked() ? scheme.onPrimaryContainer : scheme.onSurface);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velkaris
