#pragma once

// Reads the QR codes in a picture (a photo or screenshot of a code), for
// computers without a camera: the texts of every code found, in the order the
// reader reports them.

#include <QImage>
#include <QStringList>

namespace velkaris {

class QrCodeImageReader {
public:
    // The codes' contents as UTF-8 text; empty when the picture holds none.
    static QStringList read(const QImage& image);
};

} // namespace velkaris
