/*
 * Sorts Qt input events by type and reduces each to a focal point, a scale and a time, which pass
 * through begin(), move() and finish() to the caller's handlers. At most one gesture is active at
 * a time; m_active says whether one runs and m_source which kind of input owns it. Since finish()
 * resets m_source, a handler that replaces a gesture calls finish() first, then sets the new
 * source, then calls begin(). The velocity given to the end handler comes from the samples
 * gathered since begin().
 */
#include "graph_gesture_recognizer.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace velkaris {

// Drops samples older than 100 ms but keeps at least two, so a slow drag still has a velocity.
// With samples at 0, 50 and 160 ms the first is dropped; the pair 50 and 160 stays, although it
// spans 110 ms.
void GraphVelocityTracker::add(qint64 timeMs, const QPointF& point) {
    m_samples.push_back({timeMs, point});
    while (m_samples.size() > 2 && timeMs - m_samples.front().time > 100)
        m_samples.pop_front();
}

QPointF GraphVelocityTracker::velocity() const {
    if (m_samples.size() < 2)
        return {};
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 dt = last.time - first.time;
    if (dt <= 0)
        return {};
    // The factor turns px/ms into px/s: 100 px in 50 ms is 100 * 20 = 2000 px/s.
    return (last.point - first.point) * (1000.0 / double(dt));
}

GraphGestureRecognizer::GraphGestureRecognizer(Handlers handlers) : m_h(std::move(handlers)) {
    m_clock.start();
}

qint64 GraphGestureRecognizer::now(qint64 eventTime) const {
    // An event without a timestamp gets the time since construction instead, so the samples still
    // advance.
    return eventTime > 0 ? eventTime : m_clock.elapsed();
}

void GraphGestureRecognizer::begin(const QPointF& focal, int pointers, qint64 time) {
    m_active = true;
    m_pointers = pointers;
    m_startFocal = focal;
    m_lastFocal = focal;
    // Samples of the previous gesture must go first, or the jump to the new focal point would
    // count as movement.
    m_velocity.reset();
    m_velocity.add(time, focal);
    if (m_h.start)
        m_h.start(focal, pointers);
}

void GraphGestureRecognizer::move(const QPointF& focal, double scale, qint64 time) {
    if (!m_active)
        return;
    m_lastFocal = focal;
    m_velocity.add(time, focal);
    if (m_h.update)
        m_h.update(focal, scale, m_pointers);
}

// Does nothing when no gesture is active, so handlers call it freely before they start their own.
void GraphGestureRecognizer::finish() {
    if (!m_active)
        return;
    // The state is cleared before the end handler runs, so that handler already sees isActive() as
    // false.
    m_active = false;
    m_source = Source::none;
    if (m_h.end)
        m_h.end(m_velocity.velocity());
}

bool GraphGestureRecognizer::handle(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent*>(event));
    case QEvent::NativeGesture:
        return handleNative(static_cast<QNativeGestureEvent*>(event));
    case QEvent::Wheel:
        return handleWheel(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool GraphGestureRecognizer::handleMouse(QMouseEvent* event) {
    // Mouse events synthesised from touch are already counted as touches.
    if (event->source() != Qt::MouseEventNotSynthesized)
        return true;
    const qint64 t = now(qint64(event->timestamp()));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press during another gesture is used up without a pointerDown; its release is then
        // ignored too, because m_source is not mouse, and the notices stay paired.
        if (event->button() != Qt::LeftButton || m_active)
            return true;
        m_source = Source::mouse;
        if (m_h.pointerDown)
            m_h.pointerDown();
        begin(event->position(), 1, t);
        return true;
    case QEvent::MouseMove:
        if (m_source == Source::mouse)
            move(event->position(), 1.0, t);
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton || m_source != Source::mouse)
            return true;
        // The release position joins the velocity but sends no update. The pointer notice goes out
        // before the end of the gesture.
        m_velocity.add(t, event->position());
        if (m_h.pointerUpOrCancel)
            m_h.pointerUpOrCancel();
        finish();
        return true;
    default:
        return false;
    }
}

