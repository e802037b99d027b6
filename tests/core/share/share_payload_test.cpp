/*
 * Tests how an untyped map from the platform becomes a share payload, and how that payload is
 * turned into the text, metadata, source and title of an entry. The first group covers the reading
 * side: trimming, limits, skipped list items and the kinds of value that make a read fail. The
 * second is a table of payloads built by hand, each formatted and compared field by field. The
 * limits matter because the input comes from other apps and may have any size or shape.
 */
#include "core/share/share_intent_formatter.h"
#include "core/share/share_payload.h"
#include "core/share/share_payload_format_exception.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Map = ChannelValue::Map;
using List = ChannelValue::List;

// These two shorthands keep the nested test data readable; they take their argument by value so
// that it can be moved on.
ChannelValue map(Map entries) {
    return ChannelValue::fromMap(std::move(entries));
}
ChannelValue list(List items) {
    return ChannelValue::fromList(std::move(items));
}

TEST(SharePayloadRead, BoundsAndListRules) {
    // A long text with blanks around it is trimmed, then cut.
    const QString longText = QStringLiteral("  ") + QString(600000, QLatin1Char('x')) + QStringLiteral(" \n");
    // 25 streams: five blank, then 20 numbered; only the first 20 items are looked at.
    List streams;
    // Alternates between an empty string and one of blanks, so both kinds of blank item are
    // covered.
    for (int i = 0; i < 5; ++i)
        streams.push_back(i % 2 ? ChannelValue(" \t") : ChannelValue(""));
    for (int i = 0; i < 20; ++i)
        streams.push_back(ChannelValue(QStringLiteral(" s%1 ").arg(i)));
    const SharePayload p = SharePayload::fromMap(map({
        {"text", longText},
        {"subject", QStringLiteral("  ") + QString(5000, QLatin1Char('s'))},
        {"title", "   "},
        {"action", " send "},
        {"streams", list(streams)},
        {"ignored", "anything"},
    }));
    ASSERT_TRUE(p.text.has_value());
    // Sizes count UTF-16 units. Trimming has to come before the cut: cutting first would spend two
    // units on the leading blanks and leave 524286 here, and 4094 for the subject.
    EXPECT_EQ(p.text->size(), 524288);
    EXPECT_EQ(p.subject->size(), 4096);
    EXPECT_FALSE(p.title.has_value()) << "blank gives none";
    EXPECT_EQ(p.action, " send ") << "kept unchanged";
    // The limit counts the items looked at, not those kept: of the first 20, five are blank, which
    // leaves s0 to s14, and s15 to s19 are never reached.
    ASSERT_EQ(p.streams.size(), 15);
    EXPECT_EQ(p.streams.front(), "s0");
    EXPECT_EQ(p.streams.back(), "s14");
    const QString content = ShareIntentFormatter::format(p).content;
    EXPECT_TRUE(content.startsWith(*p.text + QStringLiteral("\ns0\ns1\n")));
    // The text contains no line break itself, so 15 breaks mean one line for each of the 15
    // streams.
    EXPECT_EQ(content.count(QLatin1Char('\n')), 15);
}

TEST(SharePayloadRead, StreamItemsAreReadAsText) {
    const SharePayload p = SharePayload::fromMap(
        map({{"streams", list({ChannelValue::fromInt(42), ChannelValue(), ChannelValue::fromDouble(2),
                               ChannelValue::fromBool(true)})}}));
    // The null item is skipped, and the whole-number double keeps its decimal place.
    EXPECT_EQ(p.streams, (QStringList{"42", "2.0", "true"}));
    // A value of the wrong kind under streams gives an empty list, unlike the text keys, which
    // make the read fail.
    EXPECT_TRUE(SharePayload::fromMap(map({{"streams", "not a list"}})).streams.isEmpty());
}

