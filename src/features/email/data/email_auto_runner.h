#pragma once

// Imports new e-mails from the configured inbox.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"

#include <QCoroTask>

namespace velkaris {

class EmailAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    EmailAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(300)) {}
    ~EmailAutoRunner() override = default;

    // One inbox check; `force` skips the spacing of unforced checks. Never
    // throws to the caller; failures are logged by the runner. Does nothing
    // while e-mail import is switched off or not configured.
    virtual QCoro::Task<> tick(bool force = false) {
        Q_UNUSED(force);
        co_return;
    }

protected:
    void onForegroundTimer() override { tick(); }
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<EmailAutoRunner> emailAutoRunnerProvider{"emailAutoRunnerProvider", [](Ref& ref) { return makeForegroundAutoRunner<EmailAutoRunner>(ref); }};

} // namespace velkaris
