/*
 * Swaps a stop token into a thread-local slot for a scope's lifetime and puts the replaced one
 * back afterwards, so scopes on one thread must end in reverse order.
 */
#include "core/tasks/blocking_wait_scope.h"

#include <utility>

namespace velkaris {

namespace {
thread_local std::stop_token t_blockingWaitToken;
} // namespace

BlockingWaitScope::BlockingWaitScope(std::stop_token token)
    : m_previous(std::exchange(t_blockingWaitToken, std::move(token))) {}

BlockingWaitScope::~BlockingWaitScope() {
    t_blockingWaitToken = std::move(m_previous);
}

std::stop_token BlockingWaitScope::current() {
    return t_blockingWaitToken;
}

void BlockingWaitScope::throwIfAbandoned() {
    if (t_blockingWaitToken.stop_requested())
        throw Abandoned();
}

} // namespace velkaris
