// The LZMA reader of decrypted payloads: any stream either decodes within the
// output bound or fails with the reader's own exception.

#include "core/backup/lzma_alone.h"
#include "fuzz_limits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray out = velkaris::LzmaAlone::decompress(stream, velkaris::fuzz::maxOutputBytes,
                                                               velkaris::fuzz::decoderMemoryLimit);
        if (static_cast<std::uint64_t>(out.size()) > velkaris::fuzz::maxOutputBytes)
            std::abort();
        const std::uint64_t claimed = velkaris::LzmaAlone::claimedLength(stream);
        if (claimed != UINT64_MAX && claimed != static_cast<std::uint64_t>(out.size()))
            std::abort();
    } catch (const velkaris::LzmaStreamException&) {
    }
    return 0;
}
