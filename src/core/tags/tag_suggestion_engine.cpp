/*
 * Mines tags from an entry's title, description, body, keywords and link path by adding up weights
 * per occurrence. One score table is filled source by source, the user's catalog then replaces and
 * raises candidates, and those that reach the strong threshold are ranked behind the pinned tags.
 * If room is left, body words and, for content-first requests, path words are appended without
 * scoring. The e-mail variant runs the same scoring on sender and subject, then makes its own
 * stricter pass over the body. Word sets and patterns are built once and only read afterwards.
 */
#include "core/tags/tag_suggestion_engine.h"

#include "core/entry/metadata_block.h"
#include "core/tags/tag_candidate_filter.h"
#include "core/tags/tag_catalog_matcher.h"
#include "core/tags/tag_normalizer.h"
#include "shared/utils/unicode_trim.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

namespace {

// The words must be written in upper case, since they are compared with upper-cased text. UTF-8
// decoding matters for entries with umlauts such as MÄRZ.
QSet<QString> wordSet(std::initializer_list<const char*> words) {
    QSet<QString> set;
    for (const char* w : words)
        set.insert(QString::fromUtf8(w));
    return set;
}

// Words that say nothing about a topic (dates, page furniture, mail chrome).
// Never scored from titles, descriptions, bodies or paths; a pinned tag, a
// keyword phrase or a catalog form may still be one.
const QSet<QString>& genericWords() {
    static const QSet<QString> words = wordSet({
        "WEEKLY",
        "DAILY",
        "MONTHLY",
        "YEARLY",
        "TODAY",
        "TOMORROW",
        "YESTERDAY",
        "MONDAY",
        "TUESDAY",
        "WEDNESDAY",
        "THURSDAY",
        "FRIDAY",
        "SATURDAY",
        "SUNDAY",
        "MONTAG",
        "DIENSTAG",
        "MITTWOCH",
        "DONNERSTAG",
        "FREITAG",
        "SAMSTAG",
        "SONNTAG",
        "JANUARY",
        "FEBRUARY",
        "MARCH",
        "APRIL",
        "MAY",
        "JUNE",
        "JULY",
        "AUGUST",
        "SEPTEMBER",
        "OCTOBER",
        "NOVEMBER",
        "DECEMBER",
        "JANUAR",
        "FEBRUAR",
        "MÄRZ",
        "MAI",
        "JUNI",
        "JULI",
        "OKTOBER",
        "DEZEMBER",
        "HEUTE",
        "MORGEN",
        "GESTERN",
        "ARTICLE",
        "ARTIKEL",
        "BEITRAG",
        "BLOG",
        "GUIDE",
        "LEITFADEN",
        "TUTORIAL",
        "INTRODUCTION",
        "EINLEITUNG",
        "OVERVIEW",
        "ÜBERSICHT",
        "SUMMARY",
        "ZUSAMMENFASSUNG",
        "ORIGINAL",
        "NEU",
        "NEW",
        "BEST",
        "BESTE",
        "TOP",
        "FREE",
        "GRATIS",
        "SIMPLE",
        "EINFACH",
        "SCHNELL",
        "QUICK",
        "EASY",
        "VIDEO",
        "WATCH",
        "READ",
        "CLICK",
        "SHARE",
        "LINK",
        "NOTES",
        "NOTIZ",
        "NOTIZEN",
        "TASKS",
        "AUFGABEN",
        "THINGS",
        "STUFF",
        "UPDATED",
        "UPDATE",
        "VERSION",
        "KLASSIKER",
        "PERFEKT",
        "PERFEKTEN",
        "GENUSS",
        "PARTY",
        "WOCHE",
        "WEEK",
        "MONTH",
        "MONAT",
        "JAHR",
        "YEAR",
        "HIER",
        "DORT",
        "ALLES",
        "EVERYTHING",
        "SOMETHING",
        "ETWAS",
        "VIELE",
        "MANY",
        "MOST",
        "MEISTE",
        "WENIGE",
        "FEW",
        "GUTE",
        "GUTEN",
        "GROSSEN",
        "KLEINEN",
        "KLEINE",
        "GROSSE",
        "EMAIL",
        "MAIL",
        "INBOX",
        "FORWARD",
        "FORWARDED",
        "WEITERGELEITET",
        "MESSAGE",
        "NACHRICHT",
        "REPLY",
        "REPLIED",
        "ANTWORT",
        "SENT",
        "GESENDET",
        "RECEIVED",
        "EMPFANGEN",
        "SUBJECT",
        "BETREFF",
        "ATTACHMENT",
        "ANHANG",
        "HELLO",
        "THANKS",
        "THANK",
        "DANKE",
        "REGARDS",
        "GRUSS",
        "GRÜSSE",
        "TEAM",
        "INFO",
        "CONTACT",
        "KONTAKT",
        "SUPPORT",
        "SERVICE",
        "ACCOUNT",
        "KONTO",
        "USER",
        "NUTZER",
        "ADMIN",
        "SYSTEM",
        "NOTIFICATION",
        "BENACHRICHTIGUNG",
        "REMINDER",
        "ERINNERUNG",
        "INVITE",
        "EINLADUNG",
        "MEETING",
        "CALL",
        "FOLLOW",
        "SUBSCRIBE",
        "NEWSLETTER",
        "UNSUBSCRIBE",
        "ABMELDEN",
        "OPEN",
        "VIEW",
        "SEE",
        "LOOK",
        "CHECK",
        "PLEASE",
        "BITTE",
        "DEAR",
        "LIEBE",
        "LIEBER",
        "HALLO",
        "HI",
        "HEY",
        "IGNORED",
        "UNTITLED",
        "DEFAULT",
        "TRASH",
        "DRAFT",
    });
    return words;
}

// Parts of web paths that name the site's machinery, not the page's subject.
const QSet<QString>& pathNoiseWords() {
    static const QSet<QString> words = wordSet({
        "WATCH", "EMBED",  "SHARE",    "API",        "WWW",     "INDEX", "PAGE",   "POST",
        "TAG",   "TAGS",   "CATEGORY", "CATEGORIES", "ARCHIVE", "FEED",  "RSS",    "JSON",
        "XML",   "STATIC", "ASSETS",   "CDN",        "SRC",     "REF",   "ID",     "HTML",
        "PHP",   "ASPX",   "ARTICLE",  "ARTICLES",   "BLOG",    "NEWS",  "STATUS",
    });
    return words;
}

struct SenderDomain {
    const char* domain;
    const char* tag;
};

// Checked in order; a sender matches a row on the domain itself or any
// subdomain of it.
constexpr SenderDomain kKnownSenderDomains[] = {
    {"github.com", "GITHUB"},
    {"gitlab.com", "GITLAB"},
    {"stackoverflow.com", "STACKOVERFLOW"},
    {"stackexchange.com", "STACKOVERFLOW"},
    {"news.ycombinator.com", "HN"},
    {"reddit.com", "REDDIT"},
    {"medium.com", "MEDIUM"},
    {"substack.com", "SUBSTACK"},
    {"youtube.com", "YOUTUBE"},
    {"youtu.be", "YOUTUBE"},
    {"twitter.com", "TWITTER"},
    {"x.com", "TWITTER"},
    {"linkedin.com", "LINKEDIN"},
    {"notion.so", "NOTION"},
    {"figma.com", "FIGMA"},
    {"jira.atlassian.com", "JIRA"},
    {"atlassian.net", "JIRA"},
};

// Weights of the sources. A candidate counts as strong, and is ranked at all,
// from 3.5: one description word (4.0) is enough, a single short body word
// (0.8) is not.
constexpr double kPinnedWeight = 9.0;
// Enough on its own to make a phrase strong, even one that is a generic word.
constexpr double kKeywordWeight = 6.0;
constexpr double kTitleWeight = 8.0;
// Given once per title word, however often it occurs: one occurrence ends at 8 + 3 = 11, two at 16
// + 3 = 19.
constexpr double kTitleBonus = 3.0;
constexpr double kDescriptionWeight = 4.0;
constexpr double kDescriptionWeightContentFirst = 6.0;
// Multiplied by 1 or 2 depending on word length. A word of six or seven letters needs five
// occurrences to be strong (4.0, as four give 3.2), a longer one three (4.8).
constexpr double kBodyFactor = 0.8;
// Here a word of eight letters is strong at once (5.0), a shorter one at its second occurrence.
constexpr double kBodyFactorContentFirst = 2.5;
constexpr double kPathWeight = 4.0;
// Too little alone, but it tips a word the body has once: 2.5 + 1.5 = 4.0.
constexpr double kPathWeightContentFirst = 1.5;
constexpr double kStrongScore = 3.5;
constexpr double kExactCatalogBonus = 5.0;
// The smallest amount ever added to a candidate is 0.8, so even a single short body word reaches
// 3.8 and is ranked once it matches the catalog.
constexpr double kSimilarCatalogBonus = 3.0;
// How much of the body is scored; the distinctive-word pass reads it all.
constexpr qsizetype kBodyScoreChars = 800;
constexpr qsizetype kBodyScoreCharsContentFirst = 2000;
// Body words shorter than this count only when the title has them too.
constexpr qsizetype kMinBodyWordLength = 6;
// From this length on a body word counts double.
constexpr qsizetype kLongBodyWordLength = 8;
// Leaves one place for the fixed EMAIL tag within the limit of five below.
constexpr int kEmailMaxMined = 4;
constexpr int kEmailMaxTags = 5;
constexpr qsizetype kEmailBodyWordLength = 8;

// An insertion-ordered map from tag to score; a removed tag leaves a hole that
// iteration skips.
class ScoreTable {
public:
    // The first call for a tag fixes its place in the iteration order, which later decides ties in
    // the ranking.
    void add(const QString& tag, double amount) {
        const auto it = m_index.constFind(tag);
        if (it != m_index.cend()) {
            m_rows[static_cast<size_t>(*it)].second += amount;
        } else {
            m_index.insert(tag, static_cast<qsizetype>(m_rows.size()));
            m_rows.emplace_back(tag, amount);
        }
    }
    void set(const QString& tag, double value) {
        const auto it = m_index.constFind(tag);
        if (it != m_index.cend())
            m_rows[static_cast<size_t>(*it)].second = value;
        else
            add(tag, value);
    }
    std::optional<double> value(const QString& tag) const {
        const auto it = m_index.constFind(tag);
        if (it == m_index.cend())
            return std::nullopt;
        return m_rows[static_cast<size_t>(*it)].second;
    }
    void remove(const QString& tag) {
        const auto it = m_index.constFind(tag);
        if (it == m_index.cend())
            return;
        // The position must be noted before the erase, which invalidates the iterator. The row
        // itself stays, because the index holds positions that would shift if it were taken out. A
        // tag added again later gets a new row at the end.
        m_removed.insert(*it);
        m_index.erase(it);
    }
    template <class F> void forEach(F&& f) const {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!m_removed.contains(static_cast<qsizetype>(i)))
                f(m_rows[i].first, m_rows[i].second);
        }
    }
    // Counts the scores as they stand now, so the answer depends on which sources have been added
    // so far.
    int strongCount() const {
        int n = 0;
        forEach([&](const QString&, double v) { n += v >= kStrongScore ? 1 : 0; });
        return n;
    }

