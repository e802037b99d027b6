#pragma once

// A proof as it leaves the system: everything a third party needs to check it
// on the registry (chain, registry, proof id, hashes, time, submitter),
// optionally the entry's text the hashes can be recomputed from, and a fixed
// hint on how to verify. Other tools read it, so its JSON text is fixed to
// the byte: member order, two-blank indentation, UTC times with milliseconds.

#include "core/entry/proof_record.h"
#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

struct ProofExportPackage {
    static constexpr auto kVerificationHint =
        "Recompute SHA-256 of canonical JSON (see docs/entry-proof-spec.md) and call "
        "verifyForSubmitter(submitterAddress, contentHash, bindingHash) on the registry.";

    std::int64_t specVersion = 1;
    std::int64_t chainId = 0;
    QString registryAddress;
    std::int64_t proofId = 0;
    QString contentHash;
    QString bindingHash;
    Instant registeredAt;
    QString submitterAddress;
    std::optional<QString> content;
    std::optional<QString> title;
    std::optional<QStringList> tags;
    std::optional<QString> source;

    // The package of a stored proof. The chain is the record's (none counts
    // as Sepolia) with that chain's configured registry; with
    // `includeContent` the entry's text travels along (its title only when
    // it has one), without it none of the four.
    static ProofExportPackage fromProof(const ProofRecord& record, bool includeContent, const QString& content,
                                        const std::optional<QString>& title, const QStringList& tags,
                                        const QString& source);

    nlohmann::ordered_json toJson() const;
    // Pretty-printed with two blanks per level; non-ASCII characters raw.
    QString toJsonString() const;

    bool operator==(const ProofExportPackage&) const = default;
};

} // namespace velkaris
