#pragma once

// The canonical snapshot of an entry that proofs hash. Its bytes must never
// change: proofs registered years ago are verified by recomputing it.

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
};

class ProofVerifier {
public:
    static SnapshotHashes hashesFor(const EntryWithTags& entry);
    // Only a confirmed record with a verification time, or a stale record,
    // is tested against the entry's current hashes.
    static bool isStale(const EntryWithTags& entry, const ProofRecord& record);
};

} // namespace velkaris
