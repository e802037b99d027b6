/*
 * Translates between a container file and its fields by fixed offsets, without decrypting anything
 * or checking the tag. Parsing tests the length first, then the header, and only then cuts out the
 * parts, so a returned value has a known codec, bounded costs and a non-empty ciphertext. Building
 * writes the same offsets but does not check its arguments, so the caller must pass parts of the
 * right sizes.
 */
#include "core/backup/tarvo_parsed_file.h"

#include "core/backup/tarvo_format_exception.h"

#include <cstring>

namespace velkaris {

namespace tarvo_layout_detail {

// The unsigned cast keeps bytes from 0x80 up from turning negative. Bytes 00 01 00 00 give 65,536.
// There is no bounds check; `parse` has tested the length before.
std::uint32_t readU32(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData()) + at;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Overwrites four existing bytes, highest first: 2,048 becomes 00 00 08 00.
void writeU32(QByteArray& b, int at, std::uint32_t v) {
    b[at] = static_cast<char>(v >> 24);
    b[at + 1] = static_cast<char>(v >> 16);
    b[at + 2] = static_cast<char>(v >> 8);
    b[at + 3] = static_cast<char>(v);
}

} // namespace tarvo_layout_detail

TarvoParsedFile TarvoParsedFile::parse(const QByteArray& file) {
    const qsizetype n = file.size();
    // Must stay first: the checks below index up to byte 20 without testing. The minimum is 48 +
    // 16 + 12 + 16 = 92 bytes.
    if (n < minimumBytes)
        throw TarvoFormatException("File too short");
    if (std::memcmp(file.constData(), "TARVO", 5) != 0)
        throw TarvoFormatException("Not a Velkaris backup file");
    if (file[5] != 1)
        throw TarvoFormatException("Unsupported backup format version");
    if (file[6] != 1)
        throw TarvoFormatException("Unsupported cipher");
    if (file[7] != 1)
        throw TarvoFormatException("Unsupported key derivation");
    const auto codec = static_cast<std::uint8_t>(file[20]);
    if (codec != codecNone && codec != codecLzma)
        throw TarvoFormatException("Unsupported compression codec");
    // Only a file of exactly 92 bytes gets caught here, after its header has passed the other
    // checks.
    if (n <= minimumBytes)
        throw TarvoFormatException("Missing ciphertext");

    TarvoParsedFile parsed;
    parsed.memoryKiB = tarvo_layout_detail::readU32(file, 8);
    parsed.iterations = tarvo_layout_detail::readU32(file, 12);
    // Both ends are allowed: 10 passes are accepted, 11 are refused, as is a memory cost of 0.
    if (parsed.memoryKiB < minMemoryKiB || parsed.memoryKiB > maxMemoryKiB ||
        parsed.iterations < minIterations || parsed.iterations > maxIterations)
        throw TarvoFormatException("Unsupported key derivation");
    parsed.codec = codec;
    parsed.salt = file.mid(headerBytes, saltBytes);
    parsed.nonce = file.mid(headerBytes + saltBytes, nonceBytes);
    const qsizetype cipherAt = headerBytes + saltBytes + nonceBytes;
    // The ciphertext starts at 76, so a 100-byte file holds 100 - 76 - 16 = 8 bytes of it.
    parsed.ciphertext = file.mid(cipherAt, n - cipherAt - tagBytes);
    parsed.tag = file.right(tagBytes);
    return parsed;
}

QByteArray TarvoParsedFile::build(std::uint8_t codec, std::uint32_t iterations, std::uint32_t memoryKiB,
                                  const QByteArray& salt, const QByteArray& nonce,
                                  const QByteArray& ciphertext, const QByteArray& tag) {
    QByteArray out;
    out.reserve(headerBytes + salt.size() + nonce.size() + ciphertext.size() + tag.size());
    // The zero fill also supplies the reserved bytes, which are not written again below.
    QByteArray header(headerBytes, '\0');
    std::memcpy(header.data(), "TARVO", 5);
    header[5] = 1;
    header[6] = 1;
    header[7] = 1;
    tarvo_layout_detail::writeU32(header, 8, memoryKiB);
    tarvo_layout_detail::writeU32(header, 12, iterations);
    tarvo_layout_detail::writeU32(header, 16, 1);
    header[20] = static_cast<char>(codec);
    out.append(header).append(salt).append(nonce).append(ciphertext).append(tag);
    return out;
}

} // namespace velkaris