TEST(SharePayloadRead, CutNeverSplitsASurrogatePair) {
    QString text =
        QString(524287, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");
    // The emoji takes two units, at positions 524287 and 524288, so a cut at 524288 would keep
    // just its first half. The cut moves back by one unit and drops the emoji as a whole.
    const SharePayload p = SharePayload::fromMap(map({{"text", text}}));
    EXPECT_EQ(p.text->size(), 524287);
}

TEST(SharePayloadRead, Files) {
    const SharePayload p =
        SharePayload::fromMap(map({{"files", list({
                                                 map({{"path", "/tmp/in/report.pdf"}}),
                                                 map({{"path", ""}, {"name", "empty.txt"}}),
                                                 "not a map",
                                                 map({{"name", "no path"}}),
                                                 map({{"path", "plain"}, {"name", "Plain.txt"}}),
                                                 map({{"path", " /tmp/x "}, {"name", ""}}),
                                             })}}));
    // Three of the six items remain: an empty path, a missing path and an item that is no map are
    // dropped without an error.
    ASSERT_EQ(p.files.size(), 3u);
    // With no name given, the display name is the part of the path after the last slash.
    EXPECT_EQ(p.files[0], (SharedAttachment{"/tmp/in/report.pdf", "report.pdf"}));
    EXPECT_EQ(p.files[1], (SharedAttachment{"plain", "Plain.txt"}));
    EXPECT_EQ(p.files[2].path, " /tmp/x ") << "paths are not trimmed";
    // Without a slash, the whole path serves as the name.
    EXPECT_EQ(
        SharePayload::fromMap(map({{"files", list({map({{"path", "noslash"}})})}})).files[0].displayName,
        "noslash");

    List many;
    for (int i = 0; i < 25; ++i)
        many.push_back(map({{"path", QStringLiteral("/f%1").arg(i)}}));
    // The limit of 20 items applies to files as well.
    EXPECT_EQ(SharePayload::fromMap(map({{"files", list(many)}})).files.size(), 20u);
}

TEST(SharePayloadRead, ExtrasKeepOnlyLinkKeys) {
    // Keys and values are trimmed, so " url " and "url" are the same key. Key case matters, which
    // drops "Url"; an unrelated key, a number as key and a blank value are dropped too.
    const SharePayload p = SharePayload::fromMap(map({{"extras", map({
                                                                     {" url ", " https://example.org/a "},
                                                                     {"foo", "bar"},
                                                                     {"link_url", "   "},
                                                                     {"Url", "https://wrong.case"},
                                                                     {ChannelValue::fromInt(7), "number key"},
                                                                     {"link", "first"},
                                                                     {"url", "https://example.org/b"},
                                                                 })}}));
    const std::vector<std::pair<QString, QString>> expected{{"url", "https://example.org/b"},
                                                            {"link", "first"}};
    // The second "url" replaces the value but keeps the position before "link", so the order of
    // the pairs is part of what is checked.
    EXPECT_EQ(p.extras, expected) << "a repeated key takes the new value in the first place";

    const SharePayload onlyExtras = SharePayload::fromMap(map({{"extras", map({{"url", "https://x.org"}})}}));
    // Extras alone do not make a payload count as filled, even when they hold a link.
    EXPECT_TRUE(onlyExtras.isEmpty());
}

TEST(SharePayloadRead, TextKeyOfAnotherKindFailsTheRead) {
    // Runs through the keys that must hold text; a number under any of them throws and is not
    // converted, in contrast to the items of streams.
    for (const char* key :
         {"action", "mimeType", "text", "subject", "title", "referringPackage", "referringAppLabel"}) {
        EXPECT_THROW(SharePayload::fromMap(map({{key, ChannelValue::fromInt(5)}})),
                     SharePayloadFormatException)
            << key;
    }
    // Null counts as a missing value and not as a wrong kind.
    EXPECT_NO_THROW(SharePayload::fromMap(map({{"text", ChannelValue()}})));
}

TEST(SharePayloadRead, EmptinessAndFingerprint) {
    SharePayload p;
    EXPECT_TRUE(p.isEmpty());
    p.action = "send";
    p.referringPackage = "pkg";
    // An action and a referring package describe the share but are no content, so the payload is
    // still empty.
    EXPECT_TRUE(p.isEmpty());
    p.title = "t";
    EXPECT_FALSE(p.isEmpty());
    p.text = "a";
    p.streams = {"s1", "s2"};
    p.files = {{"/p1", "n1"}};
    // The parts are text, subject, title, streams and file paths, joined by the unit separator
    // 0x1f. The missing subject leaves an empty place, hence two separators in a row, while the
    // file's display name has no part in it. When editing the literal, note that a hex escape
    // swallows any hex digits that follow it; t, s and the slash are none.
    EXPECT_EQ(p.dedupeFingerprint(), QStringLiteral("a\x1f\x1ft\x1fs1\x1fs2\x1f/p1"));
}

struct FormatCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    SharePayload payload;
    FormattedShare expected;
};

