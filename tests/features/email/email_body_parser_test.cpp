/*
 * Feeds mail subjects and bodies to the parser's static functions and compares the text that comes
 * back. Two tables cover subject cleaning and the whole parse; the tests after them take the
 * single steps, from reading one segment and splitting a chain to summing up headers. In a parsed
 * body the writer's own text comes first, and each forwarded part follows under a rule and a
 * heading, with its text quoted; a forwarded part with nothing above it has neither rule nor quote
 * marks. The last test passes a parse result on to resolveEntryContent(), which picks another text
 * when the body is of no use.
 */
#include "features/email/domain/email_body_parser.h"

#include "email_test_text.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using P = EmailBodyParser;

using test::q;

struct SubjectCase {
    const char* raw;
    const char* cleaned;
};
void PrintTo(const SubjectCase& c, std::ostream* os) {
    *os << c.raw;
}

class SubjectCleaning : public ::testing::TestWithParam<SubjectCase> {};
TEST_P(SubjectCleaning, Cleans) {
    EXPECT_EQ(P::cleanSubject(q(GetParam().raw)), q(GetParam().cleaned));
}
// Reply and forward marks and closed bracket tags are taken off the front again and again, in
// whatever order they come: "WG: AW: [extern] Angebot" loses three of them. A mark may end in a
// colon, ")" or "]", but it needs such an ending, which is why "Report Q1", "Treffen am Montag"
// and "Forwarding rules" stay whole. A bracket that is never closed stops the stripping, so the
// "Re:" behind it stays too.
INSTANTIATE_TEST_SUITE_P(Cases, SubjectCleaning,
                         ::testing::Values(SubjectCase{"WG: AW: [extern] Angebot", "Angebot"},
                                           SubjectCase{"", ""}, SubjectCase{"  Re:Re : RE:  Hello ", "Hello"},
                                           SubjectCase{"Fwd: [List] Fw: News", "News"},
                                           SubjectCase{"[a] [b] Antwort: Ok", "Ok"},
                                           SubjectCase{"Weitergeleitet: Treffen", "Treffen"},
                                           SubjectCase{"Report Q1", "Report Q1"},
                                           SubjectCase{"Treffen am Montag", "Treffen am Montag"},
                                           SubjectCase{"Tr: Treffen", "Treffen"},
                                           SubjectCase{"re) sv] vs: x", "x"},
                                           SubjectCase{"Forwarding rules", "Forwarding rules"},
                                           SubjectCase{"[unclosed Re: x", "[unclosed Re: x"}));

TEST(EmailBodyParser, ForwardHintsInTheRawSubject) {
    // Asked of the raw subject, because cleanSubject() removes the very marks looked for here.
    // Case and leading spaces do not matter, and the longer words count without a colon.
    for (const char* s :
         {"FW: x", " fwd: y", "Wg: z", "Forwarded message", "weitergeleitet", "Weiterleitung: a"}) {
        EXPECT_TRUE(P::rawSubjectHintsForward(q(s))) << s;
    }
    // Reply marks are no hint of forwarding, and the short "fw" needs its colon.
    for (const char* s : {"Re: x", "AW: y", "fw x", ""})
        EXPECT_FALSE(P::rawSubjectHintsForward(q(s))) << s;
}

