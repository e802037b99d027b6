/*
 * Copies an image into one tight buffer of 8-bit grey, hands it to a zbar scanner set up for QR
 * codes alone and collects the bytes of the symbols found. Nothing is kept between calls. A null
 * image, a failed scan and a picture without codes give the same empty list.
 */
#include "shared/utils/qr_code_reader.h"

#include <zbar.h>

#include <memory>

namespace velkaris {

std::vector<QByteArray> QrCodeReader::read(const QImage& image) {
    std::vector<QByteArray> out;
    if (image.isNull())
        return out;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // One tight row after another, as the reader's Y800 format wants them.
    QByteArray pixels(qsizetype(w) * h, Qt::Uninitialized);
    // QImage pads its rows to four bytes, so a picture 5 pixels wide has rows 8 bytes apart;
    // copying just w bytes of each drops the padding.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + qsizetype(y) * w, gray.constScanLine(y), static_cast<std::size_t>(w));

    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
    // Everything is switched off first and QR turned on after it; the other way round, QR would be
    // off too.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> frame(zbar::zbar_image_create(),
                                                                                  &zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), static_cast<unsigned>(w), static_cast<unsigned>(h));
    // The pixels stay ours: no cleanup handler.
    zbar::zbar_image_set_data(frame.get(), pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return out;
    // The symbols belong to the frame, which goes when this returns, so their bytes are copied out
    // here.
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(frame.get()); s;
         s = zbar::zbar_symbol_next(s))
        if (zbar::zbar_symbol_get_type(s) == zbar::ZBAR_QRCODE)
            out.emplace_back(zbar::zbar_symbol_get_data(s), static_cast<qsizetype>(zbar::zbar_symbol_get_data_length(s)));
    return out;
}

} // namespace velkaris
