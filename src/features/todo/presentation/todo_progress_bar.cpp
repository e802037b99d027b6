/*
 * Draws a rounded track and, over it, either a fill in proportion to the value or a segment that
 * sweeps across for as long as there is no value. Setting a value, showing and hiding all lead to
 * one method that decides whether the sweep runs, so a hidden or determinate bar causes no timed
 * repaints.
 */
#include "todo_progress_bar.h"

#include <QPainter>

#include <algorithm>

namespace velkaris {

TodoProgressBar::TodoProgressBar(int thickness, QWidget* parent) : QWidget(parent), m_thickness(thickness) {
    setObjectName(QStringLiteral("todoProgressBar"));
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep.setStartValue(0.0);
    m_sweep.setEndValue(1.0);
    m_sweep.setDuration(1400);
    // Loops without end; only syncAnimation stops it.
    m_sweep.setLoopCount(-1);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void TodoProgressBar::setValue(std::optional<double> value) {
    // Clamped before the comparison, so going from 1.0 to 1.2 counts as no change and skips the
    // repaint.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    syncAnimation();
    update();
}

void TodoProgressBar::setColors(const QColor& bar, const QColor& background) {
    if (bar == m_bar && background == m_background)
        return;
    m_bar = bar;
    m_background = background;
    update();
}

// Can be called at any time: it acts only when the wanted state differs from the current one, so a
// running sweep is never restarted midway.
void TodoProgressBar::syncAnimation() {
    const bool run = !m_value && isVisible();
    if (run && m_sweep.state() != QAbstractAnimation::Running)
        m_sweep.start();
    if (!run && m_sweep.state() == QAbstractAnimation::Running)
        m_sweep.stop();
}

void TodoProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void TodoProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void TodoProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all(rect());
    const double radius = all.height() / 2.0;
    p.setBrush(m_background);
    p.drawRoundedRect(all, radius, radius);
    p.setBrush(m_bar);
    if (m_value) {
        if (*m_value <= 0)
            return;
        p.drawRoundedRect(QRectF(0, 0, all.width() * *m_value, all.height()), radius, radius);
        return;
    }
    // A segment of a third of the width sweeping across.
    const double t = m_sweep.currentValue().toDouble();
    const double segment = all.width() / 3.0;
    // The segment begins and ends just outside the bar, which hides the jump between loops. At a
    // width of 90 it is 30 wide, and its left edge goes from -30 through 30 at half time to 90.
    const double left = -segment + t * (all.width() + segment);
    p.setClipRect(all);
    p.drawRoundedRect(QRectF(left, 0, segment, all.height()), radius, radius);
}

} // namespace velkaris