// The name becomes the test's name as it stands, so it may hold letters, digits and underscores
// only.
struct ParseCase {
    const char* name;
    const char* body;
    const char* subject;
    const char* markdown;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Parsing : public ::testing::TestWithParam<ParseCase> {};
TEST_P(Parsing, GivesMarkdown) {
    const ParsedEmailContent parsed = P::parse(q(GetParam().body), q(GetParam().subject));
    // Only the body is compared; the subject is input that a case may leave empty.
    EXPECT_EQ(parsed.body, q(GetParam().markdown));
}

// A heading joins sender, date and cleaned subject, leaving out what is not given; without a
// sender's header lines it reads "Forwarded message". Quoting adds a level to what is quoted
// already, so "> Shall we meet?" becomes "> > Shall we meet?". Signatures, mobile lines and
// unsubscribe footers go before a section is judged: one that holds nothing else is dropped with
// its heading and rule, and a mail made of header lines alone gives an empty body. A run of
// several empty lines shrinks to one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parsing,
    ::testing::Values(
        ParseCase{
            "DashedBanner",
            "Have a look at this.\n\n---------- Forwarded message ---------\nFrom: Anna <anna@x.de>\n"
            "Date: Mon, 3 Jun 2024\nSubject: Re: Budget\nTo: me@y.de\n\nThe numbers are in.\nSee sheet.",
            "Fwd: Budget",
            "Have a look at this.\n\n---\n\n### Anna <anna@x.de> · Mon, 3 Jun 2024 · Budget\n\n"
            "> The numbers are in.\n> See sheet."},
        ParseCase{
            "GermanBanner",
            "-------- Ursprüngliche Nachricht --------\nVon: Ben\nGesendet: Dienstag\nBetreff: AW: Plan\n\n"
            "Der Plan steht.",
            "WG: Plan", "### Ben · Dienstag · Plan\n\nDer Plan steht."},
        ParseCase{"BeginForwardedMessage",
                  "Begin forwarded message:\n\nFrom: Carla\nDate: today\nSubject: Trip\n\nWe leave at nine.",
                  "Trip", "### Carla · today · Trip\n\nWe leave at nine."},
        ParseCase{"GermanForwardLine",
                  "Anfang der weitergeleiteten Nachricht:\n\nVon: Dora\nDatum: heute\n\nBis morgen.", "",
                  "### Dora · heute\n\nBis morgen."},
        ParseCase{"PlainMessage", "Just a note\n\nwith two paragraphs.  ", "Fwd: note",
                  "Just a note\n\nwith two paragraphs."},
        ParseCase{
            "ReplyAboveOnWrote",
            "Sounds good.\n\nOn Tue, 4 Jun 2024 at 10:00, Eve <eve@x.de> wrote:\n> Shall we meet?\nplain",
            "Re: Meeting", "Sounds good.\n\n---\n\n### Forwarded message\n\n> > Shall we meet?\n> plain"},
        ParseCase{"GermanReply", "Passt.\n\nAm 04.06.2024 um 10:00 schrieb Eve <eve@x.de>:\nTreffen wir uns?",
                  "", "Passt.\n\n---\n\n### Forwarded message\n\n> Treffen wir uns?"},
        ParseCase{"GermanMailClientLine", "Ok.\n\nNachricht von Eve am 4. Juni 2024, 10:00 +0200:\nHallo", "",
                  "Ok.\n\n---\n\n### Forwarded message\n\n> Hallo"},
        ParseCase{"OnlyHeaderBlock",
                  "---------- Forwarded message ---------\nFrom: Anna\nDate: Monday\nSubject: Hi", "Fwd: Hi",
                  ""},
        ParseCase{"EmbeddedBlocksWithoutDelimiter",
                  "My comment\n\nFrom: Anna\nDate: Mon\n\nFirst\n\nFrom: Ben\nSent: Sun\n\nSecond", "",
                  "My comment\n\n---\n\n### Anna · Mon\n\n> First\n\n---\n\n### Ben · Sun\n\n> Second"},
        ParseCase{"SignatureFooterAndMobileLine",
                  "Hi there,\nthe report is attached.\n\nSent from my iPhone\n\nTo unsubscribe click here",
                  "", "Hi there,\nthe report is attached."},
        ParseCase{"EntitiesAndSpaces", "Tom&nbsp;&amp;&nbsp;Jerry&#33;\r\n\r\n\r\n\r\nBye", "",
                  "Tom & Jerry!\n\nBye"},
        ParseCase{
            "SectionEmptyAfterCleaningLeftOut",
            "Top text\n\n---------- Forwarded message ---------\nFrom: Z\nDate: D\n\n--\nsignature only", "",
            "Top text"},
        ParseCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The header lines end at the first empty line and the body ends at "--". "To" and "Cc" are
// recognised as header lines too, so they do not end up in the body.
TEST(EmailBodyParser, SegmentsReadTheirHeaders) {
    const EmailMessageSegment s = P::parseSegment(
        "From: Anna\nTo: Ben\nAm: Montag\nDate: later\nBetreff: Hi\nCc: x\n\nBody\n--\nsig", true);
    EXPECT_EQ(s.sender, "Anna");
    EXPECT_EQ(s.date, "Montag") << "the first date line counts";
    EXPECT_EQ(s.subject, "Hi");
    EXPECT_EQ(s.body, "Body");
    // Needs both the flag passed in and a sender found in the text; the two checks after this one
    // take away one of them at a time.
    EXPECT_TRUE(s.forwarded);
    EXPECT_FALSE(P::parseSegment("From: Anna\n\nBody", false).forwarded) << "outside a chain";
    EXPECT_FALSE(P::parseSegment("Body only", true).forwarded) << "without a sender";
    // Here a value must stand on the same line as its key. extractForwardHeader() is more lenient
    // and also looks at the lines below.
    EXPECT_FALSE(P::parseSegment("Von:\nAnna\n\nBody", true).sender.has_value())
        << "a key alone is no header line";
}

TEST(EmailBodyParser, EmbeddedHeaderSplitting) {
    // An embedded block is an empty line followed by a From line and a date line. The constant
    // starts with that empty line, so it can be put after any text.
    const QString block = QStringLiteral("\n\nFrom: X\nDate: D\nline");
    EXPECT_EQ(P::splitOnEmbeddedHeaders("From: A\nDate: 1\n\ntext" + block).size(), 1)
        << "a text with its own From line keeps its first embedded block";
    // The text opens with a From line of its own, so the first block is left in place and the cut
    // comes at the second, giving two parts. After "intro", which has no From line, a single block
    // is enough for two.
    const QStringList two = P::splitOnEmbeddedHeaders("From: A\nDate: 1\n\ntext" + block + block);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], "From: A\nDate: 1\n\ntext\n\nFrom: X\nDate: D\nline");
    EXPECT_EQ(two[1], "From: X\nDate: D\nline");
    EXPECT_EQ(P::splitOnEmbeddedHeaders("intro" + block).size(), 2);
    EXPECT_EQ(P::splitOnEmbeddedHeaders("intro\n\nFrom: X\nTo: D").size(), 1)
        << "a From line needs a date line below";
}

