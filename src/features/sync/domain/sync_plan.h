#pragma once

// What one cloud run will pull and push, with labelled previews of both.
// A device alone in its storage (no peer index) never pushes: its plan is
// idle unless something can be pulled.

#include "shared/domain/sync_backup_phases.h"
#include "shared/utils/ordered_string_set.h"

#include <QStringList>

#include <vector>

namespace velkaris {

struct SyncPlan {
    QStringList pushFingerprints; // smallest estimated export first
    OrderedStringSet pullFingerprints;
    int peerCount = 0;
    std::vector<SyncPlanEntryPreview> pullEntries;
    std::vector<SyncPlanEntryPreview> pushEntries;

    bool shouldPush() const { return peerCount > 0 && !pushFingerprints.isEmpty(); }
    bool needsPull() const { return !pullFingerprints.isEmpty(); }
    int needPullCount() const { return static_cast<int>(pullFingerprints.size()); }
    bool isIdle() const { return pullFingerprints.isEmpty() && !shouldPush(); }
};

} // namespace velkaris
