// The event reader against the document parser the rest of the program
// uses: both must accept the same texts and, where they accept, see the same
// values in the same order.

#include "shared/utils/json_event_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace velkaris {
namespace {

// Events written out as text: "{", "}", "[", "]", "k<name>|", "t<text>|", "v".
class Recorder : public JsonEventReader::Handler {
public:
    // After a refused read this still holds the events seen before the error.
    std::string events;
    bool startObject() override { return add("{"); }
    bool key(std::string_view name) override { return add("k" + std::string(name) + "|"); }
    bool endObject() override { return add("}"); }
    bool startArray() override { return add("["); }
    bool endArray() override { return add("]"); }
    bool text(std::string_view value) override { return add("t" + std::string(value) + "|"); }
    // Numbers, booleans and null all become the same mark, so the comparison covers their place
    // and acceptance but not their values.
    bool otherValue() override { return add("v"); }

private:
    // Returning true tells the reader to go on.
    bool add(const std::string& event) {
        events += event;
        return true;
    }
};

// The counterpart of Recorder for nlohmann's SAX interface, which needs no base class but calls
// these methods by name. Each must write the same marks as Recorder, or equal readings would
// compare as different.
struct ReferenceRecorder {
    using Json = nlohmann::ordered_json;
    std::string events;
    bool null() { return add("v"); }
    bool boolean(bool) { return add("v"); }
    bool number_integer(Json::number_integer_t) { return add("v"); }
    bool number_unsigned(Json::number_unsigned_t) { return add("v"); }
    bool number_float(Json::number_float_t, const std::string&) { return add("v"); }
    bool string(std::string& value) { return add("t" + value + "|"); }
    bool binary(Json::binary_t&) { return add("v"); }
    // The element count is ignored, since JSON text does not announce it at the opening bracket.
    bool start_object(std::size_t) { return add("{"); }
    bool key(std::string& name) { return add("k" + name + "|"); }
    bool end_object() { return add("}"); }
    bool start_array(std::size_t) { return add("["); }
    bool end_array() { return add("]"); }
    // Returning false makes sax_parse return false, which is how a refusal reaches
    // referenceEventsOf.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
    bool add(const std::string& event) {
        events += event;
        return true;
    }
};

// Empty when the text is refused.
std::optional<std::string> eventsOf(const std::string& json) {
    Recorder recorder;
    // Partial events are dropped on failure, because the two parsers need not have reported
    // equally much before noticing the same error.
    if (!JsonEventReader::read(json, recorder))
        return std::nullopt;
    return recorder.events;
}

std::optional<std::string> referenceEventsOf(const std::string& json) {
    ReferenceRecorder recorder;
    if (!nlohmann::ordered_json::sax_parse(json.begin(), json.end(), &recorder))
        return std::nullopt;
    return recorder.events;
}

TEST(JsonEventReaderTest, AcceptsAndReadsWhatTheDocumentParserDoes) {
    // No expected result is written down; the library's answer is the expectation. The raw UTF-8
    // group includes an overlong form (C0 AF), an encoded surrogate (ED A0 80) and a value above
    // U+10FFFF (F4 90 80 80), while the structure group has both a whole and a cut-off byte order
    // mark.
    const std::vector<std::string> cases{
        // Structure.
        "{}", "[]", " \t\r\n{ } ", "{} x", "{}{}", "", " ", "[1,]", "[,1]", "[1 2]", "{\"a\"}", "{\"a\":}",
        "{\"a\":1,}", "{\"a\" 1}", "{,}", "{\"a\" : [ 1 , {\"b\":null} , [] , {} ] }", "[[[]]]", "[[]", "]",
        "\xEF\xBB\xBF{}", "\xEF\xBB{}",
        // Scalars.
        "0", "-0", "-0.0e+5", "01", "1.", ".1", "1e", "1E-2", "+1", "--1", "-", "1.5e3x", "tru", "true", "truex",
        "false", "nul", "null ", "[true,false,null]", "12345678901234567890123",
        // Texts and their escapes.
        "\"\"", "\"abc", "\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83dx\"",
        "\"\\ud83d\\u0041\"", "\"\\u12\"", "\"\\u12g4\"", "\"\\x\"", "\"a\\/b\\\\c\\\"d\"",
        "\"\\b\\f\\n\\r\\t\"", "\"a\\u0000b\"", std::string("\"\x01\""), "\"\t\"", "\"\x7f\"",
        // Raw UTF-8.
        "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc3\x28\"", "\"\xc0\xaf\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"", "\"\xf0\x9f\x98\x80\"", "\"\xf0\x9f\x98\"", "\"\xff\"", "\"\xe2\x82\xac\\n\xe2\x82\xac\"",
        // Keys are texts too.
        "{\"\\u00e9\":\"\xc3\xa9\",\"\":\"\"}", "{\"\xc3\":1}",
        // Deep nesting runs on the reader's own stack.
        std::string(100000, '[') + std::string(100000, ']'),
    };
    // Two empty optionals compare equal, so a refusal by both counts as agreement.
    for (const std::string& json : cases)
        EXPECT_EQ(eventsOf(json), referenceEventsOf(json)) << testing::PrintToString(json);
}

TEST(JsonEventReaderTest, AgreesWithTheDocumentParserOnMangledListings) {
    // The starting text is valid, so a few small edits give input that is nearly right and gets
    // deep into the parser before it fails.
    const std::string listing =
        "{\"kind\": \"drive#fileList\", \"nextPageToken\": \"t\\u00e9\", \"files\": [{\"id\": \"1\", \"name\": "
        "\"a\\\"b\xc3\xa9.tarvodelta\", \"size\": \"12\", \"appProperties\": {\"sha256\": \"ab\", \"f0\": "
        "\"\\ud83d\\ude00\"}}, {\"id\": 2, \"n\": [true, false, null, -1.5e-3, {}]}]}";
    // These bytes aim at decisions in the grammar: brackets, separators, quotes, escapes, number
    // parts, starts of literals, UTF-8 lead and continuation bytes, and a control byte.
    const std::string alphabet = "{}[]\":,\\ u0e.-+1tfn\xc3\xa9\xed\xf4\x80\x01";
    // The fixed seed and the standard's exact definition of mt19937 make each run use the same
    // texts, so a failure can be repeated.
    std::mt19937 random(59);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string json = listing;
        // Each round makes one to three edits. The listing is far longer than three bytes, so
        // erasing cannot empty it and the modulo below never divides by zero.
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            const std::size_t at = random() % json.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: json[at] = c; break;
            case 1: json.insert(json.begin() + std::ptrdiff_t(at), c); break;
            default: json.erase(at, 1); break;
            }
        }
        const auto ours = eventsOf(json);
        // An assertion stops at the first disagreement, so one fault does not print thousands of
        // texts.
        ASSERT_EQ(ours, referenceEventsOf(json)) << testing::PrintToString(json);
        accepted += ours ? 1 : 0;
    }
    // Both outcomes were exercised.
    EXPECT_GT(accepted, 50);
    // At most 3949 accepted out of 4000 means at least 51 were refused, matching the lower bound
    // of 51 accepted.
    EXPECT_LT(accepted, 3950);
}

TEST(JsonEventReaderTest, AHandlerThatStopsEndsTheReadAsFailed) {
    // The text is valid, so the failure can come only from the handler. The opening brace is
    // recorded before the key is refused, and nothing follows it, neither the value nor the
    // closing brace.
    struct StopAtKey : Recorder {
        bool key(std::string_view) override { return false; }
    } stop;
    EXPECT_FALSE(JsonEventReader::read("{\"a\": 1}", stop));
    EXPECT_EQ(stop.events, "{");
}

} // namespace
} // namespace velkaris
