#pragma once

// A running Wi-Fi host: the pairing code to show, the result of the first
// peer session that ends, and the cancel that stops the host. The transport
// makes it, listens on, and settles the result once: with the session's
// outcome, with its failure, or with "cancelled" after `cancel`.

#include "core/tasks/completion_signal.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/lan_sync_session_result.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class LanHostHandle {
public:
    // Stops listening and drops any connection; the transport gives it.
    using Stop = std::function<QCoro::Task<>()>;

    explicit LanHostHandle(LanQrPayload payload, Stop stop = {});

    const LanQrPayload& qrPayload() const { return m_payload; }

    // Waits until the result is settled; any number of callers may wait.
    QCoro::Task<LanSyncSessionResult> result();
    // Settles the result with LanSyncException "cancelled" (unless it is
    // settled already), then stops the host.
    QCoro::Task<> cancel();

    // The transport's side: the first call settles the result, later ones
    // change nothing.
    void complete(LanSyncSessionResult result);
    void fail(std::exception_ptr error);
    bool isSettled() const { return m_done.isCompleted(); }

private:
    LanQrPayload m_payload;
    Stop m_stop;
    CompletionSignal m_done;
    std::optional<LanSyncSessionResult> m_result;
    std::exception_ptr m_error;
};

// What starting a host gives the screen.
struct LanHostStart {
    std::shared_ptr<LanHostHandle> handle;
};

} // namespace velkaris
