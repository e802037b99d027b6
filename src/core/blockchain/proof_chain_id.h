#pragma once

// The chains a proof can be registered on, in the order the screens list them.

#include <QString>

#include <array>
#include <cstdint>

namespace velkaris {

enum class ProofChainId { sepolia, gnosis };

inline constexpr std::array<ProofChainId, 2> kProofChainIds{ProofChainId::sepolia, ProofChainId::gnosis};

// 11155111 for Sepolia, 100 for Gnosis.
constexpr std::int64_t defaultChainIdOf(ProofChainId id) { return id == ProofChainId::sepolia ? 11155111 : 100; }

// "sepolia" or "gnosis": the name in the configuration file and in logs.
inline QString proofChainName(ProofChainId id) {
    return id == ProofChainId::sepolia ? QStringLiteral("sepolia") : QStringLiteral("gnosis");
}

} // namespace velkaris