// GoogleTest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a payload inside an expression, so that a table row can set the fields it needs by name
// and leave the others at their defaults.
SharePayload payload(std::function<void(SharePayload&)> fill) {
    SharePayload p;
    fill(p);
    return p;
}

class ShareFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ShareFormat, Fields) {
    const FormattedShare out = ShareIntentFormatter::format(GetParam().payload);
    EXPECT_EQ(out.content, GetParam().expected.content);
    EXPECT_EQ(out.metadata, GetParam().expected.metadata);
    EXPECT_EQ(out.source, GetParam().expected.source);
    // The tags are the same fixed word for each case. The fourth field of the expected values is
    // therefore not compared and stays empty in the table.
    EXPECT_EQ(out.tags, "GETEILT");
    EXPECT_EQ(out.title, GetParam().expected.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShareFormat,
    ::testing::Values(
        FormatCase{
            "TextAndLinkStream",
            payload([](SharePayload& p) {
                // The text has no link, so the source is taken from the stream, which is also
                // added to the content as a line of its own.
                p.text = "look at this";
                p.streams = {"https://example.org/page"};
            }),
            {"look at this\nhttps://example.org/page", "", "https://example.org/page", "", std::nullopt}},
        FormatCase{"TextHoldsTheLink",
                   payload([](SharePayload& p) { p.text = "see https://example.org/x now"; }),
                   {"see https://example.org/x now", "", "https://example.org/x", "", std::nullopt}},
        FormatCase{"LinkFromExtrasOnly",
                   payload([](SharePayload& p) {
                       // Without text or streams, the link from the extras becomes the content. It
                       // keeps its upper-case letters and is found as a link all the same.
                       p.subject = "Subject";
                       p.extras = {{"url", "HTTPS://Example.org/Up"}};
                   }),
                   {"HTTPS://Example.org/Up", "Betreff: Subject\nurl: HTTPS://Example.org/Up",
                    "HTTPS://Example.org/Up", "", "Subject"}},
        FormatCase{"SubjectEqualsTitle",
                   payload([](SharePayload& p) {
                       // A title equal to the subject gets no line of its own in the metadata.
                       p.text = "body";
                       p.subject = "Same";
                       p.title = "Same";
                   }),
                   {"body", "Betreff: Same", "", "", "Same"}},
        FormatCase{"TitleWithoutSubject",
                   payload([](SharePayload& p) {
                       // Without a subject, the title is used as the entry's title and appears in
                       // the metadata under its own label.
                       p.text = "body";
                       p.title = "Only title";
                   }),
                   {"body", "Titel: Only title", "", "", "Only title"}},
        FormatCase{"LabelEqualsPackage",
                   payload([](SharePayload& p) {
                       // When label and package are equal, one line names the app and the package
                       // line is left out.
                       p.text = "x";
                       p.referringAppLabel = "com.app";
                       p.referringPackage = "com.app";
                   }),
                   {"x", "Quell-App: com.app", "com.app", "", std::nullopt}},
        FormatCase{"LabelAndPackageDiffer",
                   payload([](SharePayload& p) {
                       // Shows the order of the metadata lines, with the action trimmed. The label
                       // comes before the package as the source.
                       p.text = "x";
                       p.action = " SEND ";
                       p.mimeType = "text/plain";
                       p.referringAppLabel = "Reader";
                       p.referringPackage = "com.reader";
                   }),
                   {"x", "Aktion: SEND\nMIME-Typ: text/plain\nQuell-App: Reader\nPaket: com.reader", "Reader",
                    "", std::nullopt}},
        FormatCase{"PackageWithoutLabel",
                   payload([](SharePayload& p) {
                       // The package takes the place of the missing label, both in the metadata
                       // and as the source.
                       p.text = "x";
                       p.referringPackage = "com.reader";
                   }),
                   {"x", "Quell-App: com.reader", "com.reader", "", std::nullopt}},
        FormatCase{"BlankActionLeftOut",
                   payload([](SharePayload& p) {
                       // The action is still blank after reading, because reading keeps it
                       // unchanged; it is the formatter that leaves it out.
                       p.text = "x";
                       p.action = "  ";
                   }),
                   {"x", "", "", "", std::nullopt}},
        FormatCase{"RepeatedStreamsOnce",
                   payload([](SharePayload& p) {
                       // Repeated lines are dropped across text and streams together: the first
                       // stream equals the text, and the third equals the second.
                       p.text = "a";
                       p.streams = {"a", "b", "b"};
                   }),
                   {"a\nb", "", "", "", std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris
