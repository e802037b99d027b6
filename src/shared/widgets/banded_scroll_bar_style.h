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
// an image kept for the bar's size, palette and state (the last few of
// them); each repaint copies it and draws the handle and buttons over it,
// both in bands of a few dozen device lines under a clip (see
// raster_bands.h). Every pixel comes out as the style draws it in one piece.
// A groove that is not opaque, or a bar off whole device pixels, is drawn as
// the style draws it.
//
// Everything else goes to the application's style unchanged.

#include <QImage>
#include <QProxyStyle>
#include <QString>

#include <utility>
#include <vector>

class QScrollBar;

namespace velkaris {

class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The most spans a line of the bar gives (its outlines, edge lines and
    // the handle's ends).
    static constexpr int kSpansPerLine = 3;

    // The lines of a band at `ratio` device pixels per unit: few enough that
    // no fill in it is shared out.
    static int bandHeight(qreal ratio);

    // Gives `bar` a banded style of its own (deleted with the bar).
    static void installOn(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // The groove alone, drawn at the origin; null when it is not opaque.
    const QImage& grooveImage(const QStyleOptionComplex& option, qreal ratio, const QWidget* widget) const;

    static constexpr std::size_t kKeptGrooves = 4;
    // The latest first.
    mutable std::vector<std::pair<QString, QImage>> m_grooves;
};

} // namespace velkaris
