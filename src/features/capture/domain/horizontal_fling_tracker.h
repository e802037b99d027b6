#pragma once

// Follows one horizontal drag (a mouse drag or a trackpad's sideways scroll
// gesture) and tells, when it ends, how fast it moved sideways at the end:
// logical pixels per second, positive to the right. Only the last 100 ms
// count, and a pointer that rested for more than 40 ms before letting go
// counts as stopped, so a slow selection that ends still never reads as a
// fling. A gesture that went more up or down than sideways has no speed.

#include <QPointF>

#include <cstdint>
#include <vector>

namespace velkaris {

class HorizontalFlingTracker {
public:
    static constexpr std::int64_t kWindowMs = 100;
    static constexpr std::int64_t kRestMs = 40;
    // Sideways movement below this is a click, not a drag.
    static constexpr double kSlop = 10.0;

    void begin(QPointF position, std::int64_t timeMs);
    void move(QPointF position, std::int64_t timeMs);
    // Ends the gesture and gives its speed (0 when it was no sideways drag).
    double end(std::int64_t timeMs);
    bool isActive() const { return m_active; }
    void cancel();

private:
    struct Sample {
        QPointF position;
        std::int64_t timeMs;
    };
    bool m_active = false;
    QPointF m_start;
    std::vector<Sample> m_samples;
};

} // namespace velkaris
