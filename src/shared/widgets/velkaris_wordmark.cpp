/*
 * Paints a name in two halves of different weight, side by side on one baseline. sizeHint and
 * paintEvent take their fonts from headFont and tailFont, so the space asked for matches what is
 * drawn. The colour is looked up at each painting, so a palette change needs a repaint and nothing
 * more.
 */
#include "shared/widgets/velkaris_wordmark.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velkaris {

namespace {

const QString kHead = QStringLiteral("Velk");
const QString kTail = QStringLiteral("aris");

QFont wordmarkFont(double size, QFont::Weight weight, double spacing) {
    // The packaged family, as every view that writes in it asks for it.
    QFont font = BundledFonts::oxanium(QColor(), weight, size, spacing).font;
    // Rounds to whole pixels, 13.5 to 14, and never below 1, because Qt rejects a pixel size of
    // zero or less.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

} // namespace

VelkarisWordmark::VelkarisWordmark(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setAccessibleName(QString::fromLatin1(kName));
    // Fixed both ways: layouts give the widget exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor VelkarisWordmark::colorFor(bool dark) { return dark ? QColor(0xF2, 0xC4, 0x5A) : QColor(0xB0, 0x7D, 0x12); }

QColor VelkarisWordmark::color() const { return colorFor(KitColorScheme::isDarkPalette(this)); }

QFont VelkarisWordmark::headFont() const { return wordmarkFont(m_size, QFont::ExtraLight, 1.2); }

QFont VelkarisWordmark::tailFont() const { return wordmarkFont(m_size, QFont::ExtraBold, 0.6); }

QSize VelkarisWordmark::sizeHint() const {
    const QFontMetricsF head(headFont());
    const QFontMetricsF tail(tailFont());
    // Oxanium's line height is its size (line height 1.0).
    const double width = head.horizontalAdvance(kHead) + tail.horizontalAdvance(kTail);
    // Advances of 50.3 and 48.9 add up to 99.2, which becomes 100 and then 102 with the two spare
    // pixels.
    return {int(std::ceil(width)) + 2, int(std::ceil(std::max(m_size, std::max(head.height(), tail.height()))))};
}

void VelkarisWordmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color());
    const QFontMetricsF head(headFont());
    // Centres the head font's ascent and descent in the height: with height 30, ascent 20 and
    // descent 6 the baseline is at 22, leaving 2 above and 2 below.
    const double baseline = (height() + head.ascent() - head.descent()) / 2.0;
    painter.setFont(headFont());
    painter.drawText(QPointF(0, baseline), kHead);
    painter.setFont(tailFont());
    // The second half starts where the first one's advance ends, letter spacing included.
    painter.drawText(QPointF(head.horizontalAdvance(kHead), baseline), kTail);
}

void VelkarisWordmark::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

} // namespace velkaris
