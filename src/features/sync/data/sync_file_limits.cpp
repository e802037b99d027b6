/*
 * Decides by kind how large a sync file may be and how costly its key derivation may be. bounded()
 * puts allowsKeyCost() in front of another derivation.
 */
#include "features/sync/data/sync_file_limits.h"

#include "core/backup/tarvo_format_exception.h"

namespace velkaris {

qint64 SyncFileLimits::maxFileBytes(Kind kind) {
    return kind == Kind::index ? maxIndexFileBytes : maxDeltaFileBytes;
}

bool SyncFileLimits::allowsKeyCost(Kind kind, std::uint32_t memoryKiB, std::uint32_t iterations) {
    const std::uint64_t maxMemory = kind == Kind::index ? maxIndexMemoryKiB : maxDeltaMemoryKiB;
    const std::uint64_t maxCost = kind == Kind::index ? maxIndexCost : maxDeltaCost;
    // The product is taken in 64 bits so that it cannot wrap below the bound. For a delta, 2,048
    // KiB x 2 passes gives 4,096 and is allowed; 4,096 KiB x 2 gives 8,192 and is not.
    return memoryKiB <= maxMemory && std::uint64_t(memoryKiB) * iterations <= maxCost;
}

TarvoFileCodec::KeyDerivation SyncFileLimits::bounded(Kind kind, TarvoFileCodec::KeyDerivation inner) {
    if (!inner)
        inner = [](QString password, QByteArray salt, std::uint32_t iterations, std::uint32_t memoryKiB) {
            return TarvoFileCodec::deriveFileKey(std::move(password), std::move(salt), iterations, memoryKiB);
        };
    return [kind, inner = std::move(inner)](QString password, QByteArray salt, std::uint32_t iterations,
                                            std::uint32_t memoryKiB) -> QCoro::Task<QByteArray> {
        if (!allowsKeyCost(kind, memoryKiB, iterations))
            throw TarvoFormatException("Unsupported key derivation");
        return inner(std::move(password), std::move(salt), iterations, memoryKiB);
    };
}

} // namespace velkaris
