/*
 * Checks a hand-written scanner for meta tags and titles against regular expressions that define
 * the expected result. Both sides are reduced to lists of name and value pairs, so that random
 * texts can be compared directly, in both attribute orders. Further tests with fixed texts pin
 * down the greedy choice among attributes, where the head is cut, and how text is cleaned. A
 * change to the scanner's matching has to keep agreeing with the patterns, including on malformed
 * markup.
 */
#include "core/share/html_meta_scanner.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

using velkaris::HtmlMetaScanner;

namespace {

// The patterns the scanner stands in for, run by a backtracking engine.
const QString kSpace =
    QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                   "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
// Captures a value of at least one character that ends at the first quote of either kind, so the
// opening and closing quotes may differ. The value may hold a ">", which is how a match can run
// across tags.
const QString kAttrValue = QStringLiteral("%1*=%1*[\"']([^\"']+)[\"']").arg(kSpace);

// The first greedy part runs up to the next ">" and then gives characters back until the rest
// fits, so the last usable attribute is tried first. The two orders need separate patterns because
// one pattern fixes which attribute comes first.
QRegularExpression referencePattern(bool nameFirst) {
    const QString name = QStringLiteral("(?:name|property)") + kAttrValue;
    const QString content = QStringLiteral("content") + kAttrValue;
    return QRegularExpression(QStringLiteral("<meta[^>]+") + (nameFirst ? name : content) +
                                  QStringLiteral("[^>]*") + (nameFirst ? content : name),
                              QRegularExpression::CaseInsensitiveOption);
}

std::vector<std::pair<QString, QString>> referenceMatches(const QString& text, bool nameFirst) {
    std::vector<std::pair<QString, QString>> out;
    auto it = referencePattern(nameFirst).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 1 is whichever attribute the pattern puts first, so the groups are swapped for the
        // value-first order and the pair is name, value in both cases.
        out.emplace_back(nameFirst ? m.captured(1) : m.captured(2),
                         nameFirst ? m.captured(2) : m.captured(1));
    }
    return out;
}

std::vector<std::pair<QString, QString>> scannerMatches(const QString& text, bool nameFirst) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& m : HtmlMetaScanner::scan(text, nameFirst ? HtmlMetaScanner::Order::nameFirst
                                                               : HtmlMetaScanner::Order::valueFirst)) {
        out.emplace_back(m.name, m.value);
    }
    return out;
}

// The title needs at least one character and no "<" before its closing tag: an empty title gives
// no result, not an empty string.
std::optional<QString> referenceTitle(const QString& text) {
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]+)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = title.match(text);
    return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
}

} // namespace

// Random heads built from the pieces that steer the patterns (stray quotes and
// ">", attributes without values, several attributes per tag, matches that run
// across tags) give the same matches as the patterns, in the same order.
TEST(HtmlMetaScannerTest, MatchesWhatTheBacktrackingPatternsMatch) {
    const QStringList pieces = {"<meta",
                                "<META",
                                " ",
                                "\n",
                                "\u00a0",
                                "name",
                                "NAME",
                                "property",
                                "content",
                                "Content",
                                "=",
                                " = ",
                                "\"",
                                "'",
                                ">",
                                "og:title",
                                "description",
                                "x",
                                "a b",
                                "<title",
                                "</title>",
                                "<",
                                "data-",
                                "<title>",
                                "T",
                                "name=\"og:title\"",
                                " content=\"v\"",
                                "property='description'",
                                " content='x y'",
                                "<meta name=\"d\""};
    // The fixed seed produces the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        // The bound is exclusive, so a text has between 1 and 40 pieces.
        const int length = 1 + int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            text += pieces[int(random.bounded(pieces.size()))];
        for (const bool nameFirst : {true, false}) {
            // Stops at the first difference and prints the text that caused it.
            ASSERT_EQ(scannerMatches(text, nameFirst), referenceMatches(text, nameFirst))
                << (nameFirst ? "name first: " : "value first: ") << text.toStdString();
        }
        ASSERT_EQ(HtmlMetaScanner::firstTitleText(text), referenceTitle(text)) << text.toStdString();
    }
}

TEST(HtmlMetaScannerTest, TagsInsideOneElementFollowTheGreedyReading) {
    // The last attribute that completes a match wins within one tag.
    const QString text = QStringLiteral(R"(<meta property="og:title" name="other" content="V">)"
                                        R"(<meta name="a" content="1" content="2">)");
    // In the first tag the search backs up from the ">" and meets name="other" before
    // property="og:title". In the second, the greedy gap between the attributes skips content="1"
    // and settles on content="2".
    const auto matches = scannerMatches(text, true);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], std::make_pair(QStringLiteral("other"), QStringLiteral("V")));
    EXPECT_EQ(matches[1], std::make_pair(QStringLiteral("a"), QStringLiteral("2")));
    EXPECT_EQ(matches, referenceMatches(text, true));
}

TEST(HtmlMetaScannerTest, HeadEndsAtTheClosingTagOrTheLimit) {
    // The closing tag is found whatever its case and belongs to the slice.
    EXPECT_EQ(HtmlMetaScanner::headSlice(u"<head>a</HEAD><body>"), u"<head>a</HEAD>");
    // Without a closing tag, 70000 characters are cut to the limit, while a shorter text comes
    // back whole.
    const QString long_ = QString(70000, QLatin1Char('x'));
    EXPECT_EQ(HtmlMetaScanner::headSlice(long_).size(), HtmlMetaScanner::kHeadLimitWithoutClosingTag);
    EXPECT_EQ(HtmlMetaScanner::headSlice(u"short"), u"short");
}

TEST(HtmlMetaScannerTest, CleaningCollapsesBlanksAndDecodesOnlyFiveEntities) {
    EXPECT_EQ(HtmlMetaScanner::cleanText(QStringLiteral(
                  "  A\n\t &amp; B &lt;C&gt; &quot;D&quot; &#39;E&#39; &copy; &#x27; &amp;lt; \u00a0")),
              QStringLiteral("A & B <C> \"D\" 'E' &copy; &#x27; < "
                             "")
                  .trimmed());
}
