/*
 * Decides whether an inbox sync may start, runs it under the background task lock and turns a
 * thrown failure into an outcome. The refusals come first and leave no trace; after them a flag
 * stays set across the wait, so a second call returns none. The static object at the end ties a
 * forced call to a refresh of the home view.
 */
#include "features/email/data/email_auto_runner.h"

#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/refresh/view_refresh_registry.h"
#include "core/tasks/background_task_lock.h"
#include "features/email/data/email_import_service.h"
#include "features/email/data/email_preferences.h"
#include "shared/utils/clock.h"

namespace velkaris {

QCoro::Task<std::optional<EmailSyncOutcome>> EmailAutoRunner::tick(bool force) {
    if (m_running || !m_container) co_return std::nullopt;
    ProviderContainer& c = *m_container;
    const auto prefs = c.read(emailPreferencesProvider);
    if (!prefs->enabled() || !prefs->isConfigured()) co_return std::nullopt;
    if (!force) {
        const std::optional<Instant> last = prefs->lastSync();
        const std::int64_t spacing = std::chrono::microseconds(kMinimumSpacing).count();
        // A last sync 90 seconds ago gives 90,000,000 < 120,000,000 microseconds and no check; at
        // exactly 120 seconds it runs, as it does with no last sync.
        if (last && c.read(clockProvider)->now().micros() - last->micros() < spacing) co_return std::nullopt;
    }
    // No wait lies between the test of this flag and setting it, so two calls on one thread cannot
    // both pass.
    m_running = true;
    EmailSyncOutcome outcome;
    try {
        const auto lock = c.read(backgroundTaskLockProvider);
        const auto service = c.read(emailImportServiceProvider);
        std::function<QCoro::Task<EmailSyncOutcome>()> job = [service] { return service->syncInbox(); };
        const QString jobName = QStringLiteral("email-sync");
        outcome = co_await lock->run<EmailSyncOutcome>(jobName, std::move(job));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        VelkarisLog::e(QStringLiteral("EmailAutoRunner"), QStringLiteral("Inbox sync failed"), error);
        outcome = EmailSyncOutcome{0, 0, errorText(error)};
    }
    // Reached after a failure too, because the handler above catches everything; a flag left set
    // would refuse all later checks.
    m_running = false;
    co_return outcome;
}

namespace {
// A refresh the user asks for ends with one forced inbox check.
const ViewRefreshRegistry::FollowingUp kForcedInboxCheckAfterRefresh{
    RefreshedViews::home, [](ProviderContainer& container) -> QCoro::Task<> {
        auto email = container.read(emailAutoRunnerProvider);
        co_await email->tick(true);
    }};
} // namespace

} // namespace velkaris
