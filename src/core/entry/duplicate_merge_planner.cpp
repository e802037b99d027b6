#include "core/entry/duplicate_merge_planner.h"

#include <QSet>

namespace velkaris {

DuplicateMergePlan DuplicateMergePlanner::plan(const QList<std::int64_t>& ids, std::int64_t survivorId,
                                               const QHash<std::int64_t, DuplicateEntryLinks>& links,
                                               const QStringList& survivorProofHashes) {
    DuplicateMergePlan plan;
    plan.survivorId = survivorId;
    QSet<QString> survivorHashes(survivorProofHashes.begin(), survivorProofHashes.end());
    QSet<std::int64_t> absorbed;
    for (std::int64_t id : ids) {
        // An id listed twice is absorbed once: its rows have already moved.
        if (id == survivorId || absorbed.contains(id))
            continue;
        absorbed.insert(id);
        DuplicateAbsorbStep step;
        step.absorbedId = id;
        const DuplicateEntryLinks entryLinks = links.value(id);
        step.attachmentIdsToMove = entryLinks.attachmentIds;
        step.revisionIdsToMove = entryLinks.revisionIds;
        // The survivor's hashes are read once per absorbed entry, so two
        // proofs of one absorbed entry never cancel each other out.
        QSet<QString> moved;
        for (const DuplicateProofRef& proof : entryLinks.proofs) {
            if (survivorHashes.contains(proof.contentHash)) {
                step.proofIdsToDelete.append(proof.id);
            } else {
                step.proofIdsToMove.append(proof.id);
                moved.insert(proof.contentHash);
            }
        }
        survivorHashes.unite(moved);
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

} // namespace velkaris
