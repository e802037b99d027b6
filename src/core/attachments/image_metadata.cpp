/*
 * Walks the raw bytes of a JPEG, PNG or WebP file to collect its EXIF block, ICC profile and
 * animation flag without decoding pixels, and reads or rewrites the orientation inside such an
 * EXIF block. The leading bytes choose one container reader, which stops at the first malformed
 * piece and returns what it has gathered so far. Both orientation methods rely on one search for
 * the entry's position, so they agree on which blocks have one. The optimiser reads the
 * orientation, turns the pixels, then has the entry set to 1.
 */
#include "core/attachments/image_metadata.h"

#include <webp/demux.h>

#include <map>

namespace velkaris {

namespace {

// Callers must have checked that both bytes exist. The quint8 casts stop bytes from 0x80 up from
// being sign-extended into the result.
quint32 be16(const QByteArray& b, qsizetype at) {
    return (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]);
}

quint32 be32(const QByteArray& b, qsizetype at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// The lengths are explicit because a plain C string would end at the first zero byte and lose part
// of the signature.
const QByteArray kExifSignature("Exif\0\0", 6);
const QByteArray kIccSignature("ICC_PROFILE\0", 12);

// JPEG keeps EXIF in an APP1 segment and the ICC profile split over numbered
// APP2 segments (a segment holds at most 64 KiB), which are joined in order.
ImageMetadata readJpeg(const QByteArray& b) {
    ImageMetadata meta;
    std::map<int, QByteArray> iccParts;
    int iccCount = 0;
    // Starts just past the two-byte start-of-image marker.
    qsizetype pos = 2;
    while (pos + 4 <= b.size()) {
        if (quint8(b[pos]) != 0xFF) break;
        const quint8 marker = quint8(b[pos + 1]);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // These markers stand alone with no length field, so reading one would misinterpret the
        // bytes that follow.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break; // image data follows: no more metadata segments
        // The length counts its own two bytes but not the marker: at pos 2 with length 16, the
        // payload is 14 bytes from offset 6 and the next marker is at 20.
        const qsizetype length = be16(b, pos + 2);
        if (length < 2 || pos + 2 + length > b.size()) break;
        const QByteArray payload = b.mid(pos + 4, length - 2);
        // APP1 also carries other data such as XMP, hence the signature check; the first EXIF
        // segment wins.
        if (marker == 0xE1 && meta.exif.isEmpty() && payload.startsWith(kExifSignature)) {
            meta.exif = payload.mid(kExifSignature.size());
        } else if (marker == 0xE2 && payload.size() > kIccSignature.size() + 2 && payload.startsWith(kIccSignature)) {
            // Two bytes follow the signature: this part's number, counted from 1, and the total
            // number of parts.
            const int seq = quint8(payload[kIccSignature.size()]);
            iccCount = quint8(payload[kIccSignature.size() + 1]);
            iccParts[seq] = payload.mid(kIccSignature.size() + 2);
        }
        pos += 2 + length;
    }
    // The keys are distinct, so a matching size with first key 1 and last key iccCount proves that
    // no part is missing. An incomplete profile is dropped whole, as a joined fragment would be
    // unusable.
    if (iccCount > 0 && int(iccParts.size()) == iccCount && iccParts.begin()->first == 1 &&
        iccParts.rbegin()->first == iccCount) {
        for (const auto& [seq, part] : iccParts) meta.icc += part;
    }
    return meta;
}

// PNG: "eXIf" holds EXIF as is, "iCCP" a name, a method byte and the
// zlib-compressed profile; "acTL" marks an animated PNG.
ImageMetadata readPng(const QByteArray& b) {
    ImageMetadata meta;
    qsizetype pos = 8;
    // Each chunk has 12 bytes around its data: length, type and a trailing checksum, which is not
    // verified here.
    while (pos + 12 <= b.size()) {
        const qsizetype length = be32(b, pos);
        const QByteArray type = b.mid(pos + 4, 4);
        if (length < 0 || pos + 12 + length > b.size()) break;
        const QByteArray data = b.mid(pos + 8, length);
        if (type == "eXIf") {
            meta.exif = data;
        } else if (type == "iCCP") {
            const qsizetype nul = data.indexOf('\0');
            // Requires a non-empty name and method byte 0, the zlib method; the size test comes
            // first so that reading the method byte stays in range.
            if (nul > 0 && nul + 2 <= data.size() && data[nul + 1] == 0) {
                // qUncompress wants the expected size in front; it grows the
                // buffer itself when the guess is short.
                QByteArray framed(4, '\0');
                // Guesses four times the compressed size, written big-endian as qUncompress
                // expects: 500 bytes give 2000, stored as 00 00 07 D0. Data that cannot be
                // unpacked yields an empty profile.
                const quint32 guess = quint32(data.size() - nul - 2) * 4;
                framed[0] = char(guess >> 24);
                framed[1] = char(guess >> 16);
                framed[2] = char(guess >> 8);
                framed[3] = char(guess);
                framed += data.mid(nul + 2);
                meta.icc = qUncompress(framed);
            }
        } else if (type == "acTL" && data.size() >= 4) {
            // The first four bytes are the frame count; a single frame does not count as an
            // animation.
            meta.animated = be32(data, 0) > 1;
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + length;
    }
    return meta;
}

QByteArray webpChunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator it;
    QByteArray out;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it)) {
        // Copies the chunk, since the iterator only points into memory owned elsewhere and the
        // result must outlive it. Chunk numbers start at 1, so this is the first of its kind.
        out = QByteArray(reinterpret_cast<const char*>(it.chunk.bytes), qsizetype(it.chunk.size));
        WebPDemuxReleaseChunkIterator(&it);
    }
    return out;
}

