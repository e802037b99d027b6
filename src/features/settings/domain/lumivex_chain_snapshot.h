#pragma once

// What the diagnostics report shows of one proof chain: its configured
// endpoints with secrets masked, and either how the library supports the
// probed methods or why no client could be set up.

#include "core/blockchain/proof_chain_id.h"
#include "features/settings/domain/lumivex_method_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct LumivexChainSnapshot {
    ProofChainId id = ProofChainId::sepolia;
    std::int64_t chainId = 0;
    bool hasRegistry = false;
    QStringList provers;
    QStringList rpcs;
    bool zkProof = false;
    std::optional<QString> witnessKeys;
    // Empty when no probe ran.
    QList<LumivexMethodSupport> methodSupport;
    // Redacted; absent when the client was set up (or none was needed).
    std::optional<QString> sessionError;

    bool operator==(const LumivexChainSnapshot&) const = default;
};

} // namespace velkaris
