#pragma once

// Decides when a reconciliation scan runs: at most once an hour from the
// foreground timer, at once when forced, and never while an editor is open.
// A forced scan that an open editor holds back is asked for again once the
// last editor has closed, so a proof watched in the entry view settles
// promptly rather than at the next hourly scan.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"
#include "features/proof/data/proof_reconciliation_service.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velkaris {

class ProofReconciliationAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    // Proofs that just arrived (a restore, a sync) are checked this long
    // after the last arrival, so a burst of merges asks the chain once.
    static constexpr std::chrono::milliseconds requestSoonDelay{5000};
    // The scan runs at most this often unless forced.
    static constexpr std::int64_t kIntervalMicros = 3'600'000'000;
    static constexpr std::chrono::seconds kScanLimit{120};
    static constexpr auto kLastRunKey = "proof_reconciliation_last_run_utc_ms";
    static inline const QString kJobName = QStringLiteral("proof-reconciliation");

    using ServiceFactory = std::function<std::shared_ptr<ProofReconciliationService>()>;

    // Without a container only subclasses (test doubles) are usable.
    explicit ProofReconciliationAutoRunner(ProviderContainer* container = nullptr);
    ~ProofReconciliationAutoRunner() override = default;

    // Starts a scan when one is due; returns at once. Failures are logged.
    virtual void tick(bool force = false);
    // The same, awaitable: done when the scan is done or skipped.
    QCoro::Task<> runTick(bool force);

    void stopForegroundTimer() override;

    // Returns at once: a forced tick follows after the delay, and a request
    // while one is pending starts the delay over.
    void requestSoon() { m_soon.start(); }
    bool isRequestPending() const { return m_soon.isActive(); }
    bool isRunning() const { return m_running; }
    // A forced scan waits for the open editors to close.
    bool isWaitingForEditors() const { return m_editorWatch.isActive(); }

    // Tests put in a service of their own.
    void setServiceFactory(ServiceFactory factory) { m_factory = std::move(factory); }

protected:
    void onForegroundTimer() override { tick(); }
    // Tests wait less than the real delays.
    void setRequestSoonDelayForTest(std::chrono::milliseconds delay) { m_soon.setInterval(delay); }
    void setEditorWatchIntervalForTest(std::chrono::milliseconds interval) { m_editorWatch.setInterval(interval); }

private:
    ProviderContainer* m_container;
    ServiceFactory m_factory;
    QTimer m_soon;
    // Polls the editor count while a forced scan is held back.
    QTimer m_editorWatch;
    bool m_running = false;
};

// The provider stops the runner's timers when it is disposed.
inline const Provider<ProofReconciliationAutoRunner> proofReconciliationAutoRunnerProvider{
    "proofReconciliationAutoRunnerProvider", [](Ref& ref) {
        auto runner = std::make_shared<ProofReconciliationAutoRunner>(&ref.container());
        ref.onDispose([runner] { runner->stopForegroundTimer(); });
        return runner;
    }};

} // namespace velkaris
