/*
 * Encodes a QImage to lossless WebP bytes in two stages. libwebp's encoder first produces a plain
 * file in memory; its mux API then rebuilds that file with the metadata chunks, a stage skipped
 * when there is no metadata. Either stage reports failure as an empty array, so a chunk that
 * cannot be added costs the whole result and not just the metadata.
 */
#include "core/attachments/webp_lossless_encoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

namespace velkaris {

namespace {

QByteArray encodePixels(const QImage& image, int effort) {
    WebPConfig config;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, effort)) return {};
    config.lossless = 1;
    // Without this the encoder may change the colour under fully transparent pixels to compress
    // better.
    config.exact = 1;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) return {};

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return {};
    // Keeps the imported pixels as ARGB. Otherwise the import would convert them to subsampled YUV
    // and lose colour before the lossless encoder ran.
    picture.use_argb = 1;
    picture.width = image.width();
    picture.height = image.height();

    int imported = 0;
    if (image.hasAlphaChannel()) {
        // Straight (not premultiplied) alpha, so colours under transparency survive.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        imported = WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()));
    } else {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        // The stride is passed because QImage pads rows to four bytes: a 5-pixel RGB row holds 15
        // bytes but takes 16.
        imported = WebPPictureImportRGB(&picture, rgb.constBits(), int(rgb.bytesPerLine()));
    }
    if (!imported) {
        WebPPictureFree(&picture);
        return {};
    }

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    QByteArray out;
    // A deep copy, needed because WebPMemoryWriterClear() frees the writer's buffer below.
    if (ok) out = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    return out;
}

QByteArray addChunks(const QByteArray& webp, const QByteArray& exif, const QByteArray& icc) {
    WebPMux* mux = WebPMuxNew();
    if (mux == nullptr) return {};
    const WebPData image{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    // The final 1 makes the mux keep its own copy of the data.
    bool ok = WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK;
    if (ok && !icc.isEmpty()) {
        const WebPData chunk{reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size())};
        ok = WebPMuxSetChunk(mux, "ICCP", &chunk, 1) == WEBP_MUX_OK;
    }
    if (ok && !exif.isEmpty()) {
        const WebPData chunk{reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size())};
        ok = WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK;
    }
    QByteArray out;
    WebPData assembled;
    // Starts empty so that WebPDataClear() has nothing to free when assembling is skipped.
    WebPDataInit(&assembled);
    if (ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK) {
        out = QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    }
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

} // namespace

QByteArray WebPLosslessEncoder::encode(const QImage& image, const QByteArray& exif, const QByteArray& icc,
                                       int effort) {
    if (image.isNull() || image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION) return {};
    const QByteArray plain = encodePixels(image, effort);
    if (plain.isEmpty() || (exif.isEmpty() && icc.isEmpty())) return plain;
    return addChunks(plain, exif, icc);
}

} // namespace velkaris
