#pragma once

// Places the cloud's items around the centre of the canvas: the first items
// largest and nearest the centre, later ones smaller and further out along
// a spiral, some turned upright. A word that finds no free spot is left
// out. Runs on the interface thread; the canvas caches its result.

#include "features/wordcloud/domain/word_cloud_color_mode.h"
#include "features/wordcloud/domain/word_frequency.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

class WordCloudLayout {
public:
    struct PlacedWord {
        WordFrequency frequency;
        QString text;
        QPointF center;
        double fontSize = 0;
        QColor color;
        int fontWeight = 400;
        // Turned a quarter counter-clockwise, reading from bottom to top.
        bool rotated = false;
    };

    // Font range and spiral of a window at least this wide.
    static constexpr double kWideWindow = 840;
    static constexpr int kSpiralSteps = 6000;
    static constexpr double kSpiralAngleStep = 0.12;
    // Text boxes are this share of the font size tall: the condensed face's
    // capitals, without the empty line space above and below.
    static constexpr double kBoxHeightFactor = 0.82;
    static constexpr double kTagWeight = 600;
    static constexpr double kWordWeight = 400;
    static constexpr int kUnturnedLeaders = 4;

    struct FontRange {
        double maxFont = 0;
        double minFont = 0;
    };
    static FontRange fontRange(QSizeF canvas, bool wideWindow);
    static double spiralStep(QSizeF canvas, bool wideWindow);
    static double spiralAspect(QSizeF canvas, bool wideWindow);

    static std::vector<PlacedWord> compute(const QList<WordFrequency>& items, WordCloudColorMode mode, QSizeF canvas,
                                           bool wideWindow);

    // The first spiral candidate for a box of `box` size that lies inside
    // `bounds` and keeps clear of every placed rectangle.
    static std::optional<QRectF> findSpot(QSizeF box, const QRectF& bounds, QPointF center,
                                          const std::vector<QRectF>& placed, QSizeF canvas, bool wideWindow);
    // Width of `word` on one line in the cloud's style.
    static double measure(const QString& word, int fontWeight, double fontSize);
    // Moves every word so that the union of their boxes is centred on `c`.
    static std::vector<PlacedWord> centerPlacedWords(std::vector<PlacedWord> words, QPointF c);
    static QRectF wordBounds(const PlacedWord& word);

    // Stable string hash for the choice of upright words: the one-at-a-time
    // hash over UTF-16 code units, cut to 30 bits, never 0. (Qt's own hash
    // is seeded per process and would turn other words at every start.)
    static std::uint32_t rotationHash(const QString& word);
    static bool turnsUpright(int index, const QString& word) {
        return index >= kUnturnedLeaders && rotationHash(word) % 4 == 0;
    }
};

} // namespace velkaris
