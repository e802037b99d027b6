/*
 * Keeps one horizontal offset in pixels and places each built page at its index times the width,
 * minus that offset. Drags, wheel scrolling, jumps and animation steps all move it through
 * setOffset, which clamps, lays out the pages and reports a new nearest page. A gesture first
 * stops a running animation and notes its starting page, and it ends in snap, which animates to
 * the page chosen. While the widget has no width the offset says nothing, and m_reported alone
 * remembers the page.
 */
#include "shared/widgets/horizontal_pager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velkaris {

HorizontalPager::HorizontalPager(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("horizontalPager"));
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toDouble()); });
    // Qt sends finished only when an animation runs to its end, not on stop(), so jumpToPage emits
    // animationEnded itself.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { Q_EMIT animationEnded(); });
    m_wheelSettle.setSingleShot(true);
    m_wheelSettle.setInterval(160);
    // A wheel without scroll phases never tells when it ends. Every scroll step restarts this
    // timer, so 160 ms of quiet counts as the end.
    connect(&m_wheelSettle, &QTimer::timeout, this, [this] {
        m_wheelActive = false;
        snap(0);
    });
    // Gestures start on the pages' own widgets, so they are watched at the
    // application (only pointer events of this pager's descendants are used).
    qApp->installEventFilter(this);
}

HorizontalPager::~HorizontalPager() { qApp->removeEventFilter(this); }

void HorizontalPager::setPages(std::vector<PageFactory> factories, int initialPage) {
    // A page already destroyed elsewhere has become null in its QPointer, and deleting null does
    // nothing.
    for (auto& p : m_pages) delete p.data();
    m_factories = std::move(factories);
    m_pages.assign(m_factories.size(), nullptr);
    m_locked.assign(m_factories.size(), false);
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs its
    // bounds in order.
    m_reported = std::clamp(initialPage, 0, std::max(0, count() - 1));
    m_offset = m_reported * double(width());
    // Built here as well because layoutPages returns early while the width is 0.
    ensureBuilt(m_reported);
    layoutPages();
}

double HorizontalPager::position() const { return width() > 0 ? m_offset / width() : double(m_reported); }

int HorizontalPager::currentPage() const {
    if (width() <= 0) return m_reported;
    // Halves round up: at width 400, offset 599 is still page 1 and offset 600 (position 1.5) is
    // page 2.
    return std::clamp(int(std::lround(position())), 0, std::max(0, count() - 1));
}

QWidget* HorizontalPager::page(int index) const {
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index].data() : nullptr;
}

void HorizontalPager::setSwipeLocked(int index, bool locked) {
    if (index >= 0 && index < int(m_locked.size())) m_locked[index] = locked;
}

bool HorizontalPager::isSwipeLocked(int index) const {
    return index >= 0 && index < int(m_locked.size()) && m_locked[index];
}

double HorizontalPager::maxOffset() const { return std::max(0, count() - 1) * double(width()); }

void HorizontalPager::animateToPage(int index, int durationMs, const QEasingCurve& curve) {
    index = std::clamp(index, 0, std::max(0, count() - 1));
    m_animation.stop();
    const double target = index * double(width());
    // Less than half a pixel away there is nothing to animate, and animationEnded comes before
    // this call returns. Without a width, setOffset leaves m_reported alone, so the page is stored
    // here for the next resize.
    if (width() <= 0 || std::abs(target - m_offset) < 0.5) {
        setOffset(target);
        m_reported = index;
        Q_EMIT animationEnded();
        return;
    }
    m_animation.setStartValue(m_offset);
    m_animation.setEndValue(target);
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
    m_animation.start();
}

void HorizontalPager::jumpToPage(int index) {
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (isAnimating()) {
        m_animation.stop();
        Q_EMIT animationEnded();
    }
    setOffset(index * double(width()));
    // setOffset reports only when there is a width, so a jump made before that is reported here.
    if (width() <= 0 && index != m_reported) {
        m_reported = index;
        Q_EMIT pageChanged(index);
    }
}

void HorizontalPager::setOffset(double offset) {
    m_offset = std::clamp(offset, 0.0, maxOffset());
    // Laid out before the signal, so a slot finds the new page already built. m_reported is also
    // updated first, so a slot that moves the pager again compares with the current page.
    layoutPages();
    const int nearest = currentPage();
    if (width() > 0 && nearest != m_reported) {
        m_reported = nearest;
        Q_EMIT pageChanged(nearest);
    }
}

void HorizontalPager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int oldWidth = event->oldSize().width();
    if (isAnimating() && oldWidth > 0) {
        // A running move goes on to its page at the new width.
        const double target = m_animation.endValue().toDouble() / oldWidth;
        const double at = m_offset / oldWidth;
        // Resized from 400 to 600 on the way to page 2 at offset 600: target is 800 / 400 = 2 and
        // the position 1.5, so the move restarts from 900 towards 1200 in the time left, at least
        // 1 ms.
        const int remaining = std::max(1, m_animation.duration() - m_animation.currentTime());
        m_animation.stop();
        m_offset = at * width();
        layoutPages();
        m_animation.setStartValue(m_offset);
        m_animation.setEndValue(target * width());
        m_animation.setDuration(remaining);
        m_animation.start();
        return;
    }
    // The same page stays in view: the offset follows the new width.
    m_offset = m_reported * double(width());
    layoutPages();
}

void HorizontalPager::ensureBuilt(int index) {
    // Bounds are checked here because layoutPages may ask for a page past the end, as it does with
    // an empty list.
    if (index < 0 || index >= count() || m_pages[index]) return;
    // An empty factory gives a blank page; any other must return a widget, which is used at once.
    QWidget* w = m_factories[index] ? m_factories[index]() : new QWidget;
    w->setParent(this);
    m_pages[index] = w;
    // setParent hides a widget, so it has to be shown again.
    w->show();
}

