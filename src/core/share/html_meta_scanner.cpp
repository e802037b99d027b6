#include "core/share/html_meta_scanner.h"

#include <QSet>

#include <algorithm>

namespace velkaris {

namespace html_meta_scan_detail {

bool startsWithCi(QStringView text, qsizetype at, QLatin1StringView word) {
    if (at < 0 || at + word.size() > text.size())
        return false;
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

// One attribute "<word>\s*=\s*<quote><value><quote>" whose word starts at
// `at`: the value and the position after its closing quote. The value runs to
// the next quote of either kind and must not be empty.
struct ParsedAttribute {
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
    qsizetype end = -1;
    bool ok() const { return end >= 0; }
};

ParsedAttribute parseAttributeAt(QStringView text, qsizetype at, qsizetype wordLength) {
    qsizetype i = at + wordLength;
    const qsizetype n = text.size();
    while (i < n && HtmlMetaScanner::isPatternSpace(text[i]))
        ++i;
    if (i >= n || text[i] != u'=')
        return {};
    ++i;
    while (i < n && HtmlMetaScanner::isPatternSpace(text[i]))
        ++i;
    if (i >= n || !isQuote(text[i]))
        return {};
    ++i;
    const qsizetype valueStart = i;
    while (i < n && !isQuote(text[i]))
        ++i;
    if (i >= n || i == valueStart)
        return {};
    return {valueStart, i, i + 1};
}

// The length of the name attribute's word at `at` ("name" or "property"), or 0.
qsizetype nameWordAt(QStringView text, qsizetype at) {
    if (startsWithCi(text, at, QLatin1StringView("name")))
        return 4;
    if (startsWithCi(text, at, QLatin1StringView("property")))
        return 8;
    return 0;
}

qsizetype contentWordAt(QStringView text, qsizetype at) {
    return startsWithCi(text, at, QLatin1StringView("content")) ? 7 : 0;
}

// The text cut into runs by ">": run r holds the positions whose first ">" at
// or after them is the r-th one (the last run ends at the text's end). A
// "[^>]" quantifier can never leave its run.
class GreaterThanRuns {
public:
    explicit GreaterThanRuns(QStringView text) : m_size(text.size()) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'>')
                m_marks.push_back(i);
        }
    }
    qsizetype count() const { return qsizetype(m_marks.size()) + 1; }
    qsizetype runOf(qsizetype position) const {
        return std::lower_bound(m_marks.begin(), m_marks.end(), position) - m_marks.begin();
    }
    // The position of the run's ">" (or the text's end).
    qsizetype endOf(qsizetype run) const { return run < qsizetype(m_marks.size()) ? m_marks[run] : m_size; }

private:
    qsizetype m_size;
    std::vector<qsizetype> m_marks;
};

using WordAt = qsizetype (*)(QStringView, qsizetype);

