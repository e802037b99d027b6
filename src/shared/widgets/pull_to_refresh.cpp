/*
 * Wraps a scroll area and turns a downward drag or trackpad scroll at its top into a refresh.
 * eventFilter measures the gesture and feeds setPull, which limits the distance and places the
 * ring; release then either starts the refresh or lets the pull settle back to zero. The refresh
 * runs as a coroutine and reports back through a callback that clears m_refreshing and settles the
 * pull. While m_refreshing is set, no new pull begins and no second refresh starts.
 */
#include "shared/widgets/pull_to_refresh.h"

#include "core/debug/velkaris_log.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/subtree_event_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace pull_to_refresh_detail {

// The ring of 22 plus a margin of 7 on both sides.
constexpr int kPlate = 36;

// The round plate the ring sits on while the content is pulled.
class RingPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = KitColorScheme::of(this);
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.setBrush(scheme.highestContainerOrSurface());
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// The coroutine may outlive the widget, so it takes everything by value: the copies live in its
// frame, including the action whose captures may still be in use. An exception is logged and goes
// no further, so done runs after a failure too. done holds a bare pointer to the widget, which is
// why both guards are checked before it is called.
QCoro::Task<> runRefresh(PullToRefresh::Action action, QPointer<PullToRefresh> self, std::shared_ptr<bool> alive,
                         std::function<void()> done) {
    try {
        co_await action();
    } catch (...) {
        VelkarisLog::e(QStringLiteral("PullToRefresh"), QStringLiteral("Refresh failed"), std::current_exception());
    }
    if (*alive && self) done();
}

} // namespace pull_to_refresh_detail

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Action onRefresh, QWidget* parent)
    : QWidget(parent), m_area(area), m_action(std::move(onRefresh)) {
    setObjectName(QStringLiteral("pullToRefresh"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // The plate is not in the layout; it floats above the area where placeRing puts it.
    m_ringPlate = new pull_to_refresh_detail::RingPlate(this);
    m_ringPlate->setFixedSize(pull_to_refresh_detail::kPlate, pull_to_refresh_detail::kPlate);
    // Lets the mouse through to the area, or the plate would catch presses meant for the rows
    // beneath it.
    m_ringPlate->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* plateLayout = new QVBoxLayout(m_ringPlate);
    plateLayout->setContentsMargins(7, 7, 7, 7);
    m_ring = new ProgressRing(22, 2.5, m_ringPlate);
    plateLayout->addWidget(m_ring);
    m_ringPlate->hide();
    refreshColors();

    // Rows in the area may take a release for themselves: the pull watches
    // them too, or it would stay pulled.
    new SubtreeEventFilter(area->viewport(), this);
    area->installEventFilter(this);
    m_wheelSettle.setSingleShot(true);
    // Each wheel step restarts this timer, so a pause of 180 ms counts as letting go even if no
    // end of the scroll is reported.
    m_wheelSettle.setInterval(180);
    connect(&m_wheelSettle, &QTimer::timeout, this, [this] { release(); });
    m_settle.setDuration(180);
    m_settle.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPull(v.toDouble()); });
}

// The coroutine shares this flag and reads it after the action ends, so a refresh still running
// then leaves the widget alone.
PullToRefresh::~PullToRefresh() { *m_alive = false; }

bool PullToRefresh::atTop() const {
    return !m_area || m_area->verticalScrollBar()->value() <= m_area->verticalScrollBar()->minimum();
}

void PullToRefresh::setPull(double pull) {
    m_pull = std::clamp(pull, 0.0, kMaxPull);
    placeRing();
}

// Puts the plate's lower edge 8 pixels above the pulled distance: a pull of 50 gives y = 50 - 36 -
// 8 = 6. A pull of 5 would give -39 and is held at -36, just out of sight above the top edge.
// During a refresh the plate stays at the trigger distance or lower, even if the pull is shorter.
void PullToRefresh::placeRing() {
    const bool show = m_refreshing || m_pull > 1;
    m_ringPlate->setVisible(show);
    if (!show) return;
    const double shown = m_refreshing ? std::max(m_pull, kTriggerDistance) : m_pull;
    const int y = int(std::lround(shown - pull_to_refresh_detail::kPlate - 8));
    m_ringPlate->move((width() - m_ringPlate->width()) / 2, std::max(y, -pull_to_refresh_detail::kPlate));
    m_ringPlate->raise();
    // While pulling, the ring turns with the distance; it spins on its own
    // once the refresh runs.
    m_ring->setVisible(m_refreshing || m_pull >= 8);
}

void PullToRefresh::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRing();
}

void PullToRefresh::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshColors();
}

void PullToRefresh::refreshColors() { m_ring->setColor(KitColorScheme::of(this).primary); }

