#pragma once

// A graph canvas shown off screen at 1400 x 900 and rendered into an image at
// a pixel ratio, with the host's state (transform, user-adjusted flag,
// highlight) kept here as a view would keep it, and the user's input sent
// as the platform would send it.

#include "shared/graph/graph_canvas.h"
#include "frame_timing.h"

#include <QEventLoop>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris::bench {

class GraphCanvasRig {
public:
    static constexpr int kWidth = 1400;
    static constexpr int kHeight = 900;

    GraphCanvasRig(std::unique_ptr<GraphCanvas> canvas, double dpr);
    ~GraphCanvasRig();

    template <class T> T& canvas() const { return static_cast<T&>(*m_canvas); }
    GraphCanvas& canvas() const { return *m_canvas; }
    const std::shared_ptr<GraphTransformController>& controller() const { return m_controller; }

    // The inputs a host would hand over now.
    GraphCanvasInputs inputs();
    std::optional<QString> highlighted;
    bool adjusted = false;

    // One frame: `input` runs, then the canvas paints into the image as it
    // would on screen; returns the milliseconds of both.
    double frame(const std::function<void()>& input = {});
    // The same frame added to `into` with the time the interface thread ran
    // and waited for a processor during it.
    void addFrame(Samples& into, const std::function<void()>& input = {});
    // Content of `size` shown at 1x about the middle of the view.
    void centreAtOne(const QSizeF& size);

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons);
    void pinch(Qt::NativeGestureType type, double value, QPointF at);
    // A drag from the middle of the view by `step` per frame; the frames
    // while it moves (the release is not counted).
    Samples panFrames(QPointF step, int frames);
    // A pinch about the middle of the view that zooms in by `step` per frame
    // for the first half of the frames and out again for the second.
    Samples pinchFrames(double step, int frames);

    // False, with the case skipped, when the canvas's screen has another
    // pixel ratio than the case asks (run with QT_SCALE_FACTOR=2 for 2).
    bool matchesPixelRatio(benchmark::State& state) const;
    // Paints frames, letting the event loop run between them, until the
    // canvas shows the picture of its current content and matrix; the
    // milliseconds since `since` (or since the call).
    double waitForPicture(const QElapsedTimer& since);
    double waitForPicture();
    // `change` in one frame (added to `frames`), then the time until its
    // picture is shown (added to `pictures`).
    void changeAndWait(const std::function<void()>& change, Samples& frames, Samples& pictures);
    // The milliseconds the canvas's whole picture (the view and the margin
    // kept for panning) takes to draw on this thread.
    double fullDrawMs();
    // The same for the view alone: what the first picture after a change
    // holds (the margin follows in a second one).
    double viewDrawMs();

    // Runs the event loop until `signal` of the canvas fires (returns at
    // once when `pending` is false).
    template <class Canvas> void waitFor(bool pending, void (Canvas::*signal)()) {
        if (!pending)
            return;
        QEventLoop loop;
        QObject::connect(static_cast<Canvas*>(m_canvas.get()), signal, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    double m_dpr = 1;
    std::shared_ptr<GraphTransformController> m_controller;
    std::unique_ptr<GraphCanvas> m_canvas;
    QImage m_image;
};

} // namespace velkaris::bench
