#pragma once

// The layout of a backup or sync file, all numbers big-endian:
//   0  "TARVO"            5  format version 1     6  cipher 1 (AES-256-GCM)
//   7  key derivation 1 (Argon2id)                8  memory cost in KiB (u32)
//  12  iterations (u32)  16  parallelism (u32, written 1, never read)
//  20  compression: 0 none, 2 LZMA                21  27 reserved bytes (zero, never read)
//  48  salt (16)         64  nonce (12)          76  ciphertext   N-16  tag (16)
// The header is not covered by the tag, which is why its cost fields are
// bounded before any key is derived from them.

#include <QByteArray>

#include <cstdint>

namespace velkaris {

struct TarvoParsedFile {
    static constexpr int headerBytes = 48;
    static constexpr int saltBytes = 16;
    static constexpr int nonceBytes = 12;
    static constexpr int tagBytes = 16;
    // Header, salt, nonce and tag: a file of this length has no ciphertext.
    static constexpr int minimumBytes = headerBytes + saltBytes + nonceBytes + tagBytes;
    static constexpr std::uint8_t codecNone = 0;
    static constexpr std::uint8_t codecLzma = 2;
    // What a header may ask of the key derivation. Argon2id's own floor is
    // 8 KiB; a GiB and ten passes lie far above both written profiles
    // (2,048 KiB/1 pass and 65,536 KiB/3 passes) and still finish on a small
    // machine, where 4 TiB or 2^32 passes from a damaged header would not.
    static constexpr std::uint32_t minMemoryKiB = 8;
    static constexpr std::uint32_t maxMemoryKiB = 1048576;
    static constexpr std::uint32_t minIterations = 1;
    static constexpr std::uint32_t maxIterations = 10;

    QByteArray salt;
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;
    std::uint32_t memoryKiB = 0;
    std::uint32_t iterations = 0;
    std::uint8_t codec = codecNone;

    // Checks the header in a fixed order and cuts the file into its parts.
    // Throws TarvoFormatException with the first failing check's message.
    static TarvoParsedFile parse(const QByteArray& file);

    // The whole file: header, salt, nonce, ciphertext and tag.
    static QByteArray build(std::uint8_t codec, std::uint32_t iterations, std::uint32_t memoryKiB,
                            const QByteArray& salt, const QByteArray& nonce, const QByteArray& ciphertext,
                            const QByteArray& tag);
};

} // namespace velkaris
