#pragma once

// The low band above the mind board's cards: three small charts of the last
// 90 days (Growth, Usage, Diversity), one at a time. It moves on to the next
// chart every 10 seconds while the board is the home screen's current view
// and the desktop allows animations; a tap, a swipe or one of the three
// position dots changes the chart by hand and starts the 10 seconds over.

#include "features/topics/domain/mindboard_status_snapshot.h"
#include "features/topics/presentation/mindboard_chart_painter.h"

#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class QAbstractButton;

namespace velkaris {

class ProgressRing;
struct KitColorScheme;

class MindboardStatusStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChartCount = 3;
    static constexpr std::chrono::milliseconds kRotation{10000};
    static constexpr int kFadeMs = 600;
    static constexpr int kDotMs = 200;
    // A drag at least this fast (logical pixels per second) changes the chart.
    static constexpr double kSwipeVelocity = 80;
    static constexpr int kMargin = 4;

    explicit MindboardStatusStrip(QWidget* parent = nullptr);

    // None while the snapshot loads or failed: a small progress ring shows.
    void setSnapshot(std::optional<MindboardStatusSnapshot> snapshot);
    const std::optional<MindboardStatusSnapshot>& snapshot() const { return m_snapshot; }

    // The board is the current home view; rotation runs only then.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The desktop's wish for no animations: no rotation, no fading.
    void setAnimationsOff(bool off);
    bool animationsOff() const { return m_animationsOff; }

    int currentIndex() const { return m_index; }
    // Shows a chart (index taken mod 3); asking for the current one does
    // nothing, not even restarting the timer.
    void showChart(int index, bool restartTimer = true);
    // The end of a horizontal drag: to the right the previous chart, to the
    // left the next, when fast enough.
    void handleChartSwipe(double velocity);
    // Cancels the timer and starts it again when active and animations are on.
    void restartChartRotation();

    const QTimer& rotationTimer() const { return m_timer; }
    bool isFading() const { return m_fade.state() == QAbstractAnimation::Running; }
    QAbstractButton* dot(int index) const { return m_dots[size_t(index)]; }
    ProgressRing* progressRing() const { return m_ring; }

    QString chartLabel(int index) const;
    QString chartTooltip(int index) const;
    static QColor chartColor(int index, const KitColorScheme& scheme, bool dark);

    // One chart as the strip draws it (background label, then the chart) on
    // a canvas of `size`, into `into` at its pixel ratio, over whatever it
    // held.
    void renderChart(int index, const QSize& size, QImage& into) const;
    // How many times a chart was painted afresh rather than taken from the
    // cache.
    int chartPaints() const { return m_chartPaints; }

Q_SIGNALS:
    void chartChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeChildren();
    void refreshTexts();
    void updateDots(bool animate);
    // The chart's picture; `outgoing` accepts one of older series, as a
    // chart fading out is never painted again.
    const QImage& cachedChart(int index, bool outgoing = false);
    void trackDrag(const QPointF& pos);

    std::optional<MindboardStatusSnapshot> m_snapshot;
    bool m_active = false;
    bool m_animationsOff = false;
    int m_index = 0;
    int m_previous = -1;
    QTimer m_timer;
    QVariantAnimation m_fade;
    std::array<QAbstractButton*, kChartCount> m_dots{};
    ProgressRing* m_ring;
    // Charts are painted once per look (size, palette, language) and series,
    // and blended from the cache while they fade.
    struct CacheKey {
        quint64 look = 0;
        quint64 series = 0;
    };
    std::array<QImage, kChartCount> m_cache;
    std::array<CacheKey, kChartCount> m_cacheKey{};
    quint64 m_look = 1;
    std::array<quint64, kChartCount> m_series{1, 1, 1};
    int m_chartPaints = 0;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    // The last positions of a drag with their times, for its velocity.
    struct DragSample {
        QPointF pos;
        qint64 ms;
    };
    std::vector<DragSample> m_samples;
};

} // namespace velkaris
