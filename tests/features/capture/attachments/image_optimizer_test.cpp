// The picture optimiser: lossless WebP within 1200 pixels, metadata kept,
// animations and non-pictures left alone.

#include "features/capture/data/image_attachment_optimizer.h"
#include "features/capture/data/image_metadata.h"
#include "support/test_support.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <webp/decode.h>

namespace velkaris {
namespace {

using test::syncWait;

// Decodes a WebP with libwebp itself (exact straight RGBA) and says whether it is lossless.
struct DecodedWebp {
    // Stays null when decoding fails, so the comparison with a real picture in a test fails
    // instead of crashing.
    QImage image;
    bool lossless = false;
};

DecodedWebp decodeWebp(const QByteArray& bytes) {
    DecodedWebp out;
    WebPBitstreamFeatures features;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // Data libwebp cannot parse returns the defaults, a null image and lossless false. Both
    // expectations in the calling test then fail, so a damaged result cannot pass unnoticed.
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK) return out;
    // libwebp reports 1 for a lossy bitstream, 2 for a lossless one and 0 for undefined or mixed.
    out.lossless = features.format == 2;
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(data, size_t(bytes.size()), &w, &h);
    if (rgba == nullptr) return out;
    // This QImage only wraps libwebp's buffer, with four bytes per pixel as the stride. The copy()
    // gives the result its own memory; without it the image would point at freed memory after
    // WebPFree.
    out.image = QImage(rgba, w, h, w * 4, QImage::Format_RGBA8888).copy();
    WebPFree(rgba);
    return out;
}

TEST(ImageOptimizer, LargeJpegBecomesLosslessWebpWithMetadata) {
    // The width is twice the limit, so both sides are halved: 2400 x 1600 becomes 1200 x 800 and
    // the aspect ratio holds.
    const QImage photo = test::photoLike(2400, 1600);
    const QByteArray jpeg = test::jpegWithMetadata(photo, test::sampleExif(), test::sampleIcc());
    ASSERT_EQ(ImageMetadata::read(jpeg).icc, test::sampleIcc()); // the fixture carries both blocks

    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(jpeg));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->width, 1200);
    EXPECT_EQ(result->height, 800);

    const ImageMetadata kept = ImageMetadata::read(result->bytes);
    EXPECT_EQ(kept.exif, test::sampleExif());
    EXPECT_EQ(kept.icc, test::sampleIcc());

    // Exactly the resized pixels: decode the JPEG, resize, compare.
    QImage expected = QImage::fromData(jpeg).scaled(1200, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // decodeWebp returns RGBA8888 without a colour space, so the expected picture is brought to
    // the same form. Otherwise the comparison could fail on the format or the profile although the
    // pixels agree.
    expected = expected.convertToFormat(QImage::Format_RGBA8888);
    expected.setColorSpace(QColorSpace());
    const DecodedWebp decoded = decodeWebp(result->bytes);
    EXPECT_TRUE(decoded.lossless);
    EXPECT_EQ(decoded.image, expected);
}

TEST(ImageOptimizer, PictureWithinLimitIsReencodedWithExactPixels) {
    // Straight alpha in the same format that decodeWebp returns, so the two images compare
    // directly. A premultiplied format would lose the colour of the transparent row before the
    // optimiser saw it.
    QImage png(800, 600, QImage::Format_RGBA8888);
    png.fill(QColor(10, 200, 30, 255));
    // Fully transparent pixels keep their colour: nothing is premultiplied away.
    for (int x = 0; x < 800; ++x) png.setPixelColor(x, 0, QColor(250, 5, 77, 0));
    const auto result = syncWait(ImageAttachmentOptimizer().optimizeBytes(test::encoded(png, "PNG")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(QSize(result->width, result->height), QSize(800, 600));
    const DecodedWebp decoded = decodeWebp(result->bytes);
    EXPECT_TRUE(decoded.lossless);
    EXPECT_EQ(decoded.image, png);
    // The source carries no Exif block, and the optimiser must not add one.
    EXPECT_TRUE(ImageMetadata::read(result->bytes).exif.isEmpty());
}

TEST(ImageOptimizer, LeavesNonPicturesAndAnimationsAlone) {
    const ImageAttachmentOptimizer optimizer;
    // An empty optional means there is no optimised version; unreadable or empty input is reported
    // this way and not by an exception.
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes("%PDF-1.4 not a picture")).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(QByteArray())).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(test::animatedGif())).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeBytes(test::animatedWebp())).has_value());
    // A single frame of either format is optimised as usual.
    QImage still(40, 30, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    // This WebP is small already and still gets a result: optimizeBytes does not itself skip such
    // input. That question is put separately through isAlreadyOptimal.
    EXPECT_TRUE(syncWait(optimizer.optimizeBytes(test::encoded(still, "WEBP"))).has_value());
    EXPECT_FALSE(syncWait(optimizer.optimizeFile("/nonexistent/photo.jpg")).has_value());
}

TEST(ImageOptimizer, ReadDimensionsAndAlreadyOptimal) {
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::yellow);
    const QByteArray webp = test::encoded(small, "WEBP");
    EXPECT_EQ(ImageAttachmentOptimizer::readDimensions(webp), QSize(300, 200));
    EXPECT_FALSE(ImageAttachmentOptimizer::readDimensions("plain text").has_value());

    EXPECT_TRUE(ImageAttachmentOptimizer::isAlreadyOptimal(webp, "image/webp"));
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(test::encoded(small, "PNG"), "image/png"));
    // Only the width exceeds 1200 here, which shows that one long side is enough to need
    // optimising.
    QImage wide(1300, 10, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(test::encoded(wide, "WEBP"), "image/webp"));
    // The type still says WebP and the file header is intact, but the picture data is cut off
    // after 40 bytes, so neither the type nor the header is enough.
    EXPECT_FALSE(ImageAttachmentOptimizer::isAlreadyOptimal(webp.left(40), "image/webp")); // does not decode
}

TEST(ImageMetadata, ReadsPngChunks) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    // Qt's PNG writer embeds the profile of the colour space in the file, compressed, so the
    // reader has to unpack it before the bytes can equal iccProfile().
    png.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QByteArray bytes = test::encoded(png, "PNG");
    EXPECT_EQ(ImageMetadata::read(bytes).icc, QColorSpace(QColorSpace::DisplayP3).iccProfile());
    EXPECT_FALSE(ImageMetadata::read(bytes).animated);
    EXPECT_TRUE(ImageMetadata::read(test::animatedWebp()).animated);
}

} // namespace
} // namespace velkaris
