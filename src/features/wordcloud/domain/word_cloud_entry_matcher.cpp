#include "features/wordcloud/domain/word_cloud_entry_matcher.h"

#include "core/tags/tag_utils.h"
#include "features/mindmap/domain/tag_graph_builder.h"
#include "features/wordcloud/domain/word_cloud_text.h"

#include <algorithm>

namespace velkaris {

bool WordCloudEntryMatcher::containsBounded(const QString& upperText, const QString& word) {
    if (word.isEmpty())
        return false;
    // A literal search, so characters with a meaning in patterns match as
    // themselves. Every occurrence is tried: an earlier one may be glued to
    // a letter while a later one stands alone.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = upperText.indexOf(word, from, Qt::CaseSensitive);
        if (at < 0)
            return false;
        const qsizetype end = at + word.size();
        const bool openBefore = at == 0 || !WordCloudText::isWordLetter(upperText.at(at - 1));
        const bool openAfter = end == upperText.size() || !WordCloudText::isWordLetter(upperText.at(end));
        if (openBefore && openAfter)
            return true;
        from = at + 1;
    }
}

bool WordCloudEntryMatcher::matches(const EntryWithTags& entry, const WordFrequency& item,
                                    bool privateUnlocked) {
    if (item.isTag) {
        return std::any_of(entry.tags.begin(), entry.tags.end(),
                           [&](const QString& name) { return TagUtils::normalize(name) == item.word; });
    }
    // The text of a locked private entry is not searched: its words are not
    // in the cloud, and a match would tell what it says.
    if (!privateUnlocked && PrivateTag::isPrivate(entry.tags))
        return false;
    const QString text = entry.entry.title.value_or(QString()) + QLatin1Char(' ') + entry.entry.content;
    return containsBounded(WordCloudText::upperCaseEach(text), item.word);
}

QList<TagEntryRef> WordCloudEntryMatcher::matchingEntries(const std::vector<EntryWithTags>& entries,
                                                          const WordFrequency& item, bool privateUnlocked,
                                                          const Labeller& labeller) {
    QList<TagEntryRef> refs;
    for (const EntryWithTags& e : entries) {
        if (matches(e, item, privateUnlocked))
            refs.append({e.entry.id, labeller ? labeller(e) : TagGraphBuilder::label(e)});
    }
    return refs;
}

} // namespace velkaris
