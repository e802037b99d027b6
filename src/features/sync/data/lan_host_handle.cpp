/*
 * Holds one outcome behind a completion signal: whichever of `complete` and `fail` comes first
 * stores it, and waiters in `result` then return or rethrow it.
 */
#include "features/sync/data/lan_host_handle.h"

#include "features/sync/data/lan_sync_exception.h"

namespace velkaris {

LanHostHandle::LanHostHandle(LanQrPayload payload, Stop stop)
    : m_payload(std::move(payload)), m_stop(std::move(stop)) {}

QCoro::Task<LanSyncSessionResult> LanHostHandle::result() {
    const CompletionSignal done = m_done;
    co_await done;
    if (m_error)
        std::rethrow_exception(m_error);
    // A copy for every waiter: co_return moves what it is given.
    LanSyncSessionResult result = *m_result;
    co_return result;
}

QCoro::Task<> LanHostHandle::cancel() {
    // Settled before stopping, so waiters get "cancelled" and not an error that the stop itself
    // may cause.
    fail(std::make_exception_ptr(LanSyncException(QStringLiteral("cancelled"))));
    if (m_stop) {
        auto stopping = m_stop();
        co_await std::move(stopping);
    }
}

void LanHostHandle::complete(LanSyncSessionResult result) {
    if (m_done.isCompleted())
        return;
    // Stored before the signal completes, since a waiter reads it on waking.
    m_result = std::move(result);
    m_done.complete();
}

void LanHostHandle::fail(std::exception_ptr error) {
    if (m_done.isCompleted())
        return;
    m_error = std::move(error);
    m_done.complete();
}

} // namespace velkaris