// All matches of "<meta [^>]+ FIRST [^>]* SECOND" in document order, where
// FIRST and SECOND are attributes recognised by `firstWord` and `secondWord`.
std::vector<HtmlMetaScanner::MetaMatch> scanMeta(QStringView text, WordAt firstWord, WordAt secondWord,
                                                 bool firstIsName) {
    const GreaterThanRuns runs(text);
    const qsizetype n = text.size();

    // The greedy "[^>]*" before SECOND takes the last SECOND attribute that
    // parses within its run; remember it per run.
    std::vector<qsizetype> lastSecond(size_t(runs.count()), -1);
    std::vector<ParsedAttribute> secondAt;
    secondAt.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype length = secondWord(text, i);
        if (length == 0)
            continue;
        const ParsedAttribute parsed = parseAttributeAt(text, i, length);
        if (!parsed.ok())
            continue;
        secondAt[size_t(i)] = parsed;
        lastSecond[size_t(runs.runOf(i))] = i;
    }

    // The greedy "[^>]+" before FIRST takes the last FIRST attribute of its run
    // that parses and is followed, within the run where its value ends, by a
    // SECOND attribute.
    struct FirstHit {
        qsizetype at = -1;
        ParsedAttribute first;
        qsizetype second = -1;
    };
    std::vector<FirstHit> lastFirst(size_t(runs.count()));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype length = firstWord(text, i);
        if (length == 0)
            continue;
        const ParsedAttribute parsed = parseAttributeAt(text, i, length);
        if (!parsed.ok())
            continue;
        const qsizetype second = lastSecond[size_t(runs.runOf(parsed.end))];
        if (second < parsed.end)
            continue;
        lastFirst[size_t(runs.runOf(i))] = {i, parsed, second};
    }

    std::vector<HtmlMetaScanner::MetaMatch> out;
    qsizetype from = 0;
    while (from < n) {
        const qsizetype start = text.indexOf(QLatin1StringView("<meta"), from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype run = runs.runOf(start + 5);
        const FirstHit& hit = lastFirst[size_t(run)];
        // "[^>]+" needs at least one character between "<meta" and FIRST.
        if (hit.at < start + 6) {
            // A later "<meta" in the same run would need a later FIRST still.
            from = std::max(start + 5, runs.endOf(run));
            continue;
        }
        const ParsedAttribute& second = secondAt[size_t(hit.second)];
        const QString firstValue =
            text.mid(hit.first.valueStart, hit.first.valueEnd - hit.first.valueStart).toString();
        const QString secondValue =
            text.mid(second.valueStart, second.valueEnd - second.valueStart).toString();
        out.push_back(firstIsName ? HtmlMetaScanner::MetaMatch{firstValue, secondValue}
                                  : HtmlMetaScanner::MetaMatch{secondValue, firstValue});
        from = second.end;
    }
    return out;
}

} // namespace html_meta_scan_detail

bool HtmlMetaScanner::isPatternSpace(QChar c) {
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

QStringView HtmlMetaScanner::headSlice(QStringView html) {
    const qsizetype close = html.indexOf(QLatin1StringView("</head>"), 0, Qt::CaseInsensitive);
    if (close >= 0)
        return html.left(close + 7);
    return html.left(std::min(html.size(), kHeadLimitWithoutClosingTag));
}

std::vector<HtmlMetaScanner::MetaMatch> HtmlMetaScanner::scan(QStringView head, Order order) {
    using namespace html_meta_scan_detail;
    return order == Order::nameFirst ? scanMeta(head, nameWordAt, contentWordAt, true)
                                     : scanMeta(head, contentWordAt, nameWordAt, false);
}

std::optional<QString> HtmlMetaScanner::metaValue(const std::vector<MetaMatch>& nameFirst,
                                                  const std::vector<MetaMatch>& valueFirst,
                                                  const QStringList& names) {
    for (const std::vector<MetaMatch>* pass : {&nameFirst, &valueFirst}) {
        for (const MetaMatch& match : *pass) {
            if (names.contains(match.name.toLower()))
                return cleanText(match.value);
        }
    }
    return std::nullopt;
}

std::optional<QString> HtmlMetaScanner::firstTitleText(QStringView head) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = head.indexOf(QLatin1StringView("<title"), from, Qt::CaseInsensitive);
        if (start < 0)
            return std::nullopt;
        // "[^>]*>" ends at the first ">", "([^<]+)" at the next "<".
        const qsizetype close = head.indexOf(u'>', start + 6);
        if (close < 0)
            return std::nullopt; // no later "<title" has a ">" either
        const qsizetype textStart = close + 1;
        const qsizetype textEnd = head.indexOf(u'<', textStart);
        if (textEnd > textStart &&
            html_meta_scan_detail::startsWithCi(head, textEnd, QLatin1StringView("</title>"))) {
            return head.mid(textStart, textEnd - textStart).toString();
        }
        // Every "<title" before this ">" ends its tag here too and fails alike.
        from = close;
    }
}

QString HtmlMetaScanner::cleanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (isPatternSpace(c)) {
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    out.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    out.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    out.replace(QLatin1StringView("&#39;"), QLatin1StringView("'"));
    out.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    out.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    // Trimmed by the same notion of white space (which also covers U+FEFF).
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && isPatternSpace(out[begin]))
        ++begin;
    while (end > begin && isPatternSpace(out[end - 1]))
        --end;
    return out.mid(begin, end - begin);
}

} // namespace velkaris
