#include "features/wordcloud/domain/word_cloud_builder.h"

#include "core/tags/tag_utils.h"
#include "features/wordcloud/domain/word_cloud_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace word_cloud_builder_detail {

// German and English words too common to say anything about the entries.
// Some are shorter than four letters; the length test drops those anyway.
const QSet<QString>& stopWordSet() {
    static const QSet<QString> words{
        QStringLiteral("DER"),     QStringLiteral("DIE"),   QStringLiteral("DAS"),   QStringLiteral("UND"),
        QStringLiteral("ODER"),    QStringLiteral("FÜR"),   QStringLiteral("MIT"),   QStringLiteral("VON"),
        QStringLiteral("AUS"),     QStringLiteral("BEI"),   QStringLiteral("ZUM"),   QStringLiteral("ZUR"),
        QStringLiteral("DEN"),     QStringLiteral("DES"),   QStringLiteral("DEM"),   QStringLiteral("EIN"),
        QStringLiteral("EINE"),    QStringLiteral("EINER"), QStringLiteral("EINES"), QStringLiteral("EINEN"),
        QStringLiteral("IST"),     QStringLiteral("SIND"),  QStringLiteral("WAR"),   QStringLiteral("WIRD"),
        QStringLiteral("WURDE"),   QStringLiteral("NICHT"), QStringLiteral("AUCH"),  QStringLiteral("NUR"),
        QStringLiteral("NOCH"),    QStringLiteral("ALS"),   QStringLiteral("WIE"),   QStringLiteral("ABER"),
        QStringLiteral("SICH"),    QStringLiteral("AUF"),   QStringLiteral("IM"),    QStringLiteral("INS"),
        QStringLiteral("AM"),      QStringLiteral("ANS"),   QStringLiteral("ÜBER"),  QStringLiteral("UNTER"),
        QStringLiteral("VOR"),     QStringLiteral("NACH"),  QStringLiteral("DURCH"), QStringLiteral("GEGEN"),
        QStringLiteral("OHNE"),    QStringLiteral("UMS"),   QStringLiteral("HAT"),   QStringLiteral("HABEN"),
        QStringLiteral("HATTE"),   QStringLiteral("KANN"),  QStringLiteral("MUSS"),  QStringLiteral("SOLL"),
        QStringLiteral("DASS"),    QStringLiteral("WEIL"),  QStringLiteral("WENN"),  QStringLiteral("DANN"),
        QStringLiteral("DOCH"),    QStringLiteral("SCHON"), QStringLiteral("MEHR"),  QStringLiteral("SEHR"),
        QStringLiteral("HIER"),    QStringLiteral("DORT"),  QStringLiteral("DIES"),  QStringLiteral("DIESE"),
        QStringLiteral("DIESER"),  QStringLiteral("THE"),   QStringLiteral("AND"),   QStringLiteral("FOR"),
        QStringLiteral("WITH"),    QStringLiteral("FROM"),  QStringLiteral("THIS"),  QStringLiteral("THAT"),
        QStringLiteral("ARE"),     QStringLiteral("WAS"),   QStringLiteral("HAS"),   QStringLiteral("HAVE"),
        QStringLiteral("WILL"),    QStringLiteral("CAN"),   QStringLiteral("YOU"),   QStringLiteral("YOUR"),
        QStringLiteral("OUR"),     QStringLiteral("ALL"),   QStringLiteral("BUT"),   QStringLiteral("NOT"),
        QStringLiteral("WWW"),     QStringLiteral("HTTP"),  QStringLiteral("HTTPS"), QStringLiteral("COM"),
        QStringLiteral("ORG"),     QStringLiteral("NET"),   QStringLiteral("HTML"),  QStringLiteral("WHO"),
        QStringLiteral("WHAT"),    QStringLiteral("WHEN"),  QStringLiteral("WHERE"), QStringLiteral("HOW"),
        QStringLiteral("WHY"),     QStringLiteral("THEY"),  QStringLiteral("THEM"),  QStringLiteral("THEIR"),
        QStringLiteral("THERE"),   QStringLiteral("HERE"),  QStringLiteral("INTO"),  QStringLiteral("OUT"),
        QStringLiteral("ABOUT"),   QStringLiteral("OVER"),  QStringLiteral("UNDER"), QStringLiteral("THAN"),
        QStringLiteral("THEN"),    QStringLiteral("ALSO"),  QStringLiteral("JUST"),  QStringLiteral("MORE"),
        QStringLiteral("VERY"),    QStringLiteral("SOME"),  QStringLiteral("SUCH"),  QStringLiteral("ONLY"),
        QStringLiteral("GETEILT"),
    };
    return words;
}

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
        while (i < n && (WordCloudText::isWordLetter(data[i]) || WordCloudText::isDigit(data[i]))) {
            digit = digit || WordCloudText::isDigit(data[i]);
            ++i;
        }
        const qsizetype length = i - start;
        if (length < WordCloudBuilder::kMinTokenLength || length > WordCloudBuilder::kMaxTokenLength)
            continue;
        if (digit)
            continue;
        const QStringView candidate(data + start, length);
        if (!hasVowel(candidate))
            continue;
        if (WordCloudBuilder::isStopWord(candidate.toString()))
            continue;
        emit(candidate);
    }
}

