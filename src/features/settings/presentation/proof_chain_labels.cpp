// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_chain_labels.h"

namespace velkaris {

QString ProofChainLabels::label(ProofChainId id) {
    switch (id) {
    case ProofChainId::gnosis: return QStringLiteral("Gnosis Chain");
    case ProofChainId::sepolia: return tr("Sepolia (testnet)");
    }
    return tr("Sepolia (testnet)");
}

} // namespace velkaris
