#pragma once

// One segment of the to-do screen's filter control: a checkable text button
// drawn as part of a joined row (first and last segments round their ends).

#include <QAbstractButton>

namespace velkaris {

class TodoFilterSegment : public QAbstractButton {
    Q_OBJECT
public:
    enum class Edge { first, middle, last };
    TodoFilterSegment(Edge edge, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge m_edge;
};

} // namespace velkaris
