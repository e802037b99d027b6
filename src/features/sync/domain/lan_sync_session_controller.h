#pragma once

// The cancel handle of one Wi-Fi client session. The screen cancels it; the
// connection reports its loss through it. Both end the session: the transport
// and the outbound preparation race their waits against `waitForAbort` and
// then fail with "cancelled" or, after a lost connection, "closed". The abort
// signal completes once, however often either happens.

#include "core/tasks/completion_signal.h"

#include <QCoroTask>

#include <functional>

namespace velkaris {

class LanSyncSessionController {
public:
    void cancel() {
        m_cancelled = true;
        m_abort.complete();
        // The connection goes too, so that a read waiting on it ends now.
        if (auto close = std::move(m_close)) {
            m_close = nullptr;
            try {
                close();
            } catch (...) {
            }
        }
    }
    // How `cancel` closes the session's connection, once it is connected; a
    // controller cancelled before that is closed at once.
    void attachConnection(std::function<void()> close) {
        if (m_cancelled) {
            if (close)
                close();
            return;
        }
        m_close = std::move(close);
    }
    // Called when the session's connection drops.
    void connectionLost() {
        m_closed = true;
        m_abort.complete();
    }
    bool isCancelled() const { return m_cancelled; }
    bool isClosed() const { return m_closed; }
    bool isAborted() const { return m_cancelled || m_closed; }

    // Returns at once once cancelled or closed; any number of callers may wait.
    QCoro::Task<> waitForAbort() {
        if (isAborted())
            co_return;
        const CompletionSignal abort = m_abort;
        co_await abort;
    }

private:
    bool m_cancelled = false;
    bool m_closed = false;
    CompletionSignal m_abort;
    std::function<void()> m_close;
};

} // namespace velkaris
