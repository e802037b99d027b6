#pragma once

// The timed step log of one background sync run, under the log tag
// "AutoSync". At most one trace is current in the program; steps and details
// written while none is current go nowhere, so the run's code can trace
// without knowing whether it runs in the background.

#include <QString>

#include <chrono>
#include <memory>

namespace velkaris {

class SyncAutoTrace {
public:
    // Makes a new current trace (replacing any other without ending it) and
    // writes "START " and the label as its first step.
    static std::shared_ptr<SyncAutoTrace> begin(const QString& label);
    // An information line "+<ms>ms [#<n>] <text>" of the current trace.
    static void phase(const QString& text);
    // A debug line "  +<ms>ms | <text>"; not counted as a step.
    static void detail(const QString& text);
    // Writes "END" and clears the current slot.
    static void end();

    static std::shared_ptr<SyncAutoTrace> current();

private:
    using Clock = std::chrono::steady_clock;
    explicit SyncAutoTrace(Clock::time_point start) : m_start(start) {}
    std::int64_t elapsedMillis() const;
    void step(const QString& text);

    Clock::time_point m_start;
    int m_steps = 0;
};

} // namespace velkaris
