#pragma once

// The lengths of a tag pill: a rounded box in the tag's colour holding the
// name and a chip with the entry count. The drawing and the layout take
// them from here, so the layout keeps the drawn pills apart.

#include "shared/graph/canvas_text.h"

#include <QSizeF>

namespace velkaris {

struct TagPillMetrics {
    static constexpr double kMaxWidth = 170;
    // The smallest size a long name is set at before it is cut.
    static constexpr double kMinLabelSize = 9;
    static constexpr double kMargin = 4;
    static constexpr double kGap = 6;
    static constexpr double kChipPadX = 5;
    static constexpr double kChipPadY = 1;
    static constexpr double kChipRadius = 8;
    static constexpr double kLetterSpacing = 0.4;
    static constexpr double kCountScale = 0.66;

    CanvasText label;
    CanvasText count;
    double fontSize = 14;
    // The visible box, padding included.
    QSizeF box;
    double rowHeight = 0;

    static TagPillMetrics of(int count, const QString& name, double fontSize);
    // Half the box plus the margin on every side.
    QSizeF halfSize() const { return {box.width() / 2 + kMargin, box.height() / 2 + kMargin}; }
};

// Cached by name, size to two decimals and count; at most 512 keys, the
// oldest dropped first. Interface thread only.
QSizeF measureTagPillHalfSize(int count, const QString& name, double fontSize);

namespace tag_pill_metrics {
inline constexpr int kCacheLimit = 512;
int cachedCount();
bool isCached(int count, const QString& name, double fontSize);
// The key a measurement is cached under: equal keys measure alike.
QString cacheKey(int count, const QString& name, double fontSize);
} // namespace tag_pill_metrics

} // namespace velkaris
