/*
 * Draws one fitted picture under a single transformation and turns mouse, wheel and pinch input
 * into changes of it. Those changes go through setTransformation, which repaints and notifies
 * listeners. The fitted rectangle is worked out anew at each paint and the transformation applied
 * on top, so a resize or a sharper copy of the picture leaves the zoom as it was.
 */
#include "shared/attachments/attachment_zoom_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velkaris {

AttachmentZoomView::AttachmentZoomView(QWidget* parent) : QWidget(parent) {
    // Promises Qt that paintEvent covers the whole widget, so the background is not erased first;
    // the black fill there keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
}

// Leaves the transformation alone, so the viewer can swap in a wider decode while the user is
// zoomed in.
void AttachmentZoomView::setImage(const QImage& image) {
    m_image = image;
    m_error.clear();
    update();
}

void AttachmentZoomView::setError(const QString& text) {
    m_image = QImage();
    m_error = text;
    update();
}

void AttachmentZoomView::setTransformation(const QTransform& transform) {
    m_transform = transform;
    update();
    Q_EMIT transformationChanged();
}

double AttachmentZoomView::scaleOf(const QTransform& t) {
    // Each row's length is the stretch of one axis, which stays right even if the transformation
    // contains a rotation.
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

void AttachmentZoomView::zoomAbout(double factor, const QPointF& position) {
    // Scaling about a point of the view keeps the content under that point in place.
    const QTransform about = QTransform::fromTranslate(-position.x(), -position.y()) *
                             QTransform::fromScale(factor, factor) *
                             QTransform::fromTranslate(position.x(), position.y());
    setTransformation(m_transform * about);
}

void AttachmentZoomView::zoomByScroll(double dy, const QPointF& position) {
    if (dy == 0) return;
    const double current = currentScale();
    // One notch up is dy = -50, so scale 1 becomes exp(0.1), about 1.105. One notch down at scale
    // 1 would give 0.905, is clamped back to 1 and ends at the check below without a signal.
    const double next = std::clamp(std::exp(-dy * kWheelSensitivity) * current, kMinScale, kMaxScale);
    if (std::abs(next - current) < 0.001) return;
    zoomAbout(next / current, position);
}

void AttachmentZoomView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressPosition = event->position();
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void AttachmentZoomView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragFrom) return;
    const QPointF delta = event->position() - *m_dragFrom;
    // Moves on even when the clamp holds the picture back, so reversing the drag at a limit pans
    // at once.
    m_dragFrom = event->position();
    QTransform moved = m_transform * QTransform::fromTranslate(delta.x(), delta.y());
    // Keep the visible area within the content grown by the margin on every side.
    const double s = scaleOf(moved);
    const double w = width(), h = height(), m = kBoundaryMargin;
    // The margin grows with the scale. For an 800 wide view, dx runs from -200 to 200 at scale 1
    // and from -1200 to 400 at scale 2. The inner min matters only below scale 1, which
    // setTransformation does not prevent: it keeps the lower bound from passing the upper one, as
    // std::clamp requires.
    const double dx = std::clamp(moved.dx(), std::min(w - s * (w + m), s * m), s * m);
    const double dy = std::clamp(moved.dy(), std::min(h - s * (h + m), s * m), s * m);
    moved.setMatrix(moved.m11(), moved.m12(), moved.m13(), moved.m21(), moved.m22(), moved.m23(), dx, dy, moved.m33());
    setTransformation(moved);
}

void AttachmentZoomView::mouseReleaseEvent(QMouseEvent*) {
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

void AttachmentZoomView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The second press of the double click is the press the zoom centres on.
    m_pressPosition = event->position();
    m_dragFrom.reset();
    if (!m_pressPosition) return;
    if (currentScale() > kZoomedThreshold) {
        setTransformation(QTransform());
        return;
    }
    const QPointF p = *m_pressPosition;
    // Replaces the transformation instead of adding to it, so the result is exactly 2.5 even from
    // a scale of 1.04. A click at (200, 100) gives the offset (-300, -150).
    setTransformation(QTransform::fromTranslate(-p.x(), -p.y()) *
                      QTransform::fromScale(kDoubleTapScale, kDoubleTapScale) *
                      QTransform::fromTranslate(p.x(), p.y()));
}

void AttachmentZoomView::wheelEvent(QWheelEvent* event) {
    // Touchpads report points; mouse wheels report eighths of a degree.
    double dy = 0;
    if (!event->pixelDelta().isNull()) {
        // Qt reports scrolling up as positive; the sign is turned because zoomByScroll takes
        // positive as down.
        dy = -event->pixelDelta().y();
    } else {
        dy = -event->angleDelta().y() / 120.0 * kPointsPerNotch;
    }
    zoomByScroll(dy, event->position());
    event->accept();
}

bool AttachmentZoomView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const double current = currentScale();
            // The gesture value is a relative step: 0.1 at scale 2 asks for 2.2. Steps that change
            // almost nothing, as at either limit, are still consumed.
            const double next = std::clamp(current * (1.0 + gesture->value()), kMinScale, kMaxScale);
            if (std::abs(next - current) >= 0.001) zoomAbout(next / current, gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

QRectF AttachmentZoomView::fittedImageRect() const {
    if (m_image.isNull()) return {};
    // A 1600 x 900 picture in an 800 x 600 view becomes 800 x 450 at (0, 75). Small pictures are
    // enlarged to fit too.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void AttachmentZoomView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Drawn before the transformation is set, so the message keeps its size and place whatever the
    // zoom.
    if (!m_error.isEmpty()) {
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   QCoreApplication::translate("AttachmentZoomView", "Error: ") + m_error);
        return;
    }
    if (m_image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(m_transform);
    p.drawImage(fittedImageRect(), m_image);
}

} // namespace velkaris
