#pragma once

// What merging a confirmed duplicate group does, decided before the store
// touches a row: per absorbed entry, which attachment rows and revisions move
// to the survivor, which proofs move and which are dropped because the
// survivor already holds a proof of the same content hash, and that the
// absorbed row is deleted. The store executes the steps in order.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velkaris {

struct DuplicateProofRef {
    std::int64_t id = 0;
    QString contentHash;
};

// The rows that hang on one entry that may be absorbed.
struct DuplicateEntryLinks {
    QList<std::int64_t> attachmentIds;
    std::vector<DuplicateProofRef> proofs;
    QList<std::int64_t> revisionIds;
};

struct DuplicateAbsorbStep {
    std::int64_t absorbedId = 0;
    QList<std::int64_t> attachmentIdsToMove;
    QList<std::int64_t> proofIdsToMove;
    QList<std::int64_t> proofIdsToDelete;
    QList<std::int64_t> revisionIdsToMove;
    // The absorbed row itself is deleted last; its tag links and the rest go
    // with it through the foreign keys. Its tags are not carried over.
};

struct DuplicateMergePlan {
    std::int64_t survivorId = 0;
    std::vector<DuplicateAbsorbStep> steps;

    int absorbedCount() const { return static_cast<int>(steps.size()); }
    // Tags left without entries are cleaned up after anything was absorbed.
    bool removesOrphanTags() const { return !steps.empty(); }
};

class DuplicateMergePlanner {
public:
    // `ids` in the group's order; every id other than the survivor is
    // absorbed once, in that order. `survivorProofHashes` are the content
    // hashes of the survivor's own proofs; proofs moved by an earlier step
    // count as the survivor's for the later steps.
    static DuplicateMergePlan plan(const QList<std::int64_t>& ids, std::int64_t survivorId,
                                   const QHash<std::int64_t, DuplicateEntryLinks>& links,
                                   const QStringList& survivorProofHashes);
};

} // namespace velkaris
