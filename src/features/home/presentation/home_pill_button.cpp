// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_pill_button.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/raster_bands.h"

#include <QPainter>

#include <algorithm>

namespace velkaris {

// Draws a button made of an icon and an optional text in one of three looks, without using the
// platform style. The setters store metrics that sizeHint turns into a size for the layout, and
// paintEvent applies the same metrics to centre the content and elide text that does not fit.
// Hover is tracked by the enter and leave events, and the pressed state comes from the base class.
HomePillButton::HomePillButton(Look look, QString iconName, int iconSize, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_icon(std::move(iconName)), m_iconSize(iconSize) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void HomePillButton::setIconSize(int size) {
    m_iconSize = size;
    updateGeometry();
    update();
}

// The size hints do not depend on the corner radius, so a repaint is enough.
void HomePillButton::setFullyRounded(bool rounded) {
    m_fullyRounded = rounded;
    update();
}

void HomePillButton::setTextFont(const QFont& font) {
    setFont(font);
    updateGeometry();
}

void HomePillButton::setPadding(int horizontal, int vertical) {
    m_padH = horizontal;
    m_padV = vertical;
    updateGeometry();
}

QSize HomePillButton::sizeHint() const {
    const QFontMetrics fm(font());
    // A few pixels of slack: eliding measures in fractions of a pixel.
    const int w = m_padH * 2 + m_iconSize + (text().isEmpty() ? 0 : 8 + fm.horizontalAdvance(text()) + 4);
    const int h = m_padV * 2 + std::max(m_iconSize, fm.height());
    return {w, h};
}

// Leaves out the text, so a layout may shrink the pill down to its icon.
QSize HomePillButton::minimumSizeHint() const { return {m_padH * 2 + m_iconSize, sizeHint().height()}; }

void HomePillButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HomePillButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HomePillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The inset leaves room for the outer half of the border's stroke.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = m_fullyRounded ? r.height() / 2 : 12;
    QColor fill;
    QColor fg;
    QPen border(Qt::NoPen);
    switch (m_look) {
    case Look::filled:
        fill = scheme.primary;
        fg = scheme.onPrimary;
        break;
    case Look::subdued:
        fill = withOpacity(scheme.highestContainerOrSurface(), 0.9);
        fg = scheme.onSurface;
        break;
    case Look::outlined:
        fill = Qt::transparent;
        fg = scheme.primary;
        border = QPen(withOpacity(scheme.outline, 0.7), 1);
        break;
    }
    // The outlined look has a transparent fill, so its tint starts from the surface colour
    // instead. Pressed wins over hover.
    if (m_hover || isDown()) fill = blendColors(fill.alpha() ? fill : scheme.surface, fg, isDown() ? 0.16 : 0.08);
    // The round ends and the outline give up to six spans a line.
    paintInBands(p, rect(), 6, [&](const QRectF&) {
        if (m_look == Look::filled) {
            // Slightly raised: a soft shadow below.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(r.translated(0, 1.5), radius, radius);
        }
        p.setPen(border);
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);
    });

    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : 8 + fm.horizontalAdvance(text());
    const int room = width() - 2 * m_padH;
    // At the minimum width with an icon of 22 the sum is 22 - 22 - 8 + 2 = -6, hence the floor at
    // 0.
    const QString shown =
        text().isEmpty() ? QString() : fm.elidedText(text(), Qt::ElideRight, std::max(0, room - m_iconSize - 8 + 2));
    const int total = m_iconSize + (shown.isEmpty() ? 0 : 8 + fm.horizontalAdvance(shown));
    // In the 116 wide example the content is 22 + 8 + 50 = 80, so x is 18. When space is short, x
    // stops at the left padding.
    const double x = std::max<double>(m_padH, (width() - std::min(total, m_iconSize + textWidth)) / 2.0);
    FontIcon::paint(p, m_icon, QRectF(x, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize), fg);
    if (!shown.isEmpty()) {
        p.setFont(font());
        p.setPen(fg);
        p.drawText(QRectF(x + m_iconSize + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

} // namespace velkaris
