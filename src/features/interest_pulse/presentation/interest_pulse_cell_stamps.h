#pragma once

// Rounded cells of the pulse grid drawn as stamps. Rasterising an
// antialiased rounded square costs tens of microseconds at pixel ratio 2,
// and a grid of 40 x 26 cells during the entrance needs a thousand of them
// per frame. A cell's coverage depends only on its size, its corner and
// where its centre falls inside a device pixel (on the grid always a pixel
// corner), so the coverage is rasterised once per shape by the same
// painter call, kept as an alpha mask, tinted with the cell's colour and
// copied to the device unscaled: the same pixels at a fraction of the cost.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>

#include <vector>

namespace velkaris {

class InterestPulseCellStamps {
public:
    // Masks and settled tinted stamps kept at most (an entrance frame
    // needs up to a few hundred shapes, a settled grid one shape in a
    // handful of colours).
    static constexpr int kMaskLimit = 1024;
    static constexpr int kStampLimit = 512;
    // Rows of a mask rasterised at a time.
    static constexpr int kBandRows = 12;

    // Fills the rounded square of side `side` and corner `radius` centred
    // on `center` (the painter's coordinates) with `fill`, as
    // `drawRoundedRect` does. `keep`: the tinted stamp is worth keeping (a
    // settled cell, drawn again on the next frame).
    void draw(QPainter& painter, const QPointF& center, double side, double radius, const QColor& fill,
              bool keep);

    // Cells drawn between beginRun() and endRun() on the same painter are
    // gathered in one image over `area` (the painter's coordinates) and
    // blended in one step, at the painter's opacity at endRun(): one blend
    // for a line of cells in place of one per cell. The cells of a run must
    // not overlap; a cell reaching out of `area` is drawn on its own.
    void beginRun(QPainter& painter, const QRectF& area);
    void endRun(QPainter& painter);

    int maskCount() const { return int(m_masks.size()); }
    void clear();

    struct Shape {
        double scale;  // device pixels per unit of the painter
        double side;   // device pixels
        double radius; // device pixels
        int fracX;     // the centre's offset inside its pixel, in 1/64
        int fracY;
        bool operator==(const Shape&) const = default;
    };
    struct Tinted {
        Shape shape;
        QRgb color;
        bool operator==(const Tinted&) const = default;
    };

private:
    struct Mask {
        QImage coverage; // Format_Alpha8
        int half = 0;    // the centre's whole pixel inside the mask
        // Per row of the mask: where its covered pixels start and end, and
        // where the wholly covered ones between start and end.
        struct Span {
            int from = 0, solidFrom = 0, solidTo = 0, to = 0;
        };
        std::vector<Span> spans;
        QRect ink; // the covered pixels' bounds
    };
    const Mask& maskFor(const Shape& shape, const QPointF& frac, double scale, double side, double radius);
    static void tint(const QImage& coverage, QRgb premultiplied, double scale, QImage& out);
    // Writes the mask tinted with `color` into the open run with its top
    // left pixel at `at` (device pixels); false if it reaches out of it.
    bool writeIntoRun(const Mask& mask, QRgb color, QPoint at);

    QHash<Shape, Mask> m_masks;
    QHash<Tinted, QImage> m_stamps;
    QImage m_scratch;
    // Rows of a mask are rasterised here (Format_Alpha8, kBandRows high).
    QImage m_band;
    uchar* m_bandBits = nullptr;
    QPainter m_bandPainter;

    // The open run: its image, the device pixels it covers, the pixels
    // written so far (device pixels) and the painter it belongs to.
    QImage m_run;
    QRect m_runArea;
    QRect m_runInk;
    double m_runScale = 1;
    const QPainter* m_runPainter = nullptr;
};

size_t qHash(const InterestPulseCellStamps::Shape& shape, size_t seed = 0);
size_t qHash(const InterestPulseCellStamps::Tinted& tinted, size_t seed = 0);

} // namespace velkaris
