/*
 * Compares this device's entry catalog with those of its peers to find what to pull and what to
 * push; it keeps no state between calls. Each diff makes two passes: the uuid maps first, which
 * decide entry by entry, then the loose fingerprints that no uuid in the source catalog maps to.
 * The other functions adjust sets of fingerprints: leaving some out of a pull, releasing some of
 * those again, and adding published ones back to a push.
 */
#include "features/sync/domain/sync_plan_rules.h"

namespace velkaris {

namespace sync_plan_rules_detail {

QSet<QString> valuesOf(const OrderedStringMap& map) {
    QSet<QString> out;
    out.reserve(map.size());
    for (const auto& [key, value] : map)
        out.insert(value);
    return out;
}

} // namespace sync_plan_rules_detail

OrderedStringSet SyncPlanRules::diffPullFingerprints(const EntryCatalog& local,
                                                     const PeerSyncCatalog& peers) {
    OrderedStringSet pull;
    for (const auto& [uuid, peerFp] : peers.entriesByUuid) {
        if (local.entriesByUuid.value(uuid) == peerFp)
            continue;
        // With u1 at A here and at B on a peer, B is pulled only if local.fingerprints lacks it.
        // If B is already held, nothing is fetched, although the uuid's versions differ.
        if (!local.fingerprints.contains(peerFp))
            pull.insert(peerFp);
    }
    // Mapped fingerprints were settled above. Without this filter, one that matched by uuid but is
    // missing from local.fingerprints would be pulled after all.
    const QSet<QString> mapped = sync_plan_rules_detail::valuesOf(peers.entriesByUuid);
    for (const QString& fp : peers.fingerprints)
        if (!local.fingerprints.contains(fp) && !mapped.contains(fp))
            pull.insert(fp);
    return pull;
}

OrderedStringSet SyncPlanRules::diffPushAgainstPeer(const EntryCatalog& local, const EntryCatalog& peer) {
    OrderedStringSet push;
    for (const auto& [uuid, localFp] : local.entriesByUuid) {
        const std::optional<QString> peerFp = peer.entriesByUuid.value(uuid);
        if (!peerFp) {
            if (!peer.fingerprints.contains(localFp))
                push.insert(localFp);
        } else if (*peerFp != localFp) {
            // The peer's fingerprint list is not consulted here: with u1 at A locally and at B on
            // the peer, A is pushed even if the peer also lists A.
            push.insert(localFp);
        }
    }
    // Keeps a version that matched by uuid out of the push, even when the peer's fingerprint list
    // lacks it.
    const QSet<QString> mapped = sync_plan_rules_detail::valuesOf(local.entriesByUuid);
    for (const QString& fp : local.fingerprints)
        if (!peer.fingerprints.contains(fp) && !mapped.contains(fp))
            push.insert(fp);
    return push;
}

OrderedStringSet SyncPlanRules::diffPushFingerprints(const EntryCatalog& local,
                                                     const PeerSyncCatalog& peers) {
    // With no separate peer catalogs, the combined lists are treated as one peer. The braces fill
    // EntryCatalog by position, so its field order matters here.
    if (peers.peers.empty()) {
        EntryCatalog united{peers.fingerprints, peers.entriesByUuid, peers.attachmentDigestsByUuid};
        return diffPushAgainstPeer(local, united);
    }
    OrderedStringSet push;
    for (const EntryCatalog& peer : peers.peers)
        for (const QString& fp : diffPushAgainstPeer(local, peer))
            push.insert(fp);
    return push;
}

OrderedStringSet SyncPlanRules::excludeAbsorbedPullFingerprints(const OrderedStringSet& fingerprints,
                                                                const QSet<QString>& leaveOut) {
    if (fingerprints.isEmpty() || leaveOut.isEmpty())
        return fingerprints;
    OrderedStringSet out;
    for (const QString& fp : fingerprints)
        if (!leaveOut.contains(fp))
            out.insert(fp);
    return out;
}

QSet<QString> SyncPlanRules::absorbedStillLeftOut(const QSet<QString>& absorbed, const EntryCatalog& local,
                                                  const PeerSyncCatalog& peers) {
    if (absorbed.isEmpty())
        return absorbed;
    QSet<QString> out = absorbed;
    // Example: A and B are absorbed, this device holds u1 as C and a peer holds u1 as A. A is
    // released and B stays left out. If this device does not know u1 at all, A stays left out too.
    const auto release = [&](const OrderedStringMap& byUuid) {
        for (const auto& [uuid, fp] : byUuid) {
            if (!out.contains(fp))
                continue;
            const std::optional<QString> mine = local.entriesByUuid.value(uuid);
            if (mine && *mine != fp)
                out.remove(fp);
        }
    };
    // One map has room for only one version per uuid, so each peer's own map is searched as well
    // for versions the combined one does not show.
    release(peers.entriesByUuid);
    for (const EntryCatalog& peer : peers.peers)
        release(peer.entriesByUuid);
    return out;
}

OrderedStringSet SyncPlanRules::includeUncoveredPublishedPushes(const OrderedStringSet& push,
                                                                const std::vector<SyncFileMeta>& ownDeltas,
                                                                const OrderedStringSet& candidates) {
    if (candidates.isEmpty())
        return push;
    if (ownDeltas.empty())
        return candidates;
    QSet<QString> covered;
    bool anyListed = false;
    for (const SyncFileMeta& d : ownDeltas) {
        if (d.fingerprints.isEmpty())
            continue;
        anyListed = true;
        for (const QString& fp : d.fingerprints)
            covered.insert(fp);
    }
    // Listings without manifests cannot tell what is covered.
    if (!anyListed)
        return push;
    // With push {A}, candidates {B, C} and an own delta file listing B, the result is {A, C}.
    // Files without a fingerprint list add nothing to the covered set.
    OrderedStringSet out = push;
    for (const QString& fp : candidates)
        if (!covered.contains(fp))
            out.insert(fp);
    return out;
}

} // namespace velkaris
