/*
 * Derives the keys under which spellings of one word meet. A tag is normalised and folded, German
 * endings are cut from the folded form, and a tag without umlauts also gets its English stem. The
 * stemmer is a libstemmer object held per thread, so calls from different threads share nothing
 * that changes.
 */
#include "core/tags/tag_lemma.h"

#include "core/tags/tag_normalizer.h"

#include <libstemmer.h>

#include <array>

namespace velkaris {

namespace {

// German plural endings in the order their keys are added; every ending that
// matches contributes a variant (HÄUSERN gives HAUS and HAUSER).
constexpr std::array<const char16_t*, 8> kGermanPluralSuffixes = {u"ERN", u"EN", u"EM", u"ER",
                                                                  u"ES",  u"E",  u"N",  u"S"};
// Shorter stems are too ambiguous to equate words (BUS must not meet BU...).
constexpr qsizetype kMinGermanStem = 4;
// Applies to the stem that comes out, not to the word that went in.
constexpr qsizetype kMinEnglishStem = 3;

bool hasGermanLetter(const QString& n) {
    for (QChar c : n) {
        const char16_t u = c.unicode();
        if (u == u'Ä' || u == u'Ö' || u == u'Ü' || u == u'ß')
            return true;
    }
    return false;
}

void addKey(QStringList& keys, const QString& key) {
    if (!keys.contains(key))
        keys.append(key);
}

class ThreadStemmer {
public:
    // sb_stemmer_new gives null if it cannot make the stemmer; stem then returns words unchanged.
    ThreadStemmer() : m_stemmer(sb_stemmer_new("english", "UTF_8")) {}
    ~ThreadStemmer() {
        if (m_stemmer)
            sb_stemmer_delete(m_stemmer);
    }
    // The handle is freed in the destructor, so a copy would free it twice.
    ThreadStemmer(const ThreadStemmer&) = delete;
    ThreadStemmer& operator=(const ThreadStemmer&) = delete;

    QString stem(const QString& word) {
        if (!m_stemmer)
            return word;
        const QByteArray utf8 = word.toUtf8();
        const sb_symbol* out = sb_stemmer_stem(
            m_stemmer, reinterpret_cast<const sb_symbol*>(utf8.constData()), static_cast<int>(utf8.size()));
        if (!out)
            return word;
        // The result lies in a buffer the stemmer owns and reuses on the next call, so it is
        // copied out here.
        return QString::fromUtf8(reinterpret_cast<const char*>(out), sb_stemmer_length(m_stemmer));
    }

private:
    sb_stemmer* m_stemmer;
};

} // namespace

QString TagLemma::foldUmlauts(const QString& text) {
    if (!hasGermanLetter(text))
        return text;
    QString out = text;
    out.replace(u'Ä', u'A')
        .replace(u'Ö', u'O')
        .replace(u'Ü', u'U')
        .replace(QStringLiteral("ß"), QStringLiteral("SS"));
    return out;
}

QString TagLemma::englishStem(const QString& lowerWord) {
    // A stemmer keeps working state during a call and must not be used by two threads at once.
    thread_local ThreadStemmer stemmer;
    return stemmer.stem(lowerWord);
}

QStringList TagLemma::keysFor(const QString& tag) {
    const QString n = TagNormalizer::normalize(tag);
    QStringList keys;
    if (n.isEmpty())
        return keys;
    addKey(keys, n);
    const QString folded = foldUmlauts(n);
    addKey(keys, folded);

    // Singular candidates come from the folded form, so folding them again
    // changes nothing.
    for (const char16_t* suffix : kGermanPluralSuffixes) {
        const QStringView s(suffix);
        // Each ending is tried on the same folded form, not on the last result. KATZEN gives KATZ
        // and KATZE, while TAGE gives nothing, since TAG has only three letters.
        if (folded.endsWith(s) && folded.size() - s.size() >= kMinGermanStem) {
            addKey(keys, folded.first(folded.size() - s.size()));
        }
    }

    if (!hasGermanLetter(n)) {
        // The stemmer expects lower case; the stem is raised again below so that it can equal the
        // other keys.
        const QString stem = englishStem(n.toLower());
        if (stem.size() >= kMinEnglishStem)
            addKey(keys, stem.toUpper());
    }
    return keys;
}

} // namespace velkaris
