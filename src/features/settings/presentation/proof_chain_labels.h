#pragma once

// The names the developer screens give the proof chains.

#include "core/blockchain/proof_chain_id.h"

#include <QCoreApplication>
#include <QString>

namespace velkaris {

class ProofChainLabels {
    Q_DECLARE_TR_FUNCTIONS(velkaris::ProofChainLabels)
public:
    // "Sepolia (testnet)" or "Gnosis Chain".
    static QString label(ProofChainId id);
};

} // namespace velkaris
