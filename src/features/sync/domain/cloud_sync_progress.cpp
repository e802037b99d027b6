/*
 * Builds the snapshots a cloud sync run reports and turns a snapshot into a percentage, a pull
 * fraction or a phase name. A run begins with planning snapshots, records its figures through
 * planned, and passes that value on as the base of later ones, so copyWith carries the plan
 * forward. overallPercent picks a formula by phase and weighs it by whether the plan has anything
 * to pull or push.
 */
#include "features/sync/domain/cloud_sync_progress.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace cloud_sync_progress_detail {

// Halves away from zero, as the percentages are specified.
int roundHalfAway(double v) {
    return static_cast<int>(std::round(v));
}

} // namespace cloud_sync_progress_detail

// Starts from a default snapshot, so planReady is false and overallPercent works from the peer
// counters.
CloudSyncProgress CloudSyncProgress::planning(int peerIndicesLoaded, int peerIndexTotal) {
    CloudSyncProgress p;
    p.peerIndicesLoaded = peerIndicesLoaded;
    p.peerIndexTotal = peerIndexTotal;
    return p;
}

// The phase stays planning; planReady alone tells overallPercent that the figures are in. The
// peer-index counters go back to 0, since nothing is taken from an earlier snapshot.
CloudSyncProgress CloudSyncProgress::planned(bool indexOnly, int peers, int pullCount,
                                             std::vector<SyncPlanEntryPreview> pullEntries, int pushCount,
                                             std::vector<SyncPlanEntryPreview> pushEntries) {
    CloudSyncProgress p;
    p.planReady = true;
    p.planIndexOnly = indexOnly;
    p.planPeers = peers;
    p.planPull = pullCount;
    p.planPullEntries = std::move(pullEntries);
    p.planPush = pushCount;
    p.planPushEntries = std::move(pushEntries);
    return p;
}

// Copies the whole snapshot, then replaces the phase and the counters that are set in the changes.
// An unset optional keeps the old value, while an explicit 0 or false overwrites it.
CloudSyncProgress CloudSyncProgress::copyWith(CloudSyncPhase newPhase, const Changes& c) const {
    CloudSyncProgress p = *this;
    p.phase = newPhase;
    p.completedFiles = c.completedFiles.value_or(completedFiles);
    p.importedEntries = c.importedEntries.value_or(importedEntries);
    p.pullCandidatesChecked = c.pullCandidatesChecked.value_or(pullCandidatesChecked);
    p.pullListingRemote = c.pullListingRemote.value_or(pullListingRemote);
    p.pushCompletedChunks = c.pushCompletedChunks.value_or(pushCompletedChunks);
    p.pushTotalChunks = c.pushTotalChunks.value_or(pushTotalChunks);
    p.pushingEntryCount = c.pushingEntryCount.value_or(pushingEntryCount);
    p.totalFiles = c.totalFiles.value_or(totalFiles);
    return p;
}

CloudSyncProgress CloudSyncProgress::collecting(const CloudSyncProgress& base) {
    return base.copyWith(CloudSyncPhase::collecting);
}

CloudSyncProgress CloudSyncProgress::encrypting(const CloudSyncProgress& base) {
    return base.copyWith(CloudSyncPhase::encrypting);
}

CloudSyncProgress CloudSyncProgress::finalizing(const CloudSyncProgress& base) {
    return base.copyWith(CloudSyncPhase::finalizing);
}

// Sets all five counters, so leaving out the last two arguments resets them to 0 and false instead
// of keeping the base's values. Without a base planPull is 0, and overallPercent gives 15, or 14
// while listing.
CloudSyncProgress CloudSyncProgress::pulling(int completedFiles, int importedEntries, int totalFiles,
                                             const std::optional<CloudSyncProgress>& base,
                                             int pullCandidatesChecked, bool pullListingRemote) {
    Changes c;
    c.completedFiles = completedFiles;
    c.importedEntries = importedEntries;
    c.totalFiles = totalFiles;
    c.pullCandidatesChecked = pullCandidatesChecked;
    c.pullListingRemote = pullListingRemote;
    return base.value_or(CloudSyncProgress()).copyWith(CloudSyncPhase::pulling, c);
}

int CloudSyncProgress::overallPercent() const {
    using cloud_sync_progress_detail::roundHalfAway;
    const int pullWeight = planPull > 0 ? 35 : 0;
    const int pushWeight = planPush > 0 ? 40 : 0;
    // Where the push share begins. With both directions planned, collecting gives 15 + 35 = 50 and
    // a complete push 50 + 40 = 90; with only a push they give 15 and 55.
    const int base = 15 + pullWeight;
    switch (phase) {
    case CloudSyncPhase::planning:
        if (planReady)
            return 12;
        if (peerIndexTotal < 1)
            return 4;
        // The cast avoids integer division: 3 of 4 indices gives 7.5, rounded to 8.
        return std::clamp(roundHalfAway(double(peerIndicesLoaded) / peerIndexTotal * 10), 0, 10);
    case CloudSyncPhase::collecting:
        return base;
    case CloudSyncPhase::encrypting:
        return base + roundHalfAway(pushWeight * 0.15);
    case CloudSyncPhase::pushing:
        // A fifth of the push share counts before the first chunk, the rest by chunks: from base
        // 50, 1 of 4 chunks gives 50 + 8 + 8 = 66.
        if (pushTotalChunks > 0)
            return std::clamp(roundHalfAway(base + pushWeight * 0.2 +
                                            double(pushCompletedChunks) / pushTotalChunks * pushWeight * 0.8),
                              base, base + pushWeight);
        return base + roundHalfAway(pushWeight * 0.2);
    case CloudSyncPhase::pulling:
        if (pullListingRemote)
            return 14;
        // Also keeps a zero divisor out of the division below.
        if (planPull <= 0)
            return 15;
        // The planned count is the divisor: a pull settles fingerprints, and
        // the number of files it touches is not known in advance.
        if (completedFiles > 0)
            return std::clamp(roundHalfAway(15 + double(completedFiles) / planPull * pullWeight), 15,
                              14 + pullWeight);
        // Until a file completes, each checked candidate adds one point, up to 28.
        if (pullCandidatesChecked > 0)
            return std::min(15 + pullCandidatesChecked, 28);
        return 15;
    case CloudSyncPhase::finalizing:
        return 95;
    }
    return 0;
}

std::optional<double> CloudSyncProgress::pullFraction() const {
    if (totalFiles < 1)
        return std::nullopt;
    // Measured against totalFiles, not the planned count that overallPercent divides by.
    return std::clamp(double(completedFiles) / totalFiles, 0.0, 1.0);
}

QString CloudSyncProgress::phaseText(CloudSyncPhase phase) {
    switch (phase) {
    case CloudSyncPhase::planning:
        return QStringLiteral("CloudSyncPhase.planning");
    case CloudSyncPhase::collecting:
        return QStringLiteral("CloudSyncPhase.collecting");
    case CloudSyncPhase::encrypting:
        return QStringLiteral("CloudSyncPhase.encrypting");
    case CloudSyncPhase::pushing:
        return QStringLiteral("CloudSyncPhase.pushing");
    case CloudSyncPhase::pulling:
        return QStringLiteral("CloudSyncPhase.pulling");
    case CloudSyncPhase::finalizing:
        return QStringLiteral("CloudSyncPhase.finalizing");
    }
    // A value that matches no case gives a null string.
    return QString();
}

} // namespace velkaris
