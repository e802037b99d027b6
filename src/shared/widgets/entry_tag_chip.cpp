/*
 * Draws a tag as a slanted chip, either as a widget or straight into another painter. The static
 * functions take all they need as arguments, and the widget's size hint and paint event pass its
 * stored tag, state and font size to them, so both ways give the same chip. The font is made
 * first, since measuring and painting both take it ready-made.
 */
#include "shared/widgets/entry_tag_chip.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace velkaris {

namespace {
// Room for the slant on both sides plus a little air around the text.
constexpr double kHorizontalPadding = 7;
constexpr double kVerticalPadding = 2;
} // namespace

EntryTagChip::EntryTagChip(const QString& tag, bool proven, double fontSize, QWidget* parent)
    : QWidget(parent), m_tag(tag), m_proven(proven), m_fontSize(fontSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tag);
    setAccessibleName(tag);
}

EntryTagChip::Look EntryTagChip::lookFor(const QString& tag, bool proven) {
    // The comparison ignores case, so "Trash" and "trash" match too. It has to come before the
    // proven check, or a trashed tag on a proven entry would turn green.
    if (tag.toUpper() == QLatin1String("TRASH"))
        return {QColor(0xB3, 0x26, 0x1E), QColor(0xE5, 0x39, 0x35), Qt::white};
    if (proven)
        return {QColor(0x1B, 0x7A, 0x3C), QColor(0x34, 0xC7, 0x59), Qt::white};
    return {QColor(0xE3, 0xA5, 0x2E), QColor(0xF2, 0xC4, 0x5A), Qt::black};
}

QPainterPath EntryTagChip::clipPath(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(kLean, 0);
    path.lineTo(w, 0);
    path.lineTo(w - kLean, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

QFont EntryTagChip::chipFontFor(const QFont& base, double fontSize) {
    QFont f = base;
    // Qt rejects pixel sizes of zero or less, so a tiny font size such as 0.3, which rounds to 0,
    // is raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(fontSize))));
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return f;
}

QFont EntryTagChip::chipFont() const {
    return chipFontFor(font(), m_fontSize);
}

// The width follows the measured text, but the height follows `fontSize` alone, so both arguments
// must describe the same font. Rounding up keeps the text from being cut: at font size 12 the
// height is 12 * 1.1 + 2 * 2 = 17.2, giving 18.
QSize EntryTagChip::sizeFor(const QString& tag, const QFont& chipFont, double fontSize) {
    const QFontMetricsF metrics(chipFont);
    const double width = metrics.horizontalAdvance(tag) + 2 * kHorizontalPadding;
    const double height = fontSize * kLineHeight + 2 * kVerticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize EntryTagChip::sizeHint() const {
    return sizeFor(m_tag, chipFont(), m_fontSize);
}

void EntryTagChip::paintChip(QPainter& painter, const QRectF& rect, const QString& tag, bool proven,
                             const QFont& chipFont) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip path, the gradient and the text rectangle all start at (0, 0), so the painter is
    // moved to the chip's corner first.
    painter.translate(rect.topLeft());
    const Look l = lookFor(tag, proven);
    QLinearGradient gradient(0, 0, rect.width(), 0);
    gradient.setColorAt(0, l.gradientStart);
    gradient.setColorAt(1, l.gradientEnd);
    painter.fillPath(clipPath(rect.size()), gradient);
    painter.setFont(chipFont);
    painter.setPen(l.text);
    painter.drawText(QRectF(QPointF(0, 0), rect.size()), Qt::AlignCenter | Qt::TextSingleLine, tag);
    painter.restore();
}

void EntryTagChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChip(painter, QRectF(rect()), m_tag, m_proven, chipFont());
}

} // namespace velkaris
