#include "shared/widgets/menu_brand_footer.h"

#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// The mark is drawn in one colour: its alpha is kept, its colour replaced.
QPixmap tinted(const QString& resource, int size, const QColor& color, qreal ratio) {
    QPixmap source(resource);
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    if (source.isNull()) return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, size, size), source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, size, size), color);
    return out;
}

} // namespace

MenuBrandFooter::MenuBrandFooter(bool compact, OpenLink openLink, QWidget* parent)
    : QWidget(parent), m_compact(compact) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 6 : 8);
    m_mark = new QLabel(this);
    m_mark->setFixedSize(markSize(), markSize());
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    const BrandTextStyle style = lineStyle();
    auto* lines = new QVBoxLayout();
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    m_maker = BrandLinkLine::tarnweaveFooter(style, openLink, this);
    m_verification = BrandLinkLine::lumivexStatelessFooter(style, openLink, this);
    // The lines take the width beside the mark and wrap when a language's
    // words are longer than it ("gesichert und verifiziert durch …").
    m_maker->setWordWrap(true);
    m_verification->setWordWrap(true);
    lines->addWidget(m_maker);
    lines->addWidget(m_verification);
    row->addLayout(lines, 1);
    refreshMark();
}

QColor MenuBrandFooter::textColor() const { return withOpacity(KitColorScheme::of(this).onSurface, 0.6); }

BrandTextStyle MenuBrandFooter::lineStyle() const {
    QFont small = kitFont(KitTextRole::labelSmall, font());
    small.setPixelSize(int(textPixelSize()));
    return {small, textColor()};
}

void MenuBrandFooter::refreshMark() {
    m_mark->setPixmap(tinted(QString::fromLatin1(kMarkResource), markSize(), textColor(), devicePixelRatioF()));
}

void MenuBrandFooter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The muted text colour follows the theme, on the mark and on both lines.
    refreshMark();
    m_maker->setStyle(lineStyle());
    m_verification->setStyle(lineStyle());
}

} // namespace velkaris
