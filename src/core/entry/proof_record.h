#pragma once

// The proof values the entry store and the entry screens read.

#include "core/entry/entry_with_tags.h"

#include <QString>

#include <optional>

namespace velkaris {

enum class ProofStatus { pending, confirmed, failed, stale };

struct ProofStatusCodec {
    // The stored name; any text that names no value reads as failed.
    static ProofStatus fromDb(const QString& text);
    static QString toDb(ProofStatus status);
};

struct ProofRecord {
    std::int64_t id = 0;
    QString contentHash;
    QString bindingHash;
    std::int64_t canonicalVersion = 1;
    std::optional<std::int64_t> chainProofId;
    QString submitterAddress;
    std::optional<QString> userOpHash;
    std::optional<QString> txHash;
    std::optional<Instant> registeredAt;
    std::optional<Instant> verifiedAt;
    ProofStatus status = ProofStatus::pending;
    Instant createdAt;
    std::optional<std::int64_t> chainId;
    bool operator==(const ProofRecord&) const = default;
};

struct SnapshotHashes {
    QString contentHash;
    QString bindingHash;
    bool operator==(const SnapshotHashes&) const = default;
};

// What the entry view needs to know about an entry that may have been proven
// and then edited.
struct EntryRevisionBundle {
    std::int64_t rootEntryId = 0;
    EntryWithTags root;
    EntryWithTags current;
    bool hasRevision = false;
    bool rootIsProven = false;
};

} // namespace velkaris
