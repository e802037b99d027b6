#pragma once

// The chain new proofs are made on, a user preference under
// "proof_chain_selection". Gnosis is the first choice whenever it has a
// registry; only an explicit "sepolia" keeps Sepolia then.

#include "core/blockchain/contract_config.h"
#include "core/blockchain/proof_chain_id.h"
#include "core/blockchain/proof_chain_profile.h"
#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/settings/preference_store.h"

namespace velkaris {

class ProofChainPreferenceNotifier : public ValueNotifier<ProofChainId> {
    Q_OBJECT
public:
    static constexpr auto kPreferenceKey = "proof_chain_selection";

    explicit ProofChainPreferenceNotifier(std::shared_ptr<PreferenceStore> store);

    // Gnosis without a Gnosis registry is ignored; otherwise listeners see
    // the choice at once and the store keeps it.
    void select(ProofChainId chain);

    static QString nameOf(ProofChainId chain);

private:
    std::shared_ptr<PreferenceStore> m_store;
};

// Whether proofs can be made on the chain: a registry and a bundler set-up.
bool canProveOnChain(ProofChainId chain);

inline const Provider<ProofChainPreferenceNotifier> proofChainPreferenceProvider{
    "proofChainPreferenceProvider", [](Ref& ref) {
        return std::make_shared<ProofChainPreferenceNotifier>(ref.watch(sharedPreferencesProvider));
    }};

// The chain new proofs use: the preference, except Sepolia whenever Gnosis
// has no registry.
inline const Provider<ProofChainId> selectedProofChainIdProvider{
    "selectedProofChainIdProvider", [](Ref& ref) {
        const ProofChainId chosen = ref.watchState(proofChainPreferenceProvider)->state();
        const bool gnosisUsable = proofChainProfile(ProofChainId::gnosis).hasRegistry();
        return std::make_shared<ProofChainId>(gnosisUsable ? chosen : ProofChainId::sepolia);
    }};

inline const Provider<ProofChainProfile> selectedProofChainProvider{
    "selectedProofChainProvider", [](Ref& ref) {
        return std::make_shared<ProofChainProfile>(proofChainProfile(*ref.watch(selectedProofChainIdProvider)));
    }};

// The active chain is the selected one.
inline const Provider<ProofChainProfile>& activeProofChainProvider = selectedProofChainProvider;

inline void setSelectedProofChain(ProviderContainer& container, ProofChainId chain) {
    container.read(proofChainPreferenceProvider)->select(chain);
}

} // namespace velkaris
