/*
 * Draws a rounded, bordered card behind one child and masks the child to the same shape,
 * recomputing the mask whenever the card is resized.
 */
#include "shared/widgets/settings_document_card.h"

#include "shared/widgets/kit_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace velkaris {

SettingsDocumentCard::SettingsDocumentCard(QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side leaves the border uncovered by the child.
    layout->setContentsMargins(1, 1, 1, 1 + kSpaceBelow);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void SettingsDocumentCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_child)
        return;
    // Content is clipped to the card's rounded shape.
    QPainterPath shape;
    // A mask uses the child's own coordinates. For a 300 by 100 card with the child at (1, 1), the
    // card starts at (-1, -1) and is 88 high; inside the border that leaves 298 by 86 from (0, 0).
    const QRectF cardInChild = QRectF(0, 0, width(), height() - kSpaceBelow).translated(-m_child->pos());
    shape.addRoundedRect(cardInChild.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    m_child->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void SettingsDocumentCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    // Half a pixel inwards, the 1 wide pen covers whole pixels along the straight edges instead of
    // blurring over two.
    const QRectF card = QRectF(0, 0, width(), height() - kSpaceBelow).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(s.outlineVariant(), 1.0));
    p.setBrush(s.dark ? s.surfaceContainerHighest : QColor(Qt::white));
    p.drawRoundedRect(card, kRadius, kRadius);
}

} // namespace velkaris
