#pragma once

// Paints scroll bars without fills taller than the height at which Qt's
// raster engine starts to share a fill out. The engine hands every fill of
// more than a few dozen lines (gradients, lines, copies under a clip, anything
// but a plain opaque rectangle) to the global thread pool in parts and waits
// for all of them. The application style draws a scroll bar's groove, frame and
// handle as such fills over the bar's whole height, so each repaint of a long
// list's bar woke a dozen threads several times over and waited for each; on
// a busy machine that wait made frames late.
//
// The groove (an opaque gradient under everything else) is drawn once into
// an image kept for the bar's size, palette and state; each repaint copies it
// and draws the handle and buttons over it, both in bands of a few dozen
// lines under a clip. Every pixel comes out as the style draws it in one
// piece. A groove that is not opaque is drawn as before.
//
// Everything else goes to the application's style unchanged.

#include <QImage>
#include <QProxyStyle>

class QScrollBar;

namespace velkaris {

class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A band of this many lines stays one part (one of 64 was still split
    // in two).
    static constexpr int kBandHeight = 32;

    // Gives `bar` a banded style of its own (deleted with the bar).
    static void installOn(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // The groove alone, drawn at the origin; null when it is not opaque.
    const QImage& grooveImage(const QStyleOptionComplex& option, qreal ratio, const QWidget* widget) const;

    mutable QImage m_groove;
    mutable QString m_grooveKey;
};

} // namespace velkaris
