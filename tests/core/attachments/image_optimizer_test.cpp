// The picture optimiser: lossless WebP within 1200 pixels, metadata kept,
// animations and non-pictures left alone.

#include "core/attachments/image_attachment_optimizer.h"
#include "core/attachments/image_metadata.h"
#include "support/test_support.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

namespace velkaris {
namespace {

using test::syncWait;

// Decodes a WebP with libwebp itself (exact straight RGBA) and says whether it is lossless.
struct DecodedWebp {
    // Stays null when the header or the pixels cannot be decoded, so a comparison with a real
    // picture fails.
    QImage image;
    bool lossless = false;
};

DecodedWebp decodeWebp(const QByteArray& bytes) {
    DecodedWebp out;
    WebPBitstreamFeatures features;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK) return out;
    // In libwebp's features, format 1 is lossy and 2 is lossless; 0 means undefined or mixed.
    out.lossless = features.format == 2;
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(data, size_t(bytes.size()), &w, &h);
    if (rgba == nullptr) return out;
    // A QImage built on a foreign buffer does not own it. copy() takes the pixels over before
    // WebPFree releases them; without it the image would point at freed memory.
    out.image = QImage(rgba, w, h, w * 4, QImage::Format_RGBA8888).copy();
    WebPFree(rgba);
    return out;
}

TEST(ImageOptimizer, LargeJpegBecomesLosslessWebpWithMetadata) {
    // Turned, 2400x1600 becomes 1600x2400; halving it to meet the 1200 limit gives 800x1200.
    const QImage photo = test::photoLike(2400, 1600);
    const QByteArray jpeg = test::jpegWithMetadata(photo, test::sampleExif(), test::sampleIcc());
    // The fixture splits the profile over two APP2 segments, so equality also shows that read
    // joins them in order.
    ASSERT_EQ(ImageMetadata::read(jpeg).icc, test::sampleIcc()); // the fixture carries both blocks

    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(jpeg));
    ASSERT_TRUE(result.has_value());
    // The camera stored it turned (orientation 6): it is kept upright.
    EXPECT_EQ(result->width, 800);
    EXPECT_EQ(result->height, 1200);

    const ImageMetadata kept = ImageMetadata::read(result->bytes);
    EXPECT_EQ(kept.exif, test::exifWithOrientation(1));
    EXPECT_EQ(kept.icc, test::sampleIcc());

    // Exactly the turned and resized pixels: decode the JPEG as stored, turn,
    // resize, compare.
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt must not apply orientation 6 itself: together with the explicit quarter turn below, the
    // picture would end up turned by 180 degrees.
    reader.setAutoTransform(false);
    // Orientation 6 asks for 90 degrees clockwise. The comparison is exact to the pixel, so the
    // steps follow one fixed order, turn first and then a smooth resize.
    QImage expected = reader.read().transformed(QTransform().rotate(90)).scaled(800, 1200, Qt::IgnoreAspectRatio,
                                                                               Qt::SmoothTransformation);
    // QImage equality needs matching formats, and decodeWebp returns RGBA8888.
    expected = expected.convertToFormat(QImage::Format_RGBA8888);
    // decodeWebp returns pixels without a colour space, so the profile read from the JPEG is
    // dropped here too.
    expected.setColorSpace(QColorSpace());
    const DecodedWebp decoded = decodeWebp(result->bytes);
    EXPECT_TRUE(decoded.lossless);
    EXPECT_EQ(decoded.image, expected);
}

// A photo as the user saw it: a red top-left corner, a green bottom-right one.
QImage uprightScene(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // Blue fills the rest, including the other two corners, so any wrong quarter or half turn puts
    // a different colour where red is expected.
    image.fill(QColor(30, 30, 200));
    QPainter p(&image);
    p.fillRect(0, 0, w / 3, h / 3, QColor(220, 20, 20));
    p.fillRect(w - w / 3, h - h / 3, w / 3, h / 3, QColor(20, 200, 20));
    return image;
}

// storedTurn undoes the turn that the orientation asks for, so the two add up to 360 degrees.
// Orientation 6 asks for 90 clockwise and pairs with 270; 8 asks for 270 and pairs with 90; 3
// pairs with 180. A new case must keep this sum.
struct OrientationCase {
    int orientation;
    qreal storedTurn; // how the camera turned the upright scene when it stored it
    bool bigEndian;
};