private:
    std::vector<std::pair<QString, double>> m_rows;
    QHash<QString, qsizetype> m_index;
    QSet<qsizetype> m_removed;
};

// Keeps title words unique and in the order they were first seen, with a hashed look-up for the
// body passes.
class OrderedSet {
public:
    bool insert(const QString& s) {
        if (m_set.contains(s))
            return false;
        m_set.insert(s);
        m_list.append(s);
        return true;
    }
    bool contains(const QString& s) const { return m_set.contains(s); }
    const QStringList& list() const { return m_list; }

private:
    QSet<QString> m_set;
    QStringList m_list;
};

// Digits belong to a token although no tag may hold one: WEB3 stays one piece and is dropped
// later, where splitting it would leave WEB as a false word.
bool isTokenChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'Ä' || c == u'Ö' || c == u'Ü' ||
           c == u'ß';
}

// The hyphen is among the marks, so hyphenated words are mined as separate parts.
bool isMarkdownNoise(char16_t c) {
    switch (c) {
    case u'#':
    case u'*':
    case u'_':
    case u'`':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'>':
    case u'|':
    case u'~':
    case u'-':
        return true;
    default:
        return false;
    }
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// An empty text does not count as digits.
bool isAllDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return isAsciiDigit(c.unicode()); });
}

