#include "features/proof/data/proof_reconciliation_auto_runner.h"

#include "core/database/database_provider.h"
#include "core/debug/velkaris_log.h"
#include "core/refresh/home_refresh.h"
#include "core/settings/preference_store.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/tasks/ui_yield.h"
#include "shared/utils/clock.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPromise>
#include <QPointer>

namespace velkaris {

namespace proof_reconciliation_runner_detail {

const QString kRunnerTag = QStringLiteral("ProofReconciliation");

// Lets a job run on inside the lock after its caller stopped waiting; the
// job reports its own outcome.
QCoro::Task<> awaitDetached(QCoro::Task<int> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace proof_reconciliation_runner_detail

using namespace proof_reconciliation_runner_detail;

ProofReconciliationAutoRunner::ProofReconciliationAutoRunner(ProviderContainer* container)
    : ForegroundAutoRunner(std::chrono::seconds(60)), m_container(container) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(requestSoonDelay);
    connect(&m_soon, &QTimer::timeout, this, [this] { tick(true); });
    m_editorWatch.setInterval(std::chrono::seconds(1));
    connect(&m_editorWatch, &QTimer::timeout, this, [this] {
        if (InteractiveWorkGate::activeCount() > 0) return;
        m_editorWatch.stop();
        requestSoon();
    });
    if (m_container) {
        m_factory = [c = m_container] {
            ProofReconciliationService::Dependencies deps;
            deps.db = c->read(databaseProvider);
            deps.entries = c->read(entriesRepositoryProvider);
            deps.clock = c->read(clockProvider);
            return std::make_shared<ProofReconciliationService>(std::move(deps));
        };
    }
}

void ProofReconciliationAutoRunner::stopForegroundTimer() {
    ForegroundAutoRunner::stopForegroundTimer();
    m_soon.stop();
    m_editorWatch.stop();
}

void ProofReconciliationAutoRunner::tick(bool force) {
    // The scan checks that the runner still exists after every wait.
    runTick(force);
}

QCoro::Task<> ProofReconciliationAutoRunner::runTick(bool force) {
    if (m_running) co_return;
    if (InteractiveWorkGate::activeCount() > 0) {
        // A forced scan was asked for (a registration left pending, proofs
        // that arrived): it is due as soon as the editors close.
        if (force) m_editorWatch.start();
        co_return;
    }
    if (!m_container || !m_factory) co_return;
    ProviderContainer& c = *m_container;
    const Instant now = c.read(clockProvider)->now();
    PreferenceStore& prefs = *c.read(sharedPreferencesProvider);
    const std::optional<std::int64_t> last = prefs.getInt(QString::fromLatin1(kLastRunKey));
    if (!force && last && now.micros() - Instant::fromMillis(*last).micros() < kIntervalMicros) co_return;

    m_running = true;
    QPointer<ProofReconciliationAutoRunner> self(this);
    std::exception_ptr error;
    bool timedOut = false;
    std::optional<ProofReconciliationSummary> summary;
    try {
        auto yielding = yieldToUi(UiYieldPriority::background);
        co_await std::move(yielding);
        const std::shared_ptr<ProofReconciliationService> service = m_factory();
        const auto lock = c.read(backgroundTaskLockProvider);
        // The scan reports through a shared slot, so the runner can stop
        // waiting after the limit while the scan itself goes on in the lock.
        auto outcome = std::make_shared<std::optional<ProofReconciliationSummary>>();
        auto failure = std::make_shared<std::exception_ptr>();
        // A finished future rather than a timer's timeout: the timer's signal
        // carries a private tag that the toolkit passes as a null reference.
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFutureWatcher<void> watcher;
        watcher.setFuture(done->future());
        std::function<QCoro::Task<int>()> job = [service, force, outcome, failure, done]() -> QCoro::Task<int> {
            try {
                auto scanning = service->reconcile(force);
                *outcome = co_await std::move(scanning);
            } catch (...) {
                *failure = std::current_exception();
            }
            done->finish();
            co_return 0;
        };
        auto running = lock->run<int>(kJobName, std::move(job));
        // The lock's task runs on its own; wait for its signal or the limit.
        awaitDetached(std::move(running));
        if (!*outcome && !*failure) {
            auto waiting = qCoro(&watcher, &QFutureWatcherBase::finished, kScanLimit);
            const auto signalled = co_await std::move(waiting);
            if (!signalled) timedOut = true;
        }
        if (!timedOut) {
            if (*failure) std::rethrow_exception(*failure);
            summary = *outcome;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (summary) {
        prefs.setInt(QString::fromLatin1(kLastRunKey), now.millis());
        if (summary->confirmed > 0 || summary->failed > 0) {
            ProviderContainer* container = m_container;
            QTimer::singleShot(0, this, [container] { invalidateHomeViewsForRef(*container, true); });
        }
        VelkarisLog::i(kRunnerTag, QStringLiteral("Scan complete: entries=%1, confirmed=%2, failed=%3")
                                    .arg(summary->entries)
                                    .arg(summary->confirmed)
                                    .arg(summary->failed));
    } else if (timedOut) {
        VelkarisLog::w(kRunnerTag, QStringLiteral("Scan timed out after 2 minutes"));
    } else if (error) {
        VelkarisLog::e(kRunnerTag, QStringLiteral("Scan failed"), error);
    }
    m_running = false;
}

} // namespace velkaris