TEST(EmailBodyParser, SplittingOnAPatternDropsTheMatches) {
    const EcmaRegex comma(QStringLiteral(",+"));
    // The run of two commas is one match, and the empty pieces before the first and after the last
    // comma are dropped.
    EXPECT_EQ(P::splitOnPattern(",a,,b,", comma), (QStringList{"a", "b"}));
    // Nothing is left between the matches, so the input comes back whole. A caller thus gets one
    // piece here and not an empty list.
    EXPECT_EQ(P::splitOnPattern(",,,", comma), (QStringList{",,,"}));
    // Without a match the text comes back unchanged, with its spaces.
    EXPECT_EQ(P::splitOnPattern(" x ", comma), (QStringList{" x "}));
}

TEST(EmailBodyParser, BotchedHeaderOutput) {
    EXPECT_FALSE(P::isBotchedHeaderOutput("### Title\n\nSome prose that is a real message."));
    // Two header lines with hardly any text beside them are leftovers, not a message.
    EXPECT_TRUE(P::isBotchedHeaderOutput("From: A\nDate: B\nshort text"));
    // The Markdown heading does not count as text of the message, so it does not save the lines
    // below it.
    EXPECT_TRUE(P::isBotchedHeaderOutput("### A · B\n\nFrom: A\nSubject: S"));
    // A hundred characters of prose. The header lines are the same as in the short example above,
    // so the amount of text makes the difference.
    const QString longProse = QString(QStringLiteral("word ")).repeated(20);
    EXPECT_FALSE(P::isBotchedHeaderOutput("From: A\nDate: B\n" + longProse));
    EXPECT_FALSE(P::isBotchedHeaderOutput("  "));
}

TEST(EmailBodyParser, ForwardHeaderSummary) {
    // The value of "Von:" is found below an empty line. Of several dates the first one counts, so
    // "Gesendet" and "Am" are passed over, as is the second sender. The German keys come out in
    // English and the subject is cleaned, so "AW: Plan" becomes "Plan".
    EXPECT_EQ(
        P::extractForwardHeader("Intro\nVon:\n\nAnna Muster\nDatum: Montag\nGesendet: later\nAm: ignored\n"
                                "Betreff: AW: Plan\nFrom: second"),
        "From: Anna Muster\nDate: Montag\nSubject: Plan");
    // The line after "From:" has a key of its own, so the sender is left out, and "To" has no
    // place in the summary.
    EXPECT_EQ(P::extractForwardHeader("From:\nTo: someone\nSubject: S"), "Subject: S")
        << "a header line below a key alone is no value";
    EXPECT_EQ(P::extractForwardHeader("Nothing here"), "");
}

TEST(EmailBodyParser, EntryContentFallsBackStepByStep) {
    const QString onlyHeader =
        QStringLiteral("---------- Forwarded message ---------\nFrom: Anna\nDate: Monday\nSubject: Fwd: Hi");
    const ParsedEmailContent parsed = P::parse(onlyHeader, "Fwd: Hi");
    EXPECT_EQ(parsed.body, "");
    // The parsed body is empty and the raw text consists of header lines, so their summary is
    // used, with "Fwd: Hi" cleaned to "Hi".
    EXPECT_EQ(P::resolveEntryContent(parsed.body, onlyHeader, parsed.subject),
              "From: Anna\nDate: Monday\nSubject: Hi");
    // The last step: with neither body nor raw text, the trimmed subject is left.
    EXPECT_EQ(P::resolveEntryContent("", "", " Subject "), "Subject");
    // A usable body wins over the raw text and is only trimmed.
    EXPECT_EQ(P::resolveEntryContent("  # Note  ", "raw", "s"), "# Note");
    // The body is not empty but holds little more than header lines, the case
    // isBotchedHeaderOutput() picks out, so the readable raw text is taken in its place.
    EXPECT_EQ(P::resolveEntryContent("From: A\nDate: B\nshort", "Readable raw body", "s"),
              "Readable raw body");
}

} // namespace
} // namespace velkaris
