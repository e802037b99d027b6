#pragma once

// The classic LZMA stream ("LZMA alone") that backup and sync files compress
// their payload into: a 13-byte head (one properties byte, the dictionary
// size as 32-bit little-endian, the uncompressed length as 64-bit
// little-endian) and the compressed data, without an end marker.
//
// liblzma's own alone encoder always writes "length unknown" and an end
// marker, so the head is written here with the true length and the body comes
// from the raw LZMA1 encoder that leaves the marker out.

#include <QByteArray>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velkaris {

class LzmaStreamException : public std::runtime_error {
public:
    explicit LzmaStreamException(const std::string& message) : std::runtime_error(message) {}
};

class LzmaAlone {
public:
    static constexpr int headBytes = 13;
    static constexpr std::uint32_t dictionaryBytes = 8u * 1024 * 1024;
    // The fastest encoder that keeps the 8 MiB dictionary: liblzma's preset 0
    // (fast mode, 3-byte hash chains) searching one chain link per position.
    // On backup payloads, base64 pictures above all, this runs some 30 % faster
    // than preset 0 itself and more than ten times faster than preset 3,
    // whose deep search crawls through the many short matches of base64 text;
    // files come out under 1 % larger for pictures and about 13 % for note
    // text. Every setting here is the encoder's own business: the head keeps
    // the classic properties (lc 3, lp 0, pb 2), so any reader opens it.
    static constexpr std::uint32_t encoderPreset = 0;
    static constexpr std::uint32_t encoderDepth = 1;
    static constexpr std::uint32_t encoderNiceLength = 32;
    // Enough for the dictionaries of every usual writer (the largest xz preset
    // uses 64 MiB); a head asking for more is refused before allocating.
    static constexpr std::uint64_t defaultDecoderMemoryLimit = 128ull * 1024 * 1024;

    // Compresses with an 8 MiB dictionary and the true length in the head.
    static QByteArray compress(const QByteArray& data);

    // Decompresses one stream with whatever properties its head gives. Fails
    // with LzmaStreamException on a damaged stream, a stream that ends early
    // or carries bytes after its end, output beyond `maxOutputBytes`, or a
    // decoder needing more than `memoryLimit` bytes. Output grows with what
    // is really decoded, never with the length the head claims.
    static QByteArray decompress(const QByteArray& stream, std::uint64_t maxOutputBytes,
                                 std::uint64_t memoryLimit = defaultDecoderMemoryLimit);

    // The uncompressed length a head claims, or UINT64_MAX for "unknown" or a
    // stream shorter than its head.
    static std::uint64_t claimedLength(const QByteArray& stream);
};

} // namespace velkaris
