#pragma once

// Draws placed cloud words at a point of the entrance: earlier words start
// first; each fades in over 45 % of the entrance while growing from 70 % to
// full size with a slight overshoot; the last starts just before 55 %.
//
// Large text is filled as outlines, far too slowly to draw sixty words in
// every frame of the entrance (and slower still when faded and scaled). So
// each word is drawn once per layout into a sprite at the device's pixel
// ratio, placed so that a settled word lands on whole device pixels and
// shows exactly as the text would; the frames only place, scale and fade
// the sprites.

#include "shared/graph/canvas_text.h"
#include "features/wordcloud/domain/word_cloud_layout.h"

#include <QEasingCurve>
#include <QImage>

#include <vector>

class QPainter;

namespace velkaris {

class WordCloudPainter {
public:
    static constexpr int kEntranceMs = 1400;
    static constexpr double kStartSpread = 0.55;
    static constexpr double kWordDuration = 0.45;
    static constexpr double kStartScale = 0.7;

    // The text of every word, laid out once per layout so that entrance
    // frames only draw.
    static std::vector<CanvasText> layoutTexts(const std::vector<WordCloudLayout::PlacedWord>& words);

    // `texts` is `layoutTexts(words)`; `progress` runs from 0 to 1. Draws
    // the text itself (the exported image).
    static void paint(QPainter& painter, const std::vector<WordCloudLayout::PlacedWord>& words,
                      const std::vector<CanvasText>& texts, double progress);

    struct Sprite {
        QImage image;   // device pixels, pixel ratio 1
        QPointF anchor; // where the word's centre lies in the image
    };
    static std::vector<Sprite> renderSprites(const std::vector<WordCloudLayout::PlacedWord>& words,
                                             const std::vector<CanvasText>& texts, qreal pixelRatio);
    // As `paint`, from sprites made for the painter's pixel ratio.
    static void paintSprites(QPainter& painter, const std::vector<WordCloudLayout::PlacedWord>& words,
                             const std::vector<Sprite>& sprites, qreal pixelRatio, double progress);

    // Where word `index` of `count` is in its own entrance (0 to 1).
    static double wordProgress(int index, int count, double progress);
    // Cubic timing curves: ease-out (0, 0, 0.58, 1) for the fade and
    // ease-out-back (0.175, 0.885, 0.32, 1.275), which overshoots, for the size.
    static const QEasingCurve& fadeCurve();
    static const QEasingCurve& growCurve();
};

} // namespace velkaris
