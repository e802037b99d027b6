/*
 * Encodes the bytes at the low correction level and paints the symbol inside the margin; empty
 * data or a failed encoding gives nullopt.
 */
#include "shared/utils/qr_code_image.h"

#include "shared/utils/qr_code_matrix.h"

#include <QPainter>

namespace velkaris {

std::optional<QImage> QrCodeImage::render(const QByteArray& data, int width, int margin) {
    // Width 40 with margin 20 leaves no pixels for the code.
    if (data.isEmpty() || width <= 2 * margin)
        return std::nullopt;
    const auto code = QrCodeMatrix::encode(data, QrCodeMatrix::ErrorCorrection::low);
    if (!code)
        return std::nullopt;
    QImage image(width, width, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    code->paint(painter, QRectF(margin, margin, width - 2 * margin, width - 2 * margin), Qt::black);
    painter.end();
    return image;
}

} // namespace velkaris
