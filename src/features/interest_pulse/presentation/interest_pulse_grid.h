#pragma once

// The cells of a pulse chart, painted by one widget (only those in view):
// one line of 22 px cells every 26 px per tag, one cell per bucket, as rows
// (time to the right, with the axis labels above) or as columns (time
// downward). A cell's colour strength follows its count; during the
// entrance each cell grows in from its own random moment. Filled cells take
// taps and are offered to accessibility as buttons named "<tag>: <count>".

#include "features/interest_pulse/domain/interest_pulse_data.h"
#include "interest_pulse_cell_stamps.h"

#include <QColor>
#include <QEasingCurve>
#include <QWidget>

#include <functional>
#include <vector>

namespace velkaris {

class InterestPulseGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPitch = 26;
    static constexpr double kCell = 22;
    static constexpr double kRadius = 5;
    static constexpr int kHeader = 22;

    explicit InterestPulseGrid(bool portrait, QWidget* parent = nullptr);

    // `rows` are the shown rows; `header` adds the landscape axis strip.
    void setContent(const QList<InterestPulseRow>& rows, int maxCount, int bucketCount,
                    QStringList axisLabels, bool header);
    // Progress of the cell with this index (0 to 1), given by the chart.
    void setProgress(std::function<double(int)> progress);

    const QList<InterestPulseRow>& rows() const { return m_rows; }
    bool portrait() const { return m_portrait; }
    int bucketCount() const { return m_buckets; }
    // The cell rectangle (its 22 px square) of row r, bucket b.
    QRectF cellRect(int row, int bucket) const;
    // Row and bucket of a filled cell at a point, or {-1, -1}.
    std::pair<int, int> filledCellAt(const QPointF& point) const;
    static double strength(int count, int maxCount);
    // The entrance curve: ease-out-back through (0.175, 0.885), (0.32, 1.275).
    static double entranceScale(double progress);
    QString cellName(int row, int bucket) const;

Q_SIGNALS:
    void cellTapped(int row, int bucket);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF origin() const { return QPointF(0, m_header ? kHeader : 0); }

    bool m_portrait;
    QList<InterestPulseRow> m_rows;
    int m_maxCount = 0;
    int m_buckets = 0;
    QStringList m_axis;
    bool m_header = false;
    std::function<double(int)> m_progress;
    QPointF m_pressAt;
    std::pair<int, int> m_pressed{-1, -1};
    InterestPulseCellStamps m_stamps;
};

} // namespace velkaris
