#pragma once

// The entries behind a tapped cloud item. A tag item matches by tag; a word
// item by the word standing alone in the title or content (any character
// other than a word letter bounds it, digits included).

#include "core/entry/entry_with_tags.h"
#include "features/wordcloud/domain/word_frequency.h"
#include "shared/domain/tag_entry_ref.h"

#include <QList>

#include <functional>
#include <vector>

namespace velkaris {

class WordCloudEntryMatcher {
public:
    // The label an entry is listed under; the default is the tag graph's.
    using Labeller = std::function<QString(const EntryWithTags&)>;

    // One reference per matching entry, in the given order. While private
    // entries are locked a word item never matches them by their text.
    static QList<TagEntryRef> matchingEntries(const std::vector<EntryWithTags>& entries,
                                              const WordFrequency& item, bool privateUnlocked = true,
                                              const Labeller& labeller = {});
    static bool matches(const EntryWithTags& entry, const WordFrequency& item, bool privateUnlocked = true);
    // Whether `word` occurs in `upperText` with no word letter directly
    // before or after it. `word` is taken literally.
    static bool containsBounded(const QString& upperText, const QString& word);
};

} // namespace velkaris