bool GraphGestureRecognizer::handleTouch(QTouchEvent* event) {
    const qint64 t = now(qint64(event->timestamp()));
    int pressed = 0, released = 0;
    QPointF sum;
    QList<QPointF> down;
    for (const QEventPoint& p : event->points()) {
        if (p.state() == QEventPoint::Pressed)
            ++pressed;
        // Lifted points are counted but left out of the focal point and the spread, which describe
        // only the fingers still down.
        if (p.state() == QEventPoint::Released) {
            ++released;
            continue;
        }
        down.push_back(p.position());
        sum += p.position();
    }
    if (event->type() == QEvent::TouchCancel) {
        // One notice for each pointer counted by the last begin(). finish() leaves m_pointers as
        // it is, so it is zeroed below and a repeated cancel sends no further notices.
        for (int i = 0; i < m_pointers; ++i)
            if (m_h.pointerUpOrCancel)
                m_h.pointerUpOrCancel();
        finish();
        m_pointers = 0;
        return true;
    }
    for (int i = 0; i < pressed; ++i)
        if (m_h.pointerDown)
            m_h.pointerDown();
    for (int i = 0; i < released; ++i)
        if (m_h.pointerUpOrCancel)
            m_h.pointerUpOrCancel();
    const int count = int(down.size());
    const QPointF focal = count > 0 ? sum / count : QPointF();
    // The mean distance of the points from their focal point. Fingers at x = 0 and x = 100 have
    // the focal point 50 and a spread of 50.
    auto spread = [&down, &focal] {
        double total = 0;
        for (const QPointF& p : down)
            total += std::hypot(p.x() - focal.x(), p.y() - focal.y());
        return down.isEmpty() ? 0.0 : total / double(down.size());
    };
    if (m_source == Source::touch && (pressed > 0 || released > 0)) {
        // The number of pointers changed: this gesture ends, another starts.
        if (released > 0 && count == 0 && m_active) {
            // When the last finger lifts, its release position is sampled before finish() reads
            // the velocity.
            for (const QEventPoint& p : event->points())
                m_velocity.add(t, p.position());
        }
        finish();
    }
    if (count == 0) {
        m_source = Source::none;
        return true;
    }
    if (!m_active) {
        m_source = Source::touch;
        // Later scales are relative to this spread, so a gesture that restarts with another number
        // of fingers begins again at 1.0.
        m_startSpread = spread();
        begin(focal, count, t);
        m_source = Source::touch;
        return true;
    }
    const double now = spread();
    // Two fingers that go from 100 px to 150 px apart change the spread from 50 to 75, a scale of
    // 1.5. One finger, or fingers that started on the same spot, keep 1.0, which also avoids a
    // division by zero.
    const double scale = (count > 1 && m_startSpread > 0) ? now / m_startSpread : 1.0;
    move(focal, scale, t);
    return true;
}

bool GraphGestureRecognizer::handleNative(QNativeGestureEvent* event) {
    const qint64 t = now(qint64(event->timestamp()));
    switch (event->gestureType()) {
    // Nothing starts yet, since the kind of gesture is not known here; the first zoom event starts
    // the pinch.
    case Qt::BeginNativeGesture:
        return true;
    case Qt::ZoomNativeGesture: {
        if (m_source != Source::pinch) {
            finish();
            m_source = Source::pinch;
            m_pinchScale = 1;
            begin(event->position(), 2, t);
        }
        // Each event carries only its own change, while update expects the scale since the start:
        // two events of 0.1 give 1.1 * 1.1 = 1.21.
        m_pinchScale *= 1.0 + event->value();
        move(event->position(), m_pinchScale, t);
        return true;
    }
    case Qt::EndNativeGesture:
        if (m_source == Source::pinch)
            finish();
        return true;
    default:
        return false;
    }
}

bool GraphGestureRecognizer::handleWheel(QWheelEvent* event) {
    const qint64 t = now(qint64(event->timestamp()));
    const bool zoom = event->phase() == Qt::NoScrollPhase || event->modifiers().testFlag(Qt::ControlModifier);
    if (zoom) {
        // A zoom about the pointer, as one short pinch.
        const QPoint angle = event->angleDelta();
        double units = angle.y() != 0 ? angle.y() : angle.x();
        if (units == 0) {
            const QPoint pixels = event->pixelDelta();
            // Devices that report only pixels are brought to wheel units: 60 px count as 120
            // units, one notch.
            units = (pixels.y() != 0 ? pixels.y() : pixels.x()) * 2.0;
        }
        if (units == 0)
            return true;
        if (m_source == Source::scroll)
            finish();
        // Any gesture other than a scroll keeps running, and the wheel step is dropped.
        if (m_active)
            return true;
        // The exponent makes steps multiply: 120 units give 1.2, 240 give 1.44, and -120 give 1 /
        // 1.2, which undoes one notch.
        const double factor = std::pow(kWheelNotchZoom, units / 120.0);
        m_source = Source::pinch;
        begin(event->position(), 2, t);
        // Both samples carry the same time, so the end handler gets a zero velocity and the notch
        // causes no fling.
        move(event->position(), factor, t);
        finish();
        return true;
    }
    switch (event->phase()) {
    case Qt::ScrollBegin:
        finish();
        m_source = Source::scroll;
        m_scrollOffset = {};
        begin(event->position(), 2, t);
        return true;
    case Qt::ScrollUpdate:
    case Qt::ScrollMomentum:
        // An update or momentum event with no scroll running starts one here, so a missing
        // ScrollBegin does no harm; during another gesture it is dropped.
        if (m_source != Source::scroll) {
            if (m_active)
                return true;
            m_source = Source::scroll;
            m_scrollOffset = {};
            begin(event->position(), 2, t);
        }
        // Content follows the fingers, as a two-finger drag would move it.
        m_scrollOffset += QPointF(event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 4.0
                                                               : QPointF(event->pixelDelta()));
        // The offset is the sum since the start, so the focal point is absolute and wanders from
        // where the pointer really rests.
        move(m_startFocal + m_scrollOffset, 1.0, t);
        return true;
    case Qt::ScrollEnd:
        if (m_source == Source::scroll)
            finish();
        return true;
    default:
        return true;
    }
}

} // namespace velkaris
