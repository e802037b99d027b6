/*
 * Turns entries into the ranked items of the cloud. One pass over the entries fills two tallies,
 * uses per normalised tag and weight per word, and the text is upper-cased before it is cut into
 * tokens because the vowel and stop-word tests know capitals only. The tallies are then merged,
 * sorted and cut to size, with tags taking precedence over words. `tokenize` and the word tally
 * share one scanner, so both see the same tokens.
 */
#include "features/wordcloud/domain/word_cloud_builder.h"

#include "core/tags/tag_utils.h"
#include "features/wordcloud/domain/word_cloud_text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velkaris {

namespace word_cloud_builder_detail {

// German and English words too common to say anything about the entries.
// Some are shorter than four letters; the length test drops those anyway.
using WordKey = std::u16string_view;

// `is_transparent` lets the containers be searched with a view without building a string first.
// Both overloads hash through the view type, so a stored string and a view of equal text give the
// same hash, which the lookup depends on.
struct WordKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>{}(v); }
    std::size_t operator()(const std::u16string& s) const { return std::hash<std::u16string_view>{}(s); }
};

// Word weights keyed by the word's UTF-16 units: looked up by a view into the
// text, so a repeated word costs no allocation.
using WordWeights = std::unordered_map<std::u16string, int, WordKeyHash, std::equal_to<>>;

