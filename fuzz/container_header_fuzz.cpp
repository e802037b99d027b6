// The header of a backup or sync file: every input either fails with the
// container's own exception or cuts into parts that rebuild the same fields.

#include "core/backup/tarvo_format_exception.h"
#include "core/backup/tarvo_parsed_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    velkaris::TarvoParsedFile parsed;
    try {
        parsed = velkaris::TarvoParsedFile::parse(file);
    } catch (const velkaris::TarvoFormatException&) {
        return 0;
    }
    if (parsed.salt.size() != 16 || parsed.nonce.size() != 12 || parsed.tag.size() != 16 ||
        parsed.ciphertext.size() != file.size() - 92 || parsed.ciphertext.isEmpty())
        std::abort();
    const QByteArray rebuilt =
        velkaris::TarvoParsedFile::build(parsed.codec, parsed.iterations, parsed.memoryKiB, parsed.salt,
                                         parsed.nonce, parsed.ciphertext, parsed.tag);
    const velkaris::TarvoParsedFile again = velkaris::TarvoParsedFile::parse(rebuilt);
    if (again.salt != parsed.salt || again.nonce != parsed.nonce || again.ciphertext != parsed.ciphertext ||
        again.tag != parsed.tag || again.memoryKiB != parsed.memoryKiB ||
        again.iterations != parsed.iterations || again.codec != parsed.codec)
        std::abort();
    return 0;
}
