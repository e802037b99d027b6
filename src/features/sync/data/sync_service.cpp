/*
 * Runs a sync over a folder, Google Drive or iCloud as plan, pull, push and finalize, and over a
 * direct Wi-Fi session as an exchange followed by merges. The entry points check the stored state
 * and fill a Medium; pullMedium and pushMedium turn it into a reader or a writer, so the later
 * steps need not know the transport. Slow steps are raced against cancellation and often a time
 * limit. The loser of a race runs on, so work shares ownership of what it uses, and imports watch
 * an abandon flag. A file is recorded after its merge, so an interrupted pull repeats files
 * instead of losing them.
 */
#include "features/sync/data/sync_service.h"

#include "core/debug/velkaris_log.h"
#include "core/network/network_failure.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/off_thread.h"
#include "core/backup/tarvo_format_exception.h"
#include "core/backup/backup_bundle_identity.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/data/sync_auto_trace.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/data/sync_race.h"
#include "features/sync/data/transport_timeout_exception.h"
#include "features/sync/domain/sync_cancelled.h"
#include "features/sync/domain/sync_chunk_splitter.h"
#include "features/sync/domain/sync_delta.h"
#include "features/sync/domain/sync_delta_pushes.h"
#include "features/sync/domain/sync_exception.h"
#include "shared/utils/clock.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace velkaris {

// One medium of a run: exactly one of the three addresses is set. The run's
// yield priority travels with it, so every run keeps its own.
struct SyncService::Medium {
    // pullMedium and pushMedium use these fields to choose the transport and then take the address
    // from the stored state. Planning, index publishing and pruning are given the address held
    // here.
    std::optional<QString> folderPath;
    std::optional<QString> driveFolderId;
    bool icloud = false;
    UiYieldPriority priority = UiYieldPriority::interactive;
    QString tag() const { return icloud ? QStringLiteral("iCloud") : QStringLiteral("Sync"); }
};

namespace sync_service_detail {

const QString kSyncTag = QStringLiteral("Sync");
const QString kLanTag = QStringLiteral("LAN");

// Bytes as KiB with one decimal for the logs: 1536 gives "1.5".
QString kib(std::int64_t bytes) {
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1);
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Shortens a text for the trace: one of 64 characters shows its first 12 and an ellipsis, one of
// 12 stays whole.
QString cutDetail(const QString& detail) {
    return detail.size() > 12 ? detail.left(12) + QStringLiteral("…") : detail;
}

// Keeps the service alive while work it started runs on, also when nobody
// awaits that work any more.
template <class T> QCoro::Task<T> heldBy(std::shared_ptr<SyncService> owner, QCoro::Task<T> work) {
    // The owner is a by-value parameter, so it sits in the coroutine's frame until the work has
    // ended. Taken by reference it would keep nothing alive.
    T value = co_await std::move(work);
    (void)owner;
    co_return value;
}

// Gives work without a result a value. limited() reports a timeout as an empty optional, so a
// finished step needs something to put into it.
QCoro::Task<bool> asFlag(QCoro::Task<> work) {
    co_await std::move(work);
    co_return true;
}

// Takes the session by value, because the wait for an abort can outlast the step it was started
// for and needs the controller until then.
QCoro::Task<> abortOf(std::shared_ptr<CloudSyncSessionController> session) {
    auto waiting = session->waitForAbort();
    co_await std::move(waiting);
}

// The fingerprints of a delta: its own list, else those of its bundle rows.
QSet<QString> deltaFingerprints(const SyncDelta& delta) {
    QSet<QString> out;
    if (!delta.entryFingerprints.isEmpty()) {
        for (const QString& fp : delta.entryFingerprints)
            out.insert(fp);
        return out;
    }
    // These come from the rows of the bundle, so they can differ from the catalog fingerprints
    // that prepareOutbound writes into a delta's own list.
    const auto fps = BackupBundleIdentity::backupFingerprints(delta.bundle);
    for (auto it = fps.cbegin(); it != fps.cend(); ++it)
        out.insert(it.value());
    return out;
}

// Without a peer the push total is 0 whatever the plan lists, in line with the indexOnly flag in
// runShared's log.
CloudSyncProgress planProgressBase(const SyncPlan& plan) {
    return CloudSyncProgress::planned(
        plan.peerCount == 0, plan.peerCount, plan.needPullCount(), plan.pullEntries,
        plan.peerCount == 0 ? 0 : static_cast<int>(plan.pushFingerprints.size()), plan.pushEntries);
}

// Callers may pass an empty callback. Calling an empty std::function would throw, hence the test.
void report(const SyncService::ProgressCallback& onProgress, const CloudSyncProgress& progress) {
    if (onProgress)
        onProgress(progress);
}

// A null session stands for a run that cannot be cancelled.
void throwIfCancelled(const SyncService::Session& session) {
    if (session && session->isCancelled())
        throw SyncException(QStringLiteral("cancelled"));
}

// Called once the session is known to be aborted. An abort that is not a cancel is reported as
// "closed".
[[noreturn]] void throwLanAbort(const LanSyncSessionController& session) {
    throw LanSyncException(session.isCancelled() ? QStringLiteral("cancelled") : QStringLiteral("closed"));
}

// The Wi-Fi session first, then the cloud session.
void throwIfAborted(const SyncService::Session& session, const SyncService::LanSession& lan) {
    if (lan && lan->isAborted())
        throwLanAbort(*lan);
    throwIfCancelled(session);
}

void report(const SyncService::LanProgressCallback& onProgress, const LanSyncProgress& progress) {
    if (onProgress)
        onProgress(progress);
}

QCoro::Task<> lanAbortOf(std::shared_ptr<LanSyncSessionController> session) {
    auto waiting = session->waitForAbort();
    co_await std::move(waiting);
}

// Absent and empty both count as not set, so an empty path in the state reads as no folder at all.
bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// Readers own what they use: a read that lost a race runs on after the pull
// that started it has gone.
QCoro::Task<QByteArray> readFolderFile(std::shared_ptr<FolderSyncTransport> folder, QString fileName,
                                       QString path) {
    FolderSyncTransport::ReadFile file = co_await folder->readDelta(fileName, path);
    co_return file.bytes;
}

QCoro::Task<QByteArray> readICloudFile(std::shared_ptr<ICloudSyncTransport> icloud, QString fileName) {
    // The transport's code moves into a SyncException, so the pull can treat this failure by its
    // code like its own ones.
    try {
        QByteArray bytes = co_await icloud->readDelta(fileName);
        co_return bytes;
    } catch (const ICloudSyncException& e) {
        throw SyncException(e.code());
    }
}

} // namespace sync_service_detail

namespace ssd = sync_service_detail;

SyncService::SyncService(std::shared_ptr<SyncMergeService> merge, std::shared_ptr<SyncRepository> state,
                         std::shared_ptr<FolderSyncTransport> folder,
                         std::shared_ptr<GDriveSyncTransport> drive,
                         std::shared_ptr<ICloudSyncTransport> icloud, std::shared_ptr<SyncIndexService> index,
                         std::shared_ptr<SyncPlanService> plans, std::shared_ptr<Clock> clock,
                         std::shared_ptr<FileDialogs> dialogs, Sleep sleep,
                         ICloudAvailability icloudAvailable, std::shared_ptr<LanSyncTransport> lan,
                         std::shared_ptr<GDriveAuthService> gdriveAuth)
    : m_merge(std::move(merge)), m_state(std::move(state)), m_folder(std::move(folder)),
      m_drive(std::move(drive)), m_icloud(std::move(icloud)), m_index(std::move(index)),
      m_plans(std::move(plans)), m_clock(std::move(clock)), m_dialogs(std::move(dialogs)),
      m_sleep(std::move(sleep)), m_icloudAvailable(std::move(icloudAvailable)), m_lan(std::move(lan)),
      m_gdriveAuth(std::move(gdriveAuth)) {
    // Later code calls these three without a null test, so a missing one gets a default here.
    // Without an availability check, connectICloud ends with "icloud_unavailable". m_dialogs gets
    // no default and is tested where it is used.
    if (!m_icloudAvailable)
        m_icloudAvailable = []() -> QCoro::Task<bool> { co_return false; };
    if (!m_lan)
        m_lan = std::make_shared<UnavailableLanSyncTransport>();
    if (!m_gdriveAuth)
        m_gdriveAuth = std::make_shared<UnconfiguredGDriveAuthService>();
}

// ---------------------------------------------------------------- races

QCoro::Task<> SyncService::timeLimit(std::chrono::milliseconds limit, CompletionSignal stop) {
    // The sleep function comes from the constructor, so whoever builds the service decides how
    // time passes for the limits. Completing `stop` is how limited() tells the timer that its race
    // is over.
    return SyncRace::timeLimit(limit, std::move(stop), m_sleep);
}

// Waits for the work or for an abort of the session, whichever comes first. An abort does not stop
// the work itself: it runs on inside heldBy, and the abandon flag, when one is given, is how it
// learns that its result is no longer wanted. Without a session there is nothing to race, and the
// work is simply awaited.
template <class T> QCoro::Task<T> SyncService::raced(QCoro::Task<T> work, Session session, Abandon abandon) {
    QCoro::Task<T> held = ssd::heldBy<T>(shared_from_this(), std::move(work));
    if (!session) {
        T value = co_await std::move(held);
        co_return value;
    }
    auto awaited1 = SyncRace::firstOf<T>(std::move(held), ssd::abortOf(session));
    std::optional<T> result = co_await std::move(awaited1);
    if (!result) {
        if (abandon)
            abandon->store(true);
        throw SyncException(QStringLiteral("cancelled"));
    }
    T value = std::move(*result);
    co_return value;
}

// The same race against a Wi-Fi session, whose abort ends as "cancelled" or "closed".
// prepareOutbound nests this inside raced(), so one step obeys both kinds of session, and a null
// session switches its own race off.
template <class T> QCoro::Task<T> SyncService::lanRaced(QCoro::Task<T> work, LanSession session) {
    QCoro::Task<T> held = ssd::heldBy<T>(shared_from_this(), std::move(work));
    if (!session) {
        T value = co_await std::move(held);
        co_return value;
    }
    auto racing = SyncRace::firstOf<T>(std::move(held), ssd::lanAbortOf(session));
    std::optional<T> result = co_await std::move(racing);
    if (!result)
        ssd::throwLanAbort(*session);
    T value = std::move(*result);
    co_return value;
}

// Gives the value when the work ends in time and an empty optional when the limit passes first,
// and throws "cancelled" when the session is aborted. Callers rely on this difference: a timeout
// may cost one file, while a cancel ends the run. It is built from two nested races, the work
// against the limit inside, and that pair against the abort outside.
template <class T>
QCoro::Task<std::optional<T>> SyncService::limited(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                                   Session session, Abandon abandon) {
    // Completed on each way out of this method, so the timer does not wait out the rest of its
    // limit after the race is decided.
    const CompletionSignal stop;
    QCoro::Task<T> held = ssd::heldBy<T>(shared_from_this(), std::move(work));
    QCoro::Task<std::optional<T>> timed = SyncRace::firstOf<T>(std::move(held), timeLimit(limit, stop));
    std::optional<T> result;
    try {
        if (session) {
            auto awaited2 = SyncRace::firstOf<std::optional<T>>(std::move(timed), ssd::abortOf(session));
            // Two levels of optional: an empty outer one means the session was aborted, and a set
            // outer one with an empty inner one means the time ran out.
            std::optional<std::optional<T>> outer = co_await std::move(awaited2);
            if (!outer) {
                // The throw below passes through the handler at the end of this block, which
                // completes the signal again, so a second completion has to be harmless.
                stop.complete();
                if (abandon)
                    abandon->store(true);
                throw SyncException(QStringLiteral("cancelled"));
            }
            result = std::move(*outer);
        } else {
            result = co_await std::move(timed);
        }
    } catch (...) {
        stop.complete();
        throw;
    }
    stop.complete();
    // Work that ran out of time is still running. The flag lets an import stop at its next check
    // instead of merging a file that the caller has already given up.
    if (!result && abandon)
        abandon->store(true);
    co_return result;
}

