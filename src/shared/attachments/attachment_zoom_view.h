#pragma once

// The zoomable picture area of the image viewer. One transformation (view
// coordinates, initially the identity) places the fitted picture; dragging
// pans it, a double click zooms 2.5-fold about the clicked point or back,
// and the wheel zooms about the pointer, always between 1x and 6x.

#include <QImage>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace velkaris {

class AttachmentZoomView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 6.0;
    static constexpr double kDoubleTapScale = 2.5;
    // Above this a double click returns to the identity instead of zooming in.
    static constexpr double kZoomedThreshold = 1.05;
    // Scale factor per point of scrolling: exp(-dy x 0.002).
    static constexpr double kWheelSensitivity = 0.002;
    // Points of scrolling one wheel notch (15 degrees) counts as.
    static constexpr double kPointsPerNotch = 50.0;
    // How far the picture may be dragged beyond each edge, in points.
    static constexpr double kBoundaryMargin = 200.0;

    explicit AttachmentZoomView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // Shows "Error: <text>" instead of a picture.
    void setError(const QString& text);
    QString errorText() const { return m_error; }
    bool hasImage() const { return !m_image.isNull(); }

    QTransform transformation() const { return m_transform; }
    void setTransformation(const QTransform& transform);
    // The largest scale on either axis.
    static double scaleOf(const QTransform& transform);
    double currentScale() const { return scaleOf(m_transform); }
    // Applies one scroll of `dy` points (positive scrolls down, zooming out) at `position`.
    void zoomByScroll(double dy, const QPointF& position);

Q_SIGNALS:
    void transformationChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void zoomAbout(double factor, const QPointF& position);
    QRectF fittedImageRect() const;

    QImage m_image;
    QString m_error;
    QTransform m_transform;
    std::optional<QPointF> m_pressPosition;
    std::optional<QPointF> m_dragFrom;
};

} // namespace velkaris
