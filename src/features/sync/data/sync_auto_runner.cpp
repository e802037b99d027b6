/*
 * Decides on each tick whether a Drive or iCloud sync is due and possible, then runs it to its
 * end, time limit or cancellation. Control goes from tick through tickMedium, runVisible and
 * runLocked to runJob, where the sync service does the work. A session object shared by the run,
 * its progress reports and the cancel request ties them together: once it is cancelled, reports
 * are dropped. Progress reaches the shared activity state through queued calls, and failures of a
 * run end in logFailure instead of stopping the other medium.
 */
#include "features/sync/data/sync_auto_runner.h"

#include "core/debug/velkaris_log.h"
#include "core/network/network_failure.h"
#include "core/settings/periodic_interval.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/backup_password_storage.h"
#include "core/backup/tarvo_format_exception.h"
#include "core/refresh/home_refresh.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/sync_auto_trace.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_race.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/domain/sync_exception.h"
#include "platform/icloud_document_storage.h"
#include "shared/utils/clock.h"

#include <QMetaObject>
#include <QPointer>

namespace velkaris {

namespace sync_auto_runner_detail {

// The host named when Drive cannot be reached.
const QString kDriveApiHost = QStringLiteral("www.googleapis.com");
const QString kCancelled = QStringLiteral("cancelled");

QString mediumWord(SyncAutoRunner::Medium medium) {
    return medium == SyncAutoRunner::Medium::gdrive ? QStringLiteral("GDrive") : QStringLiteral("iCloud");
}

// "planning" for CloudSyncPhase::planning.
QString phaseName(CloudSyncPhase phase) {
    // Keeps what follows the first dot. Without a dot indexOf gives -1, so mid(0) returns the
    // whole text.
    const QString text = CloudSyncProgress::phaseText(phase);
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

// Keeps the service alive while its run goes on, also after the runner gave
// up waiting for it.
QCoro::Task<SyncRunResult> heldBy(std::shared_ptr<SyncService> service, QCoro::Task<SyncRunResult> run) {
    // Both parameters were taken by value and live in this coroutine's frame, so this reference to
    // the service is dropped only when the run has finished or the frame is destroyed.
    SyncRunResult result = co_await std::move(run);
    (void)service;
    co_return result;
}

} // namespace sync_auto_runner_detail

namespace sard = sync_auto_runner_detail;

SyncAutoRunner::SyncAutoRunner(ProviderContainer* container, Sleep sleep)
    : ForegroundAutoRunner(kPeriod), m_container(container), m_sleep(std::move(sleep)) {}

QCoro::Task<> SyncAutoRunner::tick(bool force) {
    // Skipped, not postponed: the next period decides again.
    if (m_running || !m_container || InteractiveWorkGate::activeCount() > 0)
        co_return;
    m_running = true;
    // Both awaits are inside the try because an escaping exception would leave m_running true, and
    // then no later tick would get past the first check.
    try {
        auto drive = tickMedium(Medium::gdrive, force);
        co_await std::move(drive);
        auto icloud = tickMedium(Medium::icloud, force);
        co_await std::move(icloud);
    } catch (...) {
        VelkarisLog::e(kLogTag, QStringLiteral("Auto sync round failed"), std::current_exception());
    }
    m_running = false;
}

QCoro::Task<> SyncAutoRunner::tickMedium(Medium medium, bool force) {
    ProviderContainer& c = *m_container;
    const bool drive = medium == Medium::gdrive;
    // The due test reads only the preference store and the clock: a tick
    // that is not due never touches the database or the key store.
    const auto prefs = c.read(syncPreferencesProvider);
    const PeriodicInterval interval = drive ? prefs->gdriveAutoInterval() : prefs->icloudAutoInterval();
    // An interval of none switches the medium off even for a forced tick.
    if (interval == PeriodicInterval::none)
        co_return;
    // Taken once, before the awaits, and passed along so the same instant serves the due test and
    // the stored last-run time.
    const Instant tickTime = c.read(clockProvider)->now();
    const std::optional<Instant> lastRun = drive ? prefs->gdriveLastAutoRun() : prefs->icloudLastAutoRun();
    if (!force && !PeriodicIntervalCodec::isDue(interval, lastRun, tickTime))
        co_return;

    const auto repository = c.read(syncRepositoryProvider);
    auto reading = repository->getOrCreateState();
    const SyncState state = co_await std::move(reading);
    const bool connected =
        drive ? state.gdriveAccountEmail && !state.gdriveAccountEmail->isEmpty() : state.icloudSyncEnabled;
    if (!connected)
        co_return;
    const auto passwords = c.read(backupPasswordStorageProvider);
    auto passwordReading = passwords->readPassword();
    const std::optional<QString> password = co_await std::move(passwordReading);
    if (!password || password->isEmpty())
        co_return;
    if (!drive) {
        const auto storage = c.read(icloudDocumentStorageProvider);
        auto asking = storage->isAvailable();
        const std::optional<bool> available = co_await std::move(asking);
        if (!available.value_or(false))
            co_return;
    }
    auto running = runVisible(medium, tickTime, *password);
    co_await std::move(running);
}

// The exception is kept and logged here, not passed on, so a failed Drive run still lets tick go
// on to iCloud. The status is cleared on the success, skip and failure paths alike, also when the
// job never got as far as showing it.
QCoro::Task<> SyncAutoRunner::runVisible(Medium medium, Instant tickTime, QString password) {
    std::exception_ptr failure;
    try {
        auto yielding = yieldToUi(UiYieldPriority::background);
        co_await std::move(yielding);
        // Stays true for iCloud, whose availability tickMedium has already checked; only Drive
        // needs a session here. A skipped run stores no last-run time, so the due test is
        // unchanged for the next tick.
        bool usable = true;
        if (medium == Medium::gdrive) {
            const auto auth = m_container->read(gdriveAuthServiceProvider);
            auto asking = auth->hasUsableSession();
            usable = co_await std::move(asking);
            if (!usable)
                VelkarisLog::i(kLogTag, QStringLiteral("GDrive auto sync skipped: no session"));
        }
        if (usable) {
            auto locked = runLocked(medium, tickTime, password);
            co_await std::move(locked);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(medium, failure);
    clearAutoSyncVisible();
}

QCoro::Task<> SyncAutoRunner::runLocked(Medium medium, Instant tickTime, QString password) {
    const auto session = std::make_shared<CloudSyncSessionController>();
    // The session is published before the lock is asked for, so a run still waiting in the lock
    // can already be cancelled.
    publishSession(session);
    std::exception_ptr failure;
    try {
        const auto lock = m_container->read(backgroundTaskLockProvider);
        // The lambda itself is no coroutine: it only starts runJob, which takes the password and
        // session by value, so the running job does not depend on the lambda staying alive.
        std::function<QCoro::Task<SyncRunResult>()> job = [this, medium, password, session] {
            return runJob(medium, password, session);
        };
        auto running = lock->run<SyncRunResult>(medium == Medium::gdrive ? kDriveJobName : kICloudJobName,
                                                std::move(job));
        const SyncRunResult result = co_await std::move(running);
        finishSuccessfulRun(medium, tickTime, result);
    } catch (const SyncException& e) {
        // A cancel is a normal end: it is logged here and not rethrown, and since
        // finishSuccessfulRun was not reached, no last-run time is stored.
        if (e.code() == sard::kCancelled)
            VelkarisLog::i(kLogTag, sard::mediumWord(medium) + QStringLiteral(" auto sync cancelled"));
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // An unpublished session is always a cancelled one.
    session->cancel();
    // By now the session is cancelled even after a success. That also stops progress calls still
    // queued from this run, which could otherwise write into the status of the next medium once
    // that one is shown as running.
    publishSession(nullptr);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<SyncRunResult> SyncAutoRunner::runJob(Medium medium, QString password, Session session) {
    const QString word = sard::mediumWord(medium);
    // Cancelled while the job waited for the lock: end without showing the
    // status again.
    if (session->isCancelled())
        throw SyncException(sard::kCancelled);
    // Shown from inside the job, so the status appears when the lock starts it and not while it
    // waits.
    setAutoSyncVisible(CloudSyncProgress::planning());
    SyncAutoTrace::begin(word);
    VelkarisLog::i(kLogTag, word + QStringLiteral(" auto sync started"));
    // Completed on the success, timeout and exception paths, so that the time limit's wait can end
    // with the job.
    const CompletionSignal stop;
    try {
        const auto service = m_container->read(syncServiceProvider);
        // The run can outlast this job after a timeout, so its callback holds a QPointer, which
        // turns null when the runner is destroyed.
        const QPointer<SyncAutoRunner> self(this);
        SyncService::ProgressCallback onProgress = [self, session](const CloudSyncProgress& progress) {
            if (self)
                self->reportSyncProgress(progress, session);
        };
        QCoro::Task<SyncRunResult> run =
            medium == Medium::gdrive ? service->syncGDriveNow(std::move(onProgress), password, session, true)
                                     : service->syncICloudNow(std::move(onProgress), password, session, true);
        auto limited = SyncRace::firstOf<SyncRunResult>(sard::heldBy(service, std::move(run)),
                                                        SyncRace::timeLimit(kRunLimit, stop, m_sleep));
        // No value means the limit came first. kRunLimit is 1500 seconds, which is 25 minutes.
        std::optional<SyncRunResult> result = co_await std::move(limited);
        stop.complete();
        if (!result) {
            // The run stops at its next look at the session; a merge it has
            // under way stops at its next pause and holds the merge lock until
            // then, so the next job's merge waits for it. What the run does
            // after this is not looked at.
            VelkarisLog::w(kLogTag, word + QStringLiteral(" auto sync timed out after 25 min"));
            session->cancel();
            throw SyncException(QStringLiteral("timeout"));
        }
        SyncAutoTrace::end();
        co_return *result;
    } catch (...) {
        // The timeout thrown above lands here too: for it this is the second completion of the
        // signal, and the place where its trace is ended.
        stop.complete();
        SyncAutoTrace::end();
        throw;
    }
}

// Runs only after a result arrived, so a failed, cancelled or timed-out run leaves the last-run
// time as it was. A tick at 10:00 whose run ends at 10:07 stores 10:00.
void SyncAutoRunner::finishSuccessfulRun(Medium medium, Instant tickTime, const SyncRunResult& result) {
    const auto prefs = m_container->read(syncPreferencesProvider);
    // The tick's time, not the run's end: the schedule counts from the start.
    if (medium == Medium::gdrive)
        prefs->setGdriveLastAutoRun(tickTime);
    else
        prefs->setIcloudLastAutoRun(tickTime);
    const bool changed = result.importedEntries > 0 || result.pushedEntries > 0;
    if (changed) {
        // Queued, so the home views are refreshed in a later event-loop turn; Qt drops the call if
        // the runner is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_container)
                    invalidateHomeViewsForRef(*m_container);
            },
            Qt::QueuedConnection);
    }
    if (medium == Medium::gdrive) {
        VelkarisLog::i(kLogTag, QStringLiteral("GDrive auto sync finished: push=%1 pull=%2")
                                    .arg(result.pushedEntries)
                                    .arg(result.importedEntries));
    } else if (changed) {
        VelkarisLog::i(QStringLiteral("iCloud"), QStringLiteral("Auto sync: pushed %1, imported %2")
                                                     .arg(result.pushedEntries)
                                                     .arg(result.importedEntries));
    }
}

// Rethrows the stored exception to pick the log level and wording by its type. The specific
// handlers stand before the catch-all; a cancelled run does not come here, because runLocked has
// already dealt with it.
void SyncAutoRunner::logFailure(Medium medium, const std::exception_ptr& error) const {
    const bool drive = medium == Medium::gdrive;
    const QString word = sard::mediumWord(medium);
    const QString failed = word + QStringLiteral(" auto sync failed");
    const QString networkSkip = QStringLiteral("GDrive auto sync skipped: DNS/network unavailable");
    try {
        std::rethrow_exception(error);
    } catch (const TarvoFormatException&) {
        // A wrong password or a damaged file: the next tick tries again.
    } catch (const GDriveAuthException&) {
        if (drive)
            VelkarisLog::i(kLogTag, QStringLiteral("GDrive auto sync skipped: auth error"));
        else
            VelkarisLog::e(kLogTag, failed, error);
    } catch (const SyncException& e) {
        // The network wording is used only for Drive; iCloud with the same code falls to the last
        // branch and logs the bare code.
        const QString& code = e.code();
        if (code == QLatin1String("timeout") || code == QLatin1String("transport_timeout"))
            VelkarisLog::w(kLogTag, word + QStringLiteral(" auto sync timed out: ") + code);
        else if (drive && code == QLatin1String("network_unavailable"))
            VelkarisLog::w(kLogTag, networkSkip + QStringLiteral(" (%1 not reachable)").arg(sard::kDriveApiHost));
        else
            VelkarisLog::w(kLogTag, word + QStringLiteral(" auto sync transport error: ") + code);
    } catch (...) {
        if (drive && isNetworkFailure(error))
            VelkarisLog::w(kLogTag, networkSkip, error);
        else
            VelkarisLog::e(kLogTag, failed, error);
    }
}

void SyncAutoRunner::setAutoSyncVisible(const CloudSyncProgress& progress) {
    BackgroundTaskActivityChanges changes;
    changes.autoSyncRunning = true;
    changes.syncProgressPercent = progress.overallPercent();
    changes.syncPhase = progress.phase;
    const auto activity = m_container->read(backgroundTaskActivityProvider);
    activity->setState(activity->state().copyWith(changes));
}

void SyncAutoRunner::reportSyncProgress(const CloudSyncProgress& progress, const Session& session) {
    // A run that was cancelled or timed out reports into nobody's status.
    if (session->isCancelled())
        return;
    if (SyncAutoTrace::current()) {
        SyncAutoTrace::detail(QStringLiteral("UI %1 %2% pull=%3/%4 push=%5/%6")
                                  .arg(sard::phaseName(progress.phase))
                                  .arg(progress.overallPercent())
                                  .arg(progress.completedFiles)
                                  .arg(progress.totalFiles)
                                  .arg(progress.pushCompletedChunks)
                                  .arg(progress.pushTotalChunks));
    }
    // The lambda owns copies of the progress and the session, since the caller's references may be
    // gone by the time it runs. The session is tested again there because a cancel can fall
    // between queueing and running.
    QMetaObject::invokeMethod(
        this,
        [this, progress, session] {
            if (!m_container || session->isCancelled())
                return;
            const auto activity = m_container->read(backgroundTaskActivityProvider);
            // A late report never brings back a status that was cleared.
            if (!activity->state().autoSyncRunning)
                return;
            BackgroundTaskActivityChanges changes;
            changes.syncProgressPercent = progress.overallPercent();
            changes.syncPhase = progress.phase;
            changes.syncPullListingRemote = progress.pullListingRemote;
            // Plan counts are copied only from a report whose plan is ready; other reports leave
            // these changes unset, so their counts are not sent as a plan.
            if (progress.planReady) {
                changes.syncPlanPull = progress.planPull;
                changes.syncPlanPush = progress.planPush;
                changes.syncPlanPeers = progress.planPeers;
                changes.syncPlanIndexOnly = progress.planIndexOnly;
                changes.syncPlanReady = true;
            }
            if (!progress.planPullEntries.empty())
                changes.syncPlanPullEntries = progress.planPullEntries;
            if (!progress.planPushEntries.empty())
                changes.syncPlanPushEntries = progress.planPushEntries;
            activity->setState(activity->state().copyWith(changes));
        },
        Qt::QueuedConnection);
}

void SyncAutoRunner::clearAutoSyncVisible() {
    BackgroundTaskActivityChanges changes;
    changes.autoSyncRunning = false;
    changes.clearSyncProgress = true;
    const auto activity = m_container->read(backgroundTaskActivityProvider);
    activity->setState(activity->state().copyWith(changes));
}

void SyncAutoRunner::publishSession(Session session) {
    m_container->read(backgroundSyncSessionProvider)->setState(std::move(session));
}

void SyncAutoRunner::cancelActiveAutoSync() {
    if (!m_container)
        return;
    const auto published = m_container->read(backgroundSyncSessionProvider)->state();
    // Cancelling comes before clearing, so a progress call that is still queued finds the session
    // cancelled and cannot write into the cleared state.
    if (published && !published->isCancelled()) {
        published->cancel();
        VelkarisLog::i(kLogTag, QStringLiteral("Auto sync cancel requested"));
    }
    clearAutoSyncVisible();
}

} // namespace velkaris
