#pragma once

// What the prove-entry flow hands back: the new proof record, or why there
// is none.

#include "core/entry/proof_record.h"

#include <QString>

#include <optional>

namespace velkaris {

struct ProveEntryFlowResult {
    std::optional<ProofRecord> record;
    // None on success; "not_configured" when proving is not possible, else
    // the text of the registration's failure.
    std::optional<QString> error;
    // The user dismissed the confirmation or the screen went away first.
    bool cancelled = false;

    static ProveEntryFlowResult cancelledResult() { return {std::nullopt, std::nullopt, true}; }
    static ProveEntryFlowResult notConfigured() {
        return {std::nullopt, QStringLiteral("not_configured"), false};
    }
    bool operator==(const ProveEntryFlowResult&) const = default;
};

} // namespace velkaris
