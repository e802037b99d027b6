#pragma once

// One proof row of a bundle.

#include "shared/utils/instant.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupEntryProof {
    std::int64_t id = 0;
    std::int64_t entryId = 0;
    QString contentHash;
    QString bindingHash;
    std::int64_t canonicalVersion = 1;
    std::optional<std::int64_t> chainProofId;
    std::optional<std::int64_t> chainId;
    QString submitterAddress;
    std::optional<QString> userOpHash;
    std::optional<QString> txHash;
    std::optional<Instant> registeredAt;
    QString status;
    Instant createdAt;

    // Every member always present, the empty optional ones as null.
    void writeJson(CanonicalJsonWriter& out) const;
    static BackupEntryProof fromJson(const nlohmann::ordered_json& json);

    bool operator==(const BackupEntryProof&) const = default;
};

} // namespace velkaris
