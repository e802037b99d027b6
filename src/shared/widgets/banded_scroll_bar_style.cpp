#include "shared/widgets/banded_scroll_bar_style.h"

#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace velkaris {

namespace {

QStyleOptionSlider sliderOptionOf(const QStyleOptionComplex& option) {
    QStyleOptionSlider copy;
    if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(&option))
        copy = *slider;
    else
        copy.QStyleOptionComplex::operator=(option);
    return copy;
}

} // namespace

void BandedScrollBarStyle::installOn(QScrollBar* bar) {
    auto* style = new BandedScrollBarStyle;
    bar->setStyle(style);
    style->setParent(bar);
}

const QImage& BandedScrollBarStyle::grooveImage(const QStyleOptionComplex& option, qreal ratio,
                                                const QWidget* widget) const {
    // What the groove's look depends on.
    const QString key = QStringLiteral("%1x%2@%3:%4:%5:%6:%7")
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(option.palette.cacheKey())
                            .arg(int(option.state))
                            .arg(int(option.activeSubControls))
                            .arg(int(option.direction));
    if (key == m_grooveKey)
        return m_groove;
    m_grooveKey = key;
    m_groove = QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_groove.setDevicePixelRatio(ratio);
    m_groove.fill(Qt::transparent);
    {
        QStyleOptionSlider groove = sliderOptionOf(option);
        groove.rect.moveTopLeft(QPoint(0, 0));
        groove.subControls = SC_ScrollBarGroove;
        QPainter painter(&m_groove);
        QProxyStyle::drawComplexControl(CC_ScrollBar, &groove, &painter, widget);
    }
    // Copying the groove gives the same pixels only where it covers
    // whatever lies below.
    for (int y = 0; y < m_groove.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_groove.constScanLine(y));
        for (int x = 0; x < m_groove.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                m_groove = QImage();
                return m_groove;
            }
        }
    }
    return m_groove;
}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    const QRect area = option->rect;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (control != CC_ScrollBar || area.height() <= kBandHeight || !(option->subControls & SC_ScrollBarGroove)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QImage& groove = grooveImage(*option, ratio, widget);
    if (groove.isNull()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionSlider rest = sliderOptionOf(*option);
    rest.subControls &= ~SubControls(SC_ScrollBarGroove);
    // Bands outside what is being repainted are skipped; the clip only
    // narrows what reaches the image.
    const QRect repainted = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : area;
    for (int top = area.top(); top <= area.bottom(); top += kBandHeight) {
        const QRect band(area.left(), top, area.width(), std::min(kBandHeight, area.bottom() + 1 - top));
        if (!band.intersects(repainted))
            continue;
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        // Only the band's rows of the groove: the engine splits a copy by
        // the rows it is given, whatever the clip leaves of them.
        const QRectF rows(band.topLeft() - area.topLeft(), band.size());
        painter->drawImage(QRectF(band), groove, QRectF(rows.topLeft() * ratio, rows.size() * ratio));
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        painter->restore();
    }
}

} // namespace velkaris
