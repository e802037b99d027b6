/*
 * Builds a sync plan as one coroutine that awaits storage and hands the heavy set work, sizing and
 * labelling to workers. The library read and the peer catalog load overlap; their results feed a
 * pull diff and a push diff, which the stored absorbed and published sets then reduce. Published
 * fingerprints not covered by this device's remote deltas may rejoin the push set once per service
 * instance. The immutable library snapshot is shared by all the workers, and progress is reported
 * at the start, while loading and when the plan is ready.
 */
#include "features/sync/data/sync_plan_service.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "features/sync/data/sync_entry_size_estimator.h"
#include "features/sync/data/sync_plan_labels.h"
#include "features/sync/domain/sync_plan_rules.h"

#include <QElapsedTimer>

#include <algorithm>

namespace velkaris {

namespace sync_plan_service_detail {

const QString kTag = QStringLiteral("Sync");

struct SizedPreviews {
    QStringList pushList;
    SyncPlanLabels::Previews previews;
};

// Pushes by estimate, smallest first; equal estimates by lower-cased label.
void sortPreviewsBySize(std::vector<SyncPlanEntryPreview>& previews,
                        const QHash<QString, std::int64_t>& sizes) {
    // Keys are made once per preview, before it is moved into the tuple. A fingerprint without an
    // estimate counts as 0 and so sorts to the front.
    std::vector<std::tuple<std::int64_t, QString, SyncPlanEntryPreview>> keyed;
    keyed.reserve(previews.size());
    for (SyncPlanEntryPreview& p : previews)
        keyed.emplace_back(sizes.value(p.fingerprint, 0), p.label.toLower(), std::move(p));
    // For example (200, "b"), (100, "z"), (200, "a") come out as z, a, b: the size decides first
    // and the label only breaks ties.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) < std::get<0>(b);
        return std::get<1>(a) < std::get<1>(b);
    });
    previews.clear();
    for (auto& k : keyed)
        previews.push_back(std::move(std::get<2>(k)));
}

} // namespace sync_plan_service_detail

SyncPlanService::SyncPlanService(std::shared_ptr<SyncIndexService> index,
                                 std::shared_ptr<EntriesRepository> entries,
                                 std::shared_ptr<SyncRepository> state)
    : m_index(std::move(index)), m_entries(std::move(entries)), m_state(std::move(state)) {}