QString upperTrimmed(const QString& word) {
    return UnicodeTrim::trimmedView(word).toString().toUpper();
}

// The pinned tags normalised (repeats among them kept), then each ranked tag
// not yet listed, cut to the limit.
QStringList finalizeTags(const QStringList& ranked, const QStringList& pinned, int limit) {
    QStringList out;
    for (const QString& p : pinned) {
        QString n = TagNormalizer::normalize(p);
        if (!n.isEmpty())
            out.append(std::move(n));
    }
    for (const QString& r : ranked) {
        // Works by plain comparison because ranked tags are trimmed and upper-cased just like the
        // pinned ones.
        if (!out.contains(r))
            out.append(r);
    }
    // Pinned tags stand first, so the cut takes ranked tags before them; with more pinned tags
    // than the limit, the last of those go too. A negative limit gives an empty list.
    if (out.size() > limit)
        out.resize(std::max(limit, 0));
    return out;
}

// While the list is short, further long body words from the whole body.
QStringList appendDistinctiveBodyTags(QStringList list, const QString& body, const OrderedSet& titleTokens,
                                      int limit) {
    if (body.isEmpty() || list.size() >= limit)
        return list;
    QStringList taken;
    // Words come in text order and a single occurrence is enough, unlike in the scored pass.
    TagSuggestionEngine::tokenize(body, 4, [&](const QString& word) {
        const QString t = upperTrimmed(word);
        if (!TagCandidateFilter::isMeaningfulNormal(t))
            return true;
        if (genericWords().contains(t))
            return true;
        if (t.size() < kMinBodyWordLength && !titleTokens.contains(t))
            return true;
        if (list.contains(t) || taken.contains(t))
            return true;
        taken.append(t);
        // Returning false ends the scan, so a long body is read only until the list is full.
        return list.size() + taken.size() < limit;
    });
    return list + taken;
}