// ---------------------------------------------------------------- entry points

QCoro::Task<SyncRunResult> SyncService::syncFolderNow(ProgressCallback onProgress, QString password,
                                                      Session session) {
    const SyncState state = co_await m_state->getOrCreateState();
    // Without a folder there is nothing to plan against: fail before the
    // plan instead of reporting an idle success.
    if (!ssd::nonEmpty(state.syncFolderPath))
        throw SyncException(QStringLiteral("no_folder"));
    // This run keeps the Medium's interactive priority. Unlike the Drive and iCloud entry points,
    // this one translates no errors: what leaves runShared reaches the caller unchanged.
    Medium medium;
    medium.folderPath = state.syncFolderPath;
    SyncRunResult result =
        co_await runShared(state.deviceId, std::move(onProgress), password, medium, session);
    co_return result;
}

QCoro::Task<SyncRunResult> SyncService::syncGDriveNow(ProgressCallback onProgress, QString password,
                                                      Session session, bool backgroundPriority) {
    // Counts the background runs in progress. The count goes up before the first await and comes
    // down once on each way out, so a new return or handler has to lower it too, or it stays
    // raised for good.
    if (backgroundPriority)
        ++m_backgroundRuns;
    try {
        const SyncState state = co_await m_state->getOrCreateState();
        if (!ssd::nonEmpty(state.gdriveFolderId))
            throw SyncException(QStringLiteral("no_gdrive"));
        Medium medium;
        medium.driveFolderId = state.gdriveFolderId;
        medium.priority = backgroundPriority ? UiYieldPriority::background : UiYieldPriority::interactive;
        SyncRunResult result =
            co_await runShared(state.deviceId, std::move(onProgress), password, medium, session);
        if (backgroundPriority)
            --m_backgroundRuns;
        co_return result;
    } catch (const SyncException&) {
        // A SyncException already carries its code, so it is passed on here before the last
        // handler could examine it as a network failure.
        if (backgroundPriority)
            --m_backgroundRuns;
        throw;
    } catch (const TransportTimeoutException& e) {
        // A Drive request that stalled: the run ends as any timed-out step does.
        if (backgroundPriority)
            --m_backgroundRuns;
        VelkarisLog::w(ssd::kSyncTag, QStringLiteral("GDrive request timed out: ") + e.message());
        throw SyncException(QStringLiteral("transport_timeout"));
    } catch (...) {
        if (backgroundPriority)
            --m_backgroundRuns;
        // The type of the error is unknown in this handler, so the current exception is handed on
        // for a verdict. What is no network failure goes on unchanged.
        if (isNetworkFailure(std::current_exception()))
            throw SyncException(QStringLiteral("network_unavailable"));
        throw;
    }
}

QCoro::Task<SyncRunResult> SyncService::syncICloudNow(ProgressCallback onProgress, QString password,
                                                      Session session, bool backgroundPriority) {
    // Counted as in syncGDriveNow: up before the first await, down on the normal way out and in
    // each of the handlers.
    if (backgroundPriority)
        ++m_backgroundRuns;
    try {
        const SyncState state = co_await m_state->getOrCreateState();
        if (!state.icloudSyncEnabled)
            throw SyncException(QStringLiteral("no_icloud"));
        Medium medium;
        medium.icloud = true;
        medium.priority = backgroundPriority ? UiYieldPriority::background : UiYieldPriority::interactive;
        SyncRunResult result =
            co_await runShared(state.deviceId, std::move(onProgress), password, medium, session);
        if (backgroundPriority)
            --m_backgroundRuns;
        co_return result;
    } catch (const TransportTimeoutException& e) {
        if (backgroundPriority)
            --m_backgroundRuns;
        VelkarisLog::w(QStringLiteral("iCloud"), QStringLiteral("Document storage timed out: ") + e.message());
        throw SyncException(QStringLiteral("transport_timeout"));
    } catch (const ICloudSyncException& e) {
        // The transport's own codes ("icloud_file_pending") reach the screen
        // as the run's code.
        if (backgroundPriority)
            --m_backgroundRuns;
        throw SyncException(e.code());
    } catch (...) {
        // A SyncException such as "no_icloud" has no handler of its own in this method. It arrives
        // here and goes on as it is.
        if (backgroundPriority)
            --m_backgroundRuns;
        throw;
    }
}

// ---------------------------------------------------------------- shared run

