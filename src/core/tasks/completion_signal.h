#pragma once

// A one-shot signal that coroutines can await. Completing it resumes every
// waiter on a later turn of the event loop, never inside `complete()`.

#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

namespace velkaris {

class CompletionSignal {
public:
    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    CompletionSignal() : m_state(std::make_shared<State>()) {}

    static CompletionSignal completed() {
        CompletionSignal s;
        s.m_state->done = true;
        return s;
    }

    bool isCompleted() const { return m_state->done; }

    void complete() const {
        if (m_state->done) return;
        m_state->done = true;
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto h : waiters) {
            QTimer::singleShot(0, [h] { h.resume(); });
        }
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace velkaris
