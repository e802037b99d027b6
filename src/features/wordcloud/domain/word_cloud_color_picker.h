#pragma once

// The colour of the i-th cloud item at relative position t (0 for the first
// item, 1 for the last) in each colour mode. The leading, largest words get
// the warm accent colours; the further out a word sits, the more the mode's
// quieter colours take over.

#include "features/wordcloud/domain/word_cloud_color_mode.h"

#include <QColor>
#include <QRgb>

#include <array>

namespace velkaris {

inline constexpr std::array<QRgb, 4> wordCloudArtGold{0xFFE3A52E, 0xFFF2C45A, 0xFFB07D12, 0xFFD79A2B};
inline constexpr std::array<QRgb, 4> wordCloudArtGray{0xFF9A938A, 0xFF7E776E, 0xFFB4ADA2, 0xFF6F6E72};
inline constexpr std::array<QRgb, 5> wordCloudMixGold{0xFFE3A52E, 0xFFF2C45A, 0xFFE8B84B, 0xFFF2C45A, 0xFFB07D12};
inline constexpr std::array<QRgb, 5> wordCloudMixTeal{0xFF1E97AD, 0xFF3FB0C4, 0xFF48C9B0, 0xFF2A9DAB, 0xFF1E97AD};
inline constexpr std::array<QRgb, 5> wordCloudMixSilver{0xFF9A9A96, 0xFF7A7E82, 0xFFB0B4B8, 0xFF6E7378,
                                                        0xFF8C9094};
inline constexpr std::array<QRgb, 12> wordCloudSpectrum{0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFFFB8C00,
                                                        0xFF8E24AA, 0xFFD81B60, 0xFF00ACC1, 0xFFFDD835,
                                                        0xFF5E35B1, 0xFF00897B, 0xFFEF6C00, 0xFF3949AB};

class WordCloudColorPicker {
public:
    // Where `art` turns the words that are not every fourth one grey.
    static constexpr double kArtGoldUntil = 0.28;

    static QColor colorFor(WordCloudColorMode mode, int index, double t);
    static QColor multicolorColor(int index, double t);
};

} // namespace velkaris