QCoro::Task<SyncRunResult> SyncService::runShared(QString deviceId, ProgressCallback onProgress,
                                                  QString password, Medium medium, Session session) {
    // The order of the steps matters. The pull comes before the push, and the index is published
    // last, so what the peers read describes a library that has taken in this pull, and the deltas
    // of this run are uploaded by then. Cancellation is tested again after planning, after a pull
    // and after a push.
    const QString tag = medium.tag();
    ssd::throwIfCancelled(session);
    ssd::report(onProgress, CloudSyncProgress::planning());
    QElapsedTimer started;
    started.start();
    const QString instanceKey = co_await m_state->getOrCreateInstanceKey();
    // The variable is not read again. What counts is its lifetime, which lasts to the end of the
    // run.
    const std::shared_ptr<SyncLibraryKeep> keptLibrary = m_index->keepLibrary();
    // The index this run publishes at its end needs a full key derivation:
    // it runs on a worker while the run plans, pulls and pushes.
    m_index->prepareIndexKey(password);

    SyncAutoTrace::phase(QStringLiteral("Planning: loading peer indices…"));
    auto awaited3 = raced<SyncPlan>(m_plans->build(medium.folderPath, medium.driveFolderId, medium.icloud,
                                                   onProgress, instanceKey, password),
                                    session);
    SyncPlan plan = co_await std::move(awaited3);
    ssd::throwIfCancelled(session);
    // Used for the logs alone; whether a push takes place is decided by plan.shouldPush().
    const int pushCount = plan.peerCount == 0 ? 0 : static_cast<int>(plan.pushFingerprints.size());
    VelkarisLog::i(tag, QStringLiteral("Plan in %1ms: pull=%2 push=%3 peers=%4 indexOnly=%5")
                            .arg(started.elapsed())
                            .arg(plan.needPullCount())
                            .arg(pushCount)
                            .arg(plan.peerCount)
                            .arg(plan.peerCount == 0 ? QStringLiteral("true") : QStringLiteral("false")));
    // The lines for single notes are built just while a trace is running, since a plan can list
    // many of them.
    if (SyncAutoTrace::current()) {
        SyncAutoTrace::phase(
            QStringLiteral("Plan ready: pull=%1 push=%2 peers=%3 idle=%4 indexOnly=%5")
                .arg(plan.needPullCount())
                .arg(pushCount)
                .arg(plan.peerCount)
                .arg(plan.isIdle() ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(plan.peerCount == 0 ? QStringLiteral("true") : QStringLiteral("false")));
        for (const auto& p : plan.pullEntries)
            SyncAutoTrace::detail(
                QStringLiteral("  pull: %1 (%2)").arg(p.label, ssd::cutDetail(p.fingerprint)));
        for (const auto& p : plan.pushEntries)
            SyncAutoTrace::detail(
                QStringLiteral("  push: %1 (%2)").arg(p.label, ssd::cutDetail(p.fingerprint)));
    }
    const CloudSyncProgress base = ssd::planProgressBase(plan);

    // An idle run still finalizes. The keep set is empty because nothing was uploaded, so the
    // prune has no fresh file to spare.
    if (plan.isIdle()) {
        SyncAutoTrace::phase(QStringLiteral("Idle: publish index + prune only"));
        ssd::report(onProgress, CloudSyncProgress::finalizing(base));
        const QSet<QString> keepNone;
        const std::vector<SyncFileMeta> writtenNone;
        co_await finalize(deviceId, medium, instanceKey, password, session, keepNone, writtenNone);
        VelkarisLog::i(tag, QStringLiteral("Idle sync done (index publish + covered-delta prune)"));
        co_return SyncRunResult{};
    }

    SyncPullResult pulled;
    if (plan.needsPull()) {
        VelkarisLog::i(tag,
                       QStringLiteral("Pull starting: %1 fingerprint(s) needed").arg(plan.needPullCount()));
        SyncAutoTrace::phase(QStringLiteral("Pull phase: %1 fingerprint(s)").arg(plan.needPullCount()));
        // Handing over the plan sends pullMedium to pullPlanned, which stops once the planned
        // notes are found. Without it pullBroad would go through the whole listing.
        PullOptions options{plan, onProgress, false, session};
        pulled = co_await pullMedium(medium, password, options);
        ssd::throwIfCancelled(session);
        VelkarisLog::i(tag, QStringLiteral("Pull done: %1 file(s), %2 imported")
                                .arg(pulled.processedFiles)
                                .arg(pulled.importedEntries));
        SyncAutoTrace::phase(QStringLiteral("Pull finished: %1 file(s), %2 imported, %3 remote listed")
                                 .arg(pulled.processedFiles)
                                 .arg(pulled.importedEntries)
                                 .arg(pulled.remoteFiles));
    }

    SyncPushResult pushed;
    if (plan.shouldPush()) {
        const int q = static_cast<int>(plan.pushFingerprints.size());
        VelkarisLog::i(tag, QStringLiteral("Push starting: %1 fingerprint(s)").arg(q));
        SyncAutoTrace::phase(QStringLiteral("Push phase: %1 fingerprint(s)").arg(q));
        // The push works from the plan made before the pull; the plan is not rebuilt in between.
        pushed = co_await pushMedium(medium, onProgress, password, plan, session);
        ssd::throwIfCancelled(session);
        // An export without rows is logged and not thrown, so the run still reaches finalize and
        // publishes the index afresh.
        if (pushed.exportedEntries == 0)
            VelkarisLog::w(
                tag, QStringLiteral("Push planned for %1 fingerprint(s) but export produced 0 entries — "
                                    "peers may still show a diff on the next run")
                         .arg(q));
        VelkarisLog::i(tag, QStringLiteral("Push done: %1 entries").arg(pushed.exportedEntries));
        SyncAutoTrace::phase(QStringLiteral("Push finished: %1 entries, %2 delta file(s)")
                                 .arg(pushed.exportedEntries)
                                 .arg(pushed.fileNames.size()));
    }

    SyncAutoTrace::phase(QStringLiteral("Finalize: publish index + prune deltas"));
    ssd::report(onProgress, CloudSyncProgress::finalizing(base));
    // Names the files uploaded a moment ago, so that the prune at the end of finalize leaves them
    // in place.
    QSet<QString> keep(pushed.fileNames.begin(), pushed.fileNames.end());
    co_await finalize(deviceId, medium, instanceKey, password, session, keep, pushed.uploaded);
    co_return SyncRunResult{pushed.exportedEntries, pulled.importedEntries, pulled.skippedDuplicates,
                            pushed.firstFileName};
}

QCoro::Task<> SyncService::finalize(QString deviceId, Medium medium, QString instanceKey, QString password,
                                    Session session, QSet<QString> keepOwnDeltaFileNames,
                                    std::vector<SyncFileMeta> written) {
    // Publishing comes first because both later steps need its answer: the fingerprints it returns
    // decide which published ones are forgotten and which count as live for the prune.
    SyncAutoTrace::detail(QStringLiteral("Finalize: publishIndex…"));
    auto awaited4 = raced<OrderedStringSet>(
        m_index->publishIndex(medium.folderPath, medium.driveFolderId, medium.icloud, password), session);
    const OrderedStringSet published = co_await std::move(awaited4);
    ssd::throwIfCancelled(session);
    SyncAutoTrace::detail(QStringLiteral("Finalize: publishIndex done"));
    // States this device pushed once and has since left (a pull brought a
    // newer version) are no longer published: should the note come back to
    // one of them, that newer version must go out.
    QSet<QString> left = co_await m_state->publishedFingerprints();
    // With A and B stored as published and an index of B and C, A is what remains here, and A is
    // forgotten.
    for (const QString& fp : published)
        left.remove(fp);
    co_await m_state->forgetPublishedFingerprints(std::move(left));
    SyncAutoTrace::detail(QStringLiteral("Finalize: load peer catalogs for prune…"));
    // The peers' catalogs are loaded at this point of the run, after pull and push, and are not
    // taken from the plan.
    auto awaited5 = raced<PeerSyncCatalog>(m_index->loadPeerCatalog(medium.folderPath, medium.driveFolderId,
                                                                    medium.icloud, instanceKey, password),
                                           session);
    const PeerSyncCatalog peers = co_await std::move(awaited5);
    ssd::throwIfCancelled(session);
    SyncAutoTrace::detail(
        QStringLiteral("Finalize: pruneOwnDeltas (%1 peer catalog(s))…").arg(peers.peers.size()));
    QSet<QString> live;
    for (const QString& fp : published)
        live.insert(fp);
    // The prune gets the names to keep and also the metadata of the files just written. The number
    // it returns is not used.
    auto awaited6 =
        raced<int>(m_index->pruneOwnDeltas(live, deviceId, medium.folderPath, medium.driveFolderId,
                                           medium.icloud, keepOwnDeltaFileNames, password, peers.peers,
                                           std::move(written)),
                   session);
    co_await std::move(awaited6);
    SyncAutoTrace::detail(QStringLiteral("Finalize: pruneOwnDeltas done"));
}

// ---------------------------------------------------------------- pull

QCoro::Task<SyncPullResult> SyncService::pullFolderDeltas(QString password, PullOptions options) {
    // A pull on its own: nothing is pushed and no index is published. restoreFromSyncStorage calls
    // this method and its Drive and iCloud counterparts with reimportAll set.
    const SyncState state = co_await m_state->getOrCreateState();
    if (!ssd::nonEmpty(state.syncFolderPath))
        throw SyncException(QStringLiteral("no_folder"));
    Medium medium;
    medium.folderPath = state.syncFolderPath;
    SyncPullResult result = co_await pullMedium(medium, password, std::move(options));
    co_return result;
}

QCoro::Task<SyncPullResult> SyncService::pullGDriveDeltas(QString password, PullOptions options) {
    const SyncState state = co_await m_state->getOrCreateState();
    if (!ssd::nonEmpty(state.gdriveFolderId))
        throw SyncException(QStringLiteral("no_gdrive"));
    Medium medium;
    medium.driveFolderId = state.gdriveFolderId;
    SyncPullResult result = co_await pullMedium(medium, password, std::move(options));
    co_return result;
}

QCoro::Task<SyncPullResult> SyncService::pullICloudDeltas(QString password, PullOptions options) {
    const SyncState state = co_await m_state->getOrCreateState();
    if (!state.icloudSyncEnabled)
        throw SyncException(QStringLiteral("no_icloud"));
    Medium medium;
    medium.icloud = true;
    SyncPullResult result = co_await pullMedium(medium, password, std::move(options));
    co_return result;
}

QCoro::Task<SyncPullResult> SyncService::pullMedium(Medium medium, QString password, PullOptions options) {
    // The steps re-read the state when they run: the medium may have been
    // disconnected since the run started.
    const SyncState state = co_await m_state->getOrCreateState();
    const QString deviceId = state.deviceId;
    Session session = options.session;
    std::vector<SyncFileMeta> listed;
    Reader reader;
    if (medium.folderPath) {
        if (!ssd::nonEmpty(state.syncFolderPath))
            throw SyncException(QStringLiteral("no_folder"));
        const QString path = *state.syncFolderPath;
        // The folder and iCloud listings race against a cancel alone. The Drive listing below also
        // has a time limit, and passing it ends the pull with "transport_timeout".
        auto awaited7 = raced<std::vector<SyncFileMeta>>(m_folder->listDeltas(path), session);
        listed = co_await std::move(awaited7);
        std::shared_ptr<FolderSyncTransport> folder = m_folder;
        reader = [folder, path](SyncFileMeta meta) {
            return ssd::readFolderFile(folder, meta.fileName, path);
        };
    } else if (medium.driveFolderId) {
        if (!ssd::nonEmpty(state.gdriveFolderId))
            throw SyncException(QStringLiteral("no_gdrive"));
        const QString folderId = *state.gdriveFolderId;
        // The listing may take as long as its limit allows, so a planned pull shows its phase
        // before the listing begins.
        if (options.plan && options.onProgress)
            options.onProgress(CloudSyncProgress::pulling(0, 0, options.plan->needPullCount(),
                                                          ssd::planProgressBase(*options.plan), 0, true));
        VelkarisLog::i(ssd::kSyncTag, QStringLiteral("GDrive listing deltas…"));
        QElapsedTimer t;
        t.start();
        auto awaited8 =
            limited<std::vector<SyncFileMeta>>(m_drive->listDeltas(folderId), kDriveListingTimeout, session);
        std::optional<std::vector<SyncFileMeta>> got = co_await std::move(awaited8);
        if (!got) {
            VelkarisLog::w(ssd::kSyncTag, QStringLiteral("GDrive listDeltas timed out"));
            throw SyncException(QStringLiteral("transport_timeout"));
        }
        listed = std::move(*got);
        int own = 0;
        for (const auto& f : listed)
            own += f.deviceId == deviceId ? 1 : 0;
        VelkarisLog::i(ssd::kSyncTag, QStringLiteral("GDrive listed %1 delta(s) in %2ms (%3 own, %4 peer)")
                                          .arg(listed.size())
                                          .arg(t.elapsed())
                                          .arg(own)
                                          .arg(static_cast<int>(listed.size()) - own));
        std::shared_ptr<GDriveSyncTransport> drive = m_drive;
        reader = [drive, folderId](SyncFileMeta meta) {
            return drive->readDelta(meta.remoteFileId, meta.fileName, folderId);
        };
    } else {
        if (!state.icloudSyncEnabled)
            throw SyncException(QStringLiteral("no_icloud"));
        auto awaited9 = raced<std::vector<SyncFileMeta>>(m_icloud->listDeltas(), session);
        listed = co_await std::move(awaited9);
        VelkarisLog::i(QStringLiteral("iCloud"), QStringLiteral("listDeltas: %1 file(s) on device %2")
                                                     .arg(listed.size())
                                                     .arg(deviceIdPrefix(deviceId)));
        std::shared_ptr<ICloudSyncTransport> icloud = m_icloud;
        reader = [icloud](SyncFileMeta meta) { return ssd::readICloudFile(icloud, meta.fileName); };
    }

    ssd::throwIfCancelled(session);
    // The merges of all files read the library once between them.
    const std::shared_ptr<SyncMergeLocalIndex> keptIndex = m_merge->keepLocalIndex();
    SyncPullResult result;
    // The targeted pull needs three things: a plan, something in it to pull, and no wish to import
    // everything again. In the other cases pullBroad looks at the whole listing.
    if (options.plan && !options.reimportAll && options.plan->needsPull())
        result = co_await pullPlanned(std::move(listed), options.onProgress, deviceId, password,
                                      *options.plan, reader, session, medium.priority);
    else
        result = co_await pullBroad(std::move(listed), options.onProgress, deviceId, password, reader,
                                    options.reimportAll, session, medium.priority);
    if (medium.icloud)
        VelkarisLog::i(QStringLiteral("iCloud"),
                       QStringLiteral("pull done: %1 remote file(s), %2 processed, %3 imported")
                           .arg(result.remoteFiles)
                           .arg(result.processedFiles)
                           .arg(result.importedEntries));
    co_return result;
}

// Makes one text of a set of files, the same for any listing order because the parts are sorted.
// Two files give "a|h1|10" and "b|h2|20" on two lines. Name, hash and size take part, so a file
// that was added, removed or replaced changes the key and thereby ends the miss memo of
// pullPlanned.
QString SyncService::peerDeltaSetKey(const std::vector<SyncFileMeta>& files) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(files.size()));
    for (const auto& f : files)
        parts << QStringLiteral("%1|%2|%3").arg(f.fileName, f.sha256).arg(f.byteLength);
    parts.sort();
    return parts.join(QLatin1Char('\n'));
}

// For logs: an id of 36 characters shows its first 8 and an ellipsis, one of up to 8 stays whole.
QString SyncService::deviceIdPrefix(const QString& id) {
    return id.size() > 8 ? id.left(8) + QStringLiteral("…") : id;
}

// One file of the planned pull: download and import under their limits.
// Returns false when the file was skipped for a failure.
QCoro::Task<bool> SyncService::fetchAndImport(PlannedPull& st, SyncFileMeta f, bool rePull, bool broad) {
    const QString tag = ssd::kSyncTag;
    // References into the shared pull state, so what is counted and removed here is seen by
    // pullPushes and by the second pass.
    auto& needed = st.needed;
    auto& processedNames = st.processedNames;
    auto& imported = st.imported;
    auto& duplicates = st.duplicates;
    auto& processedFiles = st.processedFiles;
    auto& attempts = st.attempts;
    auto& decodedSomething = st.decodedSomething;
    auto& hadFailure = st.hadFailure;
    const Session session = st.session;
    const QString password = st.password;
    const UiYieldPriority priority = st.priority;
    const auto progress = [&st] { st.report(); };
    // These three describe the file at hand, and pullPushes reads them after the call. They are
    // cleared first, so a file that fails does not leave the values of the one before it.
    st.lastFingerprints.reset();
    st.lastMerged = false;
    st.lastMadeLocal.clear();
    // Counts files tried, failures included. processedFiles grows just for files that were merged
    // or found already processed, so the two numbers can differ.
    ++attempts;
    if (!broad) {
        progress();
        VelkarisLog::i(
            tag, QStringLiteral("Pull downloading %1 (%2 KiB)…").arg(f.fileName, ssd::kib(f.byteLength)));
        SyncAutoTrace::phase(
            QStringLiteral("Pull download: %1 (%2 KiB)").arg(f.fileName, ssd::kib(f.byteLength)));
    } else {
        VelkarisLog::i(
            tag,
            QStringLiteral("Pull downloading %1 (%2 KiB, broad)…").arg(f.fileName, ssd::kib(f.byteLength)));
    }
    QElapsedTimer t;
    t.start();
    std::optional<QByteArray> bytes;
    try {
        auto awaited10 = limited<QByteArray>(st.reader(f), kDownloadTimeout, session);
        bytes = co_await std::move(awaited10);
    } catch (const SyncException& e) {
        // A cancel ends the whole pull. Another failure costs this one file and sets hadFailure,
        // which later keeps pullPlanned from remembering the missing notes as absent from the
        // peers' files.
        if (e.code() == QLatin1String("cancelled"))
            throw;
        if (!broad)
            VelkarisLog::w(tag, QStringLiteral("Pull download failed for %1: %2").arg(f.fileName, e.code()));
        hadFailure = true;
        co_return false;
    } catch (const std::exception& e) {
        if (!broad)
            VelkarisLog::e(tag,
                           QStringLiteral("Pull download failed for %1: %2")
                               .arg(f.fileName, QString::fromUtf8(e.what())),
                           std::current_exception());
        hadFailure = true;
        co_return false;
    }
    if (!bytes) {
        VelkarisLog::w(tag, QStringLiteral("Pull download timed out for %1, skipping").arg(f.fileName));
        hadFailure = true;
        co_return false;
    }
    VelkarisLog::i(tag, QStringLiteral("Pull downloaded %1 in %2ms").arg(f.fileName).arg(t.elapsed()));
    SyncAutoTrace::detail(QStringLiteral("Pull downloaded %1 in %2ms").arg(f.fileName).arg(t.elapsed()));
    // A listing may come without a hash; it is then computed from the bytes. The same value serves
    // the test below and the record after the import, so both speak of the same content.
    const QString hash = f.sha256.isEmpty() ? ssd::sha256Hex(*bytes) : f.sha256;
    // A second read skips this test: the file is known to be processed and is fetched for a note
    // it has not delivered.
    if (!rePull) {
        const bool done = co_await m_state->isFileProcessed(f.fileName, hash);
        if (done) {
            // Counted as processed, but decodedSomething stays as it was, because the content was
            // not looked at.
            processedNames.insert(f.fileName);
            ++processedFiles;
            co_return true;
        }
    }
    SyncAutoTrace::detail(QStringLiteral("Pull import/merge: %1…").arg(f.fileName));
    // A fresh flag for this file. Once raised it stays raised, and the timeout of one file must
    // not stop the import of the next.
    const Abandon abandon = std::make_shared<std::atomic_bool>(false);
    // The outer optional tells whether the import ended in time; the inner one is the import's own
    // answer.
    std::optional<std::optional<PlannedOutcome>> outcome;
    try {
        // importPlanned takes its arguments by value. After a timeout it may still run while this
        // pull goes on changing the needed set, so it must not look at the shared one.
        auto awaited11 = limited<std::optional<PlannedOutcome>>(
            importPlanned(*bytes, f.fileName, password, needed, session, hash, abandon, priority),
            kImportTimeout, session, abandon);
        outcome = co_await std::move(awaited11);
    } catch (const SyncException& e) {
        if (e.code() == QLatin1String("cancelled"))
            throw;
        if (!broad)
            VelkarisLog::w(tag, QStringLiteral("Pull import failed for %1: %2").arg(f.fileName, e.code()));
        // Keeps the broad pass from trying this file again in the same run. The name goes into the
        // set in memory and not into the table, so a later run tries the file once more. The
        // general handler below does not add the name, which leaves such a file open to the broad
        // pass.
        processedNames.insert(f.fileName);
        hadFailure = true;
        co_return false;
    } catch (const std::exception& e) {
        VelkarisLog::e(
            tag, QStringLiteral("Pull import failed for %1: %2").arg(f.fileName, QString::fromUtf8(e.what())),
            std::current_exception());
        hadFailure = true;
        co_return false;
    }
    if (!outcome) {
        VelkarisLog::w(tag, QStringLiteral("Pull import timed out for %1, skipping").arg(f.fileName));
        hadFailure = true;
        co_return false;
    }
    processedNames.insert(f.fileName);
    // From here on the pull has seen the content of at least one file, which pullPlanned requires
    // before it takes a missing note for absent.
    decodedSomething = true;
    if (!*outcome)
        co_return true;
    const PlannedOutcome got = **outcome;
    // Handed on also for a file that was not merged: pullPushes uses the list to tell which notes
    // have received their last chunk.
    st.lastFingerprints = got.fingerprints;
    if (!got.merged)
        co_return true;
    // The merge was recorded by a commit that does not wait for the disk. The pull has to end with
    // one that does, and this flag tells pullPlanned so.
    st.recordsAwaitDisk = true;
    st.lastMerged = true;
    // What the merge made local, its file's own notes and beyond (a root
    // that a revision now overlays); the caller settles the needed set.
    st.lastMadeLocal = co_await m_merge->takeMergedCatalogFingerprints();
    ++st.mergedSinceLibraryRead;
    imported += got.result.imported;
    duplicates += got.result.duplicates;
    ++processedFiles;
    SyncAutoTrace::detail(QStringLiteral("Pull merged %1: +%2 new, %3 dup, %4 fp still needed")
                              .arg(f.fileName)
                              .arg(got.result.imported)
                              .arg(got.result.duplicates)
                              .arg(needed.size()));
    if (!broad)
        progress();
    co_return true;
}

