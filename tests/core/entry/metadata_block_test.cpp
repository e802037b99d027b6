/*
 * Runs MetadataBlock::split over a table of texts and compares the body before the separator line
 * with the metadata after it. Both the English and the German separator are tried, and a text
 * without a proper separator line comes back whole as the body.
 */
#include "core/entry/metadata_block.h"

#include <gtest/gtest.h>

using namespace velkaris;

TEST(MetadataBlockTest, SplitCases) {
    const QString en = MetadataBlock::englishSeparator();
    const QString de = MetadataBlock::germanSeparator();
    EXPECT_EQ(de.size(), 15);
    EXPECT_EQ(en.size(), 14);
    struct Case {
        const char* name;
        QString text, body, metadata;
    };
    const QString noSep = QStringLiteral("  Hello\n\nworld  \n");
    // Where a separator is found, the line breaks next to it go: a body of "Hello" and two line
    // breaks becomes "Hello". Without one, blanks and line breaks at both ends stay. Only the
    // first separator cuts; a later one remains in the metadata.
    const std::vector<Case> cases = {
        {"none", noSep, noSep, QString()},
        {"basic", QStringLiteral("Hello\n\n") + en + QStringLiteral("\nurl=x\n"), QStringLiteral("Hello"),
         QStringLiteral("url=x")},
        {"indented", QStringLiteral("a\n   ") + de + QStringLiteral("  \r\nk=v"), QStringLiteral("a"),
         QStringLiteral("k=v")},
        {"single bar", QStringLiteral("a\n\u2500 Metadata \u2500\nk=v"),
         QStringLiteral("a\n\u2500 Metadata \u2500\nk=v"), QString()},
        {"other words", QStringLiteral("a\n\u2500\u2500 Meta data \u2500\u2500\nk"),
         QStringLiteral("a\n\u2500\u2500 Meta data \u2500\u2500\nk"), QString()},
        {"first line", en + QStringLiteral("\nk=v"), QString(), QStringLiteral("k=v")},
        {"last line", QStringLiteral("body\n") + en, QStringLiteral("body"), QString()},
        {"first wins", QStringLiteral("b\n") + de + QStringLiteral("\nx\n") + en + QStringLiteral("\ny"),
         QStringLiteral("b"), QStringLiteral("x\n") + en + QStringLiteral("\ny")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = MetadataBlock::split(c.text);
        EXPECT_EQ(parts.body, c.body);
        EXPECT_EQ(parts.metadata, c.metadata);
    }
}
