/*
 * Checks that MarkdownEscapes::unescape turns stored Markdown into the text a person should read.
 * A table fixes single rules by hand, and a second test sends typed text through
 * EntryMarkdownConverter and back, which ties the two classes together: a change to what the
 * converter escapes must still be undone here.
 */
#include "shared/utils/markdown_escapes.h"
#include "shared/widgets/entry_markdown_converter.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

struct UnescapeCase {
    const char* name;
    QString stored;
    QString shown;
};

class MarkdownUnescape : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(MarkdownUnescape, TakesBackOnlyTheWritersEscapes) {
    const UnescapeCase& c = GetParam();
    EXPECT_EQ(MarkdownEscapes::unescape(c.stored), c.shown) << c.name;
}

// A backslash goes only before ASCII punctuation, so "\U" and "\ü" keep theirs. Code is verbatim:
// the tilde fence opened by three marks is closed by four, so "\(" survives inside it and becomes
// "(" after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownUnescape,
    ::testing::Values(
        UnescapeCase{"punctuation", "Meeting at 10\\.30 \\- bring notes\\!", "Meeting at 10.30 - bring notes!"},
        UnescapeCase{"an escaped backslash stays one", "a\\\\b", "a\\b"},
        UnescapeCase{"backslash before a letter or at the end stays", "C:\\Users \\ü end\\",
                     "C:\\Users \\ü end\\"},
        UnescapeCase{"code span keeps its backslashes", "run `a\\.b` then\\.", "run `a\\.b` then."},
        UnescapeCase{"double backtick span", "``x ` \\. y`` z\\.", "``x ` \\. y`` z."},
        UnescapeCase{"an unclosed backtick is text", "a ` b\\.", "a ` b."},
        UnescapeCase{"an escaped backtick opens no span", "\\`a\\.`", "`a.`"},
        UnescapeCase{"fenced code is verbatim", "x\\.\n```sh\nrm a\\.b\n```\ny\\.", "x.\n```sh\nrm a\\.b\n```\ny."},
        UnescapeCase{"tilde fence", "~~~\n\\(\n~~~~\n\\(", "~~~\n\\(\n~~~~\n("},
        UnescapeCase{"an escaped fence is text", "\\~~~ a\\.\nb\\.", "~~~ a.\nb."},
        UnescapeCase{"link text and target", "[a\\_b](https://x.org/a_b)", "[a_b](https://x.org/a_b)"},
        UnescapeCase{"nothing to do", "plain words", "plain words"}));

// Whatever the editor stores, a person reads back as typed.
TEST(MarkdownUnescapeOfTheWriter, GivesBackTheTypedText) {
    // The last text holds typed entities, so "&amp;" must come back as those five characters and
    // not as a bare ampersand.
    const QStringList typed = {
        QStringLiteral("Meeting at 10.30 - bring notes!"),
        QStringLiteral("1. not a list + (maybe) [x] #tag {a} <b> *c* _d_ `e` \\f"),
        QStringLiteral("See https://github.com/owner/my-repo_name?x=1&y=2#top."),
        QStringLiteral("Tom & Jerry &amp; friends &#228;"),
    };
    for (const QString& text : typed) {
        EditorDelta document;
        document.ops.push_back(EditorDelta::Op::insert(text));
        document.ops.push_back(EditorDelta::Op::lineEnd());
        const QString stored = EntryMarkdownConverter::markdownFromDocument(document);
        // If the stored form equalled the typed text, the next check would pass even with an
        // unescape that does nothing.
        EXPECT_NE(stored.trimmed(), text); // the store does escape it
        // Trimming leaves out white space at the ends, such as a line break from the closing line
        // end, so only the typed characters are compared.
        EXPECT_EQ(MarkdownEscapes::unescape(stored).trimmed(), text);
    }
}

} // namespace