// Entries that arrived through earlier files are not chased again. What a
// merge made local is taken right after it, from the roots it wrote or
// matched; reading the whole library after every file cost more than the
// merge itself. The planned pass reads it after every few files and before it
// ends, for what changed besides the merges (an edit made meanwhile). With
// nothing left to chase the library need not be read.
QCoro::Task<> SyncService::dropLocalFingerprints(PlannedPull& st) {
    // Without a merge since the last read there is nothing new to compare, which makes the call
    // cheap after a file that was skipped or failed.
    if (st.mergedSinceLibraryRead == 0)
        co_return;
    st.mergedSinceLibraryRead = 0;
    if (st.needed.isEmpty())
        co_return;
    const OrderedStringSet local = co_await m_index->localFingerprintSet();
    for (const QString& fp : local)
        st.needed.remove(fp);
}

QCoro::Task<> SyncService::pullPushes(PlannedPull& st, std::vector<std::vector<SyncFileMeta>> pushes, bool broad,
                                      bool broadScan) {
    const QString tag = ssd::kSyncTag;
    // The planned pass trusts what each merge reports until eight merges have passed, and reads
    // the library before it turns to the next file.
    constexpr int kMergesPerLibraryRead = 8;
    QSet<QString>& needed = st.needed;
    const auto mayHold = [&needed](const SyncFileMeta& f) {
        // Without a list the file may hold anything, so unknown counts as yes and the download
        // decides.
        if (f.fingerprints.isEmpty())
            return true;
        return std::any_of(f.fingerprints.begin(), f.fingerprints.end(),
                           [&needed](const QString& fp) { return needed.contains(fp); });
    };
    // A processed file is read again only for a needed note it may hold that
    // it was not merged for.
    const auto worthRePull = [&needed, &st](const SyncFileMeta& f) {
        if (f.fingerprints.isEmpty())
            return true;
        // With A and B needed and A already absorbed, a file that lists A alone is not read again,
        // while one that lists B is.
        return std::any_of(f.fingerprints.begin(), f.fingerprints.end(), [&](const QString& fp) {
            return needed.contains(fp) && !st.absorbed.contains(fp);
        });
    };
    for (const std::vector<SyncFileMeta>& push : pushes) {
        // Checked for each push and again inside it, so no file is fetched once nothing is
        // missing.
        if (needed.isEmpty())
            break;
        // Needed notes this push has merged a part of: a later chunk may
        // carry the rest. A note's chunks follow one another, so one that a
        // chunk no longer lists is complete.
        QSet<QString> open;
        // With A and B open and a next chunk that lists B and C, A is complete and leaves both
        // sets, while B stays open because more of it may follow.
        const auto settle = [&needed, &open](const QSet<QString>& listed) {
            for (auto it = open.begin(); it != open.end();) {
                if (listed.contains(*it)) {
                    ++it;
                    continue;
                }
                needed.remove(*it);
                // erase() returns the following position, so the iterator is moved here and not
                // advanced a second time.
                it = open.erase(it);
            }
        };
        for (const SyncFileMeta& f : push) {
            if (!broad && st.mergedSinceLibraryRead >= kMergesPerLibraryRead) {
                co_await dropLocalFingerprints(st);
                // A note that the library read has found is no longer needed, so it is not waiting
                // for further chunks either.
                open.intersect(needed);
            }
            if (needed.isEmpty())
                break;
            ssd::throwIfCancelled(st.session);
            if (!broad) {
                // Counts the files looked at, also those skipped below. The interface gets its
                // turn at 8, 16 and so on, and progress is reported at 4, 8, 12 and so on.
                ++st.counted;
                if (st.counted % 8 == 0)
                    co_await yieldToUi(st.priority);
                if (st.counted % 4 == 0)
                    st.report();
            }
            // Settled from the announced list before the file is judged, so it also happens for a
            // chunk that is skipped or fails to download.
            if (!f.fingerprints.isEmpty())
                settle(QSet<QString>(f.fingerprints.begin(), f.fingerprints.end()));
            if (needed.isEmpty())
                break;
            // Judged after the settling above, which may just have taken notes out of the needed
            // set.
            const bool may = mayHold(f);
            bool rePull = false;
            if (!broad) {
                if (st.processedNames.contains(f.fileName)) {
                    if (!may || !worthRePull(f))
                        continue;
                    VelkarisLog::i(
                        tag,
                        QStringLiteral("Re-pulling processed %1 for pending fingerprint(s)").arg(f.fileName));
                    rePull = true;
                } else if (!f.sha256.isEmpty()) {
                    // The names were read when the pull began. The table is asked again here by
                    // name and hash, so a record made since then counts too.
                    const bool done = co_await m_state->isFileProcessed(f.fileName, f.sha256);
                    if (done) {
                        if (!may || !worthRePull(f)) {
                            st.processedNames.insert(f.fileName);
                            continue;
                        }
                        VelkarisLog::i(tag, QStringLiteral("Re-pulling processed %1 for pending fingerprint(s)")
                                                .arg(f.fileName));
                        rePull = true;
                    }
                }
                // In a broad scan no list named a needed note to begin with, so this filter would
                // drop the very files that are to be tried. It is therefore left out there.
                if (!broadScan && !f.fingerprints.isEmpty() && !may)
                    continue;
            } else {
                // The broad pass ignores the lists: a file is skipped when its name is known or
                // its content is recorded, and is otherwise downloaded.
                if (st.processedNames.contains(f.fileName))
                    continue;
                if (!f.sha256.isEmpty()) {
                    const bool done = co_await m_state->isFileProcessed(f.fileName, f.sha256);
                    if (done) {
                        st.processedNames.insert(f.fileName);
                        continue;
                    }
                }
            }
            co_await fetchAndImport(st, f, rePull, broad);
            // The same settling with what the file was found to hold. It also covers a file that
            // came without a list.
            if (st.lastFingerprints)
                settle(*st.lastFingerprints);
            if (st.lastMerged && st.lastFingerprints) {
                // Settled when the push has shown all its chunks of them.
                for (const QString& fp : *st.lastFingerprints)
                    if (needed.contains(fp))
                        open.insert(fp);
                // Whatever is local now is whole here.
                needed.subtract(st.lastMadeLocal);
                // Kept in step with the needed set, so that a note already whole is not treated as
                // waiting for another chunk.
                open.subtract(st.lastMadeLocal);
            }
            if (broad) {
                // Lets the broad pass stop at the first file after which nothing is missing. A
                // file that merged nothing costs no library read.
                co_await dropLocalFingerprints(st);
                open.intersect(needed);
            }
        }
        // The push has ended and no further chunk of it can follow, so what is still open is
        // complete.
        needed.subtract(open);
    }
}

void SyncService::fillKnownManifests(std::vector<SyncFileMeta>& files) const {
    if (m_knownManifests.isEmpty())
        return;
    for (SyncFileMeta& f : files) {
        // A list from the medium itself is kept, and without a hash the content cannot be matched
        // to a remembered one.
        if (!f.fingerprints.isEmpty() || f.sha256.isEmpty())
            continue;
        // The hash is part of the key, so a list is applied just to the content it was read from
        // and not to a new file under the same name.
        const auto known = m_knownManifests.constFind(f.fileName + QLatin1Char('|') + f.sha256);
        if (known != m_knownManifests.cend())
            f.fingerprints = *known;
    }
}

void SyncService::rememberManifest(const QString& fileName, const QString& sha256,
                                   const QSet<QString>& fingerprints) {
    // An empty list would read as "unknown": such a file is judged by download.
    if (sha256.isEmpty() || fingerprints.isEmpty())
        return;
    // Sorted because a QSet has no fixed order. The list stays in memory with the service, and a
    // later pull can pass over the same content without downloading it.
    QStringList list(fingerprints.begin(), fingerprints.end());
    list.sort();
    m_knownManifests.insert(fileName + QLatin1Char('|') + sha256, list);
}

