#pragma once

// The pulse heat map: in a landscape window the tags are rows and time runs
// to the right; in a portrait one (width at most height) the tags are
// columns and time runs downward. As many tags as fit are shown (the ones
// `takeVisibleRows` picks), with a button to show them all; the cells grow
// in with a staggered 900 ms entrance when the chart first shows or its
// orientation, unit or bucket count changes, and the time axis then jumps to
// the newest bucket. In portrait a fast sideways fling opens the
// neighbouring home page.

#include "features/interest_pulse/domain/interest_pulse_data.h"
#include "shared/graph/graph_gesture_recognizer.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <random>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace velkaris {

class InterestPulseGrid;
class InterestPulseLabels;

class InterestPulseChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 900;
    static constexpr int kButtonHeight = 44;
    static constexpr double kFlingVelocity = 350;
    static constexpr int kWideInset = 12;
    // Room after the last column of the landscape grid.
    static constexpr int kGridEndRoom = 8;

    InterestPulseChart(std::function<void()> onOpenCloud, std::function<void()> onOpenList,
                       QWidget* parent = nullptr);

    void setData(const InterestPulseData& data, bool animate);
    // The date labels of the axis in the interface language.
    static QStringList axisLabels(const InterestPulseData& data, const QLocale& locale);
    // How many tags fit; `reserve` keeps room for the button.
    int tagFit(const QSize& size, bool portrait, bool reserve) const;

    bool isPortrait() const { return m_portrait; }
    bool showsAllTags() const { return m_showAll; }
    QPushButton* toggleButton() const { return m_toggle; }
    InterestPulseGrid* grid() const;
    QScrollArea* mainScroll() const;
    QScrollArea* tagStripScroll() const { return m_stripScroll; }
    QScrollArea* gridScroll() const { return m_gridScroll; }
    const QList<InterestPulseRow>& visibleRows() const { return m_visible; }
    bool isEntranceRunning() const { return m_entrance.state() == QAbstractAnimation::Running; }
    double cellProgress(int index) const;
    int entranceStarts() const { return m_entranceStarts; }
    // Holds the entrance at `ms` of its 900 (benchmarks draw single frames).
    void seekEntrance(int ms);
    void flingEnded(double velocityX);

Q_SIGNALS:
    void cellTapped(const InterestPulseRow& row, int bucket);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void restartEntrance();
    void syncHorizontal(QScrollArea* source, QScrollArea* target);
    void retranslate();

    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    InterestPulseData m_data;
    bool m_animate = true;
    bool m_hasData = false;
    bool m_portrait = false;
    bool m_showAll = false;
    bool m_overflow = false;
    QList<InterestPulseRow> m_visible;
    std::optional<QString> m_entranceKey;
    std::optional<QString> m_scrollKey;
    bool m_syncing = false;

    QVariantAnimation m_entrance;
    std::vector<double> m_cellDelays;
    std::mt19937 m_random{std::random_device{}()};
    int m_entranceStarts = 0;

    QStackedLayout* m_stack;
    // Landscape.
    QScrollArea* m_wideOuter;
    InterestPulseLabels* m_rowLabels;
    QHBoxLayout* m_wideRow = nullptr;
    QHBoxLayout* m_toggleRow = nullptr;
    QScrollArea* m_wideScroll;
    InterestPulseGrid* m_wideGrid;
    // Portrait.
    QWidget* m_tall;
    QWidget* m_corner;
    QScrollArea* m_stripScroll;
    InterestPulseLabels* m_strip;
    QScrollArea* m_tallScroll;
    InterestPulseLabels* m_axis;
    QScrollArea* m_gridScroll;
    InterestPulseGrid* m_tallGrid;
    QPushButton* m_toggle;

    GraphVelocityTracker m_velocity;
    bool m_dragging = false;
};

} // namespace velkaris
