#pragma once

// Pictures built in the tests, so each fixture shows exactly what it checks.

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <webp/encode.h>
#include <webp/mux.h>

namespace velkaris::test {

// A TIFF block with two entries, Orientation and Software ("cam"), in
// either byte order.
inline QByteArray exifWithOrientation(int orientation, bool bigEndian = false) {
    QByteArray b;
    const auto u16 = [&](int v) {
        if (bigEndian) b.append(char(v >> 8)).append(char(v & 0xFF));
        else b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto u32 = [&](quint32 v) {
        if (bigEndian) { u16(int(v >> 16)); u16(int(v & 0xFFFF)); }
        else { u16(int(v & 0xFFFF)); u16(int(v >> 16)); }
    };
    b.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    u16(2);
    u16(0x0112); u16(3); u32(1); u16(orientation); u16(0); // Orientation, SHORT
    u16(0x0131); u16(2); u32(4); b.append("cam", 4);        // Software, ASCII "cam\0"
    u32(0);
    return b;
}

// What a phone writes for a picture taken upright.
inline QByteArray sampleExif() { return exifWithOrientation(6); }

inline QByteArray sampleIcc() { return QColorSpace(QColorSpace::DisplayP3).iccProfile(); }

// A photo-like picture: gradients, shapes and some noise.
inline QImage photoLike(int w, int h, quint32 seed = 7) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + n) & 0xFF, (y * 255 / h + n) & 0xFF, ((x + y) * 255 / (w + h) + n) & 0xFF);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 60));
    p.drawEllipse(QRectF(w * 0.2, h * 0.2, w * 0.3, h * 0.4));
    return image;
}

inline QByteArray segment(quint8 marker, const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    QByteArray out;
    out.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return out + payload;
}

// A JPEG with an EXIF segment and the ICC profile split over two APP2 segments.
inline QByteArray jpegWithMetadata(const QImage& image, const QByteArray& exif, const QByteArray& icc) {
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    QImage untagged = image;
    untagged.setColorSpace(QColorSpace());
    untagged.save(&buffer, "JPEG", 92);
    QByteArray head = segment(0xE1, QByteArray("Exif\0\0", 6) + exif);
    const qsizetype half = icc.size() / 2;
    head += segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x02", 14) + icc.left(half));
    head += segment(0xE2, QByteArray("ICC_PROFILE\0\x02\x02", 14) + icc.mid(half));
    return plain.left(2) + head + plain.mid(2);
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Two 1x1 frames; Qt cannot write GIF, so the bytes are spelled out.
inline QByteArray animatedGif() {
    const QByteArray frame("\x21\xF9\x04\x00\x0A\x00\x00\x00"  // graphic control: 0.1 s
                           "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00" // image descriptor 1x1
                           "\x02\x02\x44\x01\x00",                    // LZW data
                           23);
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                      "\x00\x00\x00\xFF\xFF\xFF"
                      "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00",
                      38) +
           frame + frame + QByteArray(";");
}

// Two frames of 16x16 through libwebp's animation encoder.
inline QByteArray animatedWebp() {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(16, 16, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        QImage frame(16, 16, QImage::Format_RGBA8888);
        frame.fill(colour);
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = 16;
        pic.height = 16;
        WebPPictureImportRGBA(&pic, frame.constBits(), int(frame.bytesPerLine()));
        WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    QByteArray out(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

} // namespace velkaris::test
