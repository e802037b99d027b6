#pragma once

// The parts of a picture file that decoding drops but the stored copy must
// keep: the EXIF block (camera, date, orientation) and the ICC colour profile,
// both as raw bytes, plus whether the file holds an animation. Reads JPEG, PNG
// and WebP containers; other formats give empty fields.

#include <QByteArray>

namespace velkaris {

struct ImageMetadata {
    // The EXIF payload starting at its TIFF header ("II*\0" or "MM\0*"), the
    // form the WebP "EXIF" chunk holds.
    QByteArray exif;
    QByteArray icc;
    // An APNG or an animated WebP (GIF frames are counted by the decoder).
    bool animated = false;

    static ImageMetadata read(const QByteArray& bytes);

    // The EXIF orientation (1 to 8) of a TIFF-headed EXIF block; 1 when the
    // block has none or it cannot be read.
    static int exifOrientation(const QByteArray& exif);
    // The block with its orientation entry set to `orientation`; unchanged
    // when it has no such entry.
    static QByteArray withExifOrientation(const QByteArray& exif, int orientation);
};

} // namespace velkaris