void PullToRefresh::release() {
    m_pulling = false;
    if (m_pull >= kTriggerDistance && !m_refreshing) {
        startRefresh();
        return;
    }
    // The callback of the running refresh will settle the pull; doing it here would start the way
    // back too early.
    if (m_refreshing) return;
    m_settle.stop();
    m_settle.setStartValue(m_pull);
    m_settle.setEndValue(0.0);
    m_settle.start();
}

void PullToRefresh::startRefresh() {
    if (m_refreshing) return;
    // Set before setPull, because placeRing reads it to show the ring and hold the plate in place.
    m_refreshing = true;
    m_settle.stop();
    setPull(kTriggerDistance);
    Q_EMIT refreshStarted();
    QPointer<PullToRefresh> self(this);
    std::function<void()> done = [this] {
        // Cleared before the settling starts, or placeRing would keep the plate at the trigger
        // distance while the pull shrinks.
        m_refreshing = false;
        m_settle.stop();
        m_settle.setStartValue(m_pull);
        m_settle.setEndValue(0.0);
        m_settle.start();
        Q_EMIT refreshFinished();
    };
    // Without an action the refresh ends at once, but both signals are still emitted.
    if (!m_action) {
        done();
        return;
    }
    // The coroutine starts running within this call, so an action that never suspends has
    // finished, and done has run, before it returns.
    pull_to_refresh_detail::runRefresh(m_action, self, m_alive, std::move(done));
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // The release sent to the pressed widget below comes through this filter as well; without the
    // flag it would be taken for the end of the pull.
    if (!m_area || m_cancelling) return false;
    // Beyond the area and its viewport only widgets inside the viewport count, which leaves out
    // the scroll bars.
    if (watched != m_area && watched != m_area->viewport()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_area->viewport()->isAncestorOf(widget)) return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The press passes here once per widget it climbs through; the
            // first of them is the one it went to.
            auto* widget = static_cast<QWidget*>(watched);
            // A press on a label in a row reaches the label first, then the row with the same
            // timestamp. The row is an ancestor of the label, so the label stays the target.
            if (!m_pressTarget || mouse->timestamp() != m_pressStamp || !widget->isAncestorOf(m_pressTarget)) {
                m_pressTarget = widget;
                m_pressStamp = mouse->timestamp();
            }
            m_pressed = true;
            m_pulling = false;
            m_pressY = mouse->globalPosition().y();
        }
        // The press is passed on, since it may still turn out to be a plain click.
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed || m_refreshing) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const double dy = mouse->globalPosition().y() - m_pressY;
        if (!m_pulling) {
            // Until the pointer has moved down 8 pixels with the area at its top, the moves stay
            // with the content.
            if (dy < 8 || !atTop()) return false;
            m_pulling = true;
            // Measures from here on, so the pull begins at zero without a jump: if it starts at
            // 110, moving to 150 gives a distance of 40 and a pull of 20.
            m_pressY = mouse->globalPosition().y();
            m_settle.stop();
            // The moves and the release are the pull's from here on: the
            // widget under the press lets go without a click, or a press it
            // times (a long press) would still fire after the pull.
            if (m_pressTarget) {
                // The position lies far outside the widget, so a button sees a release away from
                // itself and does not click.
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-10000, -10000), QPointF(-10000, -10000),
                                   Qt::LeftButton, Qt::NoButton, mouse->modifiers());
                m_cancelling = true;
                QCoreApplication::sendEvent(m_pressTarget, &cancel);
                m_cancelling = false;
            }
            return true;
        }
        // Resistance: the content moves at half the pointer's speed.
        setPull(std::max(0.0, dy) * 0.5);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        m_pressed = false;
        if (!m_pulling) return false;
        release();
        return true;
    }
    case QEvent::Wheel: {
        if (m_refreshing) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Only trackpads overscroll; a notched mouse wheel at the top does nothing.
        if (wheel->phase() == Qt::NoScrollPhase) return false;
        // Pixel deltas are used where the device gives them; otherwise half the angle delta, so
        // 120 becomes 60 and then adds 30 to the pull.
        const double dy = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 2.0;
        if (std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y())) return false;
        if (wheel->phase() == Qt::ScrollEnd) {
            if (m_pull > 0) {
                m_wheelSettle.stop();
                release();
                return true;
            }
            return false;
        }
        // A pull begins only with a downward scroll at the top. Once begun, scrolling back
        // shortens it: a pull of 10 with a delta of -30 is clamped to 0, and the next such step
        // goes to the area again.
        if (m_pull <= 0 && (dy <= 0 || !atTop())) return false;
        setPull(m_pull + dy * 0.5);
        m_wheelSettle.start();
        return true;
    }
    default:
        return false;
    }
}

} // namespace velkaris
