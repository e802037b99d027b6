/*
 * Drives a canvas widget without a window on screen: input goes to it as synchronous events, then
 * it renders into an image of fixed size, and both are timed together as one frame. addFrame,
 * panFrames, pinchFrames and waitForPicture all build on frame(), the last with an event loop
 * between frames. fullDrawMs and viewDrawMs go round the widget's painting and time renderContent
 * alone. The rig holds the transform and the host flags, and inputs() connects them to a canvas.
 */
#include "graph_canvas_rig.h"

#include <QApplication>
#include <QTimer>

#include <cmath>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>

namespace velkaris::bench {

GraphCanvasRig::GraphCanvasRig(std::unique_ptr<GraphCanvas> canvas, double dpr)
    : m_dpr(dpr), m_controller(std::make_shared<GraphTransformController>()), m_canvas(std::move(canvas)) {
    m_canvas->resize(kWidth, kHeight);
    // Sized in device pixels: a ratio of 2 gives 2800 x 1800. The ratio set on the image keeps
    // painting in 1400 x 900 logical units.
    m_image = QImage(QSize(int(kWidth * dpr), int(kHeight * dpr)), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(dpr);
    // Has to come before show(), so that the widget counts as shown without a window appearing.
    m_canvas->setAttribute(Qt::WA_DontShowOnScreen);
    m_canvas->show();
}

GraphCanvasRig::~GraphCanvasRig() = default;

// The flags are copied as they are at the call, so a later change needs a new set of inputs. The
// callbacks hold `this`: the rig must outlive whoever keeps them.
GraphCanvasInputs GraphCanvasRig::inputs() {
    GraphCanvasInputs in;
    in.transformController = m_controller;
    in.userAdjustedTransform = adjusted;
    in.highlighted = highlighted;
    in.onUserAdjustedTransform = [this] { adjusted = true; };
    in.onGraphChanged = [this] { adjusted = false; };
    in.onHighlightChanged = [this](std::optional<QString> h) { highlighted = std::move(h); };
    return in;
}

double GraphCanvasRig::frame(const std::function<void()>& input) {
    return timeMs([&] {
        if (input)
            input();
        m_canvas->render(&m_image);
    });
}

void GraphCanvasRig::addFrame(Samples& into, const std::function<void()>& input) {
    const ThreadTimes before = ThreadTimes::now();
    const double ms = frame(input);
    const ThreadTimes after = ThreadTimes::now();
    into.add(ms, double(after.cpuNs - before.cpuNs) / 1e6, double(after.waitNs - before.waitNs) / 1e6);
}

void GraphCanvasRig::centreAtOne(const QSizeF& size) {
    // A plain shift keeps the scale at 1. Content of 400 x 300 moves by (700 - 200, 450 - 150) =
    // (500, 300).
    m_controller->setValue(
        QTransform::fromTranslate(kWidth / 2.0 - size.width() / 2, kHeight / 2.0 - size.height() / 2));
}

bool GraphCanvasRig::matchesPixelRatio(benchmark::State& state) const {
    if (std::abs(m_canvas->devicePixelRatioF() - m_dpr) < 1e-9)
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("the screen's pixel ratio is %1: run with QT_SCALE_FACTOR=%2")
                                       .arg(m_canvas->devicePixelRatioF())
                                       .arg(m_dpr)));
    return false;
}

double GraphCanvasRig::waitForPicture() {
    QElapsedTimer since;
    since.start();
    return waitForPicture(since);
}

// The first frame comes before the test so the canvas has painted since the change. The 60 seconds
// bound one wait, not the whole call: after them the loop paints and tests again.
double GraphCanvasRig::waitForPicture(const QElapsedTimer& since) {
    frame();
    while (!m_canvas->isPictureCurrent()) {
        QEventLoop loop;
        QObject::connect(m_canvas.get(), &GraphCanvas::pictureReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        frame();
    }
    return msSince(since);
}

// The clock starts before the change, so the picture's time includes the frame that made it.
void GraphCanvasRig::changeAndWait(const std::function<void()>& change, Samples& frames, Samples& pictures) {
    QElapsedTimer changed;
    changed.start();
    addFrame(frames, change);
    pictures.add(waitForPicture(changed));
}

double GraphCanvasRig::fullDrawMs() {
    const QRectF view(0, 0, kWidth, kHeight);
    // Half a view is added on each side: from (-700, -450), 2800 x 1800, four times the view's
    // area.
    const QRectF area = view.adjusted(-kWidth / 2.0, -kHeight / 2.0, kWidth / 2.0, kHeight / 2.0);
    QImage picture(QSize(int(area.width() * m_dpr), int(area.height() * m_dpr)), QImage::Format_RGB32);
    picture.setDevicePixelRatio(m_dpr);
    return timeMs([&] {
        picture.fill(m_canvas->palette().color(QPalette::Window));
        QPainter painter(&picture);
        // Shifts by (700, 450), so the area's negative top left lands on the image's origin.
        painter.translate(-area.topLeft());
        m_canvas->renderContent(painter, m_controller->value(), area);
    });
}

double GraphCanvasRig::viewDrawMs() {
    const QRectF view(0, 0, kWidth, kHeight);
    QImage picture(QSize(int(view.width() * m_dpr), int(view.height() * m_dpr)), QImage::Format_RGB32);
    picture.setDevicePixelRatio(m_dpr);
    return timeMs([&] {
        picture.fill(m_canvas->palette().color(QPalette::Window));
        QPainter painter(&picture);
        m_canvas->renderContent(painter, m_controller->value(), view);
    });
}

void GraphCanvasRig::mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // A move changes no button, so its own button is none; the held ones are in `buttons`.
    QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(m_canvas.get(), &e);
}

void GraphCanvasRig::pinch(Qt::NativeGestureType type, double value, QPointF at) {
    QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value, QPointF());
    QApplication::sendEvent(m_canvas.get(), &e);
}

// Press and release are sent outside addFrame, so their cost is in no sample. Frame i is drawn at
// the middle plus (i + 1) steps.
Samples GraphCanvasRig::panFrames(QPointF step, int frames) {
    Samples out;
    QPointF at(kWidth / 2.0, kHeight / 2.0);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    for (int i = 0; i < frames; ++i) {
        at += step;
        addFrame(out, [&] { mouse(QEvent::MouseMove, at, Qt::LeftButton); });
    }
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    return out;
}

Samples GraphCanvasRig::pinchFrames(double step, int frames) {
    Samples out;
    const QPointF at(kWidth / 2.0, kHeight / 2.0);
    pinch(Qt::BeginNativeGesture, 0, at);
    // With 5 frames, 5 / 2 = 2 zoom in and 3 zoom out; an even count splits equally.
    for (int i = 0; i < frames; ++i)
        addFrame(out, [&] { pinch(Qt::ZoomNativeGesture, i < frames / 2 ? step : -step, at); });
    pinch(Qt::EndNativeGesture, 0, at);
    return out;
}

} // namespace velkaris::bench
