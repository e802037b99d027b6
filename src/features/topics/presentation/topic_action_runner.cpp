/*
 * Runs a topic action to its end unawaited: run() drops the wrapper's task, and the wrapper logs
 * whatever the action throws.
 */
#include "features/topics/presentation/topic_action_runner.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

namespace topic_action_runner_detail {

// By value, since the coroutine can outlive run().
QCoro::Task<> runTopicActionLogged(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        VelkarisLog::e(QStringLiteral("Topics"), what + QStringLiteral(" failed"), std::current_exception());
    }
}

} // namespace topic_action_runner_detail

void TopicActionRunner::run(QCoro::Task<> task, QString what) {
    topic_action_runner_detail::runTopicActionLogged(std::move(task), std::move(what));
}

} // namespace velkaris
