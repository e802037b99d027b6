/*
 * Turns the picture into packed 8-bit gray, hands it to a zbar scanner limited to QR codes, and
 * collects each symbol's bytes as UTF-8 text. A null image, a failed scan or one that finds
 * nothing gives an empty list.
 */
#include "shared/utils/qr_code_image_reader.h"

#include <zbar.h>

#include <memory>

namespace velkaris {

QStringList QrCodeImageReader::read(const QImage& image) {
    QStringList texts;
    if (image.isNull()) return texts;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width();
    const int height = gray.height();
    // zbar wants tightly packed rows; QImage pads each row to 4 bytes.
    QByteArray pixels(qsizetype(width) * height, Qt::Uninitialized);
    // A gray image 5 pixels wide has 8-byte scan lines, so copying it as one block would skew the
    // rows.
    for (int y = 0; y < height; ++y)
        memcpy(pixels.data() + qsizetype(y) * width, gray.constScanLine(y), std::size_t(width));

    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
    // ZBAR_NONE addresses every symbology, so switching all off has to come before QR is switched
    // on.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Without the binary setting zbar guesses a text encoding and turns UTF-8
    // into other scripts; the bytes are taken as they are and read as UTF-8.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> frame(zbar::zbar_image_create(),
                                                                                   &zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), unsigned(width), unsigned(height));
    // With a null cleanup handler zbar does not free the buffer: `pixels` owns it, and being
    // declared before `frame` it outlives it.
    zbar::zbar_image_set_data(frame.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0) return texts;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        // Read by length, since binary content may hold zero bytes.
        const char* data = zbar::zbar_symbol_get_data(symbol);
        const unsigned length = zbar::zbar_symbol_get_data_length(symbol);
        texts << QString::fromUtf8(data, qsizetype(length));
    }
    return texts;
}

} // namespace velkaris
