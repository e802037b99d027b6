#include "shared/utils/qr_code_image.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace velkaris {

std::optional<QImage> QrCodeImage::render(const QByteArray& data, int width, int margin) {
    if (data.isEmpty() || width <= 2 * margin)
        return std::nullopt;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    const int modules = code->width;
    const double module = double(width - 2 * margin) / modules;
    QImage image(width, width, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 0x01)
                painter.drawRect(QRectF(margin + x * module, margin + y * module, module, module));
    painter.end();
    return image;
}

} // namespace velkaris
