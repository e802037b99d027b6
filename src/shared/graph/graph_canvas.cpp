/*
 * Turns pointer gestures into changes of a shared transform controller and paints content through
 * that controller's matrix, reusing an earlier picture where it can. Host input, a resize or new
 * content ends in build(), which fits the content to the view unless the user has adjusted it,
 * then asks for a repaint. The recognizer's callbacks write a new matrix to the controller, and
 * its change signal schedules the repaint. Painting compares the matrix a picture was made for
 * with the current one and then copies, scales or renders anew. The cache flag and the content
 * version mark pictures as stale, so a change in what is drawn has to touch both.
 */
#include "graph_canvas.h"

#include "shared/utils/convex_hull.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace velkaris {

namespace {
// Whether a picture covering `shown`, moved by `offset`, covers `view`. The
// inverse of a transform leaves a rounding error of a tiny fraction of a
// pixel, enough to put a picture of just the view a hair off it.
bool graphCanvasCovers(const QRectF& shown, const QPointF& offset, const QRectF& view) {
    const double slack = 1e-6;
    return shown.translated(offset).adjusted(-slack, -slack, slack, slack).contains(view);
}

bool graphCanvasIsTranslation(const QTransform& t) {
    return std::abs(t.m11() - 1) < 1e-9 && std::abs(t.m22() - 1) < 1e-9 && std::abs(t.m12()) < 1e-9 &&
           std::abs(t.m21()) < 1e-9;
}
} // namespace

GraphCanvas::GraphCanvas(QWidget* parent)
    : QWidget(parent), m_recognizer(GraphGestureRecognizer::Handlers{
                           [this] { onPointerDown(); }, [this] { onPointerUpOrCancel(); },
                           [this](QPointF p, int n) { onScaleStart(p, n); },
                           [this](QPointF p, double s, int n) { onScaleUpdate(p, s, n); },
                           [this](QPointF v) { onScaleEnd(v); }}) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt no longer clears the widget before a paint, so every path through paintEvent has to cover
    // the whole rect with a fill or an opaque picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive only while a button is held, so plain hovering never reaches the recognizer.
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(kLongPressMs);
    // The repaint does more than show the picture: it is also where the margin picture gets
    // requested once the view alone is done. update() merely schedules it, so pictureReady goes
    // out before the new picture is painted.
    connect(&m_picture, &WorkerPicture::finished, this, [this] {
        update();
        Q_EMIT pictureReady();
    });
}

// The controller is shared and may outlive the canvas. QObject's own cleanup runs only after the
// members here are gone, so the link is cut while they still exist.
GraphCanvas::~GraphCanvas() {
    m_longPressTimer.stop();
    QObject::disconnect(m_controllerConnection);
}

QTransform GraphCanvas::transform() const {
    return m_inputs.transformController ? m_inputs.transformController->value() : QTransform();
}

// Called on every rebuild, so the old and new inputs are compared before the move, and work is
// thrown away only for a controller or highlight that really differs.
void GraphCanvas::setInputs(GraphCanvasInputs inputs) {
    if (inputs.transformController != m_inputs.transformController) {
        QObject::disconnect(m_controllerConnection);
        if (inputs.transformController)
            m_controllerConnection =
                connect(inputs.transformController.get(), &GraphTransformController::changed, this,
                        [this] { onTransformChanged(); });
        m_cacheValid = false;
    }
    // The highlight is drawn into the picture. The new version makes a worker picture count as
    // outdated, though it stays on screen until its successor arrives.
    if (inputs.highlighted != m_inputs.highlighted) {
        m_cacheValid = false;
        ++m_version;
    }
    // Must come before build(), because fitting reads the controller and the adjusted flag from
    // the stored inputs.
    m_inputs = std::move(inputs);
    build();
}

