/*
 * Decides whether a word is fit to be a tag by a chain of tests on its upper-case normal form. The
 * functions that take whole strings or lists normalise them first and then share one check, while
 * the two that take a view compare the text exactly as given. The only state is a stop word set
 * built on first use.
 */
#include "core/tags/tag_candidate_filter.h"

#include "core/tags/tag_normalizer.h"

namespace velkaris {

namespace {

// Function words of German and English, web address parts and literals that
// carry no topic.
const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "DER",      "DIE",   "DAS",   "UND",   "ODER",  "FÜR",   "MIT",   "VON",   "AUS",     "BEI",
            "ZUM",      "ZUR",   "DEN",   "DES",   "EIN",   "EINE",  "EINER", "EINES", "EINEN",   "IST",
            "SIND",     "WAR",   "WIRD",  "WURDE", "NICHT", "AUCH",  "NUR",   "NOCH",  "ALS",     "WIE",
            "ABER",     "SICH",  "AUF",   "IM",    "INS",   "AM",    "ANS",   "THE",   "AND",     "FOR",
            "WITH",     "FROM",  "THIS",  "THAT",  "ARE",   "WAS",   "HAS",   "HAVE",  "WILL",    "CAN",
            "YOU",      "YOUR",  "OUR",   "ALL",   "BUT",   "NOT",   "WWW",   "HTTP",  "HTTPS",   "COM",
            "ORG",      "NET",   "HTML",  "WHO",   "WHAT",  "WHEN",  "WHERE", "HOW",   "WHY",     "THEY",
            "THEM",     "THEIR", "THERE", "HERE",  "INTO",  "OUT",   "ABOUT", "OVER",  "UNDER",   "THAN",
            "THEN",     "ALSO",  "JUST",  "MORE",  "VERY",  "SOME",  "SUCH",  "ONLY",  "GETEILT", "URL",
            "LINK",     "PAGE",  "POST",  "NEWS",  "HOME",  "INDEX", "LOGIN", "TRUE",  "FALSE",   "NULL",
            "UNDEFINED"};
        QSet<QString> set;
        for (const char* w : list)
            set.insert(QString::fromUtf8(w));
        return set;
    }();
    return words;
}

// Lower-case letters fail, so a word must be upper-cased before it gets here.
bool isTagLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c == u'Ä' || c == u'Ö' || c == u'Ü' || c == u'ß';
}

// Y is no vowel here, so SKY fails for having none.
bool isVowel(char16_t c) {
    switch (c) {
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
        return false;
    }
}

} // namespace

bool TagCandidateFilter::isStopWord(QStringView w) {
    return stopWords().contains(w.toString());
}

bool TagCandidateFilter::isMeaningfulNormal(QStringView w) {
    const qsizetype length = w.size();
    // Also guards the reads of w[0] below against an empty word.
    if (length < kMinLength || length > kMaxLength)
        return false;
    int vowels = 0;
    bool allSame = true;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = w[i].unicode();
        if (!isTagLetter(c))
            return false;
        if (isVowel(c))
            ++vowels;
        if (c != w[0].unicode())
            allSame = false;
    }
    // Needed for three-letter words, which the ratio test below passes over: PDF ends here.
    if (vowels == 0)
        return false;
    if (isStopWord(w))
        return false;
    // Only words with a vowel get this far, so this drops runs such as AAA.
    if (allSame)
        return false;
    // One vowel in five letters at least; three-letter words are exempt.
    if (length >= 4 && vowels * 5 < length)
        return false;
    return true;
}

bool TagCandidateFilter::isMeaningful(const QString& word) {
    return isMeaningfulNormal(TagNormalizer::normalize(word));
}

// Tags are normalised before the look-up, so entries of `keepAlways` match only in normal form.
// Being listed there skips the word tests: WEB3 stays when listed and is dropped for its digit
// otherwise.
QStringList TagCandidateFilter::filter(const QStringList& tags, const QSet<QString>& keepAlways) {
    QStringList out;
    for (const QString& tag : TagNormalizer::normalizeAll(tags)) {
        if (keepAlways.contains(tag) || isMeaningfulNormal(tag))
            out.append(tag);
    }
    return out;
}

} // namespace velkaris
