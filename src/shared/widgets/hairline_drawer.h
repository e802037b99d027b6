#pragma once

// Antialiased lines about a device pixel wide, written straight into the
// pixels of the image a painter draws on.
//
// The raster engine blends every pixel of an antialiased line as a span of
// its own, through a function call, so a picture of tens of thousands of
// thin lines takes seconds. Here a line is walked along its major axis and
// each touched pixel blended inline:
//
// - a hairline (the one-pixel line of a cosmetic pen) covers one pixel
//   across its major axis, split between the two nearest pixels by
//   distance, as the raster engine draws a cosmetic line with flat caps;
// - a wider line is a band of the given width whose covered area is
//   computed exactly per pixel away from its ends; the ends are cut square
//   to the line, each pixel there keeping the share of it inside.
//
// Lines are queued and drawn when the drawer is flushed (or goes), in
// strips of rows small enough to stay in the processor's cache: the lines
// of a large picture cross it in every direction, and walking each across
// the whole image would wait on memory at nearly every pixel. Within a strip
// the lines are drawn in the order they were queued. In a band of a worker's
// picture that is no longer wanted (WorkerPicture::stopRequested), a flush
// drops what is queued and ends.
//
// The colour is opaque and blended at `opacity` times the coverage. Only a
// painter on a 32-bit RGB or premultiplied image, drawing at full opacity in
// source-over mode without a clip, can be drawn into this way; for any other
// the drawer is not valid and the caller strokes with the painter.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QTransform>

#include <vector>

class QImage;
class QPainter;

namespace velkaris {

class HairlineDrawer {
public:
    explicit HairlineDrawer(QPainter& painter);
    ~HairlineDrawer();
    HairlineDrawer(const HairlineDrawer&) = delete;
    HairlineDrawer& operator=(const HairlineDrawer&) = delete;

    bool isValid() const { return m_image != nullptr; }
    // Queues `lines` (painter coordinates); `deviceWidth` in device pixels,
    // 0 for a hairline.
    void draw(const QList<QLineF>& lines, QRgb color, double deviceWidth, double opacity = 1);
    void draw(const QLineF& line, QRgb color, double deviceWidth, double opacity = 1);
    // Draws what is queued: before the painter draws over it.
    void flush();

private:
    struct Segment {
        // Device coordinates along the major axis (u) and across it (v),
        // u0 <= u1.
        double u0, v0, u1, v1;
        double half;
        double opacity;
        quint32 color;
        bool steep;
        // The rows the segment touches.
        int top, bottom;
    };

    static std::vector<Segment>& spareQueue();

    QImage* m_image = nullptr;
    QTransform m_toDevice;
    std::vector<Segment> m_queue;
};

} // namespace velkaris