// Applies the limit to words that the weak path weight may have kept out of the ranking. Repeats
// are dropped here because the path tokenizer returns them.
QStringList appendPathSupplementTags(QStringList list, bool contentFirst, int limit,
                                     const QStringList& segments) {
    if (!contentFirst || list.size() >= limit)
        return list;
    QStringList taken;
    for (const QString& word : TagSuggestionEngine::tokenizePathSegments(segments)) {
        if (list.size() + taken.size() >= limit)
            break;
        if (list.contains(word) || taken.contains(word))
            continue;
        taken.append(word);
    }
    return list + taken;
}

// Moves the scores of candidates with a catalog relative onto the catalog's form and adds the
// bonus. With KATZE in the catalog and only KATZEN scored, at 0.8, KATZEN goes and KATZE enters
// with 0.8 + 3.0 = 3.8. Candidates without a relative keep their score.
void boostExistingCatalog(ScoreTable& scores, const QStringList& catalog) {
    const TagCatalogMatcher matcher = TagCatalogMatcher::fromTags(catalog);
    // Results are gathered aside and written back after the loop, since adding rows to `scores`
    // during its own iteration could move the rows the callback refers to.
    ScoreTable boosted;
    QStringList replaced;
    scores.forEach([&](const QString& k, double v) {
        const TagResolution r = matcher.resolve(k);
        if (r.kind == TagMatchKind::novel)
            return;
        const QString& c = r.tag;
        const double prior = boosted.value(c).value_or(scores.value(c).value_or(0.0));
        boosted.set(c,
                    prior + v + (r.kind == TagMatchKind::exact ? kExactCatalogBonus : kSimilarCatalogBonus));
        // Such a tag is not in the catalog itself, otherwise it would have matched exactly. So
        // removing it below can never take away a form that others were mapped to.
        if (c != k)
            replaced.append(k);
    });
    for (const QString& k : std::as_const(replaced))
        scores.remove(k);
    boosted.forEach([&](const QString& c, double v) { scores.set(c, v); });
}

} // namespace

// Compares exactly, so the word must already be trimmed and upper-cased.
bool TagSuggestionEngine::isGenericWord(const QString& word) {
    return genericWords().contains(word);
}