QCoro::Task<SyncPullResult> SyncService::pullPlanned(std::vector<SyncFileMeta> listed,
                                                     ProgressCallback onProgress, QString deviceId,
                                                     QString password, SyncPlan plan, Reader reader,
                                                     Session session, UiYieldPriority priority) {
    const QString tag = ssd::kSyncTag;
    // Holds what the two passes and fetchAndImport share. They take it by reference from this
    // coroutine's frame, so they have to be awaited before it returns.
    PlannedPull state;
    QSet<QString>& needed = state.needed;
    for (const QString& fp : plan.pullFingerprints)
        needed.insert(fp);
    QSet<QString>& processedNames = state.processedNames;
    processedNames = co_await m_state->processedFileNames();
    state.absorbed = co_await m_state->absorbedFingerprints();
    std::vector<SyncFileMeta> peers;
    // Splits off the files of the other devices. The memo key and the candidates are built from
    // these alone, so a new delta of this device does not end the memo.
    for (const auto& f : listed)
        if (f.deviceId != deviceId)
            peers.push_back(f);

    // Fingerprints the current peer files were already found not to hold.
    const QString peerKey = peerDeltaSetKey(peers);
    QSet<QString> memoSkipped;
    // The memo counts only while the set of peer files is the one it was made for. With another
    // key every planned fingerprint is tried again.
    if (m_missMemoKey && *m_missMemoKey == peerKey)
        memoSkipped = needed & m_missMemoFingerprints;
    if (!memoSkipped.isEmpty()) {
        needed.subtract(memoSkipped);
        VelkarisLog::i(tag,
                       QStringLiteral("Pull: not retrying %1 fingerprint(s) already absent from the current "
                                      "peer files — waiting for a republished delta")
                           .arg(memoSkipped.size()));
    }

    // Files decoded before are judged by what they were found to list.
    fillKnownManifests(peers);
    const auto mayHold = [&needed](const SyncFileMeta& f) {
        if (f.fingerprints.isEmpty())
            return true;
        return std::any_of(f.fingerprints.begin(), f.fingerprints.end(),
                           [&needed](const QString& fp) { return needed.contains(fp); });
    };
    std::vector<SyncFileMeta> candidates;
    for (const auto& f : peers)
        if (mayHold(f))
            candidates.push_back(f);
    bool broadScan = false;
    // No peer file lists a needed note. The lists are then set aside and the peer files not yet
    // processed are tried instead. The flag tells pullPushes to leave out its filter and keeps the
    // second pass below from repeating the scan.
    if (candidates.empty() && !peers.empty() && !needed.isEmpty()) {
        VelkarisLog::w(tag,
                       QStringLiteral("No manifest match for %1 fingerprint(s); scanning %2 peer delta(s) "
                                      "without manifest filter")
                           .arg(needed.size())
                           .arg(peers.size()));
        for (const auto& f : peers)
            if (!processedNames.contains(f.fileName))
                candidates.push_back(f);
        broadScan = true;
    }
    // Serves the log alone: without candidates both passes have nothing to fetch. The count for
    // each device shows whose files the medium holds.
    if (candidates.empty() && !needed.isEmpty()) {
        QStringList devices;
        QMap<QString, int> counts;
        for (const auto& f : listed) {
            // A QMap is ordered by its keys, so the list beside it keeps the devices in the order
            // of the listing.
            if (!counts.contains(f.deviceId))
                devices << f.deviceId;
            counts[f.deviceId] += 1;
        }
        QStringList items;
        for (const QString& d : devices)
            items << QStringLiteral("%1%2=%3")
                         .arg(deviceIdPrefix(d), d == deviceId ? QStringLiteral(" (this device)") : QString())
                         .arg(counts.value(d));
        VelkarisLog::i(tag, QStringLiteral("Delta inventory: %1 file(s) on Drive — %2")
                                .arg(listed.size())
                                .arg(items.join(QStringLiteral(", "))));
        VelkarisLog::w(
            tag, QStringLiteral("Pull has no source: peer index advertises %1 fingerprint(s) but no peer "
                                "delta file is available (own=%2) — peer must re-push")
                     .arg(needed.size())
                     .arg(deviceIdPrefix(deviceId)));
    }
    const auto neededIn = [&needed](const SyncFileMeta& f) {
        int n = 0;
        for (const QString& fp : f.fingerprints)
            n += needed.contains(fp) ? 1 : 0;
        return n;
    };
    // Candidates by push, each push in chunk order. Pushes with a file not
    // yet processed come first (what a peer published since is where a
    // needed note most likely is); then the push with the most needed
    // fingerprints, the smallest and the newest file first.
    std::vector<std::vector<SyncFileMeta>> pushes = SyncDeltaPushes::group(candidates);
    struct PushRank {
        bool onlyProcessed = true;
        int needed = 0;
        std::int64_t smallest = 0;
        Instant newest;
    };
    std::vector<std::pair<PushRank, std::vector<SyncFileMeta>>> ranked;
    ranked.reserve(pushes.size());
    for (auto& push : pushes) {
        // A push is ranked by its best file. With two chunks of 40 and 10 bytes that hold 1 and 3
        // needed notes, it gets 3 as needed and 10 as smallest. One chunk not yet processed is
        // enough to clear onlyProcessed. Starting from front() requires that a group is not empty.
        PushRank r;
        r.smallest = push.front().byteLength;
        r.newest = push.front().exportedAt;
        for (const SyncFileMeta& f : push) {
            r.onlyProcessed = r.onlyProcessed && processedNames.contains(f.fileName);
            r.needed = std::max(r.needed, neededIn(f));
            r.smallest = std::min(r.smallest, f.byteLength);
            r.newest = std::max(r.newest, f.exportedAt);
        }
        ranked.emplace_back(r, std::move(push));
    }
    // Stable, so pushes with equal ranks keep the order in which they were grouped. The first test
    // outweighs the others: a push with one new file and 1 needed note comes before a fully
    // processed one with 5.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first.onlyProcessed != b.first.onlyProcessed)
            return !a.first.onlyProcessed;
        if (a.first.needed != b.first.needed)
            return a.first.needed > b.first.needed;
        if (a.first.smallest != b.first.smallest)
            return a.first.smallest < b.first.smallest;
        return a.first.newest > b.first.newest;
    });
    pushes.clear();
    candidates.clear();
    for (auto& [rank, push] : ranked) {
        // The flat list is rebuilt in ranked order for the logs below, while the fetching goes by
        // push. It is copied first, since the next line moves the push away.
        candidates.insert(candidates.end(), push.begin(), push.end());
        pushes.push_back(std::move(push));
    }

    // Taken from the plan, so notes left out because of the memo still count in the total that is
    // shown.
    const int total = plan.needPullCount();
    const CloudSyncProgress base = ssd::planProgressBase(plan);
    PlannedPull& st = state;
    st.onProgress = onProgress;
    st.total = total;
    st.base = base;
    st.session = session;
    st.password = password;
    st.reader = reader;
    st.priority = priority;
    auto& imported = st.imported;
    auto& duplicates = st.duplicates;
    auto& processedFiles = st.processedFiles;
    auto& attempts = st.attempts;
    auto& counted = st.counted;
    auto& decodedSomething = st.decodedSomething;
    auto& hadFailure = st.hadFailure;
    ssd::report(onProgress, CloudSyncProgress::pulling(0, 0, total, base));
    VelkarisLog::i(tag,
                   QStringLiteral("Plan pull: %1 peer delta(s), %2 candidate(s), %3 fingerprint(s) needed, "
                                  "%4 already processed locally")
                       .arg(peers.size())
                       .arg(candidates.size())
                       .arg(needed.size())
                       .arg(processedNames.size()));
    if (SyncAutoTrace::current()) {
        SyncAutoTrace::detail(QStringLiteral("Pull candidates: %1 file(s), %2 fingerprint(s) needed")
                                  .arg(candidates.size())
                                  .arg(needed.size()));
        // The trace names the first 12 candidates; with 15 of them the line below adds "and 3
        // more".
        for (std::size_t i = 0; i < candidates.size() && i < 12; ++i)
            SyncAutoTrace::detail(QStringLiteral("  candidate %1 %2 KiB fps=%3")
                                      .arg(candidates[i].fileName, ssd::kib(candidates[i].byteLength))
                                      .arg(candidates[i].fingerprints.size()));
        if (candidates.size() > 12)
            SyncAutoTrace::detail(QStringLiteral("  … and %1 more").arg(candidates.size() - 12));
    }

    co_await pullPushes(st, std::move(pushes), false, broadScan);
    co_await dropLocalFingerprints(st);
    if (processedFiles > 0) {
        // This commit waits for the disk and takes the merge records written before it along, so
        // none is outstanding afterwards.
        co_await m_state->updatePullState(m_clock->now());
        st.recordsAwaitDisk = false;
    }
    VelkarisLog::i(tag, QStringLiteral("Plan pull finished: checked %1 peer file(s), downloaded %2, %3 "
                                       "fingerprint(s) still missing")
                            .arg(counted)
                            .arg(processedFiles)
                            .arg(needed.size()));

    if (!needed.isEmpty() && !broadScan) {
        // Second pass, for when the lists led to files and something is still missing: the peer
        // files left over are tried whatever they list. After a broad scan this would be the same
        // work again.
        std::vector<SyncFileMeta> remaining;
        for (const auto& f : peers)
            if (!processedNames.contains(f.fileName))
                remaining.push_back(f);
        if (!remaining.empty()) {
            VelkarisLog::w(tag,
                           QStringLiteral("Pull incomplete after manifest pass (%1 fp); broad-scanning %2 "
                                          "remaining peer delta(s)")
                               .arg(needed.size())
                               .arg(remaining.size()));
            co_await pullPushes(st, SyncDeltaPushes::group(remaining), true, false);
            // The first pass has already settled its own records, so the flag is set here just
            // when this pass merged a file.
            if (st.recordsAwaitDisk)
                co_await m_state->updatePullState(m_clock->now());
        }
    }
    // Three outcomes for the memo. With nothing missing and nothing skipped it is cleared. After a
    // failure, without a decoded file, or with nothing newly missing it stays as it was, because
    // absence was not shown. Otherwise the missing notes are stored together with the key of the
    // peer files that were searched.
    if (memoSkipped.isEmpty() && needed.isEmpty()) {
        m_missMemoKey.reset();
        m_missMemoFingerprints = {};
    } else if (!decodedSomething || hadFailure || needed.isEmpty()) {
        if (!needed.isEmpty())
            VelkarisLog::w(
                tag, QStringLiteral("Pull incomplete: %1 fingerprint(s) not found in remote deltas — peer "
                                    "must re-push (index ahead of available files)")
                         .arg(needed.size()));
    } else {
        m_missMemoKey = peerKey;
        // The skipped ones are still absent from the same files, so they are kept: B missing now
        // and A skipped before give a memo of A and B.
        m_missMemoFingerprints = needed | memoSkipped;
        VelkarisLog::w(
            tag, QStringLiteral("Pull incomplete: %1 fingerprint(s) not found in remote deltas — peer must "
                                "re-push (index ahead of available files). Later runs skip these until a "
                                "peer file changes")
                     .arg(needed.size()));
    }
    co_return SyncPullResult{imported, duplicates, processedFiles, attempts};
}

QCoro::Task<SyncDelta> SyncService::decodeDelta(QByteArray bytes, QString password) {
    // A format error becomes the code "invalid_format", and other errors pass unchanged. In a
    // planned pull it costs the one file, in a broad pull it ends the pull.
    try {
        SyncDelta delta = co_await SyncDeltaCodec::decodeInBackground(std::move(bytes), password);
        co_return delta;
    } catch (const TarvoFormatException&) {
        throw SyncException(QStringLiteral("invalid_format"));
    }
}

