/*
 * Keeps the user's choice of chain as observable state backed by the preference store, and tells
 * whether a chain can take proofs at all.
 */
#include "features/proof/data/proof_chain_preference_notifier.h"

namespace velkaris {

namespace proof_chain_preference_detail {

ProofChainId initialChoice(const PreferenceStore& store) {
    // Only the exact stored name keeps Sepolia; anything else prefers Gnosis
    // where it can take proofs.
    if (store.getString(QString::fromLatin1(ProofChainPreferenceNotifier::kPreferenceKey)) == QStringLiteral("sepolia"))
        return ProofChainId::sepolia;
    return proofChainProfile(ProofChainId::gnosis).hasRegistry() ? ProofChainId::gnosis : ProofChainId::sepolia;
}

} // namespace proof_chain_preference_detail

using namespace proof_chain_preference_detail;

// The base class reads the starting value before the pointer is moved into the member, so the
// store must not be null.
ProofChainPreferenceNotifier::ProofChainPreferenceNotifier(std::shared_ptr<PreferenceStore> store)
    : ValueNotifier<ProofChainId>(initialChoice(*store)), m_store(std::move(store)) {}

// The stored spelling: "sepolia" must stay equal to the text initialChoice compares with.
QString ProofChainPreferenceNotifier::nameOf(ProofChainId chain) {
    return chain == ProofChainId::gnosis ? QStringLiteral("gnosis") : QStringLiteral("sepolia");
}

// A refused choice returns before either step, leaving state and store unchanged.
void ProofChainPreferenceNotifier::select(ProofChainId chain) {
    if (chain == ProofChainId::gnosis && !proofChainProfile(ProofChainId::gnosis).hasRegistry()) return;
    setState(chain);
    m_store->setString(QString::fromLatin1(kPreferenceKey), nameOf(chain));
}

bool canProveOnChain(ProofChainId chain) {
    const ProofChainProfile profile = proofChainProfile(chain);
    return profile.hasRegistry() && profile.hasAccountAbstraction();
}

} // namespace velkaris