// Turns stored markdown into plain running text for the tokenizer, using only the body part of the
// split. Text that is empty or only white space gives an empty string.
QString TagSuggestionEngine::prepareMiningText(const QString& text, bool stripEmailQuotes) {
    const QStringView trimmed = UnicodeTrim::trimmedView(text);
    if (trimmed.isEmpty())
        return QString();
    QString body = MetadataBlock::split(trimmed.toString()).body;

    // Has to run before the marks are blanked: the quote sign is one of them, and line breaks are
    // lost there too, after which quoted lines could no longer be told apart.
    if (stripEmailQuotes) {
        QString kept;
        kept.reserve(body.size());
        bool first = true;
        for (QStringView line : QStringView(body).split(u'\n')) {
            if (UnicodeTrim::trimmedStart(line).startsWith(u'>'))
                continue;
            if (!first)
                kept.append(u'\n');
            kept.append(line);
            first = false;
        }
        body = std::move(kept);
    }

    // Markdown marks become blanks, then every run of white space one blank.
    QString out;
    out.reserve(body.size());
    bool pendingBlank = false;
    for (QChar ch : std::as_const(body)) {
        const char16_t c = ch.unicode();
        if (isMarkdownNoise(c) || UnicodeTrim::isPatternSpace(c)) {
            pendingBlank = true;
            continue;
        }
        // The blank is written only once a visible character follows, so none is left at either
        // end: `**Big** news` becomes `Big news`.
        if (pendingBlank && !out.isEmpty())
            out.append(u' ');
        pendingBlank = false;
        out.append(ch);
    }
    return UnicodeTrim::trimmed(out);
}

// Calls `visit` for each fitting word in text order, repeats included, until it returns false. The
// word tests are applied here already, so stop words and words with digits never reach the
// callback.
void TagSuggestionEngine::tokenize(const QString& text, qsizetype leastLength,
                                   const std::function<bool(const QString&)>& visit) {
    if (UnicodeTrim::trimmedView(text).isEmpty())
        return;
    // Lengths are measured after this step, which may lengthen a word: ß becomes SS, so Straße
    // counts as seven letters.
    const QString upper = text.toUpper();
    const qsizetype n = upper.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && !isTokenChar(upper[i].unicode()))
            ++i;
        const qsizetype start = i;
        while (i < n && isTokenChar(upper[i].unicode()))
            ++i;
        const qsizetype length = i - start;
        // A run of the wrong length is skipped whole, not cut to fit. The zero case arises when
        // the text ends in separators.
        if (length == 0 || length < leastLength || length > TagCandidateFilter::kMaxLength)
            continue;
        const QString piece = upper.sliced(start, length);
        if (!TagCandidateFilter::isMeaningfulNormal(piece))
            continue;
        if (!visit(piece))
            return;
    }
}

// Tells generated identifiers from words by their characters alone. Text under eight characters is
// never taken for one, and from eight on, hex digits and hyphens alone are enough, so a date such
// as 2024-01-15 counts as well.
bool TagSuggestionEngine::looksLikeOpaqueSlug(QStringView text) {
    const QStringView t = UnicodeTrim::trimmedView(text);
    if (t.size() < 8)
        return false;
    // A hash or a UUID.
    const bool hexOrDash = std::all_of(t.begin(), t.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-';
    });
    if (hexOrDash)
        return true;
    // A generated id: ten or more letters and digits with a digit among them.
    if (t.size() < 10)
        return false;
    bool hasDigit = false;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // A hyphen or any other sign ends the test, so a readable slug like top-10-laptops passes
        // despite its digits, while windows2024 is taken for an id.
        if (!letter && !isAsciiDigit(c))
            return false;
        hasDigit = hasDigit || isAsciiDigit(c);
    }
    return hasDigit;
}

