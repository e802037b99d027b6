/*
 * Paints a rounded, coloured frame around one content widget and turns a left click into a call of
 * the row's action. A press starts the ripple animation, whose ticks request repaints, and a
 * release inside the widget runs the action. Colours are fetched anew on every paint, so colorsOf
 * must not be empty, while onTap and content may be.
 */
#include "shared/widgets/entry_row_shell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace {
constexpr int kRippleMs = 380;
constexpr double kRippleOpacity = 0.18;
} // namespace

EntryRowShell::EntryRowShell(QWidget* content, std::function<void()> onTap, ColorsOf colorsOf, QMargins outer,
                             QMargins inner, QWidget* parent)
    : QWidget(parent), m_content(content), m_onTap(std::move(onTap)), m_colorsOf(std::move(colorsOf)),
      m_outer(outer) {
    // With outer left 0 and inner left 10, the content starts at 13, which is 10 past the 3-wide
    // bar.
    auto* layout = new QVBoxLayout(this);
    // The bar takes its width out of the inner spacing on the left.
    layout->setContentsMargins(outer.left() + inner.left() + int(kBarWidth), outer.top() + inner.top(),
                               outer.right() + inner.right(), outer.bottom() + inner.bottom());
    layout->setSpacing(0);
    if (content) layout->addWidget(content);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    m_ripple.setDuration(kRippleMs);
    m_ripple.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // One more repaint once the animation has stopped, when isRippling is false and the circle is
    // left out.
    connect(&m_ripple, &QVariantAnimation::finished, this, [this] { update(); });
}

QRectF EntryRowShell::frameRect() const {
    // The half-pixel inset keeps the 1-pixel border, which is centred on the path, inside the
    // frame's bounds.
    return QRectF(rect().marginsRemoved(m_outer)).adjusted(0.5, 0.5, -0.5, -0.5);
}

void EntryRowShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors c = colors();
    const QRectF frame = frameRect();
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);

    painter.fillPath(shape, c.background);
    // The clip makes the bar and ripple follow the rounded corners. It is lifted before the border
    // is drawn, or the outer half of the stroke would be cut off.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(frame.left(), frame.top(), kBarWidth, frame.height()), c.accent);
    if (isRippling()) {
        const double t = m_ripple.currentValue().toDouble();
        // The diagonal is long enough to cover the frame from any point in it. For a 300 by 40
        // frame it is about 303, so at t = 0.5 the radius is about 151 and the opacity 0.09.
        const double reach = std::hypot(frame.width(), frame.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(c.ripple, kRippleOpacity * (1.0 - t)));
        painter.drawEllipse(m_rippleCenter, reach * t, reach * t);
    }
    painter.restore();
    painter.setPen(QPen(c.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void EntryRowShell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_rippleCenter = event->position();
    // Starting a running animation has no effect, so it is stopped first to let a quick second
    // press ripple from the beginning.
    m_ripple.stop();
    m_ripple.start();
}

void EntryRowShell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // Releasing outside the widget cancels the tap. The test uses the whole widget, so the outer
    // spacing counts as inside.
    if (rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

} // namespace velkaris