// Tells a redraw from a new graph by comparing signatures. The same signature drops the renderings
// but keeps the current fit; a different one also clears the fit and notifies the host.
void GraphCanvas::graphReplaced() {
    const QString signature = graphSignature();
    m_cacheValid = false;
    ++m_version;
    if (!m_signatureSet) {
        // A graph that changed while no canvas showed it is this canvas's
        // first: it fits only when the user has not adjusted the view.
        m_signature = signature;
        m_signatureSet = true;
        return;
    }
    if (signature == m_signature)
        return;
    m_signature = signature;
    // The key records sizes alone, so without this reset a different graph would count as already
    // fitted.
    m_fittedKey.reset();
    // One frame later the host lowers its flag and rebuilds, and that build
    // fits the new graph.
    QTimer::singleShot(0, this, [this] {
        if (m_inputs.onGraphChanged)
            m_inputs.onGraphChanged();
    });
}

void GraphCanvas::contentReplaced() {
    m_fittedKey.reset();
    m_cacheValid = false;
    ++m_version;
    build();
}

void GraphCanvas::invalidateRendering() {
    m_cacheValid = false;
    ++m_version;
    update();
}

// The rect and matrix need not be equal, since a moved picture that still covers the view will do.
// With a view 400 wide, a margin picture spans -200 to 600: panned by 150 it spans -50 to 750 and
// is current, panned by 250 it starts at 50 and is not.
bool GraphCanvas::isPictureCurrent() const {
    if (!scene())
        return true;
    if (!m_picture.hasImage())
        return false;
    const WorkerPicture::Spec& shown = m_picture.spec();
    const WorkerPicture::Spec wanted = pictureSpec(transform(), false);
    if (shown.version != wanted.version || shown.fill != wanted.fill ||
        shown.devicePixelRatio != wanted.devicePixelRatio)
        return false;
    bool invertible = false;
    const QTransform delta = shown.transform.inverted(&invertible) * transform();
    return invertible && graphCanvasIsTranslation(delta) &&
           graphCanvasCovers(shown.rect, QPointF(delta.dx(), delta.dy()), QRectF(rect()));
}

bool GraphCanvas::isPictureSettled() const {
    if (!scene())
        return true;
    return isPictureCurrent() && !m_picture.isBusy() && m_picture.spec().rect == pictureRect();
}

// Sizes are compared with the last recorded one, not the last seen, so small steps add up: from
// 800, a width of 800.6 is ignored, but 801.2 is then 1.2 away and triggers a new fit.
void GraphCanvas::build() {
    const QSizeF viewport = size();
    const bool firstViewport = m_lastViewport.isEmpty() && !viewport.isEmpty();
    const bool changed = std::abs(viewport.width() - m_lastViewport.width()) > 1 ||
                         std::abs(viewport.height() - m_lastViewport.height()) > 1 || firstViewport;
    if (changed) {
        m_lastViewport = viewport;
        if (!m_inputs.userAdjustedTransform)
            m_fittedKey.reset();
    }
    if (!m_inputs.userAdjustedTransform && !m_fittedKey)
        applyFit(viewport);
    update();
}

// Returning early for an empty view, empty content or no controller leaves the key unset, so the
// next build tries again.
void GraphCanvas::applyFit(const QSizeF& viewport) {
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    const QSizeF content = contentSize();
    if (content.width() <= 0 || content.height() <= 0 || !m_inputs.transformController)
        return;
    const QString key = QStringLiteral("%1x%2@%3x%4")
                            .arg(content.width())
                            .arg(content.height())
                            .arg(viewport.width())
                            .arg(viewport.height());
    if (m_fittedKey == key)
        return;
    m_fittedKey = key;
    if (viewport.width() - kFitMargin <= 0 || viewport.height() - kFitMargin <= 0)
        return;
    // The tighter side decides. A view of 880 by 680 and content of 1600 by 600 give 800/1600 =
    // 0.5 and 600/600 = 1, so the scale is 0.5 if the minimum allows it, with offsets of 40 and
    // 190 to centre the result.
    double s = std::min((viewport.width() - kFitMargin) / content.width(),
                        (viewport.height() - kFitMargin) / content.height());
    s = std::clamp(s, minScale(), kMaxScale);
    const QTransform fitted(s, 0, 0, s, (viewport.width() - content.width() * s) / 2,
                            (viewport.height() - content.height() * s) / 2);
    // A change signalled during setValue reaches onTransformChanged, which would report it as the
    // user's own and so stop later automatic fits.
    m_applyingFit = true;
    m_inputs.transformController->setValue(fitted);
    m_applyingFit = false;
    m_cacheValid = false;
}