ImageMetadata readWebp(const QByteArray& b) {
    ImageMetadata meta;
    // WebPData only borrows the bytes, so `b` must stay alive until the demuxer is deleted.
    WebPData data{reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return meta;
    const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    meta.animated = (flags & ANIMATION_FLAG) != 0 && WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT) > 1;
    if (flags & EXIF_FLAG) meta.exif = webpChunk(demux, "EXIF");
    if (flags & ICCP_FLAG) meta.icc = webpChunk(demux, "ICCP");
    WebPDemuxDelete(demux);
    // Some writers keep the "Exif\0\0" lead-in of JPEG inside the chunk.
    if (meta.exif.startsWith(kExifSignature)) meta.exif.remove(0, kExifSignature.size());
    return meta;
}

// Where IFD0's orientation entry keeps its value, and the block's byte order.
struct ExifOrientationSlot {
    // Stays -1 when there is no usable entry, which both callers test before touching the block.
    qsizetype valueAt = -1;
    bool littleEndian = true;
};

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kTiffShort = 3;

ExifOrientationSlot findOrientationSlot(const QByteArray& exif) {
    ExifOrientationSlot slot;
    if (exif.size() < 8) return slot;
    if (exif.startsWith("II*")) {
        slot.littleEndian = true;
    } else if (exif.startsWith(QByteArray("MM\0*", 4))) {
        slot.littleEndian = false;
    } else {
        return slot;
    }
    const auto u16 = [&](qsizetype at) -> quint32 {
        return slot.littleEndian ? (quint32(quint8(exif[at + 1])) << 8) | quint8(exif[at]) : be16(exif, at);
    };
    const auto u32 = [&](qsizetype at) -> quint32 {
        return slot.littleEndian ? (u16(at + 2) << 16) | u16(at) : be32(exif, at);
    };
    // Offsets count from the start of the block, whose header fills the first 8 bytes, so a
    // smaller offset would point into the header.
    const qsizetype ifd = qsizetype(u32(4));
    if (ifd < 8 || ifd + 2 > exif.size()) return slot;
    const qsizetype entries = qsizetype(u16(ifd));
    for (qsizetype i = 0; i < entries; ++i) {
        // Entries are 12 bytes after a two-byte count: with the directory at 8, the first entry is
        // at 10 and its value at 18.
        const qsizetype entry = ifd + 2 + i * 12;
        if (entry + 12 > exif.size()) break;
        if (u16(entry) != kOrientationTag) continue;
        // A single short sits in the first two bytes of the value field in either byte order. The
        // check of the whole entry above guarantees that valueAt + 1 is in range too.
        if (u16(entry + 2) == kTiffShort && u32(entry + 4) == 1) slot.valueAt = entry + 8;
        break;
    }
    return slot;
}

} // namespace

int ImageMetadata::exifOrientation(const QByteArray& exif) {
    const ExifOrientationSlot slot = findOrientationSlot(exif);
    if (slot.valueAt < 0) return 1;
    const int value = slot.littleEndian ? (int(quint8(exif[slot.valueAt + 1])) << 8) | quint8(exif[slot.valueAt])
                                        : int(be16(exif, slot.valueAt));
    // Values outside 1 to 8 count as upright, so callers need no case for them.
    return value >= 1 && value <= 8 ? value : 1;
}

QByteArray ImageMetadata::withExifOrientation(const QByteArray& exif, int orientation) {
    const ExifOrientationSlot slot = findOrientationSlot(exif);
    if (slot.valueAt < 0) return exif;
    QByteArray out = exif;
    const char high = char((orientation >> 8) & 0xFF);
    const char low = char(orientation & 0xFF);
    // Overwrites two bytes in place, so the block keeps its size and its internal offsets stay
    // valid. Changing 6 to 1 turns 06 00 into 01 00 in little-endian order, and 00 06 into 00 01
    // in big-endian order.
    out[slot.valueAt] = slot.littleEndian ? low : high;
    out[slot.valueAt + 1] = slot.littleEndian ? high : low;
    return out;
}

ImageMetadata ImageMetadata::read(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8")) return readJpeg(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return readPng(bytes);
    // Bytes 4 to 7 hold the RIFF size and are skipped, because RIFF also wraps formats other than
    // WebP and only the tag at 8 tells them apart.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return readWebp(bytes);
    return {};
}

} // namespace velkaris
