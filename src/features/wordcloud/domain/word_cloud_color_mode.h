#pragma once

// The three colourings of the word cloud and how the chosen one is stored:
// by its member name under "word_cloud_color_mode".

#include <QString>

#include <array>
#include <optional>

namespace velkaris {

enum class WordCloudColorMode { art, multicolor, colorful };

class WordCloudColorModes {
public:
    static constexpr const char* kKey = "word_cloud_color_mode";
    static constexpr std::array<WordCloudColorMode, 3> kAll{WordCloudColorMode::art, WordCloudColorMode::multicolor,
                                                            WordCloudColorMode::colorful};
    static QString name(WordCloudColorMode mode);
};

// The member whose name equals `stored` exactly; absent or any other text
// (case differences included) reads as `art`.
WordCloudColorMode wordCloudColorModeFromStorage(const std::optional<QString>& stored);

} // namespace velkaris