// Any change of the controller outside a fit counts as an adjustment by the user, whoever made it.
void GraphCanvas::onTransformChanged() {
    if (!m_applyingFit && m_inputs.onUserAdjustedTransform)
        m_inputs.onUserAdjustedTransform();
    update();
}

// A second pointer ends the press for good: neither a tap nor a long press can come from it, even
// if that pointer lifts again.
void GraphCanvas::onPointerDown() {
    ++m_activePointers;
    if (m_activePointers > 1) {
        m_multiTouch = true;
        m_pressedNode = -1;
        cancelLongPress();
    }
}

void GraphCanvas::onPointerUpOrCancel() {
    m_activePointers = std::max(m_activePointers - 1, 0);
    if (m_activePointers <= 0) {
        // After the current event, so that its gesture end still sees the
        // second pointer.
        QTimer::singleShot(0, this, [this] {
            // A new press may have landed before this runs, and the flag then belongs to that
            // press.
            if (m_activePointers == 0)
                m_multiTouch = false;
        });
    }
}

// Stopping the timer is not enough. Each press on a node connects a new handler holding its own
// key, and without the disconnect a later timeout would also highlight nodes pressed earlier.
void GraphCanvas::cancelLongPress() {
    m_longPressTimer.stop();
    QObject::disconnect(&m_longPressTimer, &QTimer::timeout, this, nullptr);
}

// Reports the adjustment at once, even for a press that never moves, so a host that sets its flag
// keeps build() from refitting under the finger.
void GraphCanvas::onScaleStart(QPointF focal, int pointers) {
    m_gestureActive = true;
    if (m_inputs.onUserAdjustedTransform)
        m_inputs.onUserAdjustedTransform();
    // Updates are computed from this matrix and focal point rather than from the previous update,
    // so rounding errors do not pile up over a long drag.
    m_startMatrix = transform();
    m_startFocal = focal;
    m_swipeDx = 0;
    m_longPressFired = false;
    // A start with several pointers is treated like one on empty ground: nothing is pressed and
    // the highlight is cleared.
    m_pressedNode = (m_multiTouch || pointers > 1) ? -1 : nodeAtLocal(focal);
    cancelLongPress();
    if (m_pressedNode < 0) {
        if (m_inputs.onHighlightChanged)
            m_inputs.onHighlightChanged(std::nullopt);
    } else {
        // The handler keeps the key instead of the index, which could stand for another node if
        // the graph is replaced before the timer fires.
        const QString key = nodeKey(m_pressedNode);
        connect(&m_longPressTimer, &QTimer::timeout, this, [this, key] {
            m_longPressFired = true;
            if (m_inputs.onHighlightChanged)
                m_inputs.onHighlightChanged(key);
        });
        m_longPressTimer.start();
    }
    m_swipeCandidate = swipeEnabled() && !m_multiTouch && pointers <= 1 && !isInsideGraphContent(focal);
}