QCoro::Task<std::optional<SyncService::PlannedOutcome>>
SyncService::importPlanned(QByteArray bytes, QString fileName, QString password, QSet<QString> needed,
                           Session session, QString sha256, Abandon abandon, UiYieldPriority priority) {
    const SyncState state = co_await m_state->getOrCreateState();
    SyncDelta delta = co_await decodeDelta(std::move(bytes), password);
    // Decoding can take a while, so the cancel and the abandon flag are both tested after it and
    // before anything is written.
    co_await yieldToUi(priority);
    ssd::throwIfCancelled(session);
    // Raised when the caller's limit has passed. The file already counts as failed there, so it
    // must be neither merged nor recorded here.
    if (abandon->load())
        throw SyncException(QStringLiteral("cancelled"));
    const QSet<QString> fingerprints = ssd::deltaFingerprints(delta);
    // Remembered before the file is judged, so that a file without a needed note can be passed
    // over by its list next time.
    rememberManifest(fileName, sha256, fingerprints);
    const bool holdsNeeded = fingerprints.intersects(needed);
    if (delta.deviceId == state.deviceId && holdsNeeded)
        VelkarisLog::i(
            ssd::kSyncTag,
            QStringLiteral("Pull merging own-device delta %1 (broad scan, needed fingerprint inside)")
                .arg(fileName));
    if (!holdsNeeded) {
        if (delta.deviceId != state.deviceId)
            VelkarisLog::d(
                ssd::kSyncTag,
                QStringLiteral("Pull skip merge %1: no needed fingerprint(s) inside").arg(fileName));
        // Recorded as processed without absorbing its fingerprints. If one of them is needed
        // later, pullPushes finds it listed but not absorbed and reads the file again.
        co_await m_state->markFileProcessed(fileName, m_clock->now(), sha256);
        co_return PlannedOutcome{fingerprints, BackupImportResult{}, false};
    }
    BackupImportResult result;
    try {
        // Captures session and flag by value, because the merge may go on after the caller has
        // stopped waiting. It answers yes for a timeout as well as for a cancel.
        SyncMergeService::CancelTest shouldCancel = [session, abandon] {
            return abandon->load() || (session && session->isCancelled());
        };
        auto merging =
            m_merge->mergeBundle(std::move(delta.bundle), MergePolicy::sync, {}, shouldCancel, priority,
                                 SyncMergeService::Flush::withCallersRecord, delta.tagLinks());
        result = co_await std::move(merging);
    } catch (const SyncCancelled&) {
        // The merge reports a stop with a type of its own. It is turned into the code that the
        // callers test for.
        throw SyncException(QStringLiteral("cancelled"));
    }
    // Waits for the disk with the pull's own record at its end: a power loss
    // before that keeps whole merges with their records or loses both, and
    // a file whose record is lost is merged again.
    co_await m_state->markFileMerged(fileName, m_clock->now(), sha256, fingerprints, false);
    VelkarisLog::i(ssd::kSyncTag, QStringLiteral("Pull merged %1: +%2 new, %3 duplicate(s)")
                                      .arg(fileName)
                                      .arg(result.imported)
                                      .arg(result.duplicates));
    co_return PlannedOutcome{fingerprints, result, true};
}

QCoro::Task<SyncPullResult> SyncService::pullBroad(std::vector<SyncFileMeta> listed,
                                                   ProgressCallback onProgress, QString deviceId,
                                                   QString password, Reader reader, bool reimportAll,
                                                   Session session, UiYieldPriority priority) {
    ssd::throwIfCancelled(session);
    // Newest push first, each push's chunks in their order: a medium that
    // gives every file its own time (the folder's modification times) must
    // not have a note's last chunk merged before its first.
    listed = SyncDeltaPushes::newestPushFirst(listed);
    std::vector<SyncFileMeta> downloads;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const SyncFileMeta& f = listed[i];
        ssd::throwIfCancelled(session);
        // Gives the interface a turn after every eighth file, at the positions 7, 15 and so on.
        if (i % 8 == 7)
            co_await yieldToUi(priority);
        // Without a hash the table cannot be asked about the content, so the file is taken and
        // judged after its download.
        bool chosen = reimportAll || f.sha256.isEmpty();
        if (!chosen)
            chosen = !(co_await m_state->isFileProcessed(f.fileName, f.sha256));
        if (!chosen)
            continue;
        // This device's own files are recorded without a download, unless everything is imported
        // again. The test by name matters for a file listed without a hash: it is chosen in each
        // pull and would otherwise be written again each time.
        if (reimportAll || f.deviceId != deviceId) {
            downloads.push_back(f);
        } else if (!(co_await m_state->isFileNameProcessed(f.fileName))) {
            co_await m_state->markFileProcessed(f.fileName, m_clock->now(), f.sha256);
        }
    }
    const int total = static_cast<int>(downloads.size());
    ssd::report(onProgress, CloudSyncProgress::pulling(0, 0, total));
    int imported = 0, duplicates = 0, files = 0;
    for (const SyncFileMeta& f : downloads) {
        ssd::throwIfCancelled(session);
        co_await yieldToUi(priority);
        ssd::report(onProgress, CloudSyncProgress::pulling(files, imported, total));
        // A hung read or merge must not freeze a pull for good: the same
        // limits as the planned pull, failing the pull here.
        auto awaited12 = limited<QByteArray>(reader(f), kDownloadTimeout, session);
        std::optional<QByteArray> bytes = co_await std::move(awaited12);
        if (!bytes) {
            VelkarisLog::w(ssd::kSyncTag, QStringLiteral("Pull download timed out for %1").arg(f.fileName));
            throw SyncException(QStringLiteral("transport_timeout"));
        }
        const QString hash = f.sha256.isEmpty() ? ssd::sha256Hex(*bytes) : f.sha256;
        // Counted before the hash is looked up, so a file that turns out to be processed already
        // still counts as handled in the progress and the result.
        ++files;
        if (!reimportAll && co_await m_state->isFileProcessed(f.fileName, hash))
            continue;
        const Abandon abandon = std::make_shared<std::atomic_bool>(false);
        auto awaited13 = limited<BackupImportResult>(
            importBlob(*bytes, f.fileName, reimportAll, password, session, hash, abandon, priority),
            kImportTimeout, session, abandon);
        std::optional<BackupImportResult> r = co_await std::move(awaited13);
        if (!r) {
            VelkarisLog::w(ssd::kSyncTag, QStringLiteral("Pull import timed out for %1").arg(f.fileName));
            throw SyncException(QStringLiteral("transport_timeout"));
        }
        imported += r->imported;
        duplicates += r->duplicates;
        ssd::report(onProgress, CloudSyncProgress::pulling(files, imported, total));
    }
    if (files > 0)
        co_await m_state->updatePullState(m_clock->now());
    co_return SyncPullResult{imported, duplicates, files, total};
}

QCoro::Task<BackupImportResult> SyncService::importBlob(QByteArray bytes, QString fileName, bool reimportAll,
                                                        QString password, Session session, QString sha256,
                                                        Abandon abandon, UiYieldPriority priority) {
    // The counterpart of importPlanned for broad pulls. There is no needed set to compare with, so
    // a delta from another device is merged whatever it holds. This device's own deltas are
    // recorded and left unmerged, except with reimportAll, which a restore uses.
    const SyncState state = co_await m_state->getOrCreateState();
    SyncDelta delta = co_await decodeDelta(std::move(bytes), password);
    co_await yieldToUi(priority);
    ssd::throwIfCancelled(session);
    if (abandon->load())
        throw SyncException(QStringLiteral("cancelled"));
    const QSet<QString> fingerprints = ssd::deltaFingerprints(delta);
    rememberManifest(fileName, sha256, fingerprints);
    if (delta.deviceId == state.deviceId && !reimportAll) {
        co_await m_state->markFileProcessed(fileName, m_clock->now(), sha256);
        co_return BackupImportResult{};
    }
    BackupImportResult result;
    try {
        SyncMergeService::CancelTest shouldCancel = [session, abandon] {
            return abandon->load() || (session && session->isCancelled());
        };
        auto merging =
            m_merge->mergeBundle(std::move(delta.bundle), MergePolicy::sync, {}, shouldCancel, priority,
                                 SyncMergeService::Flush::withCallersRecord, delta.tagLinks());
        result = co_await std::move(merging);
    } catch (const SyncCancelled&) {
        throw SyncException(QStringLiteral("cancelled"));
    }
    // Waits for the disk, unlike the planned pull. An error in a later file ends this pull before
    // its final record, and the files merged until then are already durable.
    co_await m_state->markFileMerged(fileName, m_clock->now(), sha256, fingerprints);
    co_return result;
}

// ---------------------------------------------------------------- push

QCoro::Task<SyncPushResult> SyncService::pushFolderDelta(ProgressCallback onProgress, QString password,
                                                         SyncPlan plan, Session session) {
    Medium medium;
    // An engaged but empty address is enough: pushMedium uses it to choose the transport and takes
    // the real one from the state. pushGDriveDelta does the same with driveFolderId.
    medium.folderPath = QString();
    SyncPushResult r = co_await pushMedium(medium, std::move(onProgress), password, std::move(plan), session);
    co_return r;
}

QCoro::Task<SyncPushResult> SyncService::pushGDriveDelta(ProgressCallback onProgress, QString password,
                                                         SyncPlan plan, Session session) {
    Medium medium;
    medium.driveFolderId = QString();
    SyncPushResult r = co_await pushMedium(medium, std::move(onProgress), password, std::move(plan), session);
    co_return r;
}

QCoro::Task<SyncPushResult> SyncService::pushICloudDelta(ProgressCallback onProgress, QString password,
                                                         SyncPlan plan, Session session) {
    Medium medium;
    medium.icloud = true;
    SyncPushResult r = co_await pushMedium(medium, std::move(onProgress), password, std::move(plan), session);
    co_return r;
}

QCoro::Task<SyncPushResult> SyncService::pushMedium(Medium medium, ProgressCallback onProgress,
                                                    QString password, SyncPlan plan, Session session) {
    const SyncState state = co_await m_state->getOrCreateState();
    Writer writer;
    // Set for the folder alone. For the other media it stays empty, and uploadPrepared then skips
    // that step.
    Settle settle;
    if (medium.folderPath) {
        if (!ssd::nonEmpty(state.syncFolderPath))
            throw SyncException(QStringLiteral("no_folder"));
        const QString path = *state.syncFolderPath;
        std::shared_ptr<FolderSyncTransport> folder = m_folder;
        // Each chunk's bytes are on the disk before its name appears; the
        // names become durable together once all are written, before the
        // push is recorded.
        writer = [folder, path](const LanOutboundBlob& blob) {
            return folder->writeDelta(blob.bytes, blob.meta.fileName, path, true);
        };
        settle = [folder, path] { return folder->settleNames(path); };
    } else if (medium.driveFolderId) {
        if (!ssd::nonEmpty(state.gdriveFolderId))
            throw SyncException(QStringLiteral("no_gdrive"));
        const QString folderId = *state.gdriveFolderId;
        std::shared_ptr<GDriveSyncTransport> drive = m_drive;
        // The writers hold the transport and the address themselves, since an upload that ran out
        // of time may still be running after this method has gone.
        writer = [drive, folderId](const LanOutboundBlob& blob) {
            return drive->writeDelta(blob.bytes, folderId, blob.meta);
        };
    } else {
        if (!state.icloudSyncEnabled)
            throw SyncException(QStringLiteral("no_icloud"));
        std::shared_ptr<ICloudSyncTransport> icloud = m_icloud;
        writer = [icloud](const LanOutboundBlob& blob) { return icloud->writeDelta(blob.bytes, blob.meta); };
    }
    // Comes after the checks above, so a medium that was disconnected is reported even when there
    // is nothing to push.
    if (!plan.shouldPush() || plan.pushFingerprints.isEmpty())
        co_return SyncPushResult{};
    const QStringList pushList = plan.pushFingerprints;
    VelkarisLog::i(ssd::kSyncTag, QStringLiteral("Push %1 fingerprint(s) in one batch").arg(pushList.size()));
    const CloudSyncProgress base = ssd::planProgressBase(plan);
    const LanSide notLan{};
    PreparedOutbound prepared = co_await prepareOutbound(state.deviceId, password, pushList, session,
                                                         onProgress, base, medium.priority, notLan);
    if (prepared.blobs.empty()) {
        SyncAutoTrace::detail(QStringLiteral("Push batch skipped: export produced 0 rows"));
        co_return SyncPushResult{};
    }
    // Joins the planned fingerprints with those listed in the chunks, which can name a note that
    // the plan does not. It is gathered here because `prepared` is moved into the upload below.
    QSet<QString> published(pushList.begin(), pushList.end());
    for (const auto& blob : prepared.blobs)
        for (const QString& fp : blob.meta.fingerprints)
            published.insert(fp);
    SyncPushResult result =
        co_await uploadPrepared(onProgress, base, std::move(prepared), session, writer, settle,
                                medium.priority);
    if (!published.isEmpty()) {
        // Reached after the upload has returned. A failed or cancelled upload throws before this
        // line, so nothing of it is marked as published.
        co_await m_state->markFingerprintsPublished(published);
        VelkarisLog::i(ssd::kSyncTag, QStringLiteral("Marked %1 fingerprint(s) published (%2 from plan)")
                                          .arg(published.size())
                                          .arg(pushList.size()));
    }
    co_return result;
}

