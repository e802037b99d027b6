/*
 * Judges this device's pushes from newest to oldest. Listings are grouped by export base and
 * sorted, then each group's live fingerprints are compared with the set that newer complete pushes
 * already carry. A group that adds nothing to that set is obsolete; one that stays adds its
 * fingerprints only if all its chunks are present. The result depends on the sort, because the set
 * must hold nothing from older pushes when a group is judged.
 */
#include "features/sync/domain/own_delta_pruning.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velkaris {

namespace own_delta_pruning_detail {

const QRegularExpression& chunkSuffix() {
    static const QRegularExpression re(QStringLiteral("_c(\\d+)of(\\d+)$"));
    return re;
}

QString withoutExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

struct Group {
    QString base;
    std::vector<SyncFileMeta> records;
    Instant newest;
};

// Complete when every chunk number up to the expected count is present; a
// name without a suffix is chunk 1 of 1.
bool isComplete(const Group& group) {
    // A set, so a chunk listed twice counts once: "_c1of3" twice and "_c3of3" once give 2 numbers
    // against an expected 3, which is incomplete.
    QSet<qint64> chunks;
    qint64 expected = 1;
    for (const SyncFileMeta& r : group.records) {
        const auto m = chunkSuffix().match(withoutExtension(r.fileName));
        if (m.hasMatch()) {
            chunks.insert(m.captured(1).toLongLong());
            expected = m.captured(2).toLongLong();
        } else {
            chunks.insert(1);
        }
    }
    return chunks.size() == expected;
}

} // namespace own_delta_pruning_detail

QString OwnDeltaPruning::exportBase(const QString& fileName) {
    QString base = own_delta_pruning_detail::withoutExtension(fileName);
    const auto m = own_delta_pruning_detail::chunkSuffix().match(base);
    if (m.hasMatch())
        base.remove(m.capturedStart(), m.capturedLength());
    return base;
}

std::vector<SyncFileMeta> OwnDeltaPruning::selectObsoleteOwnDeltas(const QSet<QString>& liveFingerprints,
                                                                   const std::vector<SyncFileMeta>& listings,
                                                                   const QString& ownDeviceId,
                                                                   const QSet<QString>& keepOwnDeltaFileNames,
                                                                   int manifestCap) {
    using own_delta_pruning_detail::Group;
    std::vector<SyncFileMeta> obsolete;
    // Nothing alive here means nothing to judge by: keep everything rather
    // than delete every push as carrying nothing alive.
    if (liveFingerprints.isEmpty())
        return obsolete;

    std::vector<Group> groups;
    QHash<QString, std::size_t> byBase;
    for (const SyncFileMeta& r : listings) {
        if (r.deviceId != ownDeviceId)
            continue;
        const QString base = exportBase(r.fileName);
        auto it = byBase.constFind(base);
        if (it == byBase.cend()) {
            // The map holds positions rather than pointers, since `groups` may reallocate as it
            // grows.
            it = byBase.insert(base, groups.size());
            groups.push_back({base, {}, r.exportedAt});
        }
        Group& g = groups[*it];
        g.records.push_back(r);
        g.newest = std::max(g.newest, r.exportedAt);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.newest != b.newest)
            return a.newest > b.newest;
        return a.records.front().fileName > b.records.front().fileName;
    });

    QSet<QString> covered;
    for (const Group& g : groups) {
        bool uncertain = false;
        bool kept = false;
        for (const SyncFileMeta& r : g.records) {
            // One doubtful record makes the whole group uncertain; a `manifestCap` of 0 turns the
            // size test off.
            if (r.fingerprints.isEmpty() || (manifestCap >= 1 && r.fingerprints.size() >= manifestCap))
                uncertain = true;
            if (keepOwnDeltaFileNames.contains(r.fileName))
                kept = true;
        }
        if (uncertain)
            continue;
        QSet<QString> live;
        for (const SyncFileMeta& r : g.records)
            for (const QString& fp : r.fingerprints)
                if (liveFingerprints.contains(fp))
                    live.insert(fp);
        // True for an empty `live` too, so a push with nothing alive is obsolete. With A and B
        // covered by a newer push, an older one carrying A and a dead C has `live` = {A} and goes;
        // one carrying A and a live D stays.
        const bool allCovered =
            std::all_of(live.cbegin(), live.cend(), [&](const QString& fp) { return covered.contains(fp); });
        if (!kept && allCovered) {
            obsolete.insert(obsolete.end(), g.records.begin(), g.records.end());
            continue;
        }
        // A group that stays but lacks a chunk protects no older push, because the missing chunk
        // may hold part of an entry.
        if (own_delta_pruning_detail::isComplete(g))
            covered.unite(live);
    }
    // The walk collected newest first; reversing puts the oldest first.
    std::reverse(obsolete.begin(), obsolete.end());
    return obsolete;
}

bool OwnDeltaPruning::peersCoverAllFingerprints(const std::vector<EntryCatalog>& peers,
                                                const QStringList& fingerprints) {
    // Tested before the peers, so an empty list is true even when there are no peers.
    if (fingerprints.isEmpty())
        return true;
    if (peers.empty())
        return false;
    for (const EntryCatalog& peer : peers)
        for (const QString& fp : fingerprints)
            if (!peer.fingerprints.contains(fp))
                return false;
    return true;
}

} // namespace velkaris
