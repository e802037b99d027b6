/*
 * Gathers the base font and theme colours for rendered entry text, taking text and background from
 * the widget's palette when there is one, and derives the code fill and base size from them.
 */
#include "shared/widgets/markdown_style.h"

#include "shared/widgets/kit_theme.h"

#include <QWidget>

namespace velkaris {

MarkdownStyle MarkdownStyle::forWidget(const QWidget* widget, const QFont& base) {
    const KitColorScheme& scheme = KitColorScheme::of(widget);
    MarkdownStyle style;
    style.base = base;
    style.text = widget ? widget->palette().color(QPalette::WindowText) : scheme.onSurface;
    style.primary = scheme.primary;
    style.onSurfaceVariant = scheme.onSurfaceVariant();
    style.outlineVariant = scheme.outlineVariant();
    style.surfaceContainerHighest = scheme.highestContainerOrSurface();
    style.background = widget ? widget->palette().color(QPalette::Window) : scheme.surface;
    return style;
}

QColor MarkdownStyle::codeBackground() const {
    const QColor over = surfaceContainerHighest.isValid() ? surfaceContainerHighest : background;
    if (!background.isValid())
        return withOpacity(over, 0.6);
    // The container colour's own alpha scales its share: at alphaF 0.5 it is mixed in at 0.6 * 0.5
    // = 0.3.
    return blendColors(background, over, 0.6 * over.alphaF());
}

double MarkdownStyle::basePixelSize() const {
    // A font sized in points reports a pixelSize() of -1, so it gets 14 as well.
    return base.pixelSize() > 0 ? base.pixelSize() : 14;
}

} // namespace velkaris
