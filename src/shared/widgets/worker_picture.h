#pragma once

// A picture drawn on a worker thread, for a widget whose full drawing takes
// longer than a frame: the widget keeps showing the last finished picture
// (moved or scaled as needed) and draws only small live parts itself, while
// the worker draws the next one.
//
// A request carries the drawing as a function that owns everything it
// reads, so the widget can change meanwhile. One drawing runs at a time; a
// request made while one runs waits (an extra one is stopped then, within
// its bands too where the drawing asks stopRequested()), and a
// newer request replaces a waiting one, so a burst of changes costs at most
// two drawings. A request equal to
// the running or waiting one is dropped. A large picture is drawn in
// horizontal bands on several workers at once, each band cut to its rows,
// so the drawing must be safe to run on several threads at a time.

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QTimer>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace velkaris {

class WorkerPicture : public QObject {
    Q_OBJECT
public:
    // What a picture shows and where it goes.
    struct Spec {
        // The covered rectangle in the widget's logical coordinates.
        QRectF rect;
        double devicePixelRatio = 1;
        // The picture is opaque: filled with this first.
        QColor fill;
        // The owner's view transform and content version it was drawn for.
        QTransform transform;
        quint64 version = 0;
        bool operator==(const Spec&) const = default;
    };
    // Draws the part `area` (widget logical coordinates) of the picture
    // (what lies outside it is cut off); the painter is already moved to the
    // picture's rectangle. Runs on workers, several bands at a time.
    using Draw = std::function<void(QPainter& painter, const QRectF& area)>;

    // A picture the owner needs shown, or one that only adds to what is
    // shown (the same content over a wider area): a newer request stops an
    // extra picture where it stands instead of waiting for it.
    enum class Kind { Needed, Extra };

    explicit WorkerPicture(QObject* parent = nullptr);
    ~WorkerPicture() override;

    void request(const Spec& spec, Draw draw, Kind kind = Kind::Needed);
    // The last finished picture (null before the first) and its spec.
    const QImage& image() const { return m_image; }
    const Spec& spec() const { return m_spec; }
    bool hasImage() const { return !m_image.isNull(); }
    // A drawing runs or waits.
    bool isBusy() const { return m_running.has_value(); }
    // Whether `spec` is shown, running or waiting.
    bool isRequested(const Spec& spec) const;
    // Forgets the shown picture (the next paint shows none until a new one
    // is done).
    void clear();
    // An extra picture running is stopped where it stands and one waiting is
    // dropped: what it would add is no longer wanted.
    void stopExtra();

    // Draws `draw` for `spec` (what a worker runs), in `bands` horizontal
    // bands at once (0: a few per processor core for a large picture), into
    // `reuse` when it has the picture's size. Once `stop` is set, bands not
    // yet begun are skipped and the bands under way see stopRequested().
    static QImage render(const Spec& spec, const Draw& draw, int bands = 0, QImage reuse = {},
                         const std::atomic<bool>* stop = nullptr);

    // Whether the picture this thread draws a band of is no longer wanted
    // (an extra picture a newer request replaced, or one whose owner went).
    // A drawing that takes long asks between its parts and returns early:
    // what it drew is thrown away, so the next picture need not wait for
    // the rest of the band. False outside a band.
    static bool stopRequested();

Q_SIGNALS:
    // A new picture is shown.
    void finished();

private:
    void start(Spec spec, Draw draw, Kind kind);
    void onFinished();
    void dropSpare();

    QImage m_image;
    // The picture last replaced, drawn over by the next drawing of its size:
    // a new picture of tens of megabytes pays a page fault per 4 KB on its
    // first fill, and giving one back to the system interrupts every thread
    // of the process. Dropped after a while without a new drawing.
    QImage m_spare;
    QTimer m_spareTimer;
    Spec m_spec;
    std::optional<Spec> m_running;
    Kind m_runningKind = Kind::Needed;
    struct Waiting {
        Spec spec;
        Draw draw;
        Kind kind;
    };
    std::optional<Waiting> m_waiting;
    QFutureWatcher<QImage> m_watcher;
    // Set when the owner goes while a drawing runs.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace velkaris
