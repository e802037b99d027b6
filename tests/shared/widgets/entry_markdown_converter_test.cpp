#include "shared/widgets/entry_markdown_converter.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Attributes = EditorDelta::Attributes;
using ListKind = EditorDelta::ListKind;
using Op = EditorDelta::Op;

const QString kOpen(QChar(0x2060));
const QString kDone(QChar(0x2063));
const QString kZwsp(QChar(0x200B));

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString shown(QString s) {
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(kOpen, QStringLiteral("<2060>"));
    s.replace(kDone, QStringLiteral("<2063>"));
    s.replace(kZwsp, QStringLiteral("<200B>"));
    return s;
}

QString saveOf(const QString& markdown) {
    return EntryMarkdownConverter::markdownFromDocument(
        EntryMarkdownConverter::documentFromMarkdown(markdown));
}

Attributes line(ListKind list, int indent = 0) {
    Attributes a;
    a.list = list;
    a.indent = indent;
    return a;
}
Attributes heading(int level) {
    Attributes a;
    a.header = level;
    return a;
}

struct RoundTrip {
    const char* name;
    QString read;
    QString written; // by hand from the writing rules
};

class MarkdownRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(MarkdownRoundTripTest, LoadThenSaveGivesTheWrittenFormAndIsStable) {
    const RoundTrip& c = GetParam();
    const QString once = saveOf(c.read);
    EXPECT_EQ(shown(once).toStdString(), shown(c.written).toStdString())
        << "read: " << shown(c.read).toStdString();
    EXPECT_EQ(shown(saveOf(once)).toStdString(), shown(once).toStdString()) << "second load and save";
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, MarkdownRoundTripTest,
    ::testing::Values(
        // Headings: "#" times the level, a blank, the text, one line feed.
        RoundTrip{"heading1", q("# Title"), q("# Title\n")},
        RoundTrip{"heading2and3", q("## Sub\n### Small\n"), q("## Sub\n### Small\n")},
        // List lines take one line feed, the last of a list two.
        RoundTrip{"bullets", q("- one\n- two"), q("- one\n- two\n\n")},
        RoundTrip{"bulletStar", q("* one\n* two"), q("- one\n- two\n\n")},
        RoundTrip{"numbered", q("1. one\n2. two\n"), q("1. one\n2. two\n\n")},
        // Numbers are recounted from 1 whatever the source said.
        RoundTrip{"numberedFrom3", q("3. one\n7. two\n"), q("1. one\n2. two\n\n")},
        RoundTrip{"tasks", q("- [ ] open\n- [x] done\n- [X] also done"),
                  q("- [ ] open\n- [x] done\n- [x] also done\n\n")},
        // Four blanks per indent level.
        RoundTrip{"nested", q("- a\n  - b\n    - c\n- d"), q("- a\n    - b\n        - c\n- d\n\n")},
        // Deeper lines are passed over when counting: b is the second line of its level.
        RoundTrip{"numberedAcrossDeeper", q("1. a\n    - x\n    - y\n2. b\n"),
                  q("1. a\n    - x\n    - y\n2. b\n\n")},
        RoundTrip{"numberedNested", q("1. a\n    1. x\n    2. y\n2. b\n"),
                  q("1. a\n    1. x\n    2. y\n2. b\n\n")},
        // A paragraph ends a list: counting starts again.
        RoundTrip{"numberingRestarts", q("1. a\n\ntext\n\n1. b\n"), q("1. a\n\ntext\n\n1. b\n\n")},
        // Quote lines take one line feed; each line of a quote is a line of its own.
        RoundTrip{"quote", q("> quoted\n> more"), q("> quoted\n> more\n")},
        RoundTrip{"quoteThenHeading", q("> q\n\n# H\n"), q("> q\n# H\n")},
        // A paragraph under a quote gets a blank line, or it would join the quote.
        RoundTrip{"quoteThenParagraph", q("> q\n\nafter"), q("> q\n\nafter\n\n")},
        // Code: fence, language, unescaped lines, fence, one line feed.
        RoundTrip{"fencedCode", q("```dart\nvar a = b * c; // [x]\n```"),
                  q("```dart\nvar a = b * c; // [x]\n```\n")},
        RoundTrip{"codeNoLanguage", q("```\nx_y\n\nz\n```\ntext"), q("```\nx_y\n\nz\n```\ntext\n\n")},
        RoundTrip{"indentedCode", q("    code line\n"), q("```\ncode line\n```\n")},
        // The language is what follows the last "-" of the class "language-<info>".
        RoundTrip{"codeLanguageAfterDash", q("```objective-c\nx\n```\n"), q("```c\nx\n```\n")},
        // A code line of three backticks needs a longer fence.
        RoundTrip{"codeHoldingAFence", q("````\n```\n````\n"), q("````\n```\n````\n")},
        // Inline markers: "_" italic, "**" bold, "~~" strike, backtick code.
        RoundTrip{"inline", q("_it_ and **bold** and ~~gone~~ and `co*de`"),
                  q("_it_ and **bold** and ~~gone~~ and `co*de`\n\n")},
        RoundTrip{"inlineStar", q("*it* and __bold__"), q("_it_ and **bold**\n\n")},
        // A marker spans adjacent runs that share it.
        RoundTrip{"nestedInline", q("**bold _both_ bold**"), q("**bold _both_ bold**\n\n")},
        RoundTrip{"codeSpanWithBacktick", q("``a`b``"), q("``a`b``\n\n")},
        // Link: "[", text, "](", target, ")"; the text is escaped, the target not.
        RoundTrip{"link", q("see [the page](https://example.com/a_b?x=1) now"),
                  q("see [the page](https://example.com/a_b?x=1) now\n\n")},
        RoundTrip{"linkTextEscaped", q("[v1.2](https://x.org)"), q("[v1\\.2](https://x.org)\n\n")},
        RoundTrip{"boldLink", q("[**big** deal](https://x.org)"), q("[**big** deal](https://x.org)\n\n")},
        RoundTrip{"linkWithBlank", q("[a](<https://x.org/a b>)"), q("[a](<https://x.org/a b>)\n\n")},
        // Image: "![](", the source, ")"; the alt text is not kept.
        RoundTrip{"image", q("![alt](pic.png)"), q("![](pic.png)\n\n")},
        // Divider: a line "- - -", a paragraph-like line.
        RoundTrip{"divider", q("a\n\n***\n\nb"), q("a\n\n- - -\n\nb\n\n")},
        RoundTrip{"dividerWritten", q("- - -\n"), q("- - -\n\n")},
        // A soft break ends a line; each line is written as a paragraph.
        RoundTrip{"softBreak", q("line one\nline two\n"), q("line one\n\nline two\n\n")},
        RoundTrip{"hardBreak", q("line one  \nline two"), q("line one\n\nline two\n\n")},
        // Escapes outside code, none inside code.
        RoundTrip{"escapes",
                  q("a \\*b\\* c 1\\. x \\# y \\[z\\] \\(p\\) \\{q\\} a\\+b a\\-b \\!c \\>d \\<e f\\_g \\\\h "
                    "\\`i\\`"),
                  q("a \\*b\\* c 1\\. x \\# y \\[z\\] \\(p\\) \\{q\\} a\\+b a\\-b \\!c \\>d \\<e f\\_g \\\\h "
                    "\\`i\\`\n\n")},
        RoundTrip{"sentenceStop", q("It ends."), q("It ends\\.\n\n")},
        RoundTrip{"escapesInHeadingAndList", q("# v1.0 (beta)\n- a+b"),
                  q("# v1\\.0 \\(beta\\)\n- a\\+b\n\n")},
        RoundTrip{"noEscapeInCode", q("`a*b_c.d`"), q("`a*b_c.d`\n\n")},
        RoundTrip{"entities", q("&amp; &lt;x&gt; &#228;"), q("& \\<x\\> \u00e4\n\n")},
        // Raw HTML is kept as text.
        RoundTrip{"inlineHtml", q("a <b>bold</b>"), q("a \\<b\\>bold\\</b\\>\n\n")},
        // A table keeps its text, one line per row.
        RoundTrip{"table", q("| a | b |\n|---|---|\n| 1 | 2 |\n"), q("a | b\n\n1 | 2\n\n")},
        // An empty last cell leaves no trailing blank.
        RoundTrip{"tableEmptyCell", q("| a | |\n|---|---|\n"), q("a\n\n")},
        // Headings beyond level 3 keep their level.
        RoundTrip{"heading5", q("##### Deep"), q("##### Deep\n")},
        RoundTrip{"germanText", q("Grüße, Straße – 日本"), q("Grüße, Straße – 日本\n\n")}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// The edge cases of empty paragraphs and task headings.
INSTANTIATE_TEST_SUITE_P(
    Passes, MarkdownRoundTripTest,
    ::testing::Values(
        // Four line feeds: LF LF U+200B LF LF, a paragraph of its own.
        RoundTrip{"fourLineFeeds", q("first\n\n\n\nsecond"), q("first\n\n") + kZwsp + q("\n\nsecond\n\n")},
        // Five: one placeholder, the three line feeds left collapse.
        RoundTrip{"fiveLineFeeds", q("first\n\n\n\n\nsecond"), q("first\n\n") + kZwsp + q("\n\nsecond\n\n")},
        // Six: two placeholders.
        RoundTrip{"sixLineFeeds", q("first\n\n\n\n\n\nsecond"),
                  q("first\n\n") + kZwsp + q("\n\n") + kZwsp + q("\n\nsecond\n\n")},
        // Task headings come back as stored; the state is "x" or blank.
        RoundTrip{"openTaskHeading", q("- [ ] # Groceries"), q("- [ ] # Groceries\n")},
        RoundTrip{"doneTaskHeadingWithPriority", q("- [x] ! # Paid bills"), q("- [x] ! # Paid bills\n")},
        // No title: "#" alone; indentation dropped, capital X written small.
        RoundTrip{"doneTaskHeadingNoTitle", q("  - [X] #"), q("- [x] #\n")},
        // "#" right before the title still makes a heading; the blank comes back.
        RoundTrip{"hashWithoutBlank", q("- [ ] #errands"), q("- [ ] # errands\n")},
        RoundTrip{"manyHashes", q("- [ ] ### Big  "), q("- [ ] # Big\n")},
        // A first-level task under a task heading comes back without indentation.
        RoundTrip{"taskUnderHeading", q("- [ ] # Shop\n- [ ] Milk\n- [x] Eggs"),
                  q("- [ ] # Shop\n- [ ] Milk\n- [x] Eggs\n\n")},
        // Nested tasks and lists in a task block keep their nesting.
        RoundTrip{"nestedTasksInTaskBlock",
                  q("- [ ] # Shop\n- [ ] Milk\n    - [ ] Low fat\n        - [x] Organic\n- [ ] Bread"),
                  q("- [ ] # Shop\n- [ ] Milk\n    - [ ] Low fat\n        - [x] Organic\n- [ ] Bread\n\n")},
        RoundTrip{"listsInTaskBlock", q("- [x] # Trip\n- Pack\n    1. Passport\n    2. Tickets\n- [ ] Go"),
                  q("- [x] # Trip\n- Pack\n    1. Passport\n    2. Tickets\n- [ ] Go\n\n")},
        // Code is written as it stands: in a task block, and when it holds
        // what would be a task heading outside code.
        RoundTrip{"codeInTaskBlock", q("- [ ] # Notes\n```\n    - [ ] as written\n```\n- [ ] Next"),
                  q("- [ ] # Notes\n```\n    - [ ] as written\n```\n- [ ] Next\n\n")},
        RoundTrip{"taskHeadingInCode", q("```\n- [x] # Milk\n```\n~~~\n- [ ] # Eggs\n~~~"),
                  q("```\n- [x] # Milk\n- [ ] # Eggs\n```\n")},
        // Paragraphs inside a task block don't end it.
        RoundTrip{"paragraphInTaskBlock", q("- [ ] # Shop\nnote\n\n- [ ] Milk"),
                  q("- [ ] # Shop\nnote\n\n- [ ] Milk\n\n")},
        // The priority mark of a task line is stored plain.
        RoundTrip{"priorityMark", q("- [ ] ! Call back"), q("- [ ] ! Call back\n\n")},
        RoundTrip{"priorityMarkNested", q("- a\n    - [x] ! Call back"), q("- a\n    - [x] ! Call back\n\n")},
        // Only at the start of the task text.
        RoundTrip{"bangElsewhere", q("- [ ] Call ! back"), q("- [ ] Call \\! back\n\n")},
        // A line ending in CR is no task heading; it stays a task line.
        RoundTrip{"taskHeadingWithCr", q("- [ ] # Shop\r"), q("- [ ] \\# Shop\n\n")},
        RoundTrip{"taskHeadingWithCrLf", q("- [ ] # Shop\r\n- [ ] Milk"),
                  q("- [ ] \\# Shop\n- [ ] Milk\n\n")}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(EntryMarkdownConverterTest, EmptyParagraphsOpenAsThreeParagraphs) {
    const EditorDelta doc = EntryMarkdownConverter::documentFromMarkdown(q("first\n\n\n\nsecond"));
    EditorDelta expected;
    expected.ops = {Op::insert(q("first")), Op::lineEnd(),           Op::insert(kZwsp),
                    Op::lineEnd(),          Op::insert(q("second")), Op::lineEnd()};
    EXPECT_EQ(doc.normalized().debugString().toStdString(), expected.debugString().toStdString());
}

TEST(EntryMarkdownConverterTest, TaskHeadingsOpenAsLevelTwoHeadingsWithTheirMarker) {
    struct Case {
        QString stored;
        QString headingText;
    };
    for (const Case& c : {Case{q("- [ ] # Groceries"), kOpen + q("Groceries")},
                          Case{q("- [x] ! # Paid bills"), kDone + q("! Paid bills")},
                          Case{q("  - [X] #"), kDone}, Case{q("- [ ] #errands"), kOpen + q("errands")}}) {
        const EditorDelta doc = EntryMarkdownConverter::documentFromMarkdown(c.stored).normalized();
        ASSERT_EQ(doc.ops.size(), 2u) << doc.debugString().toStdString();
        EXPECT_EQ(shown(doc.ops[0].text).toStdString(), shown(c.headingText).toStdString());
        EXPECT_EQ(doc.ops[1].attributes, heading(2));
    }
}

TEST(EntryMarkdownConverterTest, ListLinesInATaskBlockMoveOneLevelUnderTheHeading) {
    const EditorDelta doc =
        EntryMarkdownConverter::documentFromMarkdown(
            q("- [ ] # Shop\n- [ ] Milk\n    - [ ] Low fat\n- Bread\n\n## Other\n- [ ] Soap"))
            .normalized();
    std::vector<Attributes> lineAttributes;
    for (const Op& op : doc.ops)
        if (op.isLineEnd())
            lineAttributes.push_back(op.attributes);
    ASSERT_EQ(lineAttributes.size(), 6u) << doc.debugString().toStdString();
    EXPECT_EQ(lineAttributes[1], line(ListKind::unchecked, 1)); // Milk, in the block
    EXPECT_EQ(lineAttributes[2], line(ListKind::unchecked, 2)); // its subtask stays below it
    EXPECT_EQ(lineAttributes[3], line(ListKind::bullet, 1));
    EXPECT_EQ(lineAttributes[4], heading(2)); // a heading without marker ends the block
    EXPECT_EQ(lineAttributes[5], line(ListKind::unchecked, 0));
}

TEST(EntryMarkdownConverterTest, SavingKeepsIndentedTasksOutsideTaskBlocks) {
    // A heading without a marker ends the task block: its tasks keep their blanks.
    EditorDelta doc;
    doc.ops = {Op::insert(kOpen + q("Shop")), Op::lineEnd(heading(2)),
               Op::insert(q("Milk")),         Op::lineEnd(line(ListKind::unchecked, 1)),
               Op::insert(q("Other")),        Op::lineEnd(heading(2)),
               Op::insert(q("Eggs")),         Op::lineEnd(line(ListKind::checked, 1))};
    EXPECT_EQ(shown(EntryMarkdownConverter::markdownFromDocument(doc)).toStdString(),
              shown(q("- [ ] # Shop\n- [ ] Milk\n\n## Other\n    - [x] Eggs\n\n")).toStdString());

    // Without any marker the pass is skipped: four blanks stay.
    EditorDelta plain;
    plain.ops = {Op::insert(q("Title")), Op::lineEnd(heading(2)), Op::insert(q("Milk")),
                 Op::lineEnd(line(ListKind::unchecked, 1))};
    EXPECT_EQ(shown(EntryMarkdownConverter::markdownFromDocument(plain)).toStdString(),
              shown(q("## Title\n    - [ ] Milk\n\n")).toStdString());
}

TEST(EntryMarkdownConverterTest, BlankTextsOpenAsAnEmptyDocument) {
    for (const QString& text : {QString(), q(" "), q("\n\n\n"), q("  \n \t\n  ")}) {
        EXPECT_TRUE(EntryMarkdownConverter::documentFromMarkdown(text).isEmptyDocument())
            << shown(text).toStdString();
        EXPECT_EQ(EntryMarkdownConverter::documentFromMarkdown(text), EditorDelta::emptyDocument());
    }
    // An empty paragraph is two line feeds, and reads back as the empty document.
    EXPECT_EQ(EntryMarkdownConverter::markdownFromDocument(EditorDelta::emptyDocument()), q("\n\n"));
}

TEST(EntryMarkdownConverterTest, EmptyEditorLinesBecomePlaceholders) {
    // Two empty lines typed between paragraphs: six line feeds from the
    // writer become two placeholders, so both survive the next load.
    EditorDelta doc;
    doc.ops = {Op::insert(q("a")), Op::lineEnd(),      Op::lineEnd(),
               Op::lineEnd(),      Op::insert(q("b")), Op::lineEnd()};
    const QString saved = EntryMarkdownConverter::markdownFromDocument(doc);
    EXPECT_EQ(shown(saved).toStdString(),
              shown(q("a\n\n") + kZwsp + q("\n\n") + kZwsp + q("\n\nb\n\n")).toStdString());
    int lines = 0;
    for (const Op& op : EntryMarkdownConverter::documentFromMarkdown(saved).normalized().ops)
        lines += op.isLineEnd();
    EXPECT_EQ(lines, 4);
}

TEST(EntryMarkdownConverterTest, InlineMarkersHugTheirText) {
    // Blanks at the edge of a bold stretch are written outside the markers.
    Attributes bold;
    bold.bold = true;
    Attributes link;
    link.link = q("https://x.org");
    Attributes code;
    code.code = true;
    EditorDelta doc;
    doc.ops = {Op::insert(q("a")),         Op::insert(q(" big "), bold), Op::insert(q("deal")),
               Op::insert(q(" go"), link), Op::insert(q("x*y"), code),   Op::lineEnd()};
    EXPECT_EQ(EntryMarkdownConverter::markdownFromDocument(doc).toStdString(),
              "a **big** deal[ go](https://x.org)`x*y`\n\n");
}

// Text the next read would take differently is written as it will be read.
TEST(EntryMarkdownConverterTest, LinesAreWrittenSoTheNextReadKeepsThem) {
    Attributes quote;
    quote.blockquote = true;
    struct Case {
        const char* name;
        std::vector<Op> ops;
        QString written;
    };
    const std::vector<Case> cases = {
        // Three tildes would open a code fence: the first is escaped.
        {"tildes",
         {Op::insert(q("~~~ not code")), Op::lineEnd(), Op::insert(q("after")), Op::lineEnd()},
         q("\\~~~ not code\n\nafter\n\n")},
        // "&" before a character reference is escaped ("#" is escaped anyway); a lone "&" is not.
        {"reference", {Op::insert(q("&amp; & &#228; &x")), Op::lineEnd()}, q("\\&amp; & \\&\\#228; &x\n\n")},
        // Leading blanks would be dropped or make code: they are left out.
        {"leadingBlanks", {Op::insert(q("    four")), Op::lineEnd()}, q("four\n\n")},
        // An empty line under a heading, at the top, or in a quote is the placeholder.
        {"emptyUnderHeading",
         {Op::insert(q("T")), Op::lineEnd(heading(1)), Op::lineEnd(), Op::insert(q("x")), Op::lineEnd()},
         q("# T\n") + kZwsp + q("\n\nx\n\n")},
        {"emptyAtTop", {Op::lineEnd(), Op::insert(q("x")), Op::lineEnd()}, kZwsp + q("\n\nx\n\n")},
        {"emptyQuoteLine",
         {Op::insert(q("a")), Op::lineEnd(quote), Op::lineEnd(quote), Op::insert(q("b")), Op::lineEnd(quote)},
         q("> a\n> ") + kZwsp + q("\n> b\n")},
    };
    for (const Case& c : cases) {
        EditorDelta doc;
        doc.ops = c.ops;
        const QString saved = EntryMarkdownConverter::markdownFromDocument(doc);
        EXPECT_EQ(shown(saved).toStdString(), shown(c.written).toStdString()) << c.name;
        EXPECT_EQ(shown(saveOf(saved)).toStdString(), shown(saved).toStdString())
            << c.name << ": second load";
        int lines = 0, linesAgain = 0;
        for (const Op& op : doc.normalized().ops)
            lines += op.isLineEnd();
        for (const Op& op : EntryMarkdownConverter::documentFromMarkdown(saved).normalized().ops)
            linesAgain += op.isLineEnd();
        EXPECT_EQ(linesAgain, lines) << c.name;
    }
}

TEST(EntryMarkdownConverterTest, SameDocumentSameBytes) {
    const QString text =
        q("# Plan\n- [ ] # Shop\n- [ ] ! Milk\n\n1. a\n    - b\n2. c\n\n> q\n\n```sh\nls -la\n```\n"
          "Some **bold** and [link](https://x.org).\n\n\n\nEnd.");
    const EditorDelta doc = EntryMarkdownConverter::documentFromMarkdown(text);
    const QString first = EntryMarkdownConverter::markdownFromDocument(doc);
    EXPECT_EQ(EntryMarkdownConverter::markdownFromDocument(doc), first);
    EXPECT_EQ(EntryMarkdownConverter::markdownFromDocument(doc.normalized()), first);
    EXPECT_EQ(saveOf(first), first);
}

} // namespace
} // namespace velkaris
