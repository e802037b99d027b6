/*
 * Checks that EcmaRegex gives patterns their ECMAScript meaning although matches come back as Qt's
 * QRegularExpressionMatch. A parameter table covers character classes, case, line ends and
 * anchors; the tests after it cover patterns the constructor refuses, the count of engine
 * failures, broken surrogates and the walk over successive matches.
 */
#include "shared/utils/ecma_regex.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

struct RegexCase {
    const char* name;
    const char* pattern;
    int flags;
    const char16_t* text;
    bool matches;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the struct's raw bytes.
void PrintTo(const RegexCase& c, std::ostream* os) {
    *os << c.name;
}

class EcmaRegexSemantics : public ::testing::TestWithParam<RegexCase> {};

TEST_P(EcmaRegexSemantics, Matches) {
    const RegexCase& c = GetParam();
    // Patterns are UTF-8 because some hold umlauts, while the texts are UTF-16 so that a case can
    // spell out single code units.
    const EcmaRegex re(QString::fromUtf8(c.pattern), c.flags);
    EXPECT_EQ(re.test(QString::fromUtf16(c.text)), c.matches) << re.pattern().toStdString();
    // A false result also arises when the engine gives up, so the zero count proves that an
    // expected miss is a real one.
    EXPECT_EQ(re.engineFailures(), 0);
}

constexpr int kI = EcmaRegex::ignoreCase;
constexpr int kM = EcmaRegex::multiline;
constexpr int kU = EcmaRegex::unicode;

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation. Several cases mark where ECMAScript differs from Perl-style defaults: without the
// multiline flag "a$" must not match "a\n", and \s takes U+FEFF but not U+0085.
INSTANTIATE_TEST_SUITE_P(
    Cases, EcmaRegexSemantics,
    ::testing::Values(
        RegexCase{"SpaceIsUnicode", "a\\sb", 0, u"a\u00A0b", true},
        RegexCase{"SpaceHoldsEmSpaceAndBom", "a\\s\\sb", 0, u"a\u2003\uFEFFb", true},
        RegexCase{"SpaceHoldsLineSeparator", "a\\sb", 0, u"a\u2028b", true},
        RegexCase{"SpaceLacksNextLine", "a\\sb", 0, u"a\u0085b", false},
        RegexCase{"NonSpace", "a\\Sb", 0, u"a\u00A0b", false},
        RegexCase{"SpaceInsideClass", "a[x\\s]b", 0, u"a\u3000b", true},
        RegexCase{"WordIsAscii", "^\\w+$", 0, u"\u00FCber", false},
        RegexCase{"DigitIsAscii", "\\d", 0, u"\u0663", false},
        RegexCase{"BoundaryIsAscii", "\\bx", 0, u"\u00E4x", true},
        RegexCase{"LetterClassInUnicode", "^\\p{Lu}\\p{L}+$", kU, u"\u00DCbel", true},
        RegexCase{"IgnoreCaseUmlauts", "Ursprüngliche Nachricht", kI, u"URSPR\u00DCNGLICHE NACHRICHT", true},
        RegexCase{"IgnoreCaseUmlautsLower", "GESCHÄFTSFÜHRER", kI, u"gesch\u00E4ftsf\u00FChrer", true},
        RegexCase{"CaseMatters", "Von", 0, u"VON", false},
        RegexCase{"DotStopsAtLineEnds", "a.b", 0, u"a\rb", false},
        RegexCase{"DotStopsAtParagraphSeparator", "a.b", 0, u"a\u2029b", false},
        RegexCase{"DollarIsTheEnd", "a$", 0, u"a\n", false},
        RegexCase{"CaretIsTheStart", "^b", 0, u"a\nb", false},
        RegexCase{"MultilineCaretAfterLf", "^b", kM, u"a\nb", true},
        RegexCase{"MultilineCaretAfterCr", "^b", kM, u"a\rb", true},
        RegexCase{"MultilineCaretAfterLineSeparator", "^b", kM, u"a\u2028b", true},
        RegexCase{"MultilineDollarBeforeCr", "a$", kM, u"a\rb", true},
        RegexCase{"MultilineCaretNotMidLine", "^b", kM, u"ab", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EcmaRegex, RefusesWhatItCannotTranslate) {
    EXPECT_THROW(EcmaRegex("\\p{L}"), std::invalid_argument) << "letter classes only in Unicode patterns";
    // In ECMAScript this class means the same as \s, yet it is refused with an exception instead
    // of being matched differently.
    EXPECT_THROW(EcmaRegex("[^\\S]"), std::invalid_argument);
    EXPECT_THROW(EcmaRegex("(unclosed"), std::invalid_argument);
}

TEST(EcmaRegex, CountsWhatTheEngineGaveUpOn) {
    // Forty letters can be split between the inner and outer repeat in 2^39 ways, and none is
    // followed by b or c, so backtracking runs into the engine's limit.
    const EcmaRegex nested("(a+)+[bc]");
    EXPECT_FALSE(nested.test(QString(40, QLatin1Char('a'))));
    EXPECT_EQ(nested.engineFailures(), 1) << "a miss by the engine's limit is not a plain miss";
}

TEST(EcmaRegex, UnpairedSurrogatesDoNotStopMatching) {
    const EcmaRegex re("b+");
    // The units are a at 0, the lone high surrogate at 1, bb at 2 and 3, and the lone low one at
    // 4. Start 2 and length 2 therefore count in the caller's own UTF-16 units.
    QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bb") + QChar(0xDC00);
    const QRegularExpressionMatch m = re.match(text);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.capturedStart(), 2);
    EXPECT_EQ(m.capturedLength(), 2);
    EXPECT_EQ(re.engineFailures(), 0);
}

TEST(EcmaRegex, VisitsEveryMatchFromTheLeft) {
    const EcmaRegex re("a|(?=b)");
    QList<qsizetype> starts;
    // The letters at 1 and 2 match by the first branch, then the lookahead matches emptily at 3,
    // before b. Without a forced step the walk would find that empty match again for ever.
    re.forEachMatch("xaab", [&](const QRegularExpressionMatch& m) {
        starts << m.capturedStart();
        return true;
    });
    EXPECT_EQ(starts, (QList<qsizetype>{1, 2, 3})) << "an empty match moves on by one";
}

} // namespace
} // namespace velkaris
