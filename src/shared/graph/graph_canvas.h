#pragma once

// The canvas the tag map (and later the topic and interest graphs) is drawn
// on: one widget painted under the pan and zoom of a transform controller
// that the host's provider owns. The host hands in, on every rebuild, the
// controller, whether the user has adjusted the view, the highlighted node
// and the callbacks that change them; the canvas keeps only gesture and
// fitting state.
//
// Gestures: a press on a node that is released within 480 ms, within 12 px
// and without a second pointer opens the node; held for 480 ms it
// highlights instead; a one-pointer drag that starts outside the graph's
// hull is a page swipe when the host gave page callbacks (past 0.18 of the
// width or faster than 300 px/s) and pans otherwise; two pointers, a pinch,
// a phased trackpad scroll or the wheel pan and zoom within the canvas's
// scale limits.
//
// Drawing: the content is rendered into a cached picture at the current
// matrix (with a margin around the view). Panning only moves the picture;
// during a zoom the picture is drawn scaled, and when the gesture ends
// everything is rendered again at the current scale, so the map is as sharp
// at 10x as at 1x. A canvas with an animated part draws it live on every
// frame over the picture, so an animation never redraws what stands still.
// A canvas that hands out its content as a scene (a value holding all it
// draws) has the picture rendered on a worker: the interface thread keeps
// showing the last picture, moved or scaled to the current matrix, until
// the new one is ready, and never draws the whole content itself. The
// worker draws the view first and the margin around it in a second
// picture, so a new picture is on screen in the time the view alone takes.

#include "shared/graph/graph_transform_controller.h"
#include "graph_gesture_recognizer.h"

#include "shared/widgets/worker_picture.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

struct GraphCanvasInputs {
    std::shared_ptr<GraphTransformController> transformController;
    bool userAdjustedTransform = false;
    std::optional<QString> highlighted;
    std::function<void()> onUserAdjustedTransform;
    std::function<void()> onGraphChanged;
    std::function<void(std::optional<QString>)> onHighlightChanged;
    std::function<void()> onOpenCloud;
    std::function<void()> onOpenList;
};

// What a canvas draws, holding everything it reads, so that it can draw on a
// worker while the canvas goes on with other inputs. `visible` is the part
// of the content to draw, `deviceScale` the pixels per content unit.
class GraphCanvasScene {
public:
    virtual ~GraphCanvasScene() = default;
    virtual void paint(QPainter& painter, const QRectF& visible, double deviceScale) const = 0;
};
using GraphCanvasScenePtr = std::shared_ptr<const GraphCanvasScene>;

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxScale = 10;
    static constexpr double kFitMargin = 80;
    static constexpr int kLongPressMs = 480;
    static constexpr double kPressSlop = 12;
    static constexpr double kSwipeVelocity = 300;
    static constexpr double kSwipeWidthShare = 0.18;
    static constexpr double kHitMargin = 6;

    explicit GraphCanvas(QWidget* parent = nullptr);
    ~GraphCanvas() override;

    // The host rebuilt the canvas.
    void setInputs(GraphCanvasInputs inputs);
    const GraphCanvasInputs& inputs() const { return m_inputs; }

    const QString& signature() const { return m_signature; }
    bool isGestureActive() const { return m_gestureActive; }
    bool swipeEnabled() const { return m_inputs.onOpenCloud || m_inputs.onOpenList; }
    QTransform transform() const;
    // Renders the content at `transform` into `painter` (benchmarks and
    // exports use it as the canvas does).
    void renderContent(QPainter& painter, const QTransform& transform, const QRectF& visible);

    // The node under a canvas point, by key; none outside every node.
    std::optional<QString> nodeKeyAt(const QPointF& canvasPoint) const;
    bool isInsideGraphContent(const QPointF& canvasPoint) const;
    // Drops the cached rendering (the content or highlight changed).
    void invalidateRendering();
    // Whether the shown picture is the current content at the current
    // matrix (a canvas without a scene renders it when painted).
    bool isPictureCurrent() const;
    // Whether the shown picture is current and holds the margin kept for
    // panning as well, with no drawing under way.
    bool isPictureSettled() const;
    // A new layout is being made on a worker: until it is in place the last
    // picture is shown as it is.
    virtual bool isLayingOut() const { return false; }

Q_SIGNALS:
    // A picture rendered on a worker is shown.
    void pictureReady();

protected:
    // What the concrete canvas draws and how its nodes are hit.
    virtual QSizeF contentSize() const = 0;
    virtual QString graphSignature() const = 0;
    virtual double minScale() const = 0;
    // Index of the node at a content point, or -1.
    virtual int nodeAtContent(const QPointF& contentPoint) const = 0;
    virtual QString nodeKey(int node) const = 0;
    virtual QList<QPointF> boundaryPoints() const = 0;
    virtual void openNode(int node) = 0;
    // Draws the content in content coordinates; `visible` is the part of the
    // content in view, `deviceScale` the pixels per content unit.
    virtual void paintContent(QPainter& painter, const QRectF& visible, double deviceScale) = 0;
    // Drawn on every frame over the cached content, in content coordinates.
    virtual void paintLive(QPainter&, const QRectF&, double) {}
    // The content as a scene to render on a worker; none to render it on
    // this thread through paintContent.
    virtual GraphCanvasScenePtr scene() const { return nullptr; }
    // The concrete canvas calls this when its graph was replaced.
    void graphReplaced();
    // The concrete canvas calls this when its content (layout and size) was
    // replaced after the graph: fitted anew unless the user moved the view.
    void contentReplaced();
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void applyFit(const QSizeF& viewport);
    void onTransformChanged();
    void onPointerDown();
    void onPointerUpOrCancel();
    void onScaleStart(QPointF focal, int pointers);
    void onScaleUpdate(QPointF focal, double scale, int pointers);
    void onScaleEnd(QPointF velocity);
    void cancelLongPress();
    int nodeAtLocal(const QPointF& canvasPoint) const;
    void renderCache(const QTransform& transform);
    QRectF pictureRect() const;
    // The picture of the view alone, or of the view and the margin kept
    // around it for panning.
    WorkerPicture::Spec pictureSpec(const QTransform& transform, bool withMargin) const;
    void requestPicture(const QTransform& transform, bool withMargin);
    void paintFromWorker(QPainter& painter, const QTransform& transform);

    GraphCanvasInputs m_inputs;
    QMetaObject::Connection m_controllerConnection;
    GraphGestureRecognizer m_recognizer;

    QString m_signature;
    bool m_signatureSet = false;
    QSizeF m_lastViewport;
    std::optional<QString> m_fittedKey;
    bool m_applyingFit = false;
    QTransform m_startMatrix;
    QPointF m_startFocal;
    bool m_swipeCandidate = false;
    double m_swipeDx = 0;
    int m_pressedNode = -1;
    QTimer m_longPressTimer;
    bool m_longPressFired = false;
    bool m_gestureActive = false;
    int m_activePointers = 0;
    bool m_multiTouch = false;

    // The rendered content and what it was rendered for.
    QImage m_cache;
    QTransform m_cacheTransform;
    QRectF m_cacheRect; // in canvas coordinates
    bool m_cacheValid = false;

    // The content as rendered on a worker; the version counts changes of
    // the content.
    WorkerPicture m_picture;
    quint64 m_version = 1;
};

} // namespace velkaris
