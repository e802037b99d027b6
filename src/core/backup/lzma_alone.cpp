/*
 * Compression writes the 13-byte head by hand and lets liblzma's raw encoder fill in the body
 * behind it; decompression hands the whole stream, head included, to liblzma's alone decoder. Both
 * loops offer all input at once with LZMA_FINISH and enlarge the output buffer whenever it is full
 * before the stream has ended. Failures that liblzma reports leave as LzmaStreamException with a
 * short text. All working state lives in locals, so calls do not affect each other.
 */
#include "core/backup/lzma_alone.h"

#include <lzma.h>

#include <algorithm>
#include <memory>

namespace velkaris {

namespace lzma_alone_detail {

// Frees the coder's memory on return and on throw alike. The guarded stream must outlive the
// guard, so the guard is declared after it in the same scope.
struct StreamGuard {
    lzma_stream* s;
    ~StreamGuard() { lzma_end(s); }
};

const char* describe(lzma_ret rc) {
    switch (rc) {
    case LZMA_MEM_ERROR:
        return "out of memory";
    case LZMA_MEMLIMIT_ERROR:
        return "the stream needs more memory than allowed";
    case LZMA_FORMAT_ERROR:
        return "not an LZMA stream";
    case LZMA_OPTIONS_ERROR:
        return "unsupported LZMA properties";
    case LZMA_DATA_ERROR:
        return "damaged LZMA data";
    case LZMA_BUF_ERROR:
        return "the LZMA stream ends early";
    default:
        return "LZMA failure";
    }
}

} // namespace lzma_alone_detail

QByteArray LzmaAlone::compress(const QByteArray& data) {
    lzma_options_lzma options;
    // liblzma returns true when it does not support the preset, so a nonzero result is the
    // failure.
    if (lzma_lzma_preset(&options, encoderPreset))
        throw LzmaStreamException("LZMA: preset unavailable");
    // These overrides must follow the preset call: it fills the options struct, dictionary size
    // included, and would overwrite them.
    options.dict_size = dictionaryBytes;
    options.depth = encoderDepth;
    options.nice_len = encoderNiceLength;
    options.ext_flags = 0; // no end marker: the head carries the length
    options.ext_size_low = 0;
    options.ext_size_high = 0;
    // The plain LZMA1 filter would write an end marker; the EXT variant obeys `ext_flags`. The
    // second entry ends the filter list.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_ret rc = lzma_raw_encoder(&strm, filters);
    if (rc != LZMA_OK)
        throw LzmaStreamException(std::string("LZMA encoder: ") + lzma_alone_detail::describe(rc));
    lzma_alone_detail::StreamGuard guard{&strm};

    // With lc 3, lp 0 and pb 2 the byte becomes (2 * 5 + 0) * 9 + 3 = 93, or 0x5D.
    std::uint8_t props = 0;
    // lc, lp and pb packed as the classic head has them.
    props = static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);

    const std::uint64_t length = static_cast<std::uint64_t>(data.size());
    QByteArray out;
    // Room for incompressible input plus the head; grows if ever needed.
    qsizetype capacity = headBytes + data.size() + data.size() / 64 + 1024;
    out.resize(capacity);
    // Valid only until the next resize, so the head is finished before the loop that may grow the
    // buffer.
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    o[0] = props;
    for (int i = 0; i < 4; ++i)
        o[1 + i] = static_cast<std::uint8_t>(dictionaryBytes >> (8 * i));
    // Lowest byte first: a length of 300 (0x012C) is stored as 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        o[5 + i] = static_cast<std::uint8_t>(length >> (8 * i));

