/*
 * Computes size, colour, rotation and position for each cloud item. `compute` takes the items in
 * order, measures a box for each and asks `findSpot` for the first free place on a spiral from the
 * centre; each box found becomes an obstacle for the items after it, so the order of the input
 * decides who gets the middle. At the end the whole group is shifted to the centre. Measuring,
 * placing and recentring share one box formula and must keep doing so.
 */
#include "features/wordcloud/domain/word_cloud_layout.h"

#include "shared/graph/canvas_text.h"
#include "features/wordcloud/domain/word_cloud_color_picker.h"
#include "features/wordcloud/domain/word_cloud_typography.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velkaris {

namespace word_cloud_layout_detail {

// The spiral's unit directions, computed once: the layout walks the same
// 6000 angles for every word.
struct SpiralTable {
    std::array<double, WordCloudLayout::kSpiralSteps> cosines{};
    std::array<double, WordCloudLayout::kSpiralSteps> sines{};
    SpiralTable() {
        for (int k = 0; k < WordCloudLayout::kSpiralSteps; ++k) {
            const double theta = WordCloudLayout::kSpiralAngleStep * k;
            cosines[std::size_t(k)] = std::cos(theta);
            sines[std::size_t(k)] = std::sin(theta);
        }
    }
};

// Filled on first use and shared by all later layouts.
const SpiralTable& spiralTable() {
    static const SpiralTable table;
    return table;
}

// Left and top edges belong to the bounds, right and bottom edges do not.
bool insideHalfOpen(const QRectF& bounds, double x, double y) {
    return bounds.left() <= x && x < bounds.right() && bounds.top() <= y && y < bounds.bottom();
}

// Strict: rectangles that only touch do not overlap.
bool overlapsStrictly(const QRectF& a, const QRectF& b) {
    return a.right() > b.left() && b.right() > a.left() && a.bottom() > b.top() && b.bottom() > a.top();
}

// `width` is the length along the text, with half a unit of slack. An upright word swaps the two
// sides.
QSizeF boxOf(double width, double fontSize, bool rotated) {
    const double along = width + 0.5;
    const double across = WordCloudLayout::kBoxHeightFactor * fontSize;
    return rotated ? QSizeF(across, along) : QSizeF(along, across);
}

} // namespace word_cloud_layout_detail

namespace wcl = word_cloud_layout_detail;

// Sizes follow the shorter canvas side within fixed limits. A side of 600 in a wide window gives
// 87 and 15.6; a side of 300 in a narrow one gives 49.5 and, raised from 6.6, 9.
WordCloudLayout::FontRange WordCloudLayout::fontRange(QSizeF canvas, bool wideWindow) {
    const double s = std::min(canvas.width(), canvas.height());
    if (wideWindow)
        return {std::clamp(s * 0.145, 70.0, 130.0), std::clamp(s * 0.026, 12.0, 22.0)};
    return {std::clamp(s * 0.165, 34.0, 66.0), std::clamp(s * 0.022, 9.0, 12.0)};
}

double WordCloudLayout::spiralStep(QSizeF canvas, bool wideWindow) {
    const double s = std::min(canvas.width(), canvas.height());
    return wideWindow ? std::clamp(s * 0.0032, 1.2, 2.8) : std::clamp(s * 0.0026, 0.6, 1.6);
}

double WordCloudLayout::spiralAspect(QSizeF canvas, bool wideWindow) {
    const double ratio = canvas.height() / canvas.width();
    return wideWindow ? std::clamp(ratio, 1.0, 1.55) : std::clamp(ratio, 1.0, 2.2);
}

