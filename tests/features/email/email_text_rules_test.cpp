/*
 * Pins down the text rules of the mail body parser one static function at a time, with short
 * inputs and their exact results. The rules decode HTML entities, normalise whitespace, recognise
 * header lines, signatures and contact details, and cut footers and preambles. Tables of named
 * cases drive the decoding, normalising and paragraph tests, while the others call the functions
 * directly. Many inputs come in pairs that differ in one detail, so a changed pattern shows up at
 * the boundary it moved.
 */
#include "features/email/domain/email_body_parser.h"

#include "email_test_text.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using P = EmailBodyParser;

using test::q;

// Both texts are UTF-8. The name becomes part of the test name, so it may hold only letters and
// digits and must be unique within its suite.
struct TextCase {
    const char* name;
    const char* input;
    const char* expected;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class EntityDecoding : public ::testing::TestWithParam<TextCase> {};
TEST_P(EntityDecoding, Decodes) {
    EXPECT_EQ(P::decodeHtmlEntities(q(GetParam().input)).toStdString(), GetParam().expected);
}
// Decoding runs once over the text, so "&amp;lt;" ends as "&lt;" and not as "<". Whatever cannot
// be decoded stays as typed: names in capitals, a capital X, a missing semicolon, and numbers
// beyond the last code point. 1114112 is hexadecimal 110000, one above 10FFFF; the valid "&#65;"
// right behind it still becomes A.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntityDecoding,
    ::testing::Values(
        TextCase{"NoAmpersand", "plain text", "plain text"},
        TextCase{"Table", "&nbsp;&amp;&lt;&gt;&quot;&apos;&#39;&hellip;&mdash;&ndash;&euro;&bull;",
                 " &<>\"''…—–€•"},
        TextCase{"Quotes", "&lsquo;a&rsquo; &ldquo;b&rdquo;", "‘a’ “b”"},
        TextCase{"NoSecondPass", "&amp;lt;", "&lt;"}, TextCase{"DecimalThenHex", "&#65;&#x42;", "AB"},
        TextCase{"CapitalXStays", "&#X41;", "&#X41;"},
        TextCase{"CapitalNameStays", "&AMP; &Amp;", "&AMP; &Amp;"},
        TextCase{"AboveLastCodePointStays", "&#1114112;&#65; &#x110000;", "&#1114112;A &#x110000;"},
        TextCase{"HugeNumberStays", "&#99999999999999999999999;x", "&#99999999999999999999999;x"},
        TextCase{"AstralCharacter", "&#128512;", "\xF0\x9F\x98\x80"},
        TextCase{"NoSemicolon", "&amp &#65 &", "&amp &#65 &"}),
    [](const auto& info) { return std::string(info.param.name); });