// Parameters are taken by value so that they live in the coroutine frame across every suspension,
// whatever the caller does with its own copies.
QCoro::Task<SyncPlan> SyncPlanService::build(std::optional<QString> folderPath,
                                             std::optional<QString> driveFolderId, bool icloud,
                                             ProgressCallback onProgress, QString ownInstanceKey,
                                             QString password) {
    using sync_plan_service_detail::kTag;
    // An empty callback is allowed, so every progress report goes through this check.
    const auto report = [&onProgress](const CloudSyncProgress& p) {
        if (onProgress)
            onProgress(p);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    report(CloudSyncProgress::planning());

    // The library read (database) and the peer indexes (files, decryption,
    // LZMA, JSON) need nothing of each other, so they run side by side. Index
    // reports that arrive before the library is read are held back, so the
    // reports keep their order.
    QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>> reading = m_index->readLocalLibrary();
    bool libraryRead = false;
    // Holds just the newest early report. If 1 of 3 and 2 of 3 arrive before the library, only 2
    // of 3 is sent on, after the 0 of 1 step.
    std::optional<std::pair<int, int>> heldIndexReport;
    SyncIndexService::IndexLoaded onIndex = [&report, &libraryRead, &heldIndexReport](int number, int count) {
        if (libraryRead)
            report(CloudSyncProgress::planning(number, count));
        else
            heldIndexReport = std::make_pair(number, count);
    };
    QCoro::Task<PeerSyncCatalog> loading =
        m_index->loadPeerCatalog(folderPath, driveFolderId, icloud, ownInstanceKey, password, onIndex);

    // The loading refers to this frame (its progress callback), so it must
    // not outlive it: when the library read fails, the plan waits for the
    // peer indexes all the same and only then fails.
    std::shared_ptr<const SyncLibrarySnapshot> library;
    // C++ forbids co_await inside a catch handler, so the failure is stored here and the waiting
    // for the peer load happens after the handler has ended.
    std::exception_ptr readFailure;
    try {
        library = co_await reading;
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (readFailure) {
        try {
            co_await loading;
        } catch (...) {
            // The library's failure is the one the plan reports.
        }
        std::rethrow_exception(readFailure);
    }
    const EntryCatalog& local = library->catalog;
    VelkarisLog::i(kTag,
                   QStringLiteral("Plan: %1 local fingerprint(s), %2 uuid(s), loading peer indices\u2026")
                       .arg(local.fingerprints.size())
                       .arg(local.entriesByUuid.size()));
    report(CloudSyncProgress::planning(0, 1));
    // From here on index reports pass straight through. Setting this before the 0 of 1 report was
    // sent would break the order the holding back protects.
    libraryRead = true;
    if (heldIndexReport)
        report(CloudSyncProgress::planning(heldIndexReport->first, heldIndexReport->second));

    // A failure of the peer load leaves the coroutine here, before any stored sync state is read.
    PeerSyncCatalog peers = co_await loading;

    const QSet<QString> absorbed = co_await m_state->absorbedFingerprints();
    const QSet<QString> published = co_await m_state->publishedFingerprints();

    // The diffs walk every peer's fingerprints; they run on a worker, which
    // also lets go of the peer catalogs there.
    struct Diffs {
        // Two pairs of before and after: pullAll and candidates are the raw diffs, pull and push
        // what remains after exclusion. The raw sets are still needed for the log counts, and
        // candidates also for the republishing step.
        OrderedStringSet pullAll;
        OrderedStringSet pull;
        OrderedStringSet candidates;
        OrderedStringSet push;
    };
    // Copied out now because the catalogs are moved away just below.
    const int peerCount = peers.peerCount;
    // Pull and push walk the catalogs independently: two workers. The peer
    // catalogs are let go on a worker too.
    auto peerCatalogs = std::make_shared<const PeerSyncCatalog>(std::move(peers));
    // Both lambdas hold shared pointers to const data, so the two workers read the same catalogs
    // without copying them and without a lock.
    auto pullDiff = [library, peerCatalogs, absorbed] {
        std::pair<OrderedStringSet, OrderedStringSet> d;
        d.first = SyncPlanRules::diffPullFingerprints(library->catalog, *peerCatalogs);
        // The absorbed set is first passed through absorbedStillLeftOut with both catalogs, so
        // what gets excluded is that result and not the stored set as it is.
        d.second = SyncPlanRules::excludeAbsorbedPullFingerprints(
            d.first, SyncPlanRules::absorbedStillLeftOut(absorbed, library->catalog, *peerCatalogs));
        return d;
    };
    auto pushDiff = [library, peerCatalogs, published] {
        std::pair<OrderedStringSet, OrderedStringSet> d;
        d.first = SyncPlanRules::diffPushFingerprints(library->catalog, *peerCatalogs);
        // The same exclusion helper serves the push side, here with the published set: candidates
        // A, B, C with B published leave A and C.
        d.second = SyncPlanRules::excludeAbsorbedPullFingerprints(d.first, published);
        return d;
    };
    // Both tasks are created before either is awaited; awaiting the first before creating the
    // second would run the diffs one after the other.
    QCoro::Task<std::pair<OrderedStringSet, OrderedStringSet>> pulling = runOffThread(std::move(pullDiff));
    QCoro::Task<std::pair<OrderedStringSet, OrderedStringSet>> pushing = runOffThread(std::move(pushDiff));
    Diffs diffs;
    {
        std::pair<OrderedStringSet, OrderedStringSet> pulled = co_await pulling;
        diffs.pullAll = std::move(pulled.first);
        diffs.pull = std::move(pulled.second);
        std::pair<OrderedStringSet, OrderedStringSet> pushed = co_await pushing;
        diffs.candidates = std::move(pushed.first);
        diffs.push = std::move(pushed.second);
    }
    // Moves this frame's reference into the worker's lambda, which must be mutable to reset its
    // captured pointer.
    auto release = [peerCatalogs = std::move(peerCatalogs)]() mutable { peerCatalogs.reset(); };
    co_await runOffThread(std::move(release));
    // These are references into diffs, not copies, so they are valid only until diffs is moved
    // from at the end.
    const OrderedStringSet& pull = diffs.pull;
    const OrderedStringSet& candidates = diffs.candidates;
    const OrderedStringSet& push = diffs.push;
    if (pull.size() < diffs.pullAll.size())
        VelkarisLog::i(kTag, QStringLiteral("Plan pull: excluded %1 already-absorbed fingerprint(s)")
                                 .arg(diffs.pullAll.size() - pull.size()));

    const SyncState state = co_await m_state->getOrCreateState();
    const std::vector<SyncFileMeta> ownDeltas =
        co_await m_index->listOwnRemoteDeltas(state.deviceId, folderPath, driveFolderId, icloud);

    // A separate copy, because the loop below still tests against the unextended push set.
    OrderedStringSet finalPush = push;
    int republished = 0;
    // With push A, a helper result of A, B, C and C already in the memo, only B is added and
    // republished becomes 1.
    for (const QString& fp : SyncPlanRules::includeUncoveredPublishedPushes(push, ownDeltas, candidates)) {
        if (push.contains(fp) || m_republished.contains(fp))
            continue;
        // Remembered as soon as it is offered, before anything is uploaded. The memo is a plain
        // member, so a new service instance starts with an empty one.
        m_republished.insert(fp);
        finalPush.insert(fp);
        ++republished;
    }
    if (candidates.size() > push.size())
        VelkarisLog::i(kTag, QStringLiteral("Plan push: excluded %1 already-published fingerprint(s)")
                                 .arg(candidates.size() - push.size()));
    if (republished > 0)
        VelkarisLog::i(
            kTag, QStringLiteral("Plan push: republishing %1 fingerprint(s) missing from current own deltas")
                      .arg(republished));

    // Sizes, ordering and labels of ten thousand rows: a worker's job.
    auto label = [library, finalPush, pull, peerCount] {
        const QHash<QString, std::int64_t> sizes = SyncEntrySizeEstimator::exportBytesByFingerprint(
            library->rows, library->attachments, library->fingerprintsById);
        sync_plan_service_detail::SizedPreviews out;
        out.pushList = sortFingerprintsByExportBytes(finalPush, sizes);
        // A partial plan that carries just the fields needed for building previews; the plan
        // returned to the caller is assembled later.
        SyncPlan draft;
        draft.pushFingerprints = out.pushList;
        draft.pullFingerprints = pull;
        draft.peerCount = peerCount;
        out.previews = SyncPlanLabels::buildFrom(*library, draft);
        // buildFrom has sorted both lists by label. Only the push previews are reordered by size
        // here; the pull previews keep their label order.
        sync_plan_service_detail::sortPreviewsBySize(out.previews.second, sizes);
        return out;
    };
    sync_plan_service_detail::SizedPreviews sized = co_await runOffThread(std::move(label));

    SyncPlan plan;
    plan.pushFingerprints = std::move(sized.pushList);
    plan.pullFingerprints = pull;
    plan.peerCount = peerCount;
    plan.pullEntries = std::move(sized.previews.first);
    plan.pushEntries = std::move(sized.previews.second);

    // Without peers the reported push count is 0, even though the plan keeps its push fingerprints
    // and previews: five pushes and no peer report 0 beside five entries.
    const int pushCount = plan.peerCount >= 1 ? static_cast<int>(plan.pushFingerprints.size()) : 0;
    report(CloudSyncProgress::planned(plan.peerCount == 0, plan.peerCount, plan.needPullCount(),
                                      plan.pullEntries, pushCount, plan.pushEntries));
    VelkarisLog::i(kTag, QStringLiteral("Plan diff in %1ms: pull=%2 push=%3 peers=%4")
                             .arg(elapsed.elapsed())
                             .arg(plan.needPullCount())
                             .arg(pushCount)
                             .arg(plan.peerCount));
    // The library's rows and the diffs are let go on a worker as well.
    auto releaseRest = [library = std::move(library), diffs = std::move(diffs),
                        finalPush = std::move(finalPush)]() mutable {
        // The plan has its own copy of the pull set by now. After the moves above, library, local,
        // pull, candidates and push must not be read in this frame.
        library.reset();
        diffs = {};
        finalPush = {};
    };
    co_await runOffThread(std::move(releaseRest));
    co_return plan;
}

} // namespace velkaris
