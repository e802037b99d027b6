// Date-times read from exchanged JSON must come back as the same text the
// writer produced, for every year the writer can produce, and out-of-range
// years must be refused rather than overflow.

#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velkaris;

TEST(JsonFieldsTest, DateTimesReadBackToTheWritersText) {
    const char* canonical[] = {
        "2026-03-01T09:15:00.000Z",    "2026-03-01T09:15:00.000001Z", "2024-02-29T23:59:59.999Z",
        "0000-01-01T00:00:00.000Z",    "-0001-12-31T00:00:00.000Z",   "-9999-01-01T00:00:00.000Z",
        "+012345-06-07T08:09:10.000Z", "-012345-06-07T08:09:10.500Z", "1969-12-31T23:59:59.999999Z",
    };
    for (const char* text : canonical) {
        const auto instant = JsonFields::parseInstant(text);
        ASSERT_TRUE(instant) << text;
        EXPECT_EQ(IsoUtcText::format(*instant), QString::fromLatin1(text));
    }
    // Other spellings of one instant.
    const auto expected = JsonFields::parseInstant("2026-03-01T09:15:00.120Z");
    for (const char* text :
         {"2026-03-01T09:15:00.12Z", "2026-03-01T10:15:00.120+01:00", "2026-03-01T09:15:00.1200009Z"})
        EXPECT_EQ(JsonFields::parseInstant(text), expected) << text;
    EXPECT_EQ(JsonFields::parseInstant("2026-03-01T09:15:00Z"),
              JsonFields::parseInstant("2026-03-01T09:15:00.000Z"));

    for (const char* text : {"2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-03-01T24:00:00Z",
                             "2026-03-01T09:15:00.Z", "+999999-01-01T00:00:00Z", "-300000-01-01T00:00:00Z",
                             "+300000-01-01T00:00:00+01:00", "1234567-01-01T00:00:00Z", "", "Z"})
        EXPECT_FALSE(JsonFields::parseInstant(text)) << text;
}

// Our document builder must read every text exactly as nlohmann's own parser
// does: member order, a repeated key (first place, last value) in small and
// large objects, number kinds, nesting, and the same refusals.
TEST(JsonFieldsTest, ParsesLikeTheLibrarysOwnParser) {
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(39 - i) + "\":" + std::to_string(i) + ",";
    many += "\"k7\":\"again\",\"k39\":[1,{\"k39\":null}]}";
    const std::vector<std::string> texts = {
        R"({"b":1,"a":2,"b":3})",
        R"([1, -2, 18446744073709551615, 1.0, 2.5e3, true, false, null, "x\u00e9\ud83d\ude00"])",
        R"({"outer":{"inner":[[],{},[{"z":1,"y":{"x":[]}}]]},"after":"v"})",
        R"("just text")",
        R"(  42  )",
        many,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const QByteArray bytes = QByteArray::fromStdString(text);
        const JsonFields::Json ours = JsonFields::parse(bytes);
        const JsonFields::Json theirs = JsonFields::Json::parse(text);
        EXPECT_EQ(ours.dump(), theirs.dump());
        EXPECT_EQ(ours, theirs);
    }
    for (const std::string& bad : {std::string(""), std::string("{\"a\":"), std::string("[1,]"),
                                   std::string("{} {}"), std::string("\"\xff\""), std::string("{\"a\" 1}")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(JsonFields::parse(QByteArray::fromStdString(bad)), JsonFormatException);
    }
}