    strm.next_in = reinterpret_cast<const std::uint8_t*>(data.constData());
    strm.avail_in = static_cast<std::size_t>(data.size());
    strm.next_out = o + headBytes;
    strm.avail_out = static_cast<std::size_t>(capacity - headBytes);
    for (;;) {
        rc = lzma_code(&strm, LZMA_FINISH);
        if (rc == LZMA_STREAM_END)
            break;
        if (rc != LZMA_OK)
            throw LzmaStreamException(std::string("LZMA encoder: ") + lzma_alone_detail::describe(rc));
        if (strm.avail_out == 0) {
            // Taken before the capacity doubles. Resizing may move the buffer, so `next_out` is
            // rebuilt from the new start plus this offset instead of being kept.
            const qsizetype used = capacity - static_cast<qsizetype>(strm.avail_out);
            capacity *= 2;
            out.resize(capacity);
            strm.next_out = reinterpret_cast<std::uint8_t*>(out.data()) + used;
            strm.avail_out = static_cast<std::size_t>(capacity - used);
        }
    }
    out.truncate(capacity - static_cast<qsizetype>(strm.avail_out));
    return out;
}

std::uint64_t LzmaAlone::claimedLength(const QByteArray& stream) {
    if (stream.size() < headBytes)
        return UINT64_MAX;
    std::uint64_t length = 0;
    // Runs from the highest byte down to undo the little-endian order: 2C 01 and six zeros give
    // 300 again. Eight FF bytes give UINT64_MAX, the same value as for a short stream.
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | static_cast<std::uint8_t>(stream[5 + i]);
    return length;
}

QByteArray LzmaAlone::decompress(const QByteArray& stream, std::uint64_t maxOutputBytes,
                                 std::uint64_t memoryLimit) {
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_ret rc = lzma_alone_decoder(&strm, memoryLimit);
    if (rc != LZMA_OK)
        throw LzmaStreamException(std::string("LZMA decoder: ") + lzma_alone_detail::describe(rc));
    lzma_alone_detail::StreamGuard guard{&strm};

    const std::uint64_t claimed = claimedLength(stream);
    // An unknown length passes here; the growth loop below then enforces the limit on what is
    // really decoded.
    if (claimed != UINT64_MAX && claimed > maxOutputBytes)
        throw LzmaStreamException("LZMA: the stream claims more than the allowed length");

    // Start from what the input can plausibly hold rather than from the claim:
    // a damaged head must not make us reserve memory the data never fills.
    const std::uint64_t plausible = static_cast<std::uint64_t>(stream.size()) * 4 + 64 * 1024;
    // A 1,000-byte stream claiming 1 GiB starts with 4,000 + 65,536 = 69,536 bytes if the limit
    // allows it. An unknown length is the largest possible value, so it never wins the minimum.
    std::uint64_t capacity = std::min({claimed, plausible, maxOutputBytes});
    // An empty payload claims 0, and doubling 0 would never make room.
    capacity = std::max<std::uint64_t>(capacity, 1);
    QByteArray out(static_cast<qsizetype>(capacity), Qt::Uninitialized);

    strm.next_in = reinterpret_cast<const std::uint8_t*>(stream.constData());
    strm.avail_in = static_cast<std::size_t>(stream.size());
    strm.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    strm.avail_out = static_cast<std::size_t>(capacity);
    for (;;) {
        // A stream cut short stops making progress, which liblzma reports as LZMA_BUF_ERROR, so
        // the loop cannot spin on missing input.
        rc = lzma_code(&strm, LZMA_FINISH);
        if (rc == LZMA_STREAM_END)
            break;
        if (rc != LZMA_OK)
            throw LzmaStreamException(std::string("LZMA decoder: ") + lzma_alone_detail::describe(rc));
        if (strm.avail_out == 0) {
            const std::uint64_t used = capacity;
            if (used >= maxOutputBytes)
                throw LzmaStreamException("LZMA: the output exceeds the allowed length");
            // The last growth step is clipped to the limit: with a limit of 100,000 bytes, 69,536
            // grows to 100,000, not to 139,072.
            capacity = std::min<std::uint64_t>(capacity * 2, maxOutputBytes);
            out.resize(static_cast<qsizetype>(capacity));
            strm.next_out = reinterpret_cast<std::uint8_t*>(out.data()) + used;
            strm.avail_out = static_cast<std::size_t>(capacity - used);
        }
    }
    if (strm.avail_in != 0)
        throw LzmaStreamException("LZMA: bytes after the end of the stream");
    out.truncate(static_cast<qsizetype>(capacity - strm.avail_out));
    return out;
}

} // namespace velkaris