void GraphCanvas::onScaleUpdate(QPointF focal, double scale, int pointers) {
    const double moved = std::hypot(focal.x() - m_startFocal.x(), focal.y() - m_startFocal.y());
    // Distance is measured straight from the start: 9 px across and 9 px down make about 12.7,
    // past the slop of 12. Below it the node stays pressed, although the view already follows the
    // pointer.
    if (m_pressedNode >= 0 && (m_multiTouch || pointers > 1 || scale != 1.0 || moved > kPressSlop)) {
        m_pressedNode = -1;
        cancelLongPress();
    }
    // While a swipe is possible the view stands still and just the horizontal distance is kept for
    // the end of the gesture.
    if (m_swipeCandidate && pointers <= 1 && scale == 1.0) {
        m_swipeDx = focal.x() - m_startFocal.x();
        return;
    }
    // Once the gesture has scaled or gained a pointer it cannot turn back into a swipe.
    m_swipeCandidate = false;
    // Moves the start point to the origin, scales there, then puts it under the current focal
    // point, so the content stays under the fingers. From the identity, with start (100, 100),
    // scale 2 and focal (120, 100), the start point lands on (120, 100) and (110, 100) on (140,
    // 100).
    const QTransform next = m_startMatrix * QTransform::fromTranslate(-m_startFocal.x(), -m_startFocal.y()) *
                            QTransform::fromScale(scale, scale) *
                            QTransform::fromTranslate(focal.x(), focal.y());
    const double s = GraphTransformController::maxScale(next);
    // Beyond the limits the update is dropped: the view freezes at the last
    // accepted matrix and follows again once the pinch comes back.
    if (s < minScale() || s > kMaxScale)
        return;
    if (m_inputs.transformController)
        m_inputs.transformController->setValue(next);
}

void GraphCanvas::onScaleEnd(QPointF velocity) {
    m_gestureActive = false;
    cancelLongPress();
    const int tapped = m_pressedNode;
    m_pressedNode = -1;
    if (m_swipeCandidate) {
        m_swipeCandidate = false;
        const double v = velocity.x();
        // On a view 400 wide the threshold is 72 px. Speed to the right is tested first, so a drag
        // that ends 100 px to the left but flicks right at 350 px/s still counts as a swipe to the
        // right.
        const double threshold = kSwipeWidthShare * m_lastViewport.width();
        if (v > kSwipeVelocity || m_swipeDx > threshold) {
            if (m_inputs.onOpenCloud)
                m_inputs.onOpenCloud();
        } else if (v < -kSwipeVelocity || m_swipeDx < -threshold) {
            if (m_inputs.onOpenList)
                m_inputs.onOpenList();
        }
        update();
        // A swipe never moved the matrix, so the cached rendering remains usable and is not
        // dropped.
        return;
    }
    if (!m_longPressFired && tapped >= 0 && !m_multiTouch) {
        // The node opens after the current event has been handled, and not at all if another
        // gesture or a second pointer has started by then.
        QTimer::singleShot(0, this, [this, tapped] {
            if (m_gestureActive || m_longPressFired || m_multiTouch)
                return;
            openNode(tapped);
        });
    }
    // Everything is drawn again at the scale the gesture ended at.
    m_cacheValid = false;
    update();
}

int GraphCanvas::nodeAtLocal(const QPointF& canvasPoint) const {
    bool invertible = false;
    const QTransform inverse = transform().inverted(&invertible);
    // A matrix that cannot be inverted has no content point to offer, which counts as a miss.
    if (!invertible)
        return -1;
    return nodeAtContent(inverse.map(canvasPoint));
}

std::optional<QString> GraphCanvas::nodeKeyAt(const QPointF& canvasPoint) const {
    const int node = nodeAtLocal(canvasPoint);
    if (node < 0)
        return std::nullopt;
    return nodeKey(node);
}

// The point is taken back into content coordinates, so the hull needs no scaling. With no boundary
// points nothing is inside, and a swipe may start anywhere.
bool GraphCanvas::isInsideGraphContent(const QPointF& canvasPoint) const {
    const QList<QPointF> points = boundaryPoints();
    if (points.isEmpty())
        return false;
    bool invertible = false;
    const QTransform inverse = transform().inverted(&invertible);
    if (!invertible)
        return false;
    return ConvexHull::contains(inverse.map(canvasPoint), ConvexHull::compute(points));
}

bool GraphCanvas::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Wheel:
        if (m_recognizer.handle(event)) {
            // Qt sends no further updates for a touch whose begin event was not accepted.
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void GraphCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_cacheValid = false;
    build();
}

void GraphCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window colour is part of the rendered pictures, so a new palette or style makes them
    // stale.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        invalidateRendering();
}

