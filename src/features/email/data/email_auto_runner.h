#pragma once

// The one gate of every inbox check, scheduled or asked for: one at a time,
// only while e-mail import is on and configured, not within 120 seconds of
// the last good check unless forced, and always as the background job
// "email-sync". A failing check comes back as an outcome with its text.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"
#include "features/email/data/email_sync_outcome.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace velkaris {

class EmailAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{300};
    static constexpr std::chrono::seconds kMinimumSpacing{120};

    // Without a container only subclasses (test doubles) are usable.
    explicit EmailAutoRunner(ProviderContainer* container = nullptr)
        : ForegroundAutoRunner(kPeriod), m_container(container) {}
    ~EmailAutoRunner() override = default;

    // The check's outcome, or none when no check ran (switched off, not
    // configured, a check already admitted, or too soon and not forced).
    // Never throws.
    virtual QCoro::Task<std::optional<EmailSyncOutcome>> tick(bool force = false);
    bool isRunning() const { return m_running; }

protected:
    void onForegroundTimer() override { tick(); }

private:
    ProviderContainer* m_container;
    bool m_running = false;
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<EmailAutoRunner> emailAutoRunnerProvider{"emailAutoRunnerProvider", [](Ref& ref) {
                                                                   auto runner = std::make_shared<EmailAutoRunner>(
                                                                       &ref.container());
                                                                   ref.onDispose(
                                                                       [runner] { runner->stopForegroundTimer(); });
                                                                   return runner;
                                                               }};

} // namespace velkaris