class Preparing : public ::testing::TestWithParam<TextCase> {};
TEST_P(Preparing, Normalises) {
    EXPECT_EQ(P::prepare(q(GetParam().input)).toStdString(), GetParam().expected);
}
// Runs of two or more blanks or tabs shrink to one blank, but the single tab in "c\td" stays.
// Entities count as the blanks they stand for, so two "&nbsp;" also give one. Four line breaks in
// a row become two, which leaves one empty line between paragraphs.
INSTANTIATE_TEST_SUITE_P(Cases, Preparing,
                         ::testing::Values(TextCase{"NoBreakSpace", "two\xC2\xA0words", "two words"},
                                           TextCase{"ThreeEmptyLines", "a\n\n\n\nb", "a\n\nb"},
                                           TextCase{"TabIndent", "a\n\t\tindented", "a\nindented"},
                                           TextCase{"TrailingBlanks", "a  \t\nb", "a\nb"},
                                           TextCase{"InnerRuns", "a  b\t\tc\td", "a b c\td"},
                                           TextCase{"LineEnds", "a\r\nb\rc", "a\nb\nc"},
                                           TextCase{"EntitySpaceCounts", "a&nbsp;&nbsp;b", "a b"},
                                           TextCase{"TrimsUnicode", "\xEF\xBB\xBF\xE2\x80\x83 text \xC2\xA0",
                                                    "text"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmailTextRules, HeaderBlockStripping) {
    QStringList twentyFour;
    for (int i = 0; i < 24; ++i)
        twentyFour << QStringLiteral("line %1").arg(i);
    const QString late = twentyFour.join('\n') + QStringLiteral("\nFrom: a@b.de\nDate: today\n\nBody");
    EXPECT_EQ(P::stripEmbeddedHeaderBlock(late), late) << "a header on line 25 is not looked at";
    EXPECT_EQ(P::stripEmbeddedHeaderBlock("From: A\nSubject: S\n\nThe prose line."), "The prose line.");
    EXPECT_EQ(P::stripEmbeddedHeaderBlock("Hello Anna,\nVon: B\nBetreff: S\n\nText"), "Text")
        << "a greeting above the block goes with it";
    // No empty line is needed to end the block; the first line that is not a header starts the
    // text.
    EXPECT_EQ(P::stripEmbeddedHeaderBlock("From: A\nTo: B\nDirect text\nmore"), "Direct text\nmore");
    EXPECT_EQ(P::stripEmbeddedHeaderBlock("\n\n  just text  \n"), "just text");
}

TEST(EmailTextRules, HeaderRecognition) {
    EXPECT_TRUE(P::isOnlyHeaderLines("From: a\n\n  Date: b  "));
    // Blank lines are skipped, but at least one real header line must remain, so a text of blanks
    // alone does not count.
    EXPECT_FALSE(P::isOnlyHeaderLines("\n \n"));
    EXPECT_FALSE(P::isOnlyHeaderLines("From: a\ntext"));
    EXPECT_TRUE(P::hasHeaderBlock("x\nVON: a\nGesendet: b"));
    EXPECT_FALSE(P::hasHeaderBlock("From: a\n1\n2\n3\n4\n5\n6\n7\n8\n9\nDate: b"));
    // Covers spellings that are easy to lose when the pattern changes: German and English keys, a
    // blank before the colon, and any mix of case.
    for (const char* line : {"Antwort an: x", "Antworten an: y", "Reply-To: z", "Message-ID: <1@x>",
                             "Nachrichten-ID: 2", "cc : someone", "AM: Montag"}) {
        EXPECT_TRUE(P::headerLine().test(q(line))) << line;
    }
    EXPECT_FALSE(P::headerLine().test("From:")) << "a key without a value";
}

// The three flags are independent answers about one paragraph. Several may be true at once, as for
// PhoneMailFirm, which is both a signature and a contact block.
struct ParagraphCase {
    const char* name;
    const char* paragraph;
    bool signature;
    bool contact;
    bool headerGroup;
};
void PrintTo(const ParagraphCase& c, std::ostream* os) {
    *os << c.name;
}

class ParagraphKinds : public ::testing::TestWithParam<ParagraphCase> {};
TEST_P(ParagraphKinds, Recognised) {
    const QString p = q(GetParam().paragraph);
    EXPECT_EQ(P::looksLikeSignatureBlock(p), GetParam().signature) << "signature";
    EXPECT_EQ(P::isContactLine(p), GetParam().contact) << "contact";
    EXPECT_EQ(P::isHeaderLineGroup(p), GetParam().headerGroup) << "header group";
}
// The near misses matter most. A name of three words above an address is a signature, one of two
// words is not, since a short note may end that way. One prose line spoils a header group, while a
// bare address fits in. "Von:" with its value on the next line is accepted here, although
// headerLine() refuses a key without a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphKinds,
    ::testing::Values(
        ParagraphCase{"PhoneMailFirm", "+49 30 1234567\ninfo@firma.de\nMuster Werke GmbH", true, true, false},
        ParagraphCase{"TitledNameAndAddress", "Anna Maria Muster\nanna@muster.de", true, false, false},
        ParagraphCase{"PlainNameAndAddress", "Anna Muster\nanna@muster.de", false, false, false},
        ParagraphCase{"FourContactLines", "Tel 030 123456\nFax 030 123457\ninfo@firma.de\nwww | firma", false,
                      false, false},
        ParagraphCase{"StreetAndPlace", "Hauptstraße 12a\n10115 Berlin", false, true, false},
        ParagraphCase{"LongStreet", "Am Alten Markt 3", false, true, false},
        ParagraphCase{"WebAndLabel", "https://firma.de\nMobil: 0170 1234567", false, true, false},
        ParagraphCase{"ManagingDirector", "Jane Doe, Managing Director", true, false, false},
        ParagraphCase{"VatId", "VAT ID DE123", true, false, false},
        ParagraphCase{"TaxIdWithoutHyphen", "UStIdNr: DE1", true, false, false},
        ParagraphCase{"GermanDirector", "GESCHÄFTSFÜHRER: Max", true, false, false},
        ParagraphCase{"HeaderLinesWithAddress", "From: Anna\nTo: Ben\nben@example.org", false, false, true},
        ParagraphCase{"HeaderLinesAndProse", "From: Anna\nDate: today\nHello there", false, false, false},
        ParagraphCase{"FromValueBelow", "Von:\nanna@example.org", false, false, true},
        ParagraphCase{"NameAboveHeaderLine", "Max Maria Muster\nFrom: max@x.de", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmailTextRules, SignatureLengthLimit) {
    // 70 times 6 characters plus 8 for the address line make 428, over the limit of 400. The
    // shortened variant at the end has 380 + 8 = 388 and passes. A marker such as "Managing
    // Director" counts at any length.
    const QString words = QString(QStringLiteral("Ab Cd ")).repeated(70) + QStringLiteral("\nme@x.de");
    ASSERT_GT(words.size(), 400);
    EXPECT_FALSE(P::looksLikeSignatureBlock(words)) << "over 400 characters without a marker";
    EXPECT_TRUE(P::looksLikeSignatureBlock(words + QStringLiteral(" Managing Director")));
    EXPECT_TRUE(P::looksLikeSignatureBlock(words.left(380) + QStringLiteral("\nme@x.de")));
}

TEST(EmailTextRules, Strippers) {
    // The paragraph goes together with its gap, so the neighbours end up one empty line apart and
    // not two.
    EXPECT_EQ(P::stripForwarderNoise("Hello.\n\n+49 30 1234567\ninfo@firma.de\nMuster Werke GmbH\n\nBye."),
              "Hello.\n\nBye.");
    EXPECT_EQ(P::stripForwarderNoise("Text\n\nFrom: a\nDate: b\n\nAnna\nanna@x.de\n\nAnna Maria "
                                     "Muster\nanna@x.de\n\nDiese E-Mail enthält vertrauliche "
                                     "Informationen"),
              "Text\n\nAnna\nanna@x.de")
        << "a plain name with an address passes no test and stays";
    // Works upwards from the end and stops at the first line of prose. That is why "Abmelden hier"
    // stays in the next check: prose stands below it.
    EXPECT_EQ(P::stripListFooter("Prose line\nTo unsubscribe, click\n\nManage Email Preferences\n\n"),
              "Prose line");
    EXPECT_EQ(P::stripListFooter("Abmelden hier\nLast prose"), "Abmelden hier\nLast prose");
    EXPECT_EQ(P::stripListFooter("unsubscribe\n\n"), "");
    EXPECT_EQ(P::stripTrailingSignature("Thanks!\n--\nJohn\nACME"), "Thanks!");
    EXPECT_EQ(P::stripTrailingSignature("Thanks!\n-- \nJohn"), "Thanks!");
    // The cut runs from the marker to the end of the text, so "Part two" is lost with it.
    EXPECT_EQ(P::stripTrailingSignature("Part one\nSent from my iPhone\nPart two"), "Part one");
    EXPECT_EQ(P::stripTrailingSignature("Hallo\n\nVon meinem iPad gesendet"), "Hallo");
    EXPECT_EQ(P::stripTrailingSignature("Hi\nget outlook for android"), "Hi");
    // Dashes at the end of a sentence are no separator; they must have the line to themselves.
    EXPECT_EQ(P::stripTrailingSignature("a --\nb"), "a --\nb");
    // Unlike the trailing variant, this removes one paragraph from the middle and keeps what
    // follows it.
    EXPECT_EQ(P::stripInlineSignatureBlocks("One\n\n\n\nAnna Maria Muster\nanna@x.de\n\nTwo\n"),
              "One\n\nTwo");
}

TEST(EmailTextRules, CorporateFooterOnlyInTheLastSixtyPercent) {
    const QString footer = QStringLiteral("\nRegistration court: Berlin HRB 1");
    // Exactly 150 characters, with the footer starting at 117 and so well inside the last 60
    // percent. It is the short length that protects this text, not the position.
    const QString shortText = QString(150 - footer.size(), QLatin1Char('x')) + footer;
    EXPECT_EQ(P::stripCorporateFooter(shortText), shortText);

    // Builds a text of 1000 characters whose footer line starts at index at: at - 1 letters, the
    // line break that opens the footer, and filler behind it.
    const auto withFooterAt = [&](int at) {
        QString text = QString(at - 1, QLatin1Char('x')) + footer;
        return text + QLatin1Char('\n') + QString(1000 - text.size() - 1, QLatin1Char('y'));
    };
    // 300 of 1000 is before the 40 percent mark, so the line stays. At 600 everything from the
    // line break on is cut, which leaves 599 letters.
    const QString early = withFooterAt(300);
    ASSERT_EQ(early.size(), 1000);
    EXPECT_EQ(P::stripCorporateFooter(early), early);
    EXPECT_EQ(P::stripCorporateFooter(withFooterAt(600)), QString(599, QLatin1Char('x')));
    // The mail line starts at 301 of 327 characters, late enough to be cut, and takes "more" with
    // it.
    const QString mailLine = QString(300, QLatin1Char('x')) + QStringLiteral("\nEmail: info@firma.de \nmore");
    EXPECT_EQ(P::stripCorporateFooter(mailLine), QString(300, QLatin1Char('x')));
}

TEST(EmailTextRules, LeadingPreamble) {
    EXPECT_EQ(P::stripLeadingPreamble("please have a look\nFrom: A\nDate: B\n\nText"),
              "please have a look\nFrom: A\nDate: B\n\nText");
    // The lines above the header block go because they hold an address and do not read as a
    // comment. "My note" below has no address and stays. The indentation before From is dropped
    // too.
    EXPECT_EQ(P::stripLeadingPreamble("Anna Muster\nanna@x.de\n  From: A\nText"), "From: A\nText");
    EXPECT_EQ(P::stripLeadingPreamble("mail me at anna@x.de\nFrom: A\nText"), "From: A\nText");
    EXPECT_EQ(P::stripLeadingPreamble("My note\nFrom: A\nText"), "My note\nFrom: A\nText");
    EXPECT_EQ(P::stripLeadingPreamble("\n\nFrom: A\nText"), "From: A\nText");
    // Here the key must be written with a capital, unlike in hasHeaderBlock, which accepts "VON:".
    EXPECT_EQ(P::stripLeadingPreamble("note\nfrom: lower case is no block"),
              "note\nfrom: lower case is no block");
    for (const char* comment : {"Bitte ansehen", "FYI x@y.de", "P.S. x@y.de", "ps: x@y.de", "Anbei x@y.de",
                                "see below x@y.de", "hier x@y.de"}) {
        EXPECT_TRUE(P::looksLikeUserComment(q(comment))) << comment;
    }
    // "seen" begins with "see" but is a different word; comment words have to match whole.
    EXPECT_FALSE(P::looksLikeUserComment("seen x@y.de"));
}

} // namespace
} // namespace velkaris
