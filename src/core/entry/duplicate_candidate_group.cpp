/*
 * Chooses a group's default survivor in one pass: change times 5, 9, 9 with ids 7, 2, 4 give 4,
 * and an empty group gives 0.
 */
#include "core/entry/duplicate_candidate_group.h"

namespace velkaris {

std::int64_t DuplicateCandidateGroup::suggestedSurvivorId() const {
    const DuplicateEntryPreview* best = nullptr;
    for (const DuplicateEntryPreview& p : entries) {
        if (!best || p.updatedAt > best->updatedAt || (p.updatedAt == best->updatedAt && p.id > best->id))
            best = &p;
    }
    return best ? best->id : 0;
}

} // namespace velkaris
