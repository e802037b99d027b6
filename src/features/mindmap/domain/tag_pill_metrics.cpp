/*
 * Works out the size of a tag pill and remembers the results. `TagPillMetrics::of` sets the count
 * first, gives the name the width that is left and derives the box from both texts.
 * `measureTagPillHalfSize` puts a cache in front of it and keeps only the half size, so a hit sets
 * no text at all. The functions in `tag_pill_metrics` look into that same cache without changing
 * it.
 */
#include "features/mindmap/domain/tag_pill_metrics.h"

#include <QHash>

#include <algorithm>
#include <deque>

namespace velkaris {

TagPillMetrics TagPillMetrics::of(int count, const QString& name, double fontSize) {
    TagPillMetrics m;
    m.fontSize = fontSize;
    CanvasTextStyle countStyle;
    countStyle.pixelSize = kCountScale * fontSize;
    countStyle.weight = QFont::Bold;
    m.count = CanvasText(QString::number(count), countStyle);
    const double countW = m.count.width();
    // What the padding, the gap and the count's chip leave of the widest pill: at size 14 that is
    // 170 - 19.6 - 6 - 10 = 134.4 less the count's width. The floor of 8 keeps the limit positive
    // when the size or the count is very large.
    const double limit = std::max(8.0, kMaxWidth - 1.4 * fontSize - kGap - (countW + 2 * kChipPadX));
    CanvasTextStyle labelStyle;
    labelStyle.pixelSize = fontSize;
    labelStyle.weight = QFont::Bold;
    labelStyle.letterSpacing = kLetterSpacing;
    labelStyle.maxWidth = limit;
    labelStyle.maxLines = 1;
    m.label = CanvasText(name, labelStyle);
    // A name that does not fit the widest pill is set smaller, down to
    // 60 % of the pill's size, before it is cut with "…".
    const double smallest = std::max(kMinLabelSize, 0.6 * fontSize);
    // At size 14 the floor is max(9, 8.4) = 9, so the name shrinks in half steps from 14 to 9 at
    // the lowest. Only the label shrinks; padding and count keep to `fontSize`.
    while (m.label.linesCut() && labelStyle.pixelSize - 0.5 >= smallest) {
        labelStyle.pixelSize -= 0.5;
        m.label = CanvasText(name, labelStyle);
    }
    m.rowHeight = std::max(m.label.height(), m.count.height() + 2 * kChipPadY);
    // The clamp matters when the limit above was raised to 8, since the parts may then add up to
    // more than `kMaxWidth`.
    const double width =
        std::min(kMaxWidth, 1.4 * fontSize + m.label.width() + kGap + countW + 2 * kChipPadX);
    m.box = QSizeF(width, 0.8 * fontSize + m.rowHeight);
    return m;
}

namespace {
// Both members hold the same keys; `order` has them in order of insertion, and a hit does not move
// a key back.
struct TagPillHalfSizeCache {
    QHash<QString, QSizeF> sizes;
    std::deque<QString> order;
};

TagPillHalfSizeCache& tagPillHalfSizeCache() {
    static TagPillHalfSizeCache cache;
    return cache;
}

// The name may itself contain "|": the two fields after it never do, so different inputs cannot
// run together ("a|b", 14, 3 gives "a|b|14.00|3").
QString tagPillCacheKey(int count, const QString& name, double fontSize) {
    return name + QChar(u'|') + QString::number(fontSize, 'f', 2) + QChar(u'|') + QString::number(count);
}
} // namespace

QSizeF measureTagPillHalfSize(int count, const QString& name, double fontSize) {
    TagPillHalfSizeCache& cache = tagPillHalfSizeCache();
    const QString key = tagPillCacheKey(count, name, fontSize);
    auto hit = cache.sizes.constFind(key);
    if (hit != cache.sizes.constEnd())
        return *hit;
    const QSizeF half = TagPillMetrics::of(count, name, fontSize).halfSize();
    // Makes room before inserting, so the cache never exceeds the limit.
    while (int(cache.order.size()) >= tag_pill_metrics::kCacheLimit) {
        cache.sizes.remove(cache.order.front());
        cache.order.pop_front();
    }
    // The key is known to be absent here, so `order` never lists it twice; a second entry would
    // later evict a size under a key still queued.
    cache.sizes.insert(key, half);
    cache.order.push_back(key);
    return half;
}

namespace tag_pill_metrics {
int cachedCount() {
    return int(tagPillHalfSizeCache().order.size());
}
bool isCached(int count, const QString& name, double fontSize) {
    return tagPillHalfSizeCache().sizes.contains(tagPillCacheKey(count, name, fontSize));
}
QString cacheKey(int count, const QString& name, double fontSize) {
    return tagPillCacheKey(count, name, fontSize);
}
} // namespace tag_pill_metrics

} // namespace velkaris
