#pragma once

// Reads a pasted proof package back. Lenient where a hand-written package
// leaves things out (no chain: a Sepolia proof; no hash: an empty one), strict
// where a value is of the wrong kind.

#include "features/proof/domain/proof_export_package.h"

#include <optional>

namespace velkaris {

class ProofImportParser {
public:
    // None for every text that is not a readable package; never throws.
    static std::optional<ProofExportPackage> parse(const QString& text);
};

} // namespace velkaris
