#pragma once

// Pictures of a graph canvas for comparing what it shows with what its
// content draws.

#include "shared/graph/graph_canvas.h"
#include "shared/widgets/worker_picture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <functional>

namespace velkaris::test {

// What the canvas shows now, painted as the screen would paint it.
inline QImage shownPicture(GraphCanvas& canvas) {
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the canvas shows once its worker has drawn the current content, the
// margin around the view included.
inline QImage currentPicture(GraphCanvas& canvas) {
    QImage shown = shownPicture(canvas);
    QElapsedTimer waited;
    waited.start();
    while (!canvas.isPictureSettled() && waited.elapsed() < 20000) {
        QTest::qWait(5);
        shown = shownPicture(canvas);
    }
    return shown;
}

// The content drawn on the calling thread at the canvas's matrix.
inline QImage drawnHere(GraphCanvas& canvas) {
    QImage image(canvas.size(), QImage::Format_RGB32);
    image.fill(canvas.palette().color(QPalette::Window));
    QPainter painter(&image);
    canvas.renderContent(painter, canvas.transform(), QRectF(canvas.rect()));
    return image;
}

// The largest difference of a colour channel between two pictures of one
// size, and how many pixels differ from `surface` in the first.
struct PictureComparison {
    int largestDifference = 0;
    int drawnPixels = 0;
};
inline PictureComparison comparePictures(const QImage& a, const QImage& b, QRgb surface) {
    PictureComparison out;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            out.largestDifference =
                std::max({out.largestDifference, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            if ((p & 0xffffff) != (surface & 0xffffff))
                ++out.drawnPixels;
        }
    }
    return out;
}

// How many pixels `paint` draws off `surface` as one band of a worker's
// picture of `size`: while the picture is wanted, and when it is no longer
// wanted from the moment the band begins (a newer request replaced it).
struct WorkerBandPixels {
    int wanted = 0;
    int stopped = 0;
};
inline WorkerBandPixels workerBandPixels(const QSize& size, const QColor& surface,
                                         const std::function<void(QPainter&, const QRectF&)>& paint) {
    WorkerBandPixels out;
    for (const bool stopAsItBegins : {false, true}) {
        std::atomic<bool> stop{false};
        WorkerPicture::Spec spec;
        spec.rect = QRectF(QPointF(0, 0), QSizeF(size));
        spec.fill = surface;
        const QImage image = WorkerPicture::render(
            spec,
            [&](QPainter& painter, const QRectF& area) {
                if (stopAsItBegins)
                    stop.store(true);
                paint(painter, area);
            },
            1, {}, &stop);
        int& off = stopAsItBegins ? out.stopped : out.wanted;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                off += (image.pixel(x, y) & 0xffffff) != (surface.rgb() & 0xffffff);
    }
    return out;
}

} // namespace velkaris::test