void addTokens(const QString& upperText, int weight, QHash<QString, int>& weights) {
    forEachToken(upperText, [&](QStringView token) { weights[token.toString()] += weight; });
}

} // namespace word_cloud_builder_detail

bool WordCloudBuilder::isStopWord(const QString& upperWord) {
    return word_cloud_builder_detail::stopWordSet().contains(upperWord);
}

QStringList WordCloudBuilder::tokenize(const QString& upperText) {
    QStringList tokens;
    word_cloud_builder_detail::forEachToken(upperText,
                                            [&](QStringView token) { tokens << token.toString(); });
    return tokens;
}

int WordCloudBuilder::wordAllowance(int tagItems) {
    const int t = std::clamp(tagItems, 0, kMaxItems);
    const int byShare = int(std::floor(t * kWordShare / kTagShare));
    return std::min(byShare, kMaxItems - t);
}

QList<WordFrequency> WordCloudBuilder::build(const std::vector<EntryWithTags>& entries,
                                             bool privateUnlocked) {
    namespace d = word_cloud_builder_detail;
    QHash<QString, int> tagUses;
    QHash<QString, int> wordWeights;
    for (const EntryWithTags& e : entries) {
        for (const QString& name : e.tags) {
            const QString key = TagUtils::normalize(name);
            if (!key.isEmpty())
                ++tagUses[key];
        }
        if (!privateUnlocked && PrivateTag::isPrivate(e.tags))
            continue;
        const QString title = e.entry.title.value_or(QString()).trimmed();
        if (!title.isEmpty())
            d::addTokens(WordCloudText::upperCaseEach(title), kTitleWeight, wordWeights);
        d::addTokens(WordCloudText::upperCaseEach(e.entry.content), kContentWeight, wordWeights);
    }

    QList<WordFrequency> tags;
    tags.reserve(tagUses.size());
    for (auto it = tagUses.cbegin(); it != tagUses.cend(); ++it)
        tags.append({it.key(), kTagWeight * it.value() + wordWeights.value(it.key(), 0), true});
    QList<WordFrequency> words;
    words.reserve(wordWeights.size());
    for (auto it = wordWeights.cbegin(); it != wordWeights.cend(); ++it) {
        if (!tagUses.contains(it.key()))
            words.append({it.key(), it.value(), false});
    }
    std::sort(tags.begin(), tags.end(), d::byWeightThenName);
    std::sort(words.begin(), words.end(), d::byWeightThenName);

    if (tags.isEmpty())
        return words.mid(0, kMaxItems);
    const qsizetype t = std::min<qsizetype>(tags.size(), kMaxItems);
    const qsizetype w = std::min<qsizetype>(words.size(), wordAllowance(int(t)));
    QList<WordFrequency> result = tags.mid(0, t);
    result.append(words.mid(0, w));
    return result;
}

} // namespace velkaris
