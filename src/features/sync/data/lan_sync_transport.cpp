/*
 * Refuses both roles with the same error, using none of the arguments.
 */
#include "features/sync/data/lan_sync_transport.h"

#include "features/sync/data/lan_sync_exception.h"

namespace velkaris {

QCoro::Task<LanSyncSessionResult>
UnavailableLanSyncTransport::connectClient(Callbacks, LanQrPayload,
                                           std::shared_ptr<LanSyncSessionController>) {
    throw LanSyncException(QStringLiteral("connect_failed"));
    // Never reached, but it makes this a coroutine, so the exception surfaces when the task is
    // awaited, not at the call.
    co_return {};
}

QCoro::Task<std::shared_ptr<LanHostHandle>> UnavailableLanSyncTransport::startHost(Callbacks) {
    throw LanSyncException(QStringLiteral("connect_failed"));
    co_return {};
}

} // namespace velkaris
