#pragma once

// Condenses entries into at most 60 weighted cloud items: their tags first,
// then the words their titles and contents use most. Pure and synchronous.

#include "core/entry/entry_with_tags.h"
#include "features/wordcloud/domain/word_frequency.h"

#include <QList>

#include <vector>

namespace velkaris {

class WordCloudBuilder {
public:
    static constexpr int kMaxItems = 60;
    static constexpr double kTagShare = 0.7;
    static constexpr double kWordShare = 0.3;
    static constexpr int kMinTokenLength = 4;
    static constexpr int kMaxTokenLength = 18;
    static constexpr int kTitleWeight = 2;
    static constexpr int kContentWeight = 1;
    static constexpr int kTagWeight = 3;

    // Tag items by weight then name, followed by word items likewise. While
    // private entries are locked (`privateUnlocked` false) their titles and
    // contents are not read; their tags still count.
    static QList<WordFrequency> build(const std::vector<EntryWithTags>& entries, bool privateUnlocked = true);

    // The tokens of `upperText` in text order, repeats kept.
    static QStringList tokenize(const QString& upperText);
    static bool isStopWord(const QString& upperWord);
    // How many word items may follow `tagItems` tag items (before the cap by
    // the number of word items there are).
    static int wordAllowance(int tagItems);
};

} // namespace velkaris
