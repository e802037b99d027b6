/*
 * Paints a tinted card behind an icon and a text label that are laid out once in the constructor.
 * The card looks up its colours at every paint, whereas the icon pixmap and the text colour are
 * stored in the labels. That is why a palette change has to go through restyle(), which the
 * constructor also calls for the first colours.
 */
#include "features/capture/presentation/entry_view_banner.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velkaris {

EntryViewBanner::EntryViewBanner(const QString& iconName, QWidget* parent)
    : QFrame(parent), m_iconName(iconName) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setFont(kitFont(KitTextRole::bodyMedium, m_text->font()));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    restyle();
}

void EntryViewBanner::setText(const QString& text) {
    m_text->setText(text);
}

QString EntryViewBanner::text() const {
    return m_text->text();
}

void EntryViewBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    QPainterPath path;
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget; without it the antialiased line would blur and be cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, withOpacity(s.primary, s.dark ? 0.16 : 0.08));
    p.setPen(QPen(withOpacity(s.primary, 0.35), 1));
    p.drawPath(path);
}

void EntryViewBanner::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void EntryViewBanner::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    m_icon->setPixmap(FontIcon::pixmap(m_iconName, 20, s.primary, devicePixelRatioF()));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, s.onSurface);
    m_text->setPalette(pal);
}

} // namespace velkaris