class PortraitPhotos : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(PortraitPhotos, AreStoredUprightWithOrientationOne) {
    const OrientationCase c = GetParam();
    const QImage upright = uprightScene(600, 900);
    const QImage stored = upright.transformed(QTransform().rotate(c.storedTurn));
    const QByteArray exif = test::exifWithOrientation(c.orientation, c.bigEndian);
    const QByteArray jpeg = test::jpegWithMetadata(stored, exif, test::sampleIcc());
    // Checks the fixture first: if the tag could not be read in this byte order, the later
    // failures would point at the optimiser instead.
    ASSERT_EQ(ImageMetadata::exifOrientation(ImageMetadata::read(jpeg).exif), c.orientation);

    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(jpeg));
    ASSERT_TRUE(result.has_value());
    // Both sides are within 1200, so nothing is scaled. A missed turn would show here as 900x600
    // for orientations 6 and 8. Orientation 3 keeps its size either way, and only the corner
    // colours below reveal it.
    EXPECT_EQ(QSize(result->width, result->height), QSize(600, 900));
    const QImage shown = decodeWebp(result->bytes).image;
    // JPEG is lossy, so the colours come back slightly changed. A margin of 40 per channel absorbs
    // that and still separates the areas: red and blue differ by 190 in the red channel.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    // The corner blocks are a third of each side, 200x300 here, so the sample points lie well
    // inside them, away from blurred edges. The third point, top right, must be background.
    EXPECT_TRUE(near(shown.pixelColor(50, 50), QColor(220, 20, 20))) << shown.pixelColor(50, 50).name().toStdString();
    EXPECT_TRUE(near(shown.pixelColor(550, 850), QColor(20, 200, 20)));
    EXPECT_TRUE(near(shown.pixelColor(550, 50), QColor(30, 30, 200)));

    // The rest of the metadata travels along; only the orientation is reset.
    const ImageMetadata kept = ImageMetadata::read(result->bytes);
    // Passing the byte order on shows that the orientation is rewritten in the order the block
    // already uses, not converted.
    EXPECT_EQ(kept.exif, test::exifWithOrientation(1, c.bigEndian));
    EXPECT_EQ(kept.icc, test::sampleIcc());
    // Stored so, the picture needs no further work.
    EXPECT_TRUE(ImageAttachmentOptimizer::isAlreadyOptimal(result->bytes, "image/webp"));
}

INSTANTIATE_TEST_SUITE_P(Orientations, PortraitPhotos,
                         ::testing::Values(OrientationCase{3, 180, false}, OrientationCase{6, 270, false},
                                           OrientationCase{8, 90, false}, OrientationCase{6, 270, true}),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. Orientation 6 appears twice, so the suffix keeps the
                             // two apart.
                             return "orientation" + std::to_string(info.param.orientation) +
                                    (info.param.bigEndian ? "_big_endian" : "");
                         });

TEST(ImageOptimizer, AStoredWebpWithATurnIsNotAlreadyOptimal) {
    // What earlier versions stored: unturned pixels, the camera's orientation beside them.
    const QImage stored = uprightScene(90, 60);
    QImage rgba = stored.convertToFormat(QImage::Format_RGBA8888);
    WebPData pixels{nullptr, 0};
    uint8_t* out = nullptr;
    // The encoder allocates the output and returns 0 on failure. The bytes are copied into plain
    // before WebPFree gives the buffer back.
    const size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), 90, 60, int(rgba.bytesPerLine()), &out);
    ASSERT_GT(size, 0u);
    QByteArray plain(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    WebPMux* mux = WebPMuxNew();
    const WebPData image{reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size())};
    // The last argument, 1, makes the mux keep its own copy of the data; the same holds for the
    // EXIF chunk below.
    WebPMuxSetImage(mux, &image, 1);
    const QByteArray exif = test::exifWithOrientation(6);
    const WebPData exifData{reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size())};
    WebPMuxSetChunk(mux, "EXIF", &exifData, 1);
    WebPMuxAssemble(mux, &pixels);
    // Copied out before WebPDataClear, which frees the buffer that WebPMuxAssemble allocated.
    const QByteArray turned(reinterpret_cast<const char*>(pixels.bytes), qsizetype(pixels.size));
    WebPDataClear(&pixels);
    WebPMuxDelete(mux);

    // At 90x60 the file is already a lossless WebP within the limit, so the orientation of 6 alone
    // makes it count as unfinished.
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(turned, "image/webp"));
    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(turned));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(QSize(result->width, result->height), QSize(60, 90));
    // Optimising reaches a settled state: its own output is accepted, so a repeated pass has no
    // reason to convert it again.
    EXPECT_TRUE(ImageAttachmentOptimizer::isAlreadyOptimal(result->bytes, "image/webp"));
}