// Draws content and live parts in one pass, without any cached picture. The matrix is combined
// with the one already on the painter, so a caller may shift or scale the output first. At scale 2
// on a screen of pixel ratio 1.5 the device scale is 3.
void GraphCanvas::renderContent(QPainter& painter, const QTransform& t, const QRectF& visibleCanvas) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!invertible)
        return;
    painter.save();
    painter.setWorldTransform(t, true);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF visible = inverse.mapRect(visibleCanvas);
    const double deviceScale = GraphTransformController::maxScale(t) * dpr;
    paintContent(painter, visible, deviceScale);
    paintLive(painter, visible, deviceScale);
    painter.restore();
}

void GraphCanvas::renderCache(const QTransform& t) {
    // A margin of half the view on every side lets short pans reuse it.
    const QRectF view = rect();
    // A view of 400 by 300 gives a rect from (-200, -150) sized 800 by 600, four times the area.
    m_cacheRect = view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2);
    const double dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(m_cacheRect.width() * dpr)), int(std::ceil(m_cacheRect.height() * dpr)));
    // Opaque: drawn to the screen as a plain copy, without blending.
    if (m_cache.size() != pixels)
        m_cache = QImage(pixels, QImage::Format_RGB32);
    m_cache.setDevicePixelRatio(dpr);
    m_cache.fill(palette().color(QPalette::Window));
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (invertible) {
        QPainter painter(&m_cache);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        // The shift is set first and the matrix combined after it, so content goes through the
        // matrix and is then moved by the margin: canvas point (0, 0) lands half a view into the
        // image.
        painter.translate(-m_cacheRect.topLeft());
        painter.setWorldTransform(t, true);
        paintContent(painter, inverse.mapRect(m_cacheRect), GraphTransformController::maxScale(t) * dpr);
    }
    m_cacheTransform = t;
    m_cacheValid = true;
}

QRectF GraphCanvas::pictureRect() const {
    // A margin of half the view on every side lets short pans reuse it.
    const QRectF view = rect();
    return view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2);
}

// Holds what a finished picture is judged by later; a setting that alters the drawing but is
// missing here must raise the version instead.
WorkerPicture::Spec GraphCanvas::pictureSpec(const QTransform& t, bool withMargin) const {
    WorkerPicture::Spec spec;
    spec.rect = withMargin ? pictureRect() : QRectF(rect());
    spec.devicePixelRatio = devicePixelRatioF();
    spec.fill = palette().color(QPalette::Window);
    spec.transform = t;
    spec.version = m_version;
    return spec;
}

// The job holds the scene by shared pointer and the matrices by value, so it reads nothing from
// the widget while the interface thread goes on.
void GraphCanvas::requestPicture(const QTransform& t, bool withMargin) {
    GraphCanvasScenePtr content = scene();
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!content || !invertible)
        return;
    const WorkerPicture::Spec spec = pictureSpec(t, withMargin);
    const double deviceScale = GraphTransformController::maxScale(t) * spec.devicePixelRatio;
    m_picture.request(
        spec,
        [content, t, inverse, deviceScale](QPainter& painter, const QRectF& area) {
            painter.setWorldTransform(t, true);
            content->paint(painter, inverse.mapRect(area), deviceScale);
        },
        withMargin ? WorkerPicture::Kind::Extra : WorkerPicture::Kind::Needed);
}

