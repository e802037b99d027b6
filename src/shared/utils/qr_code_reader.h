#pragma once

// Reads the QR codes in a picture (a camera frame, an opened image file).
// Their bytes come back as they were encoded: the reader is told to leave
// them binary, or it would take UTF-8 for another character set.

#include <QByteArray>
#include <QImage>

#include <vector>

namespace velkaris {

class QrCodeReader {
public:
    // The data of every QR code found, in the reader's order.
    static std::vector<QByteArray> read(const QImage& image);
};

} // namespace velkaris
