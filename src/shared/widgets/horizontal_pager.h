#pragma once

// Pages side by side in one row, one page per viewport. The user moves
// between them by dragging sideways (mouse) or scrolling sideways (trackpad);
// on release the pager snaps to the nearest page, or to the next one after a
// quick flick. The program moves it with an animation or a jump. Pages are
// made the first time they come into view.
//
// `pageChanged` reports every change of the nearest page, during drags and
// animations alike; callers that move the pager themselves tell those
// reports apart on their own.

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace velkaris {

class HorizontalPager : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;

    // A drag of this share of the width, or a flick this fast, turns the page.
    static constexpr double kTurnShare = 0.25;
    static constexpr double kFlickPixelsPerSecond = 600;
    // Movement before a press becomes a sideways drag.
    static constexpr int kDragSlop = 12;
    static constexpr int kSnapMs = 250;

    explicit HorizontalPager(QWidget* parent = nullptr);
    ~HorizontalPager() override;

    void setPages(std::vector<PageFactory> factories, int initialPage);
    int count() const { return int(m_factories.size()); }

    // The position in pages (1.5 is half-way between the second and third).
    double position() const;
    // The nearest page.
    int currentPage() const;
    // The page widget, or null while it was never in view.
    QWidget* page(int index) const;

    void animateToPage(int index, int durationMs, const QEasingCurve& curve = QEasingCurve::OutCubic);
    void jumpToPage(int index);
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // While the nearest page is locked, sideways gestures are ignored.
    void setSwipeLocked(int index, bool locked);
    bool isSwipeLocked(int index) const;

Q_SIGNALS:
    void pageChanged(int index);
    // An animation came to its end, or was stopped early.
    void animationEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOffset(double offset);
    void layoutPages();
    void ensureBuilt(int index);
    void snap(double velocityPixelsPerSecond);
    void wheelScroll(double dx, Qt::ScrollPhase phase);
    double maxOffset() const;

    std::vector<PageFactory> m_factories;
    std::vector<QPointer<QWidget>> m_pages;
    std::vector<bool> m_locked;
    double m_offset = 0;
    int m_reported = 0;
    QVariantAnimation m_animation;

    // Drag tracking.
    QPointer<QWidget> m_pressTarget;
    QPoint m_pressGlobal;
    double m_pressOffset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_lastGlobal;
    QElapsedTimer m_lastMove;
    double m_velocity = 0;
    int m_gestureStartPage = 0;
    bool m_cancelling = false;
    // Trackpad scrolling.
    QTimer m_wheelSettle;
    bool m_wheelActive = false;
};

} // namespace velkaris
