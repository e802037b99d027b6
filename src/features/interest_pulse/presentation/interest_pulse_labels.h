#pragma once

// The painted labels beside a pulse grid: the landscape tag column (a dot in
// the row colour and the tag), the portrait tag strip (tags turned to read
// upward over a short bar in the row colour) and the portrait time axis.

#include "features/interest_pulse/domain/interest_pulse_data.h"

#include <QWidget>

namespace velkaris {

class InterestPulseLabels : public QWidget {
    Q_OBJECT
public:
    enum class Kind { rowColumn, rotatedStrip, axisColumn };

    explicit InterestPulseLabels(Kind kind, QWidget* parent = nullptr);

    void setRows(const QList<InterestPulseRow>& rows, int width, int height);
    void setAxis(const QStringList& labels);
    Kind kind() const { return m_kind; }

    // The label fonts: medium (row column) and small (rotated strip).
    QFont labelFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QList<InterestPulseRow> m_rows;
    QStringList m_axis;
};

} // namespace velkaris
