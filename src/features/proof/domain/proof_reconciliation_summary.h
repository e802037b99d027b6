#pragma once

// What one reconciliation scan did.

namespace velkaris {

struct ProofReconciliationSummary {
    int entries = 0;
    int confirmed = 0;
    int failed = 0;
    bool operator==(const ProofReconciliationSummary&) const = default;
};

} // namespace velkaris
