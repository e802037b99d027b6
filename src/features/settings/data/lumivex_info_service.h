#pragma once

// Assembles the verification client's diagnostics: where the native library
// is expected and whether it is there, and per proof chain the configured
// endpoints (masked), the zero-knowledge setting, the witness keys (masked)
// and how the library supports a few basic RPC methods — or why no client
// could be set up for the chain.

#include "core/blockchain/proof_chain_profile.h"
#include "core/di/future_provider.h"
#include "features/settings/domain/lumivex_info_snapshot.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

class LumivexInfoService {
public:
    // The methods whose support is probed, in the order they are listed.
    static const QStringList& probedMethods();

    // Probes each chain that names an RPC URL or a prover through the shared
    // client queue, one chain after the other; a chain whose client fails
    // carries the failure as its session error.
    static QCoro::Task<LumivexInfoSnapshot> load();

    // The snapshot of a profile: only its own configured endpoints (never the
    // client's defaults), masked; a blank session error counts as none.
    static LumivexChainSnapshot describeChain(const ProofChainProfile& profile,
                                              QList<LumivexMethodSupport> methodSupport = {},
                                              std::optional<QString> sessionError = std::nullopt);
};

// The diagnostics report; invalidating it computes it again.
inline const FutureProvider<LumivexInfoSnapshot> lumivexInfoProvider{
    "lumivexInfoProvider", [](Ref&) -> QCoro::Task<LumivexInfoSnapshot> { return LumivexInfoService::load(); }};

} // namespace velkaris
