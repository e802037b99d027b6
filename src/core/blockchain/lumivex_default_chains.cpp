/*
 * Picks the checkpoint, beacon, execution RPC and prover endpoints for a chain id. One
 * process-wide optional table is consulted first; while it holds a value it replaces the built-in
 * switch completely, and without it the switch builds new lists on each call. No lock guards the
 * table, so setting it must not overlap a lookup on another thread.
 */
#include "core/blockchain/lumivex_default_chains.h"

namespace velkaris {

namespace {

// Function-local so that it exists before its first use, whatever the order in which other statics
// are built. It is handed out by reference because setOverride assigns through it. It starts
// without a value, which selects the built-in endpoints.
std::optional<std::map<std::int64_t, LumivexDefaultChains::Endpoints>>& overrideTable() {
    static std::optional<std::map<std::int64_t, LumivexDefaultChains::Endpoints>> table;
    return table;
}

// The verification service's own gateway of a chain serves both its
// execution and its consensus data; its provers come first, public endpoints
// follow, and our own prover comes last.
QString gateway(const char* chain, const char* layer) {
    // Both arguments go in with one arg call, so "gnosis" and "consensus" give a path ending in
    // gnosis/consensus.
    return QStringLiteral("https://gateway.lumivex.net/%1/%2").arg(QLatin1String(chain), QLatin1String(layer));
}

// Each return fills Endpoints by position: checkpointz, beaconApis, ethRpcs, provers. All four are
// QStringList, so two swapped lists would still compile; keep the order when adding a chain.
LumivexDefaultChains::Endpoints builtIn(std::int64_t chainId) {
    switch (chainId) {
    case 1:
        return {
            {QStringLiteral("https://sync-mainnet.beaconcha.in/"), QStringLiteral("https://beaconstate.info/"),
             QStringLiteral("https://mainnet-checkpoint-sync.stakely.io/"),
             QStringLiteral("https://beaconstate.ethstaker.cc/"),
             QStringLiteral("https://mainnet.checkpoint.sigp.io/"),
             QStringLiteral("https://checkpoint-sync.mainnet.ethpandaops.io/"),
             QStringLiteral("https://mainnet-checkpoint-sync.attestant.io/")},
            {gateway("mainnet", "consensus"), QStringLiteral("https://ethereum-beacon-api.publicnode.com"),
             QStringLiteral("https://lodestar-mainnet.chainsafe.io")},
            {gateway("mainnet", "execution"), QStringLiteral("https://ethereum-rpc.publicnode.com"),
             QStringLiteral("https://eth.drpc.org"), QStringLiteral("https://rpc.mevblocker.io")},
            {QStringLiteral("https://prover.lumivex.net/mainnet/"),
             QStringLiteral("https://prover-eu.lumivex.net/mainnet/"),
             QStringLiteral("https://prover-us.lumivex.net/mainnet/"),
             QStringLiteral("https://prover.velkaris.app/mainnet/")},
        };
    case 100:
        return {
            {QStringLiteral("https://checkpoint.gnosischain.com/")},
            {gateway("gnosis", "consensus"), QStringLiteral("https://gnosis-beacon-api.publicnode.com"),
             QStringLiteral("https://rpc-gbc.gnosischain.com")},
            {gateway("gnosis", "execution"), QStringLiteral("https://gnosis-rpc.publicnode.com"),
             QStringLiteral("https://rpc.gnosischain.com"), QStringLiteral("https://gnosis.drpc.org")},
            {QStringLiteral("https://prover.lumivex.net/gnosis/"),
             QStringLiteral("https://prover-eu.lumivex.net/gnosis/"),
             QStringLiteral("https://prover.velkaris.app/gnosis/")},
        };
    case 10200:
        return {
            {QStringLiteral("https://checkpoint.chiadochain.net/")},
            {QStringLiteral("https://gnosis-chiado-beacon-api.publicnode.com")},
            {QStringLiteral("https://rpc.chiadochain.net"), QStringLiteral("https://gnosis-chiado-rpc.publicnode.com"),
             QStringLiteral("https://gnosis-chiado.drpc.org")},
            {QStringLiteral("https://prover.lumivex.net/chiado/")},
        };
    case 11155111:
        return {
            {QStringLiteral("https://checkpoint-sync.sepolia.ethpandaops.io/"),
             QStringLiteral("https://sepolia.beaconstate.info/")},
            {gateway("sepolia", "consensus"), QStringLiteral("https://ethereum-sepolia-beacon-api.publicnode.com")},
            {gateway("sepolia", "execution"), QStringLiteral("https://ethereum-sepolia-rpc.publicnode.com"),
             QStringLiteral("https://sepolia.drpc.org")},
            {QStringLiteral("https://prover.lumivex.net/sepolia/"),
             QStringLiteral("https://prover-eu.lumivex.net/sepolia/"),
             QStringLiteral("https://prover.velkaris.app/sepolia/")},
        };
    // This id does not fit in 32 bits, so chain ids have to stay std::int64_t all the way to this
    // switch.
    case 7091047534:
        return {
            {QStringLiteral("https://checkpoint.devnet.lumivex.net/")},
            {gateway("devnet", "consensus"), QStringLiteral("https://beacon.devnet.lumivex.net")},
            {gateway("devnet", "execution"), QStringLiteral("https://rpc.devnet.lumivex.net")},
            {QStringLiteral("https://prover.lumivex.net/devnet/")},
        };
    // An unknown chain still gets one prover, at the service's root without a chain segment, while
    // its other three lists are empty.
    default:
        return {{}, {}, {}, {QStringLiteral("https://prover.lumivex.net/")}};
    }
}

} // namespace

LumivexDefaultChains::Endpoints LumivexDefaultChains::forChain(std::int64_t chainId) {
    // Tests whether a table is set, not whether it has entries: an empty map still counts as an
    // override and gives every chain four empty lists, with no fallback to builtIn.
    if (const auto& table = overrideTable()) {
        const auto it = table->find(chainId);
        return it != table->end() ? it->second : Endpoints{};
    }
    return builtIn(chainId);
}

// Replaces the earlier table as a whole; entries are not merged. Lists already returned by
// forChain are copies and keep their contents.
void LumivexDefaultChains::setOverride(std::optional<std::map<std::int64_t, Endpoints>> table) {
    overrideTable() = std::move(table);
}

} // namespace velkaris
