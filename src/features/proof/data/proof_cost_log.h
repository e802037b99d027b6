#pragma once

// The gas of the last registrations of this run, for the proof monitor; kept
// in memory only, touched only from the interface thread.

#include "core/blockchain/proof_chain_profile.h"
#include "features/proof/domain/proof_cost_sample.h"

#include <QList>

#include <optional>

namespace velkaris {

class ProofCostLog {
public:
    static constexpr int kCapacity = 50;

    static ProofCostLog& instance();

    // Nothing for an unknown or zero amount; beyond the capacity the oldest
    // sample goes.
    void record(const std::optional<BigInt>& gasUsed, const ProofChainProfile& chain, const QString& userOpHash,
                Instant now = Instant::systemNow());
    // Oldest first.
    QList<ProofCostSample> samples() const { return m_samples; }
    void clear() { m_samples.clear(); }

private:
    QList<ProofCostSample> m_samples;
};

} // namespace velkaris
