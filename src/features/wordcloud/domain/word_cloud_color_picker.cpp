/*
 * Picks palette colours from a word's index and its relative position, without state or
 * randomness, so equal arguments give equal colours. Negative indexes count as 0, which keeps the
 * palette subscripts in range.
 */
#include "features/wordcloud/domain/word_cloud_color_picker.h"

#include <cmath>

namespace velkaris {

QColor WordCloudColorPicker::multicolorColor(int index, double t) {
    const int i = std::max(0, index);
    const int five = i % 5;
    if (t < 0.2)
        return QColor::fromRgba(i % 2 == 0 ? wordCloudMixGold[five] : wordCloudMixTeal[five]);
    if (t < 0.5)
        return QColor::fromRgba(i % 3 == 0 ? wordCloudMixSilver[five] : wordCloudMixTeal[five]);
    // Eight steps of `t` shift the palette rotation: index 7 at 0.5 gives k = 4 + 7 = 11,
    // remainder 2, so silver entry 2.
    const int k = int(std::floor(8 * t)) + i;
    switch (k % 3) {
    case 0:
        return QColor::fromRgba(wordCloudMixGold[five]);
    case 1:
        return QColor::fromRgba(wordCloudMixTeal[five]);
    default:
        return QColor::fromRgba(wordCloudMixSilver[five]);
    }
}

QColor WordCloudColorPicker::colorFor(WordCloudColorMode mode, int index, double t) {
    const int i = std::max(0, index);
    switch (mode) {
    case WordCloudColorMode::multicolor:
        return multicolorColor(i, t);
    case WordCloudColorMode::colorful:
        // Index 3 at 0.5 takes entry 6 + 3 = 9; the remainder wraps larger sums.
        return QColor::fromRgba(wordCloudSpectrum[std::size_t(int(std::floor(12 * t)) + i) % 12]);
    case WordCloudColorMode::art:
        break;
    }
    if (t >= kArtGoldUntil && i % 4 != 0)
        return QColor::fromRgba(wordCloudArtGray[std::size_t(i % 4)]);
    return QColor::fromRgba(wordCloudArtGold[std::size_t(i % 4)]);
}

} // namespace velkaris
