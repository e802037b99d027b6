#include "shared/widgets/banded_scroll_bar_style.h"

#include "shared/widgets/raster_bands.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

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
    // A list's bar changes height as rows above it come and go: the last
    // few grooves are kept.
    for (auto it = m_grooves.begin(); it != m_grooves.end(); ++it) {
        if (it->first == key) {
            std::rotate(m_grooves.begin(), it, it + 1);
            return m_grooves.front().second;
        }
    }
    QStyleOptionSlider groove = sliderOptionOf(option);
    groove.rect.moveTopLeft(QPoint(0, 0));
    groove.subControls = SC_ScrollBarGroove;
    QImage image = paintImageInBands(option.rect.size(), ratio, kSpansPerLine, [&](QPainter& painter) {
        QProxyStyle::drawComplexControl(CC_ScrollBar, &groove, &painter, widget);
    });
    // Copying the groove gives the same pixels only where it covers
    // whatever lies below.
    for (int y = 0; y < image.height() && !image.isNull(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                image = QImage();
                break;
            }
        }
    }
    if (m_grooves.size() == kKeptGrooves)
        m_grooves.pop_back();
    m_grooves.insert(m_grooves.begin(), {key, std::move(image)});
    return m_grooves.front().second;
}

int BandedScrollBarStyle::bandHeight(qreal ratio) {
    return std::max(1, int(bandDeviceLines(kSpansPerLine) / std::max(ratio, 1e-3)));
}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    const QRect area = option->rect;
    // What a unit is on the device painted on (a picture of the bar may be
    // drawn at another ratio than the screen's).
    const qreal ratio = deviceLinesPerUnit(*painter);
    if (control != CC_ScrollBar || area.height() <= bandHeight(ratio) ||
        !(option->subControls & SC_ScrollBarGroove)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A copy of the groove lands on the same pixels only where the bar
    // starts and ends on whole device pixels (not so at some fractional
    // ratios), and the style's edge lines only come out the same in bands
    // there: elsewhere the bar is drawn as the style draws it.
    const QTransform toDevice = painter->deviceTransform();
    const QRectF onDevice = toDevice.mapRect(QRectF(area));
    const bool onWholePixels = toDevice.type() <= QTransform::TxScale && QRectF(onDevice.toRect()) == onDevice;
    static const QImage none;
    const QImage& groove = onWholePixels ? grooveImage(*option, ratio, widget) : none;
    if (groove.isNull()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionSlider rest = sliderOptionOf(*option);
    rest.subControls &= ~SubControls(SC_ScrollBarGroove);
    // Over the groove the style draws the handle and the buttons; a band
    // away from them only needs its rows of the groove.
    QRect drawnOver;
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarAddLine, SC_ScrollBarSubLine,
                                  SC_ScrollBarFirst, SC_ScrollBarLast}) {
        if (rest.subControls & part)
            drawnOver |= proxy()->subControlRect(CC_ScrollBar, &rest, part, widget);
    }
    paintInBands(*painter, area, kSpansPerLine, [&](const QRectF& band) {
        // Only the band's rows of the groove: the engine splits a copy by
        // the rows it is given, whatever the clip leaves of them.
        const QRectF target = band & QRectF(area);
        const QRectF rows(target.topLeft() - QPointF(area.topLeft()), target.size());
        painter->drawImage(target, groove, QRectF(rows.topLeft() * ratio, rows.size() * ratio));
        if (target.intersects(QRectF(drawnOver)))
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    });
}

} // namespace velkaris
