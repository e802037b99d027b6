/*
 * Builds a chain's profile from its configuration object, falling back member by member instead of
 * failing. fromJson starts from defaults and overwrites it through the small readers below, which
 * turn a missing or wrongly typed member into an empty text, an empty list or a default. Only the
 * chain id, the EntryPoint, the explorer base and the zero-knowledge switch have a built-in value
 * to fall back on.
 */
#include "core/blockchain/proof_chain_profile.h"

namespace velkaris {

namespace {

using Json = nlohmann::ordered_json;

// Trimming makes a blank text count as not set, so the isEmpty tests in fromJson and in the
// profile's has... methods treat both alike.
QString textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

std::int64_t chainIdOf(const Json& object, ProofChainId id) {
    const auto it = object.find("VELKARIS_CHAIN_ID");
    if (it != object.end()) {
        if (it->is_number_integer()) return it->get<std::int64_t>();
        if (it->is_string()) {
            bool ok = false;
            // The whole trimmed text must be a decimal number: " 100 " gives 100, while "0x64"
            // does not parse and ends at the chain's default id.
            const qlonglong parsed = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
            if (ok) return parsed;
        }
    }
    return defaultChainIdOf(id);
}

// A list is a JSON array of texts or one comma-separated text; blank items
// and items that are not texts are left out.
QStringList listOf(const Json& object, const char* key) {
    QStringList out;
    const auto it = object.find(key);
    if (it == object.end()) return out;
    if (it->is_array()) {
        for (const Json& item : *it) {
            if (!item.is_string()) continue;
            const QString text = QString::fromStdString(item.get<std::string>()).trimmed();
            if (!text.isEmpty()) out.append(text);
        }
    } else if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>());
        // Splitting " a, ,b" gives three pieces, and the blank middle one is dropped, so the list
        // is "a", "b". Items of a JSON array are not split at commas.
        for (const QString& piece : text.split(QLatin1Char(','))) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty()) out.append(trimmed);
        }
    }
    return out;
}

// Anything but an explicit "false" or "0" leaves zero-knowledge proofs on.
bool zkProofOf(const Json& object) {
    const auto it = object.find("VELKARIS_LUMIVEX_ZK_PROOF");
    if (it == object.end()) return true;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_string()) {
        // Trimmed and lower-cased first, so " FALSE " also switches the proofs off.
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed().toLower();
        return !(text == QLatin1String("false") || text == QLatin1String("0"));
    }
    return true;
}

} // namespace

QString ProofChainProfile::defaultExplorerBase(ProofChainId id) {
    return id == ProofChainId::sepolia ? QStringLiteral("https://sepolia.etherscan.io/address/")
                                       : QStringLiteral("https://gnosisscan.io/address/");
}

ProofChainProfile ProofChainProfile::defaults(ProofChainId id) {
    ProofChainProfile p;
    p.id = id;
    p.chainId = defaultChainIdOf(id);
    p.explorerBase = defaultExplorerBase(id);
    return p;
}

ProofChainProfile ProofChainProfile::fromJson(ProofChainId id, const Json& object) {
    ProofChainProfile p = defaults(id);
    // Member lookups below expect an object; a null or any other JSON value yields the plain
    // defaults.
    if (!object.is_object()) return p;
    p.chainId = chainIdOf(object, id);
    p.registryAddress = textOf(object, "VELKARIS_REGISTRY_ADDRESS");
    p.rpcUrl = textOf(object, "VELKARIS_RPC_URL");
    p.bundlerUrl = textOf(object, "VELKARIS_BUNDLER_URL");
    p.paymasterAddress = textOf(object, "VELKARIS_PAYMASTER_ADDRESS");
    const QString entryPoint = textOf(object, "VELKARIS_ENTRYPOINT_ADDRESS");
    p.entryPointAddress = entryPoint.isEmpty() ? QString::fromLatin1(kEntryPointV07) : entryPoint;
    p.accountImplAddress = textOf(object, "VELKARIS_ACCOUNT_IMPL_ADDRESS");
    p.proverServices = listOf(object, "VELKARIS_LUMIVEX_PROVER_SERVICES");
    p.zkProof = zkProofOf(object);
    const QString witness = textOf(object, "VELKARIS_LUMIVEX_CHECKPOINT_WITNESS_KEYS");
    // A blank text becomes nullopt, so a reader of this member never meets an empty key text from
    // the configuration.
    p.checkpointWitnessKeys = witness.isEmpty() ? std::nullopt : std::optional<QString>(witness);
    p.bundlerTlsPins = listOf(object, "VELKARIS_BUNDLER_TLS_PINS");
    const QString explorer = textOf(object, "VELKARIS_BLOCK_EXPLORER_BASE");
    // explorerUrlFor appends the address directly to this text, so a configured base must end with
    // its own separator, as the built-in ones do.
    p.explorerBase = explorer.isEmpty() ? defaultExplorerBase(id) : explorer;
    return p;
}

} // namespace velkaris
