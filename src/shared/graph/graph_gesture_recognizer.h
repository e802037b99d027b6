#pragma once

// Turns the raw input of a graph canvas into one stream of scale gestures
// (start, update, end) and pointer notices, whatever the device: a mouse
// drag is one pointer; touch points are counted; a trackpad pinch and a
// phased trackpad scroll are gestures of two pointers; a plain mouse wheel
// (no scroll phase) or Ctrl with any scroll is a zoom about the pointer, as
// a pinch would be. A change in the number of touch points ends the gesture
// and starts another.

#include <QElapsedTimer>
#include <QPointF>

#include <deque>
#include <functional>

class QEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QTouchEvent;
class QWheelEvent;

namespace velkaris {

// Estimates the velocity of a moving point from its last 100 ms.
class GraphVelocityTracker {
public:
    void reset() { m_samples.clear(); }
    void add(qint64 timeMs, const QPointF& point);
    // px/s; zero with fewer than two samples or no elapsed time.
    QPointF velocity() const;

private:
    struct Sample {
        qint64 time;
        QPointF point;
    };
    std::deque<Sample> m_samples;
};

class GraphGestureRecognizer {
public:
    struct Handlers {
        std::function<void()> pointerDown;
        std::function<void()> pointerUpOrCancel;
        std::function<void(QPointF focal, int pointers)> start;
        std::function<void(QPointF focal, double scale, int pointers)> update;
        std::function<void(QPointF velocity)> end;
    };

    explicit GraphGestureRecognizer(Handlers handlers);

    // Returns true when the event was used.
    bool handle(QEvent* event);

    bool isActive() const { return m_active; }
    // Wheel notches: 120 units per notch; one notch zooms by this factor.
    static constexpr double kWheelNotchZoom = 1.2;

private:
    void begin(const QPointF& focal, int pointers, qint64 time);
    void move(const QPointF& focal, double scale, qint64 time);
    void finish();
    qint64 now(qint64 eventTime) const;

    bool handleMouse(QMouseEvent* event);
    bool handleTouch(QTouchEvent* event);
    bool handleNative(QNativeGestureEvent* event);
    bool handleWheel(QWheelEvent* event);

    Handlers m_h;
    bool m_active = false;
    int m_pointers = 0;
    QPointF m_startFocal;
    QPointF m_lastFocal;
    double m_startSpread = 0;
    // Trackpad pinch and phased scroll.
    double m_pinchScale = 1;
    QPointF m_scrollOffset;
    enum class Source { none, mouse, touch, pinch, scroll } m_source = Source::none;
    GraphVelocityTracker m_velocity;
    QElapsedTimer m_clock;
};

} // namespace velkaris
