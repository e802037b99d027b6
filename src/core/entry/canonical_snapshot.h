#pragma once

// The canonical snapshot of an entry that proofs hash. Its bytes must never
// change: proofs registered years ago are verified by recomputing it.

#include "core/entry/proof_hash_format_error.h"
#include "core/entry/proof_record.h"

#include <QByteArray>
#include <QStringList>

namespace velkaris {

class CanonicalSnapshot {
public:
    // {"v":1,"content":..,"title":..|null,"tags":[sorted],"source":..|null};
    // an empty title or source is null.
    static QByteArray toCanonicalJson(const QString& content, const std::optional<QString>& title,
                                      const QStringList& tags, const std::optional<QString>& source);
    static SnapshotHashes compute(const QString& content, const std::optional<QString>& title,
                                  const QStringList& tags, const std::optional<QString>& source);
    // The 32 bytes of a hash text of 64 hex digits (either case), with or
    // without one leading "0x"; anything else throws ProofHashFormatError.
    static QByteArray hexToBytes32(const QString& hex);
};

class ProofVerifier {
public:
    static SnapshotHashes hashesFor(const EntryWithTags& entry);
    // Only a confirmed record with a verification time, or a stale record,
    // is tested against the entry's current hashes.
    static bool isStale(const EntryWithTags& entry, const ProofRecord& record);
};

} // namespace velkaris