QCoro::Task<PreparedOutbound> SyncService::prepareOutbound(QString deviceId, QString password,
                                                           QStringList fingerprints, Session session,
                                                           ProgressCallback onProgress,
                                                           CloudSyncProgress base, UiYieldPriority priority,
                                                           LanSide lan) {
    const QString tag = lan.forLan ? ssd::kLanTag : ssd::kSyncTag;
    // Called for its effect: from here on an instance key is stored. The returned text is not
    // used.
    co_await m_state->getOrCreateInstanceKey();
    if (lan.forLan) {
        // The key first, so the peer does not wait on a derivation between
        // the collection and the first chunk.
        auto keying = raced<QByteArray>(
            lanRaced<QByteArray>(SyncCryptoCache::shared().masterKey(password), lan.session), session);
        // The derived key is not used here either; what counts is that the derivation is over
        // before the collection begins.
        co_await std::move(keying);
        ssd::throwIfAborted(session, lan.session);
    }
    // Both progress channels are served. A cloud push brings no Wi-Fi callback and a Wi-Fi session
    // no cloud one, and the empty one is skipped.
    ssd::report(onProgress, CloudSyncProgress::collecting(base));
    ssd::report(lan.onProgress, LanSyncProgress::of(LanSyncPhase::collecting));
    QSet<QString> force(fingerprints.begin(), fingerprints.end());
    SyncAutoTrace::detail(QStringLiteral("collectBundle: planPushOnly=true fps=%1").arg(force.size()));
    QElapsedTimer t;
    t.start();
    // Owned by the collection, which may run on after a cancel.
    auto noteFingerprints = std::make_shared<QHash<std::int64_t, QString>>();
    auto awaited14 = raced<BackupBundle>(
        lanRaced<BackupBundle>(m_merge->collectBundle(force, true, true, noteFingerprints), lan.session),
        session);
    BackupBundle bundle = co_await std::move(awaited14);
    ssd::throwIfAborted(session, lan.session);
    if (SyncAutoTrace::current()) {
        // Adds up Base64 characters, which run to about four for every three bytes of the
        // attachment.
        qsizetype inlineChars = 0;
        for (const auto& a : bundle.attachments)
            inlineChars += a.dataBase64 ? a.dataBase64->size() : 0;
        SyncAutoTrace::detail(
            QStringLiteral("collectBundle done in %1ms: %2 entries, %3 attachments, ~%4 KiB inline")
                .arg(t.elapsed())
                .arg(bundle.entries.size())
                .arg(bundle.attachments.size())
                .arg(ssd::kib(inlineChars)));
    }
    // Without entries the result has no blobs, and pushMedium takes that as nothing to upload.
    if (bundle.entries.empty())
        co_return PreparedOutbound{};
    PreparedOutbound out;
    out.entryCount = static_cast<int>(bundle.entries.size());
    // The newest change in the export becomes the export cursor once the upload is complete. It is
    // read here because the bundle is moved into the worker's job next.
    for (const auto& e : bundle.entries)
        if (!out.newestUpdatedAt || e.updatedAt > *out.newestUpdatedAt)
            out.newestUpdatedAt = e.updatedAt;
    // The split estimates the JSON of every row: a worker does it.
    auto splitting = [bundle = std::move(bundle)] { return SyncChunkSplitter::split(bundle); };
    const std::vector<BackupBundle> chunks = co_await runOffThread(std::move(splitting));
    ssd::throwIfAborted(session, lan.session);
    if (chunks.empty())
        co_return PreparedOutbound{};
    const int n = static_cast<int>(chunks.size());
    ssd::report(onProgress, CloudSyncProgress::encrypting(base));
    ssd::report(lan.onProgress, LanSyncProgress::encrypting(0, n));
    SyncAutoTrace::detail(QStringLiteral("encrypt: %1 chunk(s)").arg(n));
    // Read once before the loop, so the chunks of a push share one export time in their content,
    // their metadata and their file names.
    const Instant exportedAt = m_clock->now();
    for (int i = 0; i < n; ++i) {
        ssd::throwIfAborted(session, lan.session);
        SyncDelta delta;
        delta.deviceId = deviceId;
        delta.exportedAt = exportedAt;
        delta.appVersion = chunks[static_cast<std::size_t>(i)].appVersion;
        delta.bundle = chunks[static_cast<std::size_t>(i)];
        // The notes as the peers' plans know them (their catalog
        // fingerprints), not the chunk's own rows: a note split over several
        // chunks, or one whose newest version is a revision, is found under
        // the fingerprint a peer asks for in every chunk that carries it.
        QStringList list;
        std::optional<QHash<std::int64_t, QString>> ownRows;
        for (const BackupEntry& e : delta.bundle.entries) {
            const auto note = noteFingerprints->constFind(e.id);
            if (note != noteFingerprints->cend()) {
                list << *note;
                continue;
            }
            // Computed when the first note without a catalog fingerprint turns up and reused for
            // the rest of the chunk. A chunk whose notes are all known costs nothing here.
            if (!ownRows)
                ownRows = BackupBundleIdentity::backupFingerprints(delta.bundle);
            list << ownRows->value(e.id);
        }
        // Several entries can lead to the same fingerprint, which is listed once. Sorting makes
        // the list independent of the order of the rows.
        list.sort();
        list.removeDuplicates();
        delta.entryFingerprints = list;
        // The index starts at 0: three chunks carry 0, 1 and 2 with a count of 3, while the logs
        // show them as 1/3 to 3/3.
        delta.chunkIndex = i;
        delta.chunkCount = n;
        delta.formatVersion = SyncDelta::currentFormatVersion;
        const int entries = static_cast<int>(delta.bundle.entries.size());
        QElapsedTimer et;
        et.start();
        // The inner race obeys the Wi-Fi session and the outer one the cloud session; whichever is
        // null takes no part.
        auto awaited15 = raced<QByteArray>(
            lanRaced<QByteArray>(SyncDeltaCodec::encodeInBackground(delta, password), lan.session), session);
        QByteArray bytes = co_await std::move(awaited15);
        ssd::throwIfAborted(session, lan.session);
        ssd::report(lan.onProgress, LanSyncProgress::encrypting(i + 1, n));
        VelkarisLog::i(tag, QStringLiteral("Encrypted chunk %1/%2 (%3 entries) in %4ms")
                                .arg(i + 1)
                                .arg(n)
                                .arg(entries)
                                .arg(et.elapsed()));
        SyncAutoTrace::detail(QStringLiteral("encrypted chunk %1/%2 (%3 entries, %4 bytes) in %5ms")
                                  .arg(i + 1)
                                  .arg(n)
                                  .arg(entries)
                                  .arg(bytes.size())
                                  .arg(et.elapsed()));
        LanOutboundBlob blob;
        blob.meta.fileName = SyncDelta::fileNameFor(deviceId, exportedAt, i, n);
        // Hash and length are those of the encoded bytes as they are sent, so a file can be
        // recognised as processed without being decoded.
        blob.meta.sha256 = ssd::sha256Hex(bytes);
        blob.meta.deviceId = deviceId;
        blob.meta.exportedAt = exportedAt;
        blob.meta.byteLength = bytes.size();
        blob.meta.fingerprints = list;
        blob.bytes = std::move(bytes);
        out.blobs.push_back(std::move(blob));
        SyncAutoTrace::detail(QStringLiteral("yieldUi after encrypt chunk %1/%2…").arg(i + 1).arg(n));
        // Lets the interface run between two chunks at the run's own priority.
        co_await yieldToUi(priority);
    }
    SyncAutoTrace::detail(QStringLiteral("prepareOutbound ready: %1 blob(s), %2 entries")
                              .arg(out.blobs.size())
                              .arg(out.entryCount));
    co_return out;
}

QCoro::Task<SyncPushResult> SyncService::uploadPrepared(ProgressCallback onProgress, CloudSyncProgress base,
                                                        PreparedOutbound prepared, Session session,
                                                        Writer writer, Settle settle,
                                                        UiYieldPriority priority) {
    SyncPushResult result;
    if (prepared.blobs.empty())
        co_return result;
    const int n = static_cast<int>(prepared.blobs.size());
    // Chunks go up one after another in their order. A failure throws and leaves the earlier ones
    // on the medium, but neither the push time nor the published fingerprints are recorded then.
    for (int i = 0; i < n; ++i) {
        const LanOutboundBlob& blob = prepared.blobs[static_cast<std::size_t>(i)];
        ssd::throwIfCancelled(session);
        ssd::report(onProgress,
                    base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = i,
                                                            .pushTotalChunks = n,
                                                            .pushingEntryCount = prepared.entryCount}));
        VelkarisLog::i(ssd::kSyncTag, QStringLiteral("Push uploading chunk %1/%2 (%3 KiB): %4")
                                          .arg(i + 1)
                                          .arg(n)
                                          .arg(ssd::kib(blob.bytes.size()), blob.meta.fileName));
        SyncAutoTrace::phase(QStringLiteral("Upload chunk %1/%2: %3 (%4 KiB)")
                                 .arg(i + 1)
                                 .arg(n)
                                 .arg(blob.meta.fileName, ssd::kib(blob.bytes.size())));
        QElapsedTimer t;
        t.start();
        // Just a timeout shows up as an empty optional. An error from the writer and a cancel
        // leave this method as exceptions.
        auto awaited16 = limited<bool>(ssd::asFlag(writer(blob)), kUploadTimeout, session);
        std::optional<bool> wrote = co_await std::move(awaited16);
        if (!wrote) {
            VelkarisLog::w(ssd::kSyncTag,
                           QStringLiteral("Push upload timed out for %1").arg(blob.meta.fileName));
            SyncAutoTrace::phase(QStringLiteral("Upload TIMED OUT: %1").arg(blob.meta.fileName));
            throw SyncException(QStringLiteral("transport_timeout"));
        }
        VelkarisLog::i(
            ssd::kSyncTag,
            QStringLiteral("Push uploaded chunk %1/%2 in %3ms").arg(i + 1).arg(n).arg(t.elapsed()));
        if (!result.firstFileName)
            result.firstFileName = blob.meta.fileName;
        // Names and metadata are collected for finalize, which hands both to the prune.
        result.fileNames << blob.meta.fileName;
        result.uploaded.push_back(blob.meta);
        ssd::report(onProgress,
                    base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = i + 1,
                                                            .pushTotalChunks = n,
                                                            .pushingEntryCount = prepared.entryCount}));
        co_await yieldToUi(priority);
    }
    // Under the limit of one upload; fails as a failed write does.
    if (settle) {
        auto settling = limited<bool>(ssd::asFlag(settle()), kUploadTimeout, session);
        const std::optional<bool> settled = co_await std::move(settling);
        if (!settled) {
            VelkarisLog::w(ssd::kSyncTag, QStringLiteral("Push timed out making the written files' names durable"));
            throw SyncException(QStringLiteral("transport_timeout"));
        }
    }
    // Done last, after the chunks are written and the names settled, so the export cursor moves
    // forward for a complete push alone.
    if (prepared.newestUpdatedAt)
        co_await m_state->updatePushState(*prepared.newestUpdatedAt, m_clock->now());
    result.exportedEntries = prepared.entryCount;
    co_return result;
}

// ---------------------------------------------------------------- restore and media