// Relies on unsigned wrap-around. An empty word hashes to 0 and so returns 1, which `turnsUpright`
// leaves level.
std::uint32_t WordCloudLayout::rotationHash(const QString& word) {
    std::uint32_t h = 0;
    for (QChar c : word) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

double WordCloudLayout::measure(const QString& word, int fontWeight, double fontSize) {
    return CanvasText(word, WordCloudTypography::style(fontWeight, fontSize)).width();
}

// Rebuilds the box from the word's own values with the formula `compute` used, so it has the size
// that was reserved.
QRectF WordCloudLayout::wordBounds(const PlacedWord& word) {
    const QSizeF box = wcl::boxOf(measure(word.text, word.fontWeight, word.fontSize), word.fontSize, word.rotated);
    return QRectF(word.center.x() - box.width() / 2, word.center.y() - box.height() / 2, box.width(), box.height());
}

std::optional<QRectF> WordCloudLayout::findSpot(QSizeF box, const QRectF& bounds, QPointF center,
                                                const std::vector<QRectF>& placed, QSizeF canvas,
                                                bool wideWindow) {
    const double step = spiralStep(canvas, wideWindow);
    const double aspect = spiralAspect(canvas, wideWindow);
    const wcl::SpiralTable& table = wcl::spiralTable();
    for (int k = 0; k < kSpiralSteps; ++k) {
        // The radius grows evenly with the angle, starting at 0, so the exact centre is tried
        // first. The 6000 steps make about 114 turns.
        const double r = step * kSpiralAngleStep * k;
        const double left = center.x() + r * table.cosines[std::size_t(k)] - box.width() / 2;
        const double top = center.y() + r * aspect * table.sines[std::size_t(k)] - box.height() / 2;
        const QRectF candidate(left, top, box.width(), box.height());
        // Checking two opposite corners covers the whole box. The search goes on after a miss
        // because a later angle may lie inside again, above all on a long canvas.
        if (!wcl::insideHalfOpen(bounds, candidate.left(), candidate.top()) ||
            !wcl::insideHalfOpen(bounds, candidate.right(), candidate.bottom()))
            continue;
        // Only the test uses the grown box, which keeps a gap of a quarter unit to the neighbours;
        // the caller receives the box at its true size.
        const QRectF grown = candidate.adjusted(-0.25, -0.25, 0.25, 0.25);
        bool free = true;
        for (const QRectF& other : placed) {
            if (wcl::overlapsStrictly(grown, other)) {
                free = false;
                break;
            }
        }
        if (free)
            return candidate;
    }
    return std::nullopt;
}

std::vector<WordCloudLayout::PlacedWord> WordCloudLayout::centerPlacedWords(std::vector<PlacedWord> words,
                                                                           QPointF c) {
    // A single word stays where the spiral put it.
    if (words.size() < 2)
        return words;
    QRectF united = wordBounds(words.front());
    for (std::size_t i = 1; i < words.size(); ++i)
        united = united.united(wordBounds(words[i]));
    const QPointF shift = c - united.center();
    // Shifts under half a unit on both axes are not worth a move.
    if (std::abs(shift.x()) < 0.5 && std::abs(shift.y()) < 0.5)
        return words;
    // One common shift keeps all gaps between words. For a group from `compute` it also keeps the
    // margin, since the group fits the bounds and those are centred on the same point.
    for (PlacedWord& w : words)
        w.center += shift;
    return words;
}

std::vector<WordCloudLayout::PlacedWord> WordCloudLayout::compute(const QList<WordFrequency>& items,
                                                                  WordCloudColorMode mode, QSizeF canvas,
                                                                  bool wideWindow) {
    const double width = canvas.width();
    const double height = canvas.height();
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(width > 0) || !(height > 0) || items.isEmpty())
        return {};
    const QPointF c(width / 2, height / 2);
    const int n = int(items.size());
    const FontRange fonts = fontRange(canvas, wideWindow);
    // Leaves a margin of 2 units on every side.
    const QRectF bounds(QPointF(2, 2), QPointF(width - 2, height - 2));

    std::vector<PlacedWord> result;
    std::vector<QRectF> placed;
    result.reserve(std::size_t(n));
    placed.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const WordFrequency& item = items[i];
        // A lone item would divide 0 by 0; it counts as the first.
        const double t = n == 1 ? 0.0 : double(i) / double(n - 1);
        // Falls steeply from the largest to the smallest size: halfway, 0.5 to the power 2.2 is
        // about 0.22, so a range of 9 to 66 gives about 21.4.
        const double fontSize = std::pow(1 - t, 2.2) * (fonts.maxFont - fonts.minFont) + fonts.minFont;
        const int fontWeight = int(item.isTag ? kTagWeight : kWordWeight);
        const bool rotated = turnsUpright(i, item.word);
        const QSizeF box = wcl::boxOf(measure(item.word, fontWeight, fontSize), fontSize, rotated);
        const std::optional<QRectF> spot = findSpot(box, bounds, c, placed, canvas, wideWindow);
        // A skipped item reserves no space, and the others keep their index, so their size, colour
        // and rotation do not change.
        if (!spot)
            continue;
        placed.push_back(*spot);
        result.push_back(PlacedWord{item, item.word, spot->center(), fontSize,
                                    WordCloudColorPicker::colorFor(mode, i, t), fontWeight, rotated});
    }
    return centerPlacedWords(std::move(result), c);
}

} // namespace velkaris
