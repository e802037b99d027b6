/*
 * Collects timed pointer positions and turns them into one sideways speed when the gesture ends. A
 * gesture starts with begin; move and end do nothing without it, and end or cancel closes it. The
 * direction is judged over the whole drag, the speed over the latest samples only.
 */
#include "features/capture/domain/horizontal_fling_tracker.h"

#include <cmath>

namespace velkaris {

void HorizontalFlingTracker::begin(QPointF position, std::int64_t timeMs) {
    m_active = true;
    m_start = position;
    m_samples.clear();
    m_samples.push_back({position, timeMs});
}

void HorizontalFlingTracker::move(QPointF position, std::int64_t timeMs) {
    if (!m_active)
        return;
    m_samples.push_back({position, timeMs});
    // Only the recent window is ever read.
    while (m_samples.size() > 2 && timeMs - m_samples.front().timeMs > 4 * kWindowMs)
        m_samples.erase(m_samples.begin());
}

void HorizontalFlingTracker::cancel() {
    m_active = false;
    m_samples.clear();
}

double HorizontalFlingTracker::end(std::int64_t timeMs) {
    if (!m_active)
        return 0;
    m_active = false;
    std::vector<Sample> samples;
    samples.swap(m_samples);
    if (samples.size() < 2)
        return 0;
    const Sample& last = samples.back();
    const QPointF total = last.position - m_start;
    if (std::abs(total.x()) < kSlop || std::abs(total.x()) <= std::abs(total.y()))
        return 0;
    if (timeMs - last.timeMs > kRestMs)
        return 0;
    const Sample* first = &last;
    // Walks back to the oldest sample within the window. With x 0, 30 and 120 at 0, 60 and 150 ms,
    // the first is too old, so 90 pixels in 90 ms give 1000.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        if (last.timeMs - it->timeMs > kWindowMs)
            break;
        first = &*it;
    }
    const std::int64_t span = last.timeMs - first->timeMs;
    if (span <= 0)
        return 0;
    return (last.position.x() - first->position.x()) * 1000.0 / double(span);
}

} // namespace velkaris
