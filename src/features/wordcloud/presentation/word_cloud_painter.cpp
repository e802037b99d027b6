/*
 * Turns placed words into pixels along two routes that share the same timing. For the screen,
 * renderSprites draws each word once at full size and colour, and paintSprites then moves, scales
 * and fades these images in each frame; paint draws the text directly instead. Both ask
 * wordProgress how far a word has come and feed the answer to the fade and grow curves. Words,
 * texts and sprites are matched by index, so the lists must come from the same layout and keep
 * their order.
 */
#include "features/wordcloud/presentation/word_cloud_painter.h"

#include "features/wordcloud/domain/word_cloud_typography.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace word_cloud_painter_detail {

// The spline starts at (0, 0) by itself, and QEasingCurve needs it to end at (1, 1), so the two
// control points alone shape the curve.
QEasingCurve cubicCurve(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

} // namespace word_cloud_painter_detail

const QEasingCurve& WordCloudPainter::fadeCurve() {
    static const QEasingCurve curve = word_cloud_painter_detail::cubicCurve({0.0, 0.0}, {0.58, 1.0});
    return curve;
}

const QEasingCurve& WordCloudPainter::growCurve() {
    static const QEasingCurve curve = word_cloud_painter_detail::cubicCurve({0.175, 0.885}, {0.32, 1.275});
    return curve;
}

std::vector<CanvasText> WordCloudPainter::layoutTexts(const std::vector<WordCloudLayout::PlacedWord>& words) {
    std::vector<CanvasText> texts;
    texts.reserve(words.size());
    for (const auto& w : words)
        texts.emplace_back(w.text, WordCloudTypography::style(w.fontWeight, w.fontSize));
    return texts;
}

// Each word gets its own window of the whole entrance. Word 5 of 10 starts at 5 / 10 * 0.55 =
// 0.275 and ends at 0.725, so at 0.5 it is halfway. A single word starts at 0. No window ends
// after 1, so at progress 1 all words are exactly finished.
double WordCloudPainter::wordProgress(int index, int count, double progress) {
    const double start = count >= 2 ? double(index) / double(count) * kStartSpread : 0.0;
    const double end = std::clamp(start + kWordDuration, 0.0, 1.0);
    // Keeps the division below from a zero span, should the duration constant ever be set to 0.
    if (!(end > start))
        return 1.0;
    return std::clamp((progress - start) / (end - start), 0.0, 1.0);
}

void WordCloudPainter::paint(QPainter& painter, const std::vector<WordCloudLayout::PlacedWord>& words,
                             const std::vector<CanvasText>& texts, double progress) {
    const int n = int(std::min(words.size(), texts.size()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < n; ++i) {
        const double u = wordProgress(i, n, progress);
        if (u <= 0)
            continue;
        const auto& word = words[std::size_t(i)];
        const CanvasText& text = texts[std::size_t(i)];
        // The alpha is clamped to its valid range, while the grow value below is left free so that
        // the overshoot survives.
        const double alpha = std::clamp(fadeCurve().valueForProgress(u), 0.0, 1.0);
        const double grow = growCurve().valueForProgress(u);
        QColor color = word.color;
        color.setAlphaF(float(alpha));
        const double box = WordCloudLayout::kBoxHeightFactor * word.fontSize;
        painter.save();
        // The origin moves to the word's centre first, so turning and scaling happen around that
        // point and don't shift the word.
        painter.translate(word.center);
        if (word.rotated)
            painter.rotate(-90);
        const double scale = kStartScale + (1 - kStartScale) * grow;
        painter.scale(scale, scale);
        // Centres the text on the origin; the box height cancels out. With a box of 40 and a text
        // of 30 the top is -20 + 5 = -15, half the text's height.
        text.draw(painter, QPointF(-text.width() / 2, -box / 2 + (box - text.height()) / 2), color);
        painter.restore();
    }
}

std::vector<WordCloudPainter::Sprite> WordCloudPainter::renderSprites(
    const std::vector<WordCloudLayout::PlacedWord>& words, const std::vector<CanvasText>& texts, qreal pixelRatio) {
    const std::size_t n = std::min(words.size(), texts.size());
    std::vector<Sprite> sprites;
    sprites.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& word = words[i];
        const CanvasText& text = texts[i];
        // A rotated word swaps its sides, because the sprite already holds it turned.
        const double across = word.rotated ? text.height() : text.width();
        const double along = word.rotated ? text.width() : text.height();
        const QPointF centre = word.center * pixelRatio;
        // Whole device pixels around the word, with room for antialiasing.
        const int left = int(std::floor(centre.x() - across * pixelRatio / 2)) - 2;
        const int top = int(std::floor(centre.y() - along * pixelRatio / 2)) - 2;
        // With ratio 2, a centre at 100.3 and a width of 50, the centre lies at pixel 200.6, left
        // is 148 and right is 253. The anchor keeps the fraction, 52.6, so drawing later starts at
        // 200.6 - 52.6 = 148, a whole pixel.
        const int right = int(std::ceil(centre.x() + across * pixelRatio / 2)) + 2;
        const int bottom = int(std::ceil(centre.y() + along * pixelRatio / 2)) + 2;
        Sprite sprite;
        // At least one pixel each way keeps the image valid for a text without extent. A new
        // QImage holds undefined pixels, hence the fill.
        sprite.image = QImage(std::max(1, right - left), std::max(1, bottom - top), QImage::Format_ARGB32_Premultiplied);
        sprite.image.fill(Qt::transparent);
        sprite.anchor = centre - QPointF(left, top);
        QPainter painter(&sprite.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(sprite.anchor);
        painter.scale(pixelRatio, pixelRatio);
        if (word.rotated)
            painter.rotate(-90);
        const double box = WordCloudLayout::kBoxHeightFactor * word.fontSize;
        text.draw(painter, QPointF(-text.width() / 2, -box / 2 + (box - text.height()) / 2), word.color);
        // The painter must let go of the image before the sprite is moved into the list.
        painter.end();
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

void WordCloudPainter::paintSprites(QPainter& painter, const std::vector<WordCloudLayout::PlacedWord>& words,
                                    const std::vector<Sprite>& sprites, qreal pixelRatio, double progress) {
    const int n = int(std::min(words.size(), sprites.size()));
    for (int i = 0; i < n; ++i) {
        const double u = wordProgress(i, n, progress);
        if (u <= 0)
            continue;
        const auto& word = words[std::size_t(i)];
        const Sprite& sprite = sprites[std::size_t(i)];
        const double alpha = std::clamp(fadeCurve().valueForProgress(u), 0.0, 1.0);
        const double scale = kStartScale + (1 - kStartScale) * growCurve().valueForProgress(u);
        // A finished word uses a scale of exactly 1 instead of the curve's last value, where a
        // small rounding error would blur it.
        const bool settled = u >= 1;
        painter.save();
        // A settled word is drawn pixel for pixel; a growing one is resampled.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !settled);
        painter.setOpacity(alpha);
        painter.translate(word.center);
        // The sprite is already in device pixels, so the painter's own ratio is divided out: at
        // ratio 2 a settled word gets 0.5, which the screen doubles back to 1.
        const double factor = (settled ? 1.0 : scale) / pixelRatio;
        painter.scale(factor, factor);
        painter.drawImage(-sprite.anchor, sprite.image);
        painter.restore();
    }
}

} // namespace velkaris