TEST(ImageOptimizer, PictureWithinLimitIsReencodedWithExactPixels) {
    QImage png(800, 600, QImage::Format_RGBA8888);
    png.fill(QColor(10, 200, 30, 255));
    // Fully transparent pixels keep their colour: nothing is premultiplied away.
    for (int x = 0; x < 800; ++x) png.setPixelColor(x, 0, QColor(250, 5, 77, 0));
    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(test::encoded(png, "PNG")));
    ASSERT_TRUE(result.has_value());
    // 800x600 is below the limit, and the picture is not enlarged to reach it.
    EXPECT_EQ(QSize(result->width, result->height), QSize(800, 600));
    const DecodedWebp decoded = decodeWebp(result->bytes);
    EXPECT_TRUE(decoded.lossless);
    // Row 0 is the hard part. Premultiplied with alpha 0, (250, 5, 77) would turn into (0, 0, 0),
    // and libwebp may also change colours under full transparency unless its exact option is set.
    EXPECT_EQ(decoded.image, png);
    // A source without EXIF does not gain a block just to state orientation 1.
    EXPECT_TRUE(ImageMetadata::read(result->bytes).exif.isEmpty());
}

TEST(ImageOptimizer, LeavesNonPicturesAndAnimationsAlone) {
    const ImageAttachmentOptimizer optimizer;
    // Input that is not to be optimised gives an empty optional, not an exception, so a caller can
    // keep the original bytes.
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes("%PDF-1.4 not a picture")).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(QByteArray())).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(test::animatedGif())).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(test::animatedWebp())).has_value());
    // A single frame of either format is optimised as usual.
    QImage still(40, 30, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    EXPECT_TRUE(syncWait(optimizer.optimizeBytes(test::encoded(still, "WEBP"))).has_value());
    // An unreadable path is answered the same way; reporting the missing file is left to the
    // caller.
    EXPECT_FALSE(syncWait(optimizer.optimizeFile("/nonexistent/photo.jpg")).has_value());
}

TEST(ImageOptimizer, ReadDimensionsAndAlreadyOptimal) {
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::yellow);
    const QByteArray webp = test::encoded(small, "WEBP");
    EXPECT_EQ(ImageAttachmentOptimizer::readDimensions(webp), QSize(300, 200));
    EXPECT_FALSE(ImageAttachmentOptimizer::readDimensions("plain text").has_value());

    EXPECT_TRUE(ImageAttachmentOptimizer::isAlreadyOptimal(webp, "image/webp"));
    // Same picture and size as above, so only the format makes the difference.
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(test::encoded(small, "PNG"), "image/png"));
    // One side over 1200 is enough, however short the other is.
    QImage wide(1300, 10, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(test::encoded(wide, "WEBP"), "image/webp"));
    // The first 40 bytes still begin like a WebP, so looking at the start of the file is not
    // enough to accept it.
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(webp.left(40), "image/webp")); // does not decode
}

TEST(ImageMetadata, ReadsPngChunks) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    png.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QByteArray bytes = test::encoded(png, "PNG");
    // PNG stores the profile compressed, so equality with the raw profile shows that read unpacks
    // it.
    EXPECT_EQ(ImageMetadata::read(bytes).icc, QColorSpace(QColorSpace::DisplayP3).iccProfile());
    EXPECT_FALSE(ImageMetadata::read(bytes).animated);
    EXPECT_TRUE(ImageMetadata::read(test::animatedWebp()).animated);
}

} // namespace
} // namespace velkaris
