#pragma once

// A QR code drawn as a picture: the smallest version that holds the bytes,
// 8-bit data (case kept: JSON must not be upper-cased as alphanumeric mode
// would), error correction level L, black square modules on white with a
// white quiet margin.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace velkaris {

class QrCodeImage {
public:
    // `width` pixels square including the `margin` on every side; none when
    // the bytes do not fit in a QR code.
    static std::optional<QImage> render(const QByteArray& data, int width, int margin);
};

} // namespace velkaris
