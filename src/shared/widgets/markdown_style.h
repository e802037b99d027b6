#pragma once

// The look of rendered entry text: the base text style the entry view passes,
// and the theme colours the markdown styles derive from it.

#include <QColor>
#include <QFont>

class QWidget;

namespace velkaris {

struct MarkdownStyle {
    QFont base;
    QColor text;
    QColor primary;
    QColor onSurfaceVariant;
    QColor outlineVariant;
    QColor surfaceContainerHighest;
    // What the text stands on.
    QColor background;

    // The theme's colours for `widget`'s look, over `base` (its text colour
    // from the widget's palette).
    static MarkdownStyle forWidget(const QWidget* widget, const QFont& base);
    // The base size in pixels; 14 when the base font has none.
    double basePixelSize() const;
    // The highest container colour at 60 % over the background, mixed to an
    // opaque colour: the view's own surface is transparent, so a translucent
    // fill would darken towards black instead of the page.
    QColor codeBackground() const;
};

} // namespace velkaris
