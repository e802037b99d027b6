/*
 * Keeps one shared trace in a function-local static slot and writes timed lines to the log from
 * it. begin fills the slot, phase and detail look it up, and end writes the last step and empties
 * it, so a second end does nothing.
 */
#include "features/sync/data/sync_auto_trace.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

namespace sync_auto_trace_detail {

const QString kTag = QStringLiteral("AutoSync");

std::shared_ptr<SyncAutoTrace>& slot() {
    static std::shared_ptr<SyncAutoTrace> current;
    return current;
}

} // namespace sync_auto_trace_detail

std::shared_ptr<SyncAutoTrace> SyncAutoTrace::begin(const QString& label) {
    auto trace = std::shared_ptr<SyncAutoTrace>(new SyncAutoTrace(Clock::now()));
    sync_auto_trace_detail::slot() = trace;
    trace->step(QStringLiteral("START ") + label);
    return trace;
}

std::shared_ptr<SyncAutoTrace> SyncAutoTrace::current() {
    return sync_auto_trace_detail::slot();
}

void SyncAutoTrace::phase(const QString& text) {
    if (const auto trace = current())
        trace->step(text);
}

void SyncAutoTrace::detail(const QString& text) {
    if (const auto trace = current())
        VelkarisLog::d(sync_auto_trace_detail::kTag,
                       QStringLiteral("  +%1ms | %2").arg(trace->elapsedMillis()).arg(text));
}

void SyncAutoTrace::end() {
    if (const auto trace = current()) {
        trace->step(QStringLiteral("END"));
        sync_auto_trace_detail::slot().reset();
    }
}

std::int64_t SyncAutoTrace::elapsedMillis() const {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
    // Whole milliseconds, rounded down: 1999 microseconds give 1.
    return micros / 1000;
}

// Counts before writing, so START is step #1. The text is inserted last, so a place marker such as
// %1 inside it is not replaced.
void SyncAutoTrace::step(const QString& text) {
    ++m_steps;
    VelkarisLog::i(sync_auto_trace_detail::kTag,
                   QStringLiteral("+%1ms [#%2] %3").arg(elapsedMillis()).arg(m_steps).arg(text));
}

} // namespace velkaris