void HorizontalPager::layoutPages() {
    const int w = width();
    const int h = height();
    if (w <= 0) return;
    // At width 400, offset 600 needs pages 1 and 2, while offset 400 needs page 1 alone.
    const int first = int(std::floor(m_offset / w));
    const int last = int(std::ceil(m_offset / w));
    for (int i = first; i <= last; ++i) ensureBuilt(i);
    for (int i = 0; i < count(); ++i) {
        QWidget* p = m_pages[i];
        if (!p) continue;
        const int x = int(std::lround(i * double(w) - m_offset));
        // A page exactly one width away does not count as visible.
        const bool visible = x < w && x + w > 0;
        p->setGeometry(x, 0, w, h);
        // Pages out of view stay alive but are not painted.
        if (p->isVisible() != visible) p->setVisible(visible);
    }
}

// Velocity is in pixels per second, positive to the right, which leads to lower pages.
void HorizontalPager::snap(double velocity) {
    if (count() == 0 || width() <= 0) return;
    const double pos = position();
    const int from = m_gestureStartPage;
    int target = int(std::lround(pos));
    const double moved = pos - from;
    if (std::abs(velocity) >= kFlickPixelsPerSecond) {
        // From position 1.1 a flick to the left goes on to page 2, and one to the right goes back
        // to page 1.
        target = velocity < 0 ? int(std::ceil(pos)) : int(std::floor(pos));
    } else if (std::abs(moved) >= kTurnShare && std::abs(moved) < 0.5) {
        // From page 1, position 1.3 would round back to 1, but 0.3 passes the turn share and gives
        // 2. From half a page on, rounding already picks the right page.
        target = moved > 0 ? from + 1 : from - 1;
    }
    animateToPage(std::clamp(target, 0, count() - 1), kSnapMs);
}

void HorizontalPager::wheelScroll(double dx, Qt::ScrollPhase phase) {
    if (!m_wheelActive) {
        // The lock is checked only as a gesture starts, so one under way can cross a locked page.
        if (isSwipeLocked(currentPage())) return;
        m_wheelActive = true;
        m_gestureStartPage = currentPage();
        m_animation.stop();
    }
    setOffset(m_offset - dx);
    if (phase == Qt::ScrollEnd) {
        m_wheelSettle.stop();
        m_wheelActive = false;
        snap(0);
    } else {
        m_wheelSettle.start();
    }
}

bool HorizontalPager::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::Wheel)
        return false;
    // The release sent below passes through this filter too; without the flag it would end the
    // drag it belongs to.
    if (m_cancelling) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(widget == this || isAncestorOf(widget)) || !isVisible()) return false;

    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        // Angles come in eighths of a degree: a notch of 120 is 15 degrees, or 60 pixels at 4 per
        // degree.
        const double dx = !pixels.isNull() ? pixels.x() : angle.x() / 8.0 * 4.0;
        const double dy = !pixels.isNull() ? pixels.y() : angle.y() / 8.0 * 4.0;
        // Only clearly sideways scrolling moves pages; everything else
        // belongs to the page.
        if (std::abs(dx) <= std::abs(dy) || dx == 0) return false;
        if (!m_wheelActive && isSwipeLocked(currentPage())) return false;
        wheelScroll(dx, wheel->phase());
        return true;
    }

    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        // A press a widget ignores is offered to its parents and seen here again; m_pressed keeps
        // the first, innermost target.
        if (mouse->button() != Qt::LeftButton || m_pressed) return false;
        m_pressed = true;
        m_dragging = false;
        m_pressTarget = widget;
        m_pressGlobal = global;
        m_lastGlobal = global;
        m_pressOffset = m_offset;
        m_velocity = 0;
        m_lastMove.start();
        return false;
    }
    if (!m_pressed) return false;
    if (type == QEvent::MouseMove) {
        const QPoint delta = global - m_pressGlobal;
        if (!m_dragging) {
            if (std::abs(delta.x()) < kDragSlop || std::abs(delta.x()) <= std::abs(delta.y())) return false;
            if (isSwipeLocked(currentPage())) {
                // Forgetting the press leaves the rest of this movement to the page.
                m_pressed = false;
                return false;
            }
            m_dragging = true;
            m_gestureStartPage = currentPage();
            m_animation.stop();
            // Starts the drag from the present offset, without a jump of the slop. At offset 400
            // and delta -14 this is 386, so setOffset below gets 400, and a later delta of -20
            // gives 406.
            m_pressOffset = m_offset + delta.x();
            // The widget under the press lets go without a click.
            if (m_pressTarget && m_pressTarget != this) {
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-10000, -10000), QPointF(-10000, -10000),
                                   Qt::LeftButton, Qt::NoButton, mouse->modifiers());
                m_cancelling = true;
                QApplication::sendEvent(m_pressTarget, &cancel);
                m_cancelling = false;
            }
        }
        // At least 1 ms avoids dividing by zero; 8 pixels in 10 ms make 800 per second, a flick.
        const qint64 ms = std::max<qint64>(1, m_lastMove.restart());
        m_velocity = (global.x() - m_lastGlobal.x()) * 1000.0 / double(ms);
        m_lastGlobal = global;
        setOffset(m_pressOffset - delta.x());
        return true;
    }
    // Release.
    m_pressed = false;
    if (!m_dragging) return false;
    m_dragging = false;
    // A pointer held still for over 120 ms before release is no flick, whatever its last speed.
    snap(m_lastMove.elapsed() > 120 ? 0 : m_velocity);
    return true;
}

} // namespace velkaris
