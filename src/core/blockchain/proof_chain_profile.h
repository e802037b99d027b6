#pragma once

// Everything chain-specific that proofs need on one chain. A profile is read
// from one chain's object of the chain configuration; a chain without one
// uses the defaults, which name no registry and no bundler.

#include "core/blockchain/proof_chain_id.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class ProofChainProfile {
public:
    // The canonical address of EntryPoint v0.7.
    static constexpr auto kEntryPointV07 = "0x0000000071727De22E5E9d8BAf0edAc6f37da032";

    ProofChainId id = ProofChainId::sepolia;
    std::int64_t chainId = 11155111;
    QString registryAddress;
    QString rpcUrl;
    QString bundlerUrl;
    QString paymasterAddress;
    QString entryPointAddress = QString::fromLatin1(kEntryPointV07);
    QString accountImplAddress;
    QStringList proverServices;
    bool zkProof = true;
    std::optional<QString> checkpointWitnessKeys;
    QStringList bundlerTlsPins;
    QString explorerBase;

    // The profile of a chain that no configuration names.
    static ProofChainProfile defaults(ProofChainId id);
    // The profile from one chain's object of the configuration file.
    static ProofChainProfile fromJson(ProofChainId id, const nlohmann::ordered_json& object);
    // The address-page prefix of the chain's public block explorer.
    static QString defaultExplorerBase(ProofChainId id);

    bool hasRegistry() const { return !registryAddress.isEmpty(); }
    // Registration by user operation needs a bundler, a paymaster, the
    // EntryPoint and the account code the wallet delegates to.
    bool hasAccountAbstraction() const {
        return !bundlerUrl.isEmpty() && !paymasterAddress.isEmpty() && !entryPointAddress.isEmpty() &&
               !accountImplAddress.isEmpty();
    }
    // The explorer page of an address, or "" when either part is missing.
    QString explorerUrlFor(const QString& address) const {
        return explorerBase.isEmpty() || address.isEmpty() ? QString() : explorerBase + address;
    }
};

} // namespace velkaris