// Borrows the characters: the result is valid only while the text behind `text` lives and stays
// unchanged.
std::u16string_view viewOf(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

// German and English words too common to say anything about the entries.
// Some are shorter than four letters; the length test drops those anyway.
const std::unordered_set<std::u16string_view, WordKeyHash, std::equal_to<>>& stopWordSet() {
    // Built on the first call and kept. The elements are views of string literals, which live as
    // long as the program, so none can dangle.
    static const std::unordered_set<std::u16string_view, WordKeyHash, std::equal_to<>> words{
        u"DER", u"DIE", u"DAS", u"UND", u"ODER", u"FÜR", u"MIT", u"VON", u"AUS", u"BEI", u"ZUM", u"ZUR",
        u"DEN", u"DES", u"DEM", u"EIN", u"EINE", u"EINER", u"EINES", u"EINEN", u"IST", u"SIND", u"WAR",
        u"WIRD", u"WURDE", u"NICHT", u"AUCH", u"NUR", u"NOCH", u"ALS", u"WIE", u"ABER", u"SICH", u"AUF", u"IM",
        u"INS", u"AM", u"ANS", u"ÜBER", u"UNTER", u"VOR", u"NACH", u"DURCH", u"GEGEN", u"OHNE", u"UMS", u"HAT",
        u"HABEN", u"HATTE", u"KANN", u"MUSS", u"SOLL", u"DASS", u"WEIL", u"WENN", u"DANN", u"DOCH", u"SCHON",
        u"MEHR", u"SEHR", u"HIER", u"DORT", u"DIES", u"DIESE", u"DIESER", u"THE", u"AND", u"FOR", u"WITH",
        u"FROM", u"THIS", u"THAT", u"ARE", u"WAS", u"HAS", u"HAVE", u"WILL", u"CAN", u"YOU", u"YOUR", u"OUR",
        u"ALL", u"BUT", u"NOT", u"WWW", u"HTTP", u"HTTPS", u"COM", u"ORG", u"NET", u"HTML", u"WHO", u"WHAT",
        u"WHEN", u"WHERE", u"HOW", u"WHY", u"THEY", u"THEM", u"THEIR", u"THERE", u"HERE", u"INTO", u"OUT",
        u"ABOUT", u"OVER", u"UNDER", u"THAN", u"THEN", u"ALSO", u"JUST", u"MORE", u"VERY", u"SOME", u"SUCH",
        u"ONLY", u"GETEILT",
    };
    return words;
}

// Drops abbreviations and letter runs that are hardly words. Only these eight capitals count, so
// "RHYTHM" is refused, as is any lower-case text.
bool hasVowel(QStringView word) {
    for (QChar c : word) {
        switch (c.unicode()) {
        case u'A':
        case u'E':
        case u'I':
        case u'O':
        case u'U':
        case u'Ä':
        case u'Ö':
        case u'Ü':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Higher weight first; equal weights by the text in UTF-16 code-unit order.
bool byWeightThenName(const WordFrequency& a, const WordFrequency& b) {
    if (a.weight != b.weight)
        return a.weight > b.weight;
    return a.word < b.word;
}

// Calls `emit` with every token of `upperText` in text order.
template <typename Emit> void forEachToken(const QString& upperText, Emit&& emit) {
    // The views handed to `emit` point into `upperText`; a callback that keeps a token must copy
    // it, as both callers here do.
    const qsizetype n = upperText.size();
    const QChar* data = upperText.constData();
    qsizetype i = 0;
    while (i < n) {
        // Skip separators: anything but a word letter or a digit.
        while (i < n && !WordCloudText::isWordLetter(data[i]) && !WordCloudText::isDigit(data[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        bool digit = false;
        // Digits extend the run instead of ending it, so "COVID19" is one token that is dropped as
        // a whole and does not leave "COVID" behind.
        while (i < n && (WordCloudText::isWordLetter(data[i]) || WordCloudText::isDigit(data[i]))) {
            digit = digit || WordCloudText::isDigit(data[i]);
            ++i;
        }
        const qsizetype length = i - start;
        // Both limits are inclusive: 4 to 18 UTF-16 units pass. A longer run is dropped, not
        // shortened. `i` already stands behind the run, so `continue` cannot loop on it.
        if (length < WordCloudBuilder::kMinTokenLength || length > WordCloudBuilder::kMaxTokenLength)
            continue;
        if (digit)
            continue;
        const QStringView candidate(data + start, length);
        if (!hasVowel(candidate))
            continue;
        if (stopWordSet().count(viewOf(candidate)) != 0)
            continue;
        emit(candidate);
    }
}

// Adds `weight` once per occurrence: a word standing once in a title and twice in a content ends
// at 2 + 1 + 1 = 4.
void addTokens(const QString& upperText, int weight, WordWeights& weights) {
    forEachToken(upperText, [&](QStringView token) {
        const std::u16string_view key = viewOf(token);
        if (auto it = weights.find(key); it != weights.end())
            it->second += weight;
        else
            weights.emplace(std::u16string(key), weight);
    });
}

// Copies the characters, so the result does not depend on the map that owns `key`.
QString toQString(const std::u16string& key) {
    return QString(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()));
}

} // namespace word_cloud_builder_detail

// Compares exactly, so the caller must pass upper case: "UND" is a stop word, "und" is not.
bool WordCloudBuilder::isStopWord(const QString& upperWord) {
    return word_cloud_builder_detail::stopWordSet().count(word_cloud_builder_detail::viewOf(upperWord)) != 0;
}

QStringList WordCloudBuilder::tokenize(const QString& upperText) {
    QStringList tokens;
    word_cloud_builder_detail::forEachToken(upperText,
                                            [&](QStringView token) { tokens << token.toString(); });
    return tokens;
}

int WordCloudBuilder::wordAllowance(int tagItems) {
    // Words get 3 places for every 7 tags, rounded down, but never more than the places left under
    // the maximum. 10 tags allow floor(4.28) = 4 words; 50 tags would allow 21 but leave only 10;
    // 60 leave none. Zero tags give 0, which is why `build` handles that case itself.
    const int t = std::clamp(tagItems, 0, kMaxItems);
    const int byShare = int(std::floor(t * kWordShare / kTagShare));
    return std::min(byShare, kMaxItems - t);
}

QList<WordFrequency> WordCloudBuilder::build(const std::vector<EntryWithTags>& entries,
                                             bool privateUnlocked) {
    namespace d = word_cloud_builder_detail;
    QHash<QString, int> tagUses;
    d::WordWeights wordWeights;
    for (const EntryWithTags& e : entries) {
        // Tags are counted before the privacy test below, so a locked entry still contributes
        // them. Names that normalise to nothing are skipped.
        for (const QString& name : e.tags) {
            const QString key = TagUtils::normalize(name);
            if (!key.isEmpty())
                ++tagUses[key];
        }
        if (!privateUnlocked && PrivateTag::isPrivate(e.tags))
            continue;
        // Title and content are tokenised separately, so no token can span the two. A missing
        // title counts as an empty one.
        const QString title = e.entry.title.value_or(QString()).trimmed();
        if (!title.isEmpty())
            d::addTokens(WordCloudText::upperCaseEach(title), kTitleWeight, wordWeights);
        d::addTokens(WordCloudText::upperCaseEach(e.entry.content), kContentWeight, wordWeights);
    }

    QList<WordFrequency> tags;
    tags.reserve(tagUses.size());
    for (auto it = tagUses.cbegin(); it != tagUses.cend(); ++it)
    {
        // A tag also collects the weight of the same word in the texts: used by 2 entries and
        // found once in a title, it gets 3 * 2 + 2 = 8. Tags the scanner never emits, such as
        // those under four letters, find no word and keep the tag part alone.
        const auto word = wordWeights.find(d::viewOf(it.key()));
        tags.append({it.key(), kTagWeight * it.value() + (word == wordWeights.end() ? 0 : word->second), true});
    }
    QList<WordFrequency> words;
    words.reserve(qsizetype(wordWeights.size()));
    for (const auto& [key, weight] : wordWeights) {
        QString word = d::toQString(key);
        // A word that is also a tag is left out here; its weight is already in the tag's item, and
        // it would otherwise appear twice.
        if (!tagUses.contains(word))
            words.append({std::move(word), weight, false});
    }
    // Hash containers have no dependable order. Texts are unique within each list, so weight and
    // then text settle every position and the same entries give the same cloud.
    std::sort(tags.begin(), tags.end(), d::byWeightThenName);
    std::sort(words.begin(), words.end(), d::byWeightThenName);

    // Without tags the allowance would be 0 and the cloud empty, so words may fill all the places.
    if (tags.isEmpty())
        return words.mid(0, kMaxItems);
    const qsizetype t = std::min<qsizetype>(tags.size(), kMaxItems);
    // `t` is the number of tags kept after the cap, not the number found.
    const qsizetype w = std::min<qsizetype>(words.size(), wordAllowance(int(t)));
    QList<WordFrequency> result = tags.mid(0, t);
    result.append(words.mid(0, w));
    return result;
}

} // namespace velkaris
