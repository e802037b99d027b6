#pragma once

// Where a cloud sync run stands: an immutable snapshot handed to the progress
// callback after every step. A planned run derives every later report from
// its `planned` value, so the plan's figures travel through all phases.

#include "shared/domain/sync_backup_phases.h"

#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

class CloudSyncProgress {
public:
    struct Changes {
        std::optional<int> completedFiles;
        std::optional<int> importedEntries;
        std::optional<int> pullCandidatesChecked;
        std::optional<bool> pullListingRemote;
        std::optional<int> pushCompletedChunks;
        std::optional<int> pushTotalChunks;
        std::optional<int> pushingEntryCount;
        std::optional<int> totalFiles;
    };

    CloudSyncProgress() = default;

    static CloudSyncProgress planning(int peerIndicesLoaded = 0, int peerIndexTotal = 0);
    static CloudSyncProgress planned(bool indexOnly, int peers, int pullCount,
                                     std::vector<SyncPlanEntryPreview> pullEntries, int pushCount,
                                     std::vector<SyncPlanEntryPreview> pushEntries);
    // The plan fields, the peer-index counters and the previews always carry over.
    CloudSyncProgress copyWith(CloudSyncPhase phase, const Changes& changes = {}) const;
    static CloudSyncProgress collecting(const CloudSyncProgress& base);
    static CloudSyncProgress encrypting(const CloudSyncProgress& base);
    static CloudSyncProgress finalizing(const CloudSyncProgress& base);
    static CloudSyncProgress pulling(int completedFiles, int importedEntries, int totalFiles,
                                     const std::optional<CloudSyncProgress>& base = std::nullopt,
                                     int pullCandidatesChecked = 0, bool pullListingRemote = false);

    // 0 to 95 over the whole run; never 100, the caller ends the display.
    int overallPercent() const;
    // The pull bar: done over total, none without a total.
    std::optional<double> pullFraction() const;

    // "CloudSyncPhase." and the phase's name.
    static QString phaseText(CloudSyncPhase phase);

    CloudSyncPhase phase = CloudSyncPhase::planning;
    int completedFiles = 0;
    int totalFiles = 0;
    int importedEntries = 0;
    int pushingEntryCount = 0;
    int planPull = 0;
    int planPush = 0;
    int planPeers = 0;
    bool planIndexOnly = false;
    bool planReady = false;
    int peerIndicesLoaded = 0;
    int peerIndexTotal = 0;
    int pushCompletedChunks = 0;
    int pushTotalChunks = 0;
    bool pullListingRemote = false;
    int pullCandidatesChecked = 0;
    std::vector<SyncPlanEntryPreview> planPullEntries;
    std::vector<SyncPlanEntryPreview> planPushEntries;

    bool operator==(const CloudSyncProgress&) const = default;
};

} // namespace velkaris
