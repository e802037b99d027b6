/*
 * Paints a small rounded pill around a label in the theme's primary colour. Its size hint is
 * measured from the label in the chip font, so a new label asks for a relayout only when that hint
 * changes, while muting just repaints with fainter colours.
 */
#include "todo_count_chip.h"

#include "shared/widgets/kit_theme.h"

#include <QPainter>

namespace velkaris {

TodoCountChip::TodoCountChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("todoCountChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TodoCountChip::setLabel(const QString& label) {
    if (label == m_label)
        return;
    // Taken before m_label changes, because sizeHint() measures the current label.
    const QSize before = sizeHint();
    m_label = label;
    setAccessibleName(label);
    // A new size relays out the whole list; most ticks keep the chip's width.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void TodoCountChip::setMuted(bool muted) {
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

QFont TodoCountChip::chipFont() const {
    QFont f = font();
    f.setPixelSize(9);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QSize TodoCountChip::sizeHint() const {
    const QFontMetrics fm(chipFont());
    return {fm.horizontalAdvance(m_label) + 12 + 2, fm.height() + 4 + 2};
}

void TodoCountChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = KitColorScheme::of(this).primary;
    const double factor = m_muted ? 0.55 : 1.0;
    p.setPen(QPen(withOpacity(primary, 0.28 * factor), 1.0));
    p.setBrush(withOpacity(primary, 0.12 * factor));
    // Half a pixel in on each side puts the one-pixel outline on pixel centres, which keeps it
    // sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setFont(chipFont());
    p.setPen(withOpacity(primary, factor));
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace velkaris
