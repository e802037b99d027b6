/*
 * Draws a selectable chip whose look comes from two values: `m_selected` switches the text weight
 * and colour at once, while `m_fill` moves between 0 and 1 and sets how far the background is
 * blended, each step asking for a repaint.
 */
#include "interest_pulse_chip.h"

#include "shared/widgets/kit_theme.h"

#include <QPainter>

namespace velkaris {

InterestPulseChip::InterestPulseChip(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_fill.setDuration(kFillMs);
    m_fill.setStartValue(0.0);
    m_fill.setEndValue(0.0);
    connect(&m_fill, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void InterestPulseChip::setSelectedLook(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The new run starts from the fill reached so far, so a change of mind midway does not jump:
    // deselected at 0.4, the chip fades from 0.4 to 0.
    const double from =
        m_fill.currentValue().isValid() ? m_fill.currentValue().toDouble() : (selected ? 0 : 1);
    m_fill.stop();
    m_fill.setStartValue(from);
    m_fill.setEndValue(selected ? 1.0 : 0.0);
    m_fill.start();
    updateGeometry();
    update();
}

// Measured in bold even while unselected, so selecting a chip never shifts its neighbours. The 32
// px minimum is twice the 16 px corner radius, which keeps the ends round.
QSize InterestPulseChip::sizeHint() const {
    QFont f = font();
    f.setWeight(QFont::Bold);
    const QFontMetrics metrics(f);
    return {metrics.horizontalAdvance(text()) + 28, std::max(32, metrics.height() + 14)};
}

void InterestPulseChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const double t =
        m_fill.currentValue().isValid() ? m_fill.currentValue().toDouble() : (m_selected ? 1 : 0);
    const QColor off = withOpacity(scheme.highestContainerOrSurface(), 0.7);
    const QColor on = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    p.setPen(Qt::NoPen);
    p.setBrush(blendColors(off, on, t));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, 16, 16);
    QFont f = font();
    f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(m_selected ? (scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary)
                        : scheme.onSurfaceVariant());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velkaris
