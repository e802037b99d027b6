/*
 * Holds a list of steps and changes it only as a whole: each operation builds the next list from
 * the present one and passes it to replace. That stores the list before it emits changed(), so a
 * listener reading the steps sees the new state.
 */
#include "shared/widgets/process_timeline_controller.h"

#include <algorithm>

namespace velkaris {

ProcessTimelineController::ProcessTimelineController(QList<ProcessStepData> steps, QObject* parent)
    : NotifierBase(parent), m_steps(std::move(steps)) {
    // Takes storage of its own now if the list still shares it with the caller.
    m_steps.detach();
}

bool ProcessTimelineController::anyEnded() const {
    return std::any_of(m_steps.begin(), m_steps.end(), [](const ProcessStepData& s) {
        return s.status() == ProcessStepStatus::done || s.status() == ProcessStepStatus::failed;
    });
}

bool ProcessTimelineController::allDone() const {
    // all_of is true for an empty list, hence the separate test.
    return !m_steps.isEmpty() && std::all_of(m_steps.begin(), m_steps.end(), [](const ProcessStepData& s) {
        return s.status() == ProcessStepStatus::done;
    });
}

// Listeners hear of a change once, and only when the list really differs.
void ProcessTimelineController::replace(QList<ProcessStepData> steps) {
    if (steps == m_steps) return;
    m_steps = std::move(steps);
    Q_EMIT changed();
}

// With three steps, start(1) gives done, active, pending. The old statuses play no part, so going
// back to an earlier index resets the later steps; subtitles stay.
void ProcessTimelineController::start(int index) {
    if (index < 0 || index >= m_steps.size()) return;
    QList<ProcessStepData> next;
    next.reserve(m_steps.size());
    for (int i = 0; i < m_steps.size(); ++i) {
        const ProcessStepStatus status = i < index    ? ProcessStepStatus::done
                                         : i == index ? ProcessStepStatus::active
                                                      : ProcessStepStatus::pending;
        next.append(m_steps[i].withStatus(status));
    }
    replace(std::move(next));
}

void ProcessTimelineController::failAt(int index, const QString& message) {
    // With no steps there is no last one to fall back on: the index below would become -1.
    if (m_steps.isEmpty()) return;
    if (index < 0 || index >= m_steps.size()) index = int(m_steps.size()) - 1;
    QList<ProcessStepData> next = m_steps;
    for (int i = 0; i < index; ++i) next[i] = m_steps[i].withStatus(ProcessStepStatus::done);
    next[index] = m_steps[index].withStatus(ProcessStepStatus::failed).withSubtitle(message);
    replace(std::move(next));
}

// If all steps are done already, or there are none, replace finds no difference and nothing is
// emitted.
void ProcessTimelineController::completeAll() {
    QList<ProcessStepData> next;
    next.reserve(m_steps.size());
    for (const auto& step : m_steps) next.append(step.withStatus(ProcessStepStatus::done));
    replace(std::move(next));
}

void ProcessTimelineController::updateActiveSubtitle(const QString& text) {
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].status() != ProcessStepStatus::active) continue;
        QList<ProcessStepData> next = m_steps;
        next[i] = m_steps[i].withSubtitle(text);
        replace(std::move(next));
        // Stops at the first active step; the loop must not go on over a list that has just been
        // replaced.
        return;
    }
}

} // namespace velkaris
