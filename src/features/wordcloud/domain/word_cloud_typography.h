#pragma once

// The one text style of the word cloud: the packaged condensed family,
// slightly spaced, with a tight line so upright words stack closely.

#include "shared/graph/canvas_text.h"

namespace velkaris {

class WordCloudTypography {
public:
    static constexpr const char* kFamily = "Barlow Condensed";
    // The packaged semi-bold file names itself as a family of its own.
    static constexpr const char* kSemiBoldFamily = "Barlow Condensed SemiBold";
    static constexpr double kLetterSpacing = 0.5;
    static constexpr double kLineHeight = 0.88;

    // The colour is given when drawing (`CanvasText::draw`).
    static CanvasTextStyle style(int fontWeight, double fontSize) {
        CanvasTextStyle s;
        s.family = QString::fromLatin1(fontWeight >= 600 ? kSemiBoldFamily : kFamily);
        s.pixelSize = fontSize;
        s.weight = fontWeight;
        s.letterSpacing = kLetterSpacing;
        s.lineHeight = kLineHeight;
        s.maxLines = 1;
        s.ellipsis = false;
        return s;
    }
};

} // namespace velkaris
