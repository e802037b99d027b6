#pragma once

// What this program accepts of a sync file that another device (or anyone
// with write access to the shared storage) left there, before it spends
// memory or time on it. Every bound follows from what this program itself
// writes, with room to spare, so no file a peer wrote is ever refused:
//
// - size on storage: checked before a file is read;
// - key derivation: the container's header names the Argon2id memory and
//   passes, and is not covered by the tag, so a peer file may ask for no
//   more than twice the memory and twice the work of the profile this
//   program writes for its kind.

#include "core/backup/tarvo_file_codec.h"

#include <QtGlobal>

#include <cstdint>

namespace velkaris {

class SyncFileLimits {
public:
    enum class Kind { index, delta };

    // An index lists about 280 bytes of JSON per entry (its fingerprint, its
    // uuid with the fingerprint again, an attachment digest); LZMA about
    // halves that. 64 MiB thus holds an index of well over 200,000 entries
    // even uncompressed: twenty times the largest collection this program is
    // tuned for.
    static constexpr qint64 maxIndexFileBytes = qint64(64) * 1024 * 1024;
    // A delta chunk holds at most one oversized attachment beside its rows,
    // and attachments have no size limit of their own. The container reader
    // opens no payload over 2 GiB, and a delta's payload (JSON text with
    // base64) never grows under LZMA; the container adds 92 bytes. So a
    // delta file above 2 GiB and 1 MiB cannot be one that this program wrote
    // and can open.
    static constexpr qint64 maxDeltaFileBytes =
        qint64(TarvoFileCodec::defaultMaxPayloadBytes) + qint64(1024) * 1024;

    // Argon2id memory (KiB) and memory times passes allowed for a kind:
    // twice the written profile (index: 65,536 KiB x 3 passes; delta:
    // 2,048 KiB x 1 pass).
    static constexpr std::uint64_t maxIndexMemoryKiB = 2ull * TarvoFileCodec::backupMemoryKiB;
    static constexpr std::uint64_t maxIndexCost =
        2ull * TarvoFileCodec::backupMemoryKiB * TarvoFileCodec::backupIterations;
    static constexpr std::uint64_t maxDeltaMemoryKiB = 2ull * TarvoFileCodec::syncMemoryKiB;
    static constexpr std::uint64_t maxDeltaCost =
        2ull * TarvoFileCodec::syncMemoryKiB * TarvoFileCodec::syncIterations;

    static qint64 maxFileBytes(Kind kind);
    static bool allowsKeyCost(Kind kind, std::uint32_t memoryKiB, std::uint32_t iterations);

    // `inner` (the plain derivation when empty) behind the kind's cost
    // bound: a header asking for more fails with TarvoFormatException
    // "Unsupported key derivation" before anything is derived.
    static TarvoFileCodec::KeyDerivation bounded(Kind kind, TarvoFileCodec::KeyDerivation inner = {});
};

} // namespace velkaris