QCoro::Task<SyncRestoreResult> SyncService::restoreFromSyncStorage(QString password) {
    const SyncState state = co_await m_state->getOrCreateState();
    SyncRestoreResult result;
    bool ran = false;
    // With reimportAll, files already processed and this device's own deltas are merged again. The
    // connected media are pulled one after another, and an error in one ends the restore before
    // the next is tried.
    PullOptions all;
    all.reimportAll = true;
    if (ssd::nonEmpty(state.syncFolderPath)) {
        ran = true;
        const SyncPullResult r = co_await pullFolderDeltas(password, all);
        result.folderFiles = r.processedFiles;
        result.folderImported = r.importedEntries;
    }
    if (ssd::nonEmpty(state.gdriveFolderId)) {
        ran = true;
        const SyncPullResult r = co_await pullGDriveDeltas(password, all);
        result.gdriveFiles = r.processedFiles;
        result.gdriveImported = r.importedEntries;
    }
    if (state.icloudSyncEnabled) {
        ran = true;
        const SyncPullResult r = co_await pullICloudDeltas(password, all);
        result.icloudFiles = r.processedFiles;
        result.icloudImported = r.importedEntries;
    }
    // Tells "nothing is connected" from "connected, but no files found", which returns zeros.
    if (!ran)
        throw SyncException(QStringLiteral("no_sync_source"));
    co_return result;
}

QCoro::Task<std::optional<QString>> SyncService::pickSyncFolder(QWidget* parent, QString title) {
    // Without dialogs no folder can be chosen, and the answer is the same as for a dialog that was
    // dismissed.
    if (!m_dialogs)
        co_return std::nullopt;
    const SyncState state = co_await m_state->getOrCreateState();
    std::optional<QString> chosen = co_await m_dialogs->pickFolder(parent, title, state.syncFolderPath);
    // No choice and an empty choice both leave the stored folder as it is.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_await m_state->setSyncFolderPath(*chosen);
    co_return chosen;
}

QCoro::Task<> SyncService::connectICloud() {
    // Availability is tested first, so that nothing is created and nothing is stored on a device
    // without iCloud.
    const bool available = co_await m_icloudAvailable();
    if (!available)
        throw SyncException(QStringLiteral("icloud_unavailable"));
    try {
        co_await m_icloud->ensureSyncDirectory();
    } catch (const ICloudSyncException& e) {
        throw SyncException(e.code());
    } catch (const std::invalid_argument&) {
        // The document storage refused what it was asked to make.
        throw SyncException(QStringLiteral("icloud_setup_failed"));
    }
    // Switched on last, once the directory exists. A failure before this line leaves the stored
    // state as it was.
    co_await m_state->setICloudState(true);
}

QCoro::Task<> SyncService::disconnectICloud() {
    co_await m_state->clearICloudState();
}

QCoro::Task<QString> SyncService::connectGDrive() {
    // Signing in comes before the folder is looked up. The folder id stored earlier is passed
    // along, and account and folder are stored together at the end, so a failure on the way
    // changes nothing in the state.
    const QString email = co_await m_gdriveAuth->signIn();
    const SyncState state = co_await m_state->getOrCreateState();
    const QString folderId = co_await m_drive->ensureSyncFolderId(state.gdriveFolderId);
    const std::optional<QString> accountEmail = email;
    const std::optional<QString> driveFolderId = folderId;
    co_await m_state->setGDriveState(accountEmail, driveFolderId);
    co_return email;
}

QCoro::Task<> SyncService::disconnectGDrive() {
    // Signs out first: if that throws, the stored account and folder stay as they are.
    co_await m_gdriveAuth->signOut();
    co_await m_state->clearGDriveState();
}

// ---------------------------------------------------------------- Wi-Fi sessions

LanSyncTransport::Callbacks SyncService::lanCallbacks(QString deviceId, QString password,
                                                      LanProgressCallback onProgress, LanSession session) {
    LanSyncTransport::Callbacks local;
    // The callbacks hold the index and the state by shared pointers of their own, so they do not
    // depend on this call's frame.
    std::shared_ptr<SyncIndexService> index = m_index;
    local.loadLocalCatalog = [index] { return index->localEntryCatalog(); };
    local.deviceId = deviceId;
    local.deviceLabel = m_state->deviceLabel();
    std::shared_ptr<SyncRepository> store = m_state;
    local.isFileProcessed = [store](QString fileName, QString sha256) {
        return store->isFileProcessed(std::move(fileName), std::move(sha256));
    };
    local.onProgress = onProgress;
    // The callbacks outlive the call that made them (a host listens on), so
    // each preparation holds the service itself.
    std::shared_ptr<SyncService> self = shared_from_this();
    // The session handed in stops the preparation once the transport has
    // given up on it, so a dropped preparation reports no further progress.
    local.prepareOutbound = [self, deviceId, password, onProgress, session](QSet<QString> fingerprints,
                                                                            LanSession current) {
        // The session the transport hands in wins over the one given to lanCallbacks. A host
        // passes an empty one there, because it has no session yet when the callbacks are made.
        return ssd::heldBy<LanHostPreparedOutbound>(
            self, self->prepareLanOutbound(deviceId, password, std::move(fingerprints), onProgress,
                                           current ? std::move(current) : session));
    };
    return local;
}

QCoro::Task<LanHostPreparedOutbound> SyncService::prepareLanOutbound(QString deviceId, QString password,
                                                                     QSet<QString> fingerprints,
                                                                     LanProgressCallback onProgress,
                                                                     LanSession session) {
    // A QSet has no fixed order; sorting gives prepareOutbound the same list for the same request.
    QStringList list(fingerprints.begin(), fingerprints.end());
    list.sort();
    // Switches prepareOutbound to its Wi-Fi behaviour: its log tag, the key before the collection,
    // and progress and abort through this session. The cloud session, callback and base below stay
    // empty.
    LanSide lan{true, std::move(onProgress), std::move(session)};
    const Session noSession;
    const ProgressCallback noProgress;
    const CloudSyncProgress noBase{};
    PreparedOutbound prepared = co_await prepareOutbound(deviceId, password, list, noSession, noProgress, noBase,
                                                         activeYieldPriority(), lan);
    co_return LanHostPreparedOutbound{std::move(prepared.blobs), prepared.entryCount,
                                      prepared.newestUpdatedAt};
}

QCoro::Task<SyncRunResult> SyncService::syncLanClient(LanProgressCallback onProgress, QString password,
                                                      LanQrPayload payload, LanSession session) {
    const SyncState state = co_await m_state->getOrCreateState();
    ssd::report(onProgress, LanSyncProgress::of(LanSyncPhase::connecting));
    // The client already has its session, so it is given to the callbacks as well as to the
    // connection, and one abort reaches both.
    LanSyncTransport::Callbacks local = lanCallbacks(state.deviceId, password, onProgress, session);
    auto connecting = m_lan->connectClient(std::move(local), std::move(payload), session);
    LanSyncSessionResult result = co_await std::move(connecting);
    // Prepared notes count as pushed when at least one file was sent. With 5 notes prepared and no
    // file sent the result is 0.
    const int pushed = result.sentFileCount > 0 ? result.outboundEntryCount : 0;
    SyncRunResult merged = co_await finalizeLanSession(onProgress, password, pushed, std::move(result));
    co_return merged;
}

// Returns as soon as the host has started. The outcome of the exchange is collected later by
// passing the handle to finalizeLanHostSession.
QCoro::Task<LanHostStart> SyncService::startLanHost(LanProgressCallback onProgress, QString password) {
    ssd::report(onProgress, LanSyncProgress::of(LanSyncPhase::waitingForPeer));
    const SyncState state = co_await m_state->getOrCreateState();
    VelkarisLog::i(ssd::kLanTag, QStringLiteral("Starting host session device=") + state.deviceId);
    LanSyncTransport::Callbacks local = lanCallbacks(state.deviceId, password, onProgress, LanSession{});
    auto starting = m_lan->startHost(std::move(local));
    std::shared_ptr<LanHostHandle> handle = co_await std::move(starting);
    co_return LanHostStart{std::move(handle)};
}

QCoro::Task<SyncRunResult> SyncService::finalizeLanHostSession(std::shared_ptr<LanHostHandle> handle,
                                                               LanProgressCallback onProgress,
                                                               QString password) {
    // Waits until the exchange with the peer is over. From there on the host takes the same path
    // as the client.
    auto waiting = handle->result();
    LanSyncSessionResult result = co_await std::move(waiting);
    const int pushed = result.sentFileCount > 0 ? result.outboundEntryCount : 0;
    SyncRunResult merged = co_await finalizeLanSession(onProgress, password, pushed, std::move(result));
    co_return merged;
}

QCoro::Task<SyncRunResult> SyncService::finalizeLanSession(LanProgressCallback onProgress, QString password,
                                                           int pushedEntries, LanSyncSessionResult result) {
    // The received files are merged after the exchange has ended, so a failure here does not undo
    // what was sent to the peer.
    const int n = static_cast<int>(result.receivedBlobs.size());
    const std::shared_ptr<SyncMergeLocalIndex> keptIndex = m_merge->keepLocalIndex();
    int imported = 0, duplicates = 0, handled = 0;
    // One after another: a failure ends the loop, and what was merged before
    // it stays merged and recorded.
    for (int i = 0; i < n; ++i) {
        const LanReceivedBlob& blob = result.receivedBlobs[static_cast<std::size_t>(i)];
        // Reported with the number of files already done, so the first file shows 0 of n. The
        // report after the loop brings it to n of n.
        ssd::report(onProgress, LanSyncProgress::merging(i, n));
        auto importing = importLanBlob(blob.bytes, blob.meta.fileName, password, blob.meta.sha256);
        const BackupImportResult r = co_await std::move(importing);
        imported += r.imported;
        duplicates += r.duplicates;
        ++handled;
    }
    VelkarisLog::i(ssd::kLanTag, QStringLiteral("Merge complete: %1 file(s), %2 imported, %3 already local")
                                     .arg(handled)
                                     .arg(imported)
                                     .arg(duplicates));
    if (n > 0)
        ssd::report(onProgress, LanSyncProgress::merging(n, n));
    // Own deltas and files that brought nothing new count as handled too, so they also move the
    // pull time.
    if (handled > 0)
        co_await m_state->updatePullState(m_clock->now());
    co_return SyncRunResult{pushedEntries, imported, duplicates, std::nullopt};
}

// The hash recorded is the one the peer announced; a session never records
// what it sent (no push time, cursor or published fingerprints).
QCoro::Task<BackupImportResult> SyncService::importLanBlob(QByteArray bytes, QString fileName,
                                                           QString password, QString sha256) {
    const SyncState state = co_await m_state->getOrCreateState();
    SyncDelta delta = co_await decodeDelta(std::move(bytes), password);
    // A delta that this device made itself is recorded, so it is known from then on, but it is not
    // merged.
    if (delta.deviceId == state.deviceId) {
        co_await m_state->markFileProcessed(fileName, m_clock->now(), sha256);
        VelkarisLog::d(ssd::kLanTag, QStringLiteral("Skipped own delta ") + fileName);
        co_return BackupImportResult{};
    }
    const QSet<QString> fingerprints = ssd::deltaFingerprints(delta);
    // Counted before the next statement moves the bundle into the merge.
    const auto entries = delta.bundle.entries.size();
    // No cancel test is passed, so this call gives the merge no way to be stopped by the session.
    auto merging =
        m_merge->mergeBundle(std::move(delta.bundle), MergePolicy::sync, {}, {}, activeYieldPriority(),
                             SyncMergeService::Flush::withCallersRecord, delta.tagLinks());
    const BackupImportResult result = co_await std::move(merging);
    // Written after the merge: if the merge throws, the file stays unrecorded and can be merged
    // another time. The fingerprints follow in a second step, not in one transaction as
    // markFileMerged does it.
    co_await m_state->markFileProcessed(fileName, m_clock->now(), sha256);
    co_await m_state->absorbFingerprints(fingerprints);
    VelkarisLog::i(ssd::kLanTag,
                   QStringLiteral("Merged %1 remote entries from %2…: +%3 new, %4 already local")
                       .arg(entries)
                       .arg(delta.deviceId.left(8))
                       .arg(result.imported)
                       .arg(result.duplicates));
    co_return result;
}

} // namespace velkaris
