/*
 * Pins the exact bytes that CanonicalJsonWriter emits and the exact text that IsoUtcText gives for
 * an Instant. The writer is driven by chained calls in document order and puts in the commas and
 * colons itself; its static appendString is also run alone, on strings chosen for their escapes.
 * Times go in as microseconds since 1970.
 */
#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"

#include <gtest/gtest.h>

using namespace velkaris;

TEST(CanonicalJsonWriterTest, NestingSeparatorsAndLiterals) {
    CanonicalJsonWriter w;
    w.beginObject().member(u"a", 1).member(u"n", std::optional<QString>()).key(u"list").beginArray();
    // The integer is -(2^53 + 1), which a double cannot hold, so its exact digits in the output
    // show that it was not rounded on the way.
    w.value(-9007199254740993LL).value(true).beginObject().endObject().beginArray().endArray().null();
    w.endArray().member(u"z", QStringLiteral("/é")).endObject();
    EXPECT_EQ(w.bytes().toStdString(),
              "{\"a\":1,\"n\":null,\"list\":[-9007199254740993,true,{},[],null],\"z\":\"/é\"}");
}

TEST(CanonicalJsonWriterTest, EscapesEveryControlUnitInLowerCaseHex) {
    QString all;
    for (char16_t c = 0; c < 0x20; ++c)
        all.append(QChar(c));
    QByteArray out;
    CanonicalJsonWriter::appendString(out, all);
    EXPECT_EQ(out.toStdString(),
              "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
              "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018"
              "\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\"");
    // A high surrogate at the end and a low one first are both unpaired.
    out.clear();
    // The real pair in the middle stays raw as the four UTF-8 bytes of U+10000, while the lone
    // units beside it become lower-case escapes.
    CanonicalJsonWriter::appendString(out,
                                      QString(QChar(0xDFFF)) + QStringLiteral("\U00010000") + QChar(0xDBFF));
    EXPECT_EQ(out.toStdString(), "\"\\udfff\xF0\x90\x80\x80\\udbff\"");
}

TEST(IsoUtcTextTest, Formats) {
    const std::int64_t t = 1709647629LL * 1000000; // 2024-03-05T14:07:09Z
    struct Case {
        std::int64_t us;
        const char* text;
    };
    // The fraction has three digits when whole milliseconds suffice (120000 gives .120) and six
    // otherwise (120005 gives .120005). One microsecond before 1970 must round down to second 59
    // with fraction 999999.
    const Case cases[] = {
        {t, "2024-03-05T14:07:09.000Z"},
        {t + 120000, "2024-03-05T14:07:09.120Z"},
        {t + 120005, "2024-03-05T14:07:09.120005Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {-62167219200LL * 1000000, "0000-01-01T00:00:00.000Z"},
        {-62198755200LL * 1000000, "-0001-01-01T00:00:00.000Z"},
        {253402300800LL * 1000000, "+010000-01-01T00:00:00.000Z"},
        {-377736739200LL * 1000000, "-010000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsoUtcText::format(Instant::fromMicros(c.us)).toStdString(), c.text) << c.us;
    }
    // Within years 1..9999 the same text as the instant's own form.
    EXPECT_EQ(IsoUtcText::format(Instant::fromMicros(t + 120005)),
              Instant::fromMicros(t + 120005).toIsoUtc());
}
