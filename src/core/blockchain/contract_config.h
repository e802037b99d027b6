#pragma once

// The chain configuration: one profile per proof chain and a few settings
// that hold for all chains, read from the packaged file
// "assets/config/velkaris_contract.json" or, when the environment variable
// VELKARIS_CONTRACT_CONFIG names a file, from that file instead. A missing or
// malformed file leaves the defaults: proofs are then not configured.

#include "core/blockchain/proof_chain_id.h"
#include "core/blockchain/proof_chain_profile.h"
#include "core/network/pinned_http_client.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

class ContractConfig {
public:
    static constexpr auto kPackagedFile = ":/assets/config/velkaris_contract.json";
    static constexpr auto kOverrideVariable = "VELKARIS_CONTRACT_CONFIG";

    // The file the configuration is read from: the one the environment
    // names, else the packaged one.
    static QString sourcePath();
    // Reads `filePath` and stores what it configures; profiles stored before
    // a failure stay. Never throws.
    static void load(const QString& filePath);
    // Forgets every profile and setting (tests start from the defaults).
    static void reset();
};

// Reads the configuration afresh; never throws.
QCoro::Task<> initContractConfig();

// The configured profile of the chain, else its default profile.
ProofChainProfile proofChainProfile(ProofChainId id);
// The configured profiles, in the order they were stored.
std::vector<ProofChainProfile> allProofChainProfiles();
// True for no chain id and for the Sepolia profile's.
bool isSepoliaProofChainId(std::optional<std::int64_t> chainId);
QString velkarisRegistryAddress();

QString velkarisWalletLinkUrl();
// The configured WalletConnect project id, else the packaged file's.
QString velkarisWalletConnectProjectId();
QString velkarisMonitorApiUrl();
QString velkarisMonitorApiKey();
// "Authorization: Bearer <key>" when a key is configured and the monitoring
// API is reached over https; the key never travels in the clear.
HttpHeaders velkarisMonitorApiHeaders();

} // namespace velkaris