// Splits path segments into words fit for tags, in path order and with repeats, which in scoring
// add their weight each time. From top-10-laptops.html only LAPTOPS is left: the ending is cut,
// TOP is generic and 10 has no letters.
QStringList TagSuggestionEngine::tokenizePathSegments(const QStringList& segments) {
    static const QRegularExpression fileEnding(QStringLiteral("\\.(html?|php|aspx?)\\z"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression wordSeparator(QStringLiteral("[-_]+"));
    QStringList out;
    for (const QString& raw : segments) {
        QString segment = raw;
        // The pattern is anchored to the very end, so dots elsewhere in the segment stay.
        segment.remove(fileEnding);
        segment = UnicodeTrim::trimmed(segment);
        // Two characters or fewer, such as a language code, are dropped along with plain numbers.
        if (segment.isEmpty() || isAllDigits(segment) || segment.size() <= 2)
            continue;
        // The whole segment is tested before splitting, because the groups of a UUID are too short
        // to be recognised one by one and a group like beef would pass as a word.
        if (looksLikeOpaqueSlug(segment))
            continue;
        for (const QString& part : segment.split(wordSeparator)) {
            // Catches an id hung onto a readable slug; the other parts are still used.
            if (looksLikeOpaqueSlug(part))
                continue;
            const QString t = upperTrimmed(part);
            if (pathNoiseWords().contains(t))
                continue;
            if (TagCandidateFilter::isMeaningfulNormal(t) && !genericWords().contains(t))
                out.append(t);
        }
    }
    return out;
}

// Returns one tag or none. What follows the last @ is compared as it stands apart from case, so
// the address must come without a display name or angle brackets.
QStringList TagSuggestionEngine::knownSenderTags(const QString& fromAddress) {
    const qsizetype at = fromAddress.lastIndexOf(u'@');
    if (at < 0)
        return {};
    const QString domain = fromAddress.sliced(at + 1).toLower();
    for (const SenderDomain& row : kKnownSenderDomains) {
        const QString d = QString::fromLatin1(row.domain);
        // The added dot limits the match to true subdomains; without it every domain that merely
        // ends in x.com would be tagged TWITTER.
        if (domain == d || domain.endsWith(QLatin1Char('.') + d))
            return {QString::fromLatin1(row.tag)};
    }
    return {};
}

// The order of the steps matters: the body and path steps look at how many strong candidates there
// are so far, short body words need the title words, and the catalog must come last before ranking
// so that it sees complete scores.
QStringList TagSuggestionEngine::suggest(const TagSuggestionRequest& request) {
    const bool cf = request.contentFirst;
    ScoreTable scores;
    OrderedSet titleTokens;

    // Trims and upper-cases, so the same word from different sources adds up in one row. Only
    // title words are tracked, for the bonus and for the body's length rule.
    const auto addToken = [&](const QString& word, double amount, bool allowGeneric, bool trackTitle) {
        const QString t = upperTrimmed(word);
        if (!TagCandidateFilter::isMeaningfulNormal(t))
            return;
        if (!allowGeneric && genericWords().contains(t))
            return;
        scores.add(t, amount);
        if (trackTitle)
            titleTokens.insert(t);
    };

    for (const QString& pinned : request.pinnedTags) {
        const QString t = upperTrimmed(pinned);
        // Pinned tags skip the word tests and may hold digits or blanks. They are scored so that
        // they count as strong and can meet the catalog; their place in the result is secured
        // separately at the end.
        if (!t.isEmpty())
            scores.add(t, kPinnedWeight);
    }
    // Whole phrases: a phrase with a blank or a digit fails the word test.
    for (const QString& phrase : request.keywordList)
        addToken(phrase, kKeywordWeight, true, false);
    tokenize(request.title, 3, [&](const QString& w) {
        addToken(w, kTitleWeight, false, true);
        return true;
    });

    const QString description = prepareMiningText(request.description);
    if (!description.isEmpty()) {
        tokenize(description, 4, [&](const QString& w) {
            addToken(w, cf ? kDescriptionWeightContentFirst : kDescriptionWeight, false, false);
            return true;
        });
    }

    const QString body = prepareMiningText(request.content, true);
    // Without a content-first source the body only fills in when title and
    // description gave fewer than three strong candidates.
    if (!body.isEmpty() && (cf || scores.strongCount() < 3)) {
        const QString head =
            body.first(std::min(body.size(), cf ? kBodyScoreCharsContentFirst : kBodyScoreChars));
        tokenize(head, 4, [&](const QString& w) {
            const QString t = upperTrimmed(w);
            if (!TagCandidateFilter::isMeaningfulNormal(t) || genericWords().contains(t))
                return true;
            // A short word is trusted only with the title's backing: a five-letter word counts if
            // the title has it too.
            if (t.size() < kMinBodyWordLength && !titleTokens.contains(t))
                return true;
            scores.add(t, (t.size() < kLongBodyWordLength ? 1.0 : 2.0) *
                              (cf ? kBodyFactorContentFirst : kBodyFactor));
            return true;
        });
    }

    // A content-first request that already has enough strong candidates leaves the path out;
    // otherwise it is always scored.
    if (!(cf && scores.strongCount() >= request.maxTags)) {
        for (const QString& w : tokenizePathSegments(request.pathSegments))
            addToken(w, cf ? kPathWeightContentFirst : kPathWeight, false, false);
    }

    // Comes after the strong counts above, so the bonus does not affect which sources are read.
    for (const QString& t : titleTokens.list()) {
        if (scores.value(t).value_or(0.0) >= kTitleWeight)
            scores.add(t, kTitleBonus);
    }

    // Done before the threshold is applied, so that a weak candidate the catalog knows can still
    // be ranked.
    if (!request.existingCatalog.isEmpty())
        boostExistingCatalog(scores, request.existingCatalog);

    std::vector<std::pair<QString, double>> strong;
    scores.forEach([&](const QString& t, double v) {
        if (v >= kStrongScore)
            strong.emplace_back(t, v);
    });
    // Highest score first, then the longer tag; remaining ties keep the order in which tags
    // entered the table, which the stable sort preserves.
    std::stable_sort(strong.begin(), strong.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first.size() > b.first.size();
    });
    QStringList ranked;
    ranked.reserve(static_cast<qsizetype>(strong.size()));
    for (const auto& [t, v] : strong)
        ranked.append(t);

    // Pinned tags go in as given, not in their catalog form, and lead whatever their score.
    QStringList result = finalizeTags(ranked, request.pinnedTags, request.maxTags);
    // Gets the whole prepared body, even when its words were not scored above because the title
    // and description sufficed.
    result = appendDistinctiveBodyTags(std::move(result), body, titleTokens, request.maxTags);
    return appendPathSupplementTags(std::move(result), cf, request.maxTags, request.pathSegments);
}

// The result always starts with EMAIL, followed by the sender's tag if the domain is known, then
// subject words, then body words. A GitHub sender with the subject "Login broken on mobile" gives
// EMAIL, GITHUB, BROKEN and MOBILE, as LOGIN is a stop word, which leaves one place for a long
// body word.
QStringList TagSuggestionEngine::suggestForEmail(const QString& content, const QString& fromAddress,
                                                 const QString& subject) {
    const QStringList senderTags = knownSenderTags(fromAddress);
    QSet<QString> subjectWords;
    tokenize(subject, 3, [&](const QString& w) {
        subjectWords.insert(TagNormalizer::normalize(w));
        return true;
    });

    // The content is not put into the request, so the general body rules do not run on it; the
    // pass below applies its own.
    TagSuggestionRequest request;
    request.pinnedTags = senderTags;
    request.title = subject;
    request.maxTags = kEmailMaxMined;
    QStringList r = suggest(request);

    // With the places already filled the body is not prepared at all.
    const QString prepared = r.size() < kEmailMaxMined ? prepareMiningText(content, true) : QString();
    if (!prepared.isEmpty()) {
        QStringList taken;
        tokenize(prepared, 5, [&](const QString& w) {
            const QString t = upperTrimmed(w);
            if (!TagCandidateFilter::isMeaningfulNormal(t) || genericWords().contains(t))
                return true;
            // Without the subject's backing a body word needs eight letters here, against six in
            // the general pass.
            if (!subjectWords.contains(t) && t.size() < kEmailBodyWordLength)
                return true;
            if (r.contains(t) || taken.contains(t))
                return true;
            taken.append(t);
            return r.size() + taken.size() < kEmailMaxMined;
        });
        // The sender tags are already at the front of `r`; passing them again keeps them there and
        // does not list them twice.
        r = finalizeTags(r + taken, senderTags, kEmailMaxMined);
    }

    QStringList out{QStringLiteral("EMAIL")};
    for (const QString& tag : std::as_const(r)) {
        const QString t = upperTrimmed(tag);
        // Also drops repeats among the sender tags and a further EMAIL, since the list begins with
        // it.
        if (t.isEmpty() || out.contains(t))
            continue;
        out.append(t);
    }
    if (out.size() > kEmailMaxTags)
        out.resize(kEmailMaxTags);
    return out;
}

} // namespace velkaris
