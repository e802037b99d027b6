/*
 * Turns a repeating QTimer into calls of the subclass's tick, which arrive on the runner's thread
 * while its event loop runs.
 */
#include "core/tasks/foreground_auto_runner.h"

namespace velkaris {

ForegroundAutoRunner::ForegroundAutoRunner(std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), m_period(period) {
    connect(&m_timer, &QTimer::timeout, this, [this] { onForegroundTimer(); });
}

void ForegroundAutoRunner::startForegroundTimer() { m_timer.start(m_period); }

void ForegroundAutoRunner::stopForegroundTimer() { m_timer.stop(); }

} // namespace velkaris
