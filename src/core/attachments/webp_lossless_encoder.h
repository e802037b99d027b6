#pragma once

// Writes a picture as lossless WebP with exact pixels (the colour of fully
// transparent pixels is kept too) and carries EXIF and ICC data over into the
// file's "EXIF" and "ICCP" chunks. Qt's WebP writer can do neither.

#include <QByteArray>
#include <QImage>

namespace velkaris {

class WebPLosslessEncoder {
public:
    // libwebp's lossless effort preset (0 fastest .. 9 smallest). The pixels
    // are identical at every level; higher levels only compress harder. Level 1
    // keeps a 1200-pixel photo well inside a second (level 3 doubles the time
    // for 9 % smaller files).
    static constexpr int kDefaultEffort = 1;

    // An empty result means the picture could not be encoded.
    static QByteArray encode(const QImage& image, const QByteArray& exif = {}, const QByteArray& icc = {},
                             int effort = kDefaultEffort);
};

} // namespace velkaris
