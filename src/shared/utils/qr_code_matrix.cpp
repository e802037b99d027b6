/*
 * Encodes bytes with libqrencode into a square grid of dark and light flags that is independent of
 * the library's memory, then draws that grid into a new image or through a caller's painter.
 * toImage only works out the sizes and leaves the drawing to paint.
 */
#include "shared/utils/qr_code_matrix.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace velkaris {

std::optional<QrCodeMatrix> QrCodeMatrix::encode(const QByteArray& data, ErrorCorrection level) {
    QRecLevel rec = QR_ECLEVEL_M;
    switch (level) {
    case ErrorCorrection::low: rec = QR_ECLEVEL_L; break;
    case ErrorCorrection::medium: rec = QR_ECLEVEL_M; break;
    case ErrorCorrection::quartile: rec = QR_ECLEVEL_Q; break;
    case ErrorCorrection::high: rec = QR_ECLEVEL_H; break;
    }
    // Version 0 lets the encoder pick the smallest symbol that holds the data.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, rec),
        &QRcode_free);
    if (!code) return std::nullopt;
    QrCodeMatrix m;
    m.m_size = code->width;
    m.m_modules.resize(std::size_t(code->width) * std::size_t(code->width));
    // Only the lowest bit of a libqrencode byte tells dark from light; the higher bits describe
    // the module's role, so 0x03 is dark and 0x02 light.
    for (std::size_t i = 0; i < m.m_modules.size(); ++i) m.m_modules[i] = (code->data[i] & 1) != 0;
    return m;
}

QImage QrCodeMatrix::toImage(int modulePixels, int quietModules) const {
    // 21 modules with 4 quiet ones per side at 10 pixels make 290: 210 for the code, offset by 40.
    const int side = (m_size + 2 * quietModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double inner = double(m_size * modulePixels);
    const double offset = double(quietModules * modulePixels);
    paint(painter, QRectF(offset, offset, inner, inner), Qt::black);
    return image;
}

void QrCodeMatrix::paint(QPainter& painter, const QRectF& target, const QColor& color) const {
    if (m_size == 0) return;
    // Taken from the width alone, so modules stay square even when the target is not.
    const double module = target.width() / m_size;
    // One path of all dark modules: neighbouring squares share edges, so no
    // hairline seams appear between them at any scale.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < m_size; ++y) {
        int x = 0;
        while (x < m_size) {
            if (!isDark(x, y)) {
                ++x;
                continue;
            }
            // A run of dark modules becomes one rectangle: dark at 2, 3 and 4 gives start 2 and a
            // width of 3 modules.
            const int start = x;
            while (x < m_size && isDark(x, y)) ++x;
            path.addRect(QRectF(target.left() + start * module, target.top() + y * module, (x - start) * module,
                                module));
        }
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace velkaris