// Shows the best picture at hand, then decides what to request. The margin picture is made for the
// matrix of the shown picture, not the current one; otherwise each short pan would call for
// another.
void GraphCanvas::paintFromWorker(QPainter& painter, const QTransform& t) {
    const QColor surface = palette().color(QPalette::Window);
    bool drawn = false;
    bool moving = false;
    if (m_picture.hasImage()) {
        const WorkerPicture::Spec& shown = m_picture.spec();
        bool invertible = false;
        // Undoes the matrix the picture was made with and applies the current one, giving the map
        // from the picture's canvas coordinates to today's.
        const QTransform delta = shown.transform.inverted(&invertible) * t;
        if (invertible && graphCanvasIsTranslation(delta)) {
            const QPointF offset(delta.dx(), delta.dy());
            if (graphCanvasCovers(shown.rect, offset, QRectF(rect()))) {
                // Copied, not resampled: with smoothing on, the raster
                // engine draws even an unscaled picture of another pixel
                // ratio than 1 in parts on its thread pool and waits for
                // them, which costs more than the copy itself.
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(shown.rect.topLeft() + offset, m_picture.image());
                painter.restore();
                drawn = true;
            }
        } else if (invertible) {
            // Another scale: the last picture, scaled, until the new one is
            // ready (mid-zoom, until the gesture ends). While the fingers
            // move it is sampled without filtering, at half the cost; the
            // sharp picture follows the gesture.
            painter.fillRect(rect(), surface);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_gestureActive);
            painter.setTransform(delta, true);
            painter.drawImage(shown.rect.topLeft(), m_picture.image());
            painter.restore();
            drawn = true;
            moving = m_gestureActive;
        }
        if (!drawn && invertible) {
            // Panned past the picture: what it holds, on the plain surface.
            painter.fillRect(rect(), surface);
            painter.drawImage(shown.rect.topLeft() + QPointF(delta.dx(), delta.dy()), m_picture.image());
            drawn = true;
        }
    }
    if (!drawn)
        painter.fillRect(rect(), surface);
    // A picture for a passing zoom step would be outdated by the next step, so none is requested
    // until the repaint at the gesture's end.
    if (moving)
        return;
    // The layout shown is about to be replaced: drawing it again, or the
    // margin around it, would only take the processors the new layout
    // needs.
    if (isLayingOut()) {
        m_picture.stopExtra();
        return;
    }
    // What is in view first: a picture four times the view's area takes up
    // to four times as long, and the user waits for the view alone. The
    // margin follows in a second picture as soon as the first is shown.
    if (!isPictureCurrent())
        requestPicture(t, false);
    else if (!m_gestureActive && m_picture.spec() != pictureSpec(m_picture.spec().transform, true))
        requestPicture(m_picture.spec().transform, true);
}

// Content comes from the worker when there is a scene, else from the cache, which is rendered here
// when it cannot serve. Live parts go on top last, so they are never stored in a picture.
void GraphCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    const QColor surface = palette().color(QPalette::Window);
    const QTransform t = transform();
    bool drawn = false;
    if (scene()) {
        paintFromWorker(painter, t);
        drawn = true;
    } else if (m_cacheValid && !m_cache.isNull()) {
        bool invertible = false;
        const QTransform delta = m_cacheTransform.inverted(&invertible) * t;
        if (invertible && graphCanvasIsTranslation(delta)) {
            const QPointF offset(delta.dx(), delta.dy());
            if (m_cacheRect.translated(offset).contains(QRectF(rect()))) {
                painter.drawImage(m_cacheRect.topLeft() + offset, m_cache);
                drawn = true;
            }
        }
        // A pan that has run past the margin takes this path too: the uncovered strip stays plain
        // until the gesture ends.
        if (!drawn && invertible && m_gestureActive) {
            // Mid-zoom: the last rendering, scaled; redrawn sharp at the end.
            painter.fillRect(rect(), surface);
            painter.save();
            painter.setTransform(delta, true);
            painter.drawImage(m_cacheRect.topLeft(), m_cache);
            painter.restore();
            drawn = true;
        }
    }
    if (!drawn) {
        // The cache is made for the current matrix, so it is drawn at its own corner without an
        // offset.
        renderCache(t);
        painter.drawImage(m_cacheRect.topLeft(), m_cache);
    }
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (invertible) {
        // The pictures above are placed in canvas coordinates; the matrix goes on only now because
        // live parts draw in content coordinates.
        painter.setWorldTransform(t, true);
        paintLive(painter, inverse.mapRect(QRectF(rect())),
                  GraphTransformController::maxScale(t) * devicePixelRatioF());
    }
}

} // namespace velkaris
