#pragma once

// Reads meta tags and the title out of the head of an untrusted web page.
//
// The rules are those of two backtracking patterns over the head, matched in
// document order without regard to case:
//   name first:  <meta [^>]+ (name|property) \s*=\s* ["'] [^"']+ ["'] [^>]* content \s*=\s* ["'] [^"']+ ["']
//   value first: <meta [^>]+ content \s*=\s* ["'] [^"']+ ["'] [^>]* (name|property) \s*=\s* ["'] [^"']+ ["']
//   title:       <title[^>]*>([^<]+)</title>
// Both quantifiers before an attribute are greedy, so inside one tag the last
// attribute that can complete the match is taken. A regular expression engine
// needs time cubic in the length of a head made of unterminated "<meta" runs;
// this scanner gives the same matches in time linear in the head's length.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace velkaris {

class HtmlMetaScanner {
public:
    // The head: the text up to and including the first "</head>" (any case);
    // without one, the first 65536 characters.
    static constexpr qsizetype kHeadLimitWithoutClosingTag = 65536;
    static QStringView headSlice(QStringView html);

    struct MetaMatch {
        QString name;  // as written
        QString value; // as written, not cleaned
    };
    enum class Order { nameFirst, valueFirst };
    // Every match of the pattern of `order` in `head`, in document order.
    static std::vector<MetaMatch> scan(QStringView head, Order order);

    // The cleaned value of the first match (name-first matches, then only when
    // those give nothing, value-first ones) whose lower-cased name is one of
    // `names` (lower case). The scans may be passed in when several name sets
    // are looked up in one head.
    static std::optional<QString> metaValue(const std::vector<MetaMatch>& nameFirst,
                                            const std::vector<MetaMatch>& valueFirst,
                                            const QStringList& names);

    // The raw text of the first title element, or none.
    static std::optional<QString> firstTitleText(QStringView head);

    // White-space runs to one blank, the five entities &amp; &quot; &#39;
    // &lt; &gt; decoded (in that order, no others), then trimmed.
    static QString cleanText(const QString& text);

    // ECMAScript's white space: what "\s" means in the patterns above.
    static bool isPatternSpace(QChar c);
};

} // namespace velkaris
