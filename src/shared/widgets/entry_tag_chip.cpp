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
    if (tag.toUpper() == QLatin1String("TRASH")) return {QColor(0xB3, 0x26, 0x1E), QColor(0xE5, 0x39, 0x35), Qt::white};
    if (proven) return {QColor(0x1B, 0x7A, 0x3C), QColor(0x34, 0xC7, 0x59), Qt::white};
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

QFont EntryTagChip::chipFont() const {
    QFont f = font();
    f.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return f;
}

QSize EntryTagChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    const double width = metrics.horizontalAdvance(m_tag) + 2 * kHorizontalPadding;
    const double height = m_fontSize * kLineHeight + 2 * kVerticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void EntryTagChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, l.gradientStart);
    gradient.setColorAt(1, l.gradientEnd);
    painter.fillPath(clipPath(size()), gradient);
    painter.setFont(chipFont());
    painter.setPen(l.text);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_tag);
}

} // namespace velkaris
