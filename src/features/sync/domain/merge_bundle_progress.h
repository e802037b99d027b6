#pragma once

// One progress report of a merge: the phase and how far into it the merge is.
// `done` counts items from 1; 0 is the report at the start of a phase.

namespace velkaris {

enum class MergeBundlePhase { entries, attachments, proofs };

struct MergeBundleProgress {
    MergeBundlePhase phase = MergeBundlePhase::entries;
    int done = 0;
    int total = 0;
    bool operator==(const MergeBundleProgress&) const = default;
};

} // namespace velkaris
