#pragma once

// The pan and zoom of a graph canvas: the matrix from content to canvas
// coordinates, identity at start, with a change signal. It belongs to a
// provider of the canvas's host and outlives every canvas that shows it.

#include <QObject>
#include <QTransform>

namespace velkaris {

class GraphTransformController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QTransform& value() const { return m_value; }
    // Tells the listeners only when the matrix actually changes.
    void setValue(const QTransform& value) {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed();
    }
    // The largest scale along an axis of the matrix.
    static double maxScale(const QTransform& t);

Q_SIGNALS:
    void changed();

private:
    QTransform m_value;
};

} // namespace velkaris
