#pragma once

// Pull-to-refresh around a scrolling area: pulling the content down past its
// top (a mouse drag, or trackpad scrolling beyond the top) shows a spinning
// ring; let go past the trigger distance and the refresh action runs, the
// ring spinning until the action's task completes. A content that does not
// scroll can still be pulled.

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace velkaris {

class ProgressRing;

class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    // The pull (after resistance) that starts a refresh on release.
    static constexpr double kTriggerDistance = 64;
    static constexpr double kMaxPull = 110;

    PullToRefresh(QAbstractScrollArea* area, Action onRefresh, QWidget* parent = nullptr);
    ~PullToRefresh() override;

    QAbstractScrollArea* area() const { return m_area; }
    bool isRefreshing() const { return m_refreshing; }
    double pullDistance() const { return m_pull; }
    ProgressRing* ring() const { return m_ring; }

    // Runs the refresh as a completed pull would; a second call while one
    // runs does nothing.
    void startRefresh();

Q_SIGNALS:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool atTop() const;
    void setPull(double pull);
    void release();
    void placeRing();
    void refreshColors();

    QPointer<QAbstractScrollArea> m_area;
    Action m_action;
    ProgressRing* m_ring;
    QWidget* m_ringPlate;
    double m_pull = 0;
    bool m_refreshing = false;
    bool m_pressed = false;
    bool m_pulling = false;
    // The widget the press went to, told to let go once the pull takes over.
    QPointer<QWidget> m_pressTarget;
    quint64 m_pressStamp = 0;
    bool m_cancelling = false;
    double m_pressY = 0;
    QTimer m_wheelSettle;
    QVariantAnimation m_settle;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velkaris
