/*
 * Keeps a bounded list of gas samples in one instance for the whole process and logs each sample
 * it accepts.
 */
#include "features/proof/data/proof_cost_log.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

ProofCostLog& ProofCostLog::instance() {
    static ProofCostLog log;
    return log;
}

void ProofCostLog::record(const std::optional<BigInt>& gasUsed, const ProofChainProfile& chain,
                          const QString& userOpHash, Instant now) {
    if (!gasUsed || *gasUsed == 0) return;
    // Dropping the oldest before appending keeps the list at 50: the 51st sample pushes out the
    // first.
    if (m_samples.size() >= kCapacity) m_samples.removeFirst();
    m_samples.append(ProofCostSample{chain.chainId, *gasUsed, now});
    VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[ProofCost] chain=%1 gas=%2 op=%3")
                                              .arg(chain.chainId)
                                              .arg(QString::fromStdString(gasUsed->str()))
                                              .arg(userOpHash));
}

} // namespace velkaris
