/*
 * Turns a three-quarter arc once every 900 ms, repainting on each value of an endless animation
 * that showEvent starts and hideEvent stops.
 */
#include "shared/widgets/progress_ring.h"

#include <QPainter>

namespace velkaris {

ProgressRing::ProgressRing(int diameter, double strokeWidth, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth) {
    setFixedSize(diameter, diameter);
    // Clicks go through to whatever lies beneath the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_spin.start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_spin.stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Until a valid colour is set, the ring takes the palette's button text colour.
    QPen pen(m_color.isValid() ? m_color : palette().color(QPalette::ButtonText), m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke lies outside the path: a ring of 22 with a stroke of 2.5 draws along a box
    // of 19.5.
    const double inset = m_stroke / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Sixteenths of a degree; the minus turns it clockwise.
    painter.drawArc(r, int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
}

} // namespace velkaris
