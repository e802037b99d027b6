/*
 * Splits tall painting into horizontal strips counted in device lines, either directly on a
 * painter or through a small scratch picture. Both routes take the strip height from
 * bandDeviceLines and run the caller's paint function once per strip, so that function must draw
 * the same thing each time.
 */
#include "shared/widgets/raster_bands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velkaris {

// Rounds down: 2 spans a line gives 95 / 2 = 47 lines, 3 gives 31. Zero or negative counts are
// treated as 1, and more than 95 still gives one line, so the loops below advance.
int bandDeviceLines(int spansPerLine) {
    return std::max(1, kUnsharedFillSpans / std::max(1, spansPerLine));
}

// With a quarter turn at scale 2, m22 is 0 and m12 carries the 2, so the length of both is still
// 2.
double deviceLinesPerUnit(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return std::hypot(t.m12(), t.m22());
}

void paintInBands(QPainter& painter, const QRect& area, int spansPerLine,
                  const std::function<void(const QRectF& band)>& paint) {
    const QTransform toDevice = painter.deviceTransform();
    // Strips need device y to depend on y alone and to grow with it; a rotated or upside-down
    // painter gets a single call.
    if (toDevice.type() > QTransform::TxScale || toDevice.m22() <= 0) {
        paint(QRectF(area));
        return;
    }
    const double scale = toDevice.m22();
    const double offset = toDevice.dy();
    const auto deviceY = [&](double y) { return y * scale + offset; };
    const auto unitY = [&](double line) { return (line - offset) / scale; };
    // The device lines the area touches, and those the painter may draw on.
    int first = int(std::floor(deviceY(area.top()) + 1e-6));
    int end = int(std::ceil(deviceY(area.top() + area.height()) - 1e-6));
    if (painter.hasClipping()) {
        const QRectF open = painter.clipBoundingRect();
        first = std::max(first, int(std::floor(deviceY(open.top()) + 1e-6)));
        end = std::min(end, int(std::ceil(deviceY(open.bottom()) - 1e-6)));
    }
    const int lines = bandDeviceLines(spansPerLine);
    for (int top = first; top < end; top += lines) {
        const double bandTop = unitY(top);
        const double bandBottom = unitY(std::min(top + lines, end));
        const QRectF band(area.left(), bandTop, area.width(), bandBottom - bandTop);
        // Each clip narrows the one before, so without the restore the second band would be left
        // with nothing to draw on.
        painter.save();
        // Wider than the area: its sides need not fall on whole pixels.
        painter.setClipRect(band.adjusted(-area.width() - 1, 0, area.width() + 1, 0), Qt::IntersectClip);
        paint(band);
        painter.restore();
    }
}

QImage paintImageInBands(const QSize& size, double ratio, int spansPerLine,
                         const std::function<void(QPainter& painter)>& paint) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    if (image.isNull())
        return image;
    const int lines = bandDeviceLines(spansPerLine);
    QImage band(image.width(), std::min(lines, image.height()), QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    const qsizetype lineBytes = image.bytesPerLine();
    for (int top = 0; top < image.height(); top += lines) {
        band.fill(Qt::transparent);
        {
            QPainter painter(&band);
            painter.translate(0, -top / ratio);
            paint(painter);
        }
        const int count = std::min(lines, image.height() - top);
        for (int y = 0; y < count; ++y)
            std::memcpy(image.scanLine(top + y), band.constScanLine(y), size_t(lineBytes));
    }
    return image;
}

} // namespace velkaris
