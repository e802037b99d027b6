/*
 * Pins down the canonical JSON text of an entry byte by byte, the two hashes taken over it, the
 * hex parser for 32-byte hashes, and the rule for when a proof no longer fits its entry. The parts
 * build on each other: the hashes are computed over the JSON, and the stale check sets an entry's
 * current content against the hashes in its proof record. A change in the JSON form would
 * therefore change the hashes, and proofs recorded earlier would no longer match.
 */
#include "core/entry/canonical_snapshot.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

struct SnapshotCase {
    const char* name;
    QString content;
    std::optional<QString> title;
    QStringList tags;
    std::optional<QString> source;
    QByteArray expected; // written by hand from the format's rules
};

// Code units that no UTF-8 literal can spell.
QString snapshotUnits(std::initializer_list<char16_t> list) {
    QString s;
    // Appending unit by unit avoids UTF-8 decoding, which could not carry an unpaired surrogate.
    for (char16_t u : list) s.append(QChar(u));
    return s;
}

class CanonicalSnapshotBytes : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(CanonicalSnapshotBytes, IsExactToTheByte) {
    const SnapshotCase& c = GetParam();
    EXPECT_EQ(CanonicalSnapshot::toCanonicalJson(c.content, c.title, c.tags, c.source), c.expected);
}

// Members come in a fixed order. A missing or empty title becomes null, but a blank one stays.
// Tags sort by code unit, so Z (0x5a) precedes a (0x61) and the umlaut (0xe4) comes last. Quotes,
// backslashes and control characters below 0x20 are escaped, while 0x7f, U+2028 and complete
// surrogate pairs stay raw. In loneSurrogates the low half 0xDC00 precedes the high half 0xD83D,
// so they form no pair and each is written as a lower-case escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, CanonicalSnapshotBytes,
    ::testing::Values(
        SnapshotCase{"example", "Hello", std::nullopt, {"WORK", "TODO"}, QString(),
                     R"({"v":1,"content":"Hello","title":null,"tags":["TODO","WORK"],"source":null})"},
        SnapshotCase{"emptyTitleIsNull", "", QString(""), {}, std::nullopt,
                     R"({"v":1,"content":"","title":null,"tags":[],"source":null})"},
        SnapshotCase{"blankTitleStays", "x", QString(" "), {}, QString("web"),
                     R"({"v":1,"content":"x","title":" ","tags":[],"source":"web"})"},
        SnapshotCase{"tagsByCodeUnit", "x", std::nullopt, {"b", "B", "a", "\u00e4", "Z"}, std::nullopt,
                     "{\"v\":1,\"content\":\"x\",\"title\":null,\"tags\":[\"B\",\"Z\",\"a\",\"b\",\"\xc3\xa4\"],"
                     "\"source\":null}"},
        SnapshotCase{"controlEscapes", QString("a\nb\tc\"d\\e\b\f\r") + QChar(0x1b) + QChar(0x01), std::nullopt, {},
                     std::nullopt,
                     R"({"v":1,"content":"a\nb\tc\"d\\e\b\f\r\u001b\u0001","title":null,"tags":[],"source":null})"},
        SnapshotCase{"leftRaw", QString("a/b") + QChar(0x7f) + QString::fromUtf8("\u00fc\u2028\u2029\U0001F600"),
                     std::nullopt, {}, std::nullopt,
                     "{\"v\":1,\"content\":\"a/b\x7f\xc3\xbc\xe2\x80\xa8\xe2\x80\xa9\xf0\x9f\x98\x80\",\"title\":null,"
                     "\"tags\":[],\"source\":null}"},
        SnapshotCase{"loneSurrogates", snapshotUnits({u'a', 0xDC00, 0xD83D, u'b'}), std::nullopt, {}, std::nullopt,
                     R"({"v":1,"content":"a\udc00\ud83db","title":null,"tags":[],"source":null})"},
        SnapshotCase{"escapesInEveryMember", "c", QString("t\"1"), {"q\"t"}, QString("s\\1"),
                     R"({"v":1,"content":"c","title":"t\"1","tags":["q\"t"],"source":"s\\1"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanonicalSnapshot, HashesAreSha256OfTheSnapshotAndOfItsEmptyContentForm) {
    const QStringList tags{"WORK", "TODO"};
    const SnapshotHashes h = CanonicalSnapshot::compute("Hello", std::nullopt, tags, QString());
    EXPECT_EQ(h.contentHash, "d7c3c2128e903c4d42f5c706e56fe2033b356781b24d6fb38bac087c1a9efbb2");
    EXPECT_EQ(h.bindingHash, "0485d24d9f85c8f24f1ea683ddb83b0dafa36ac59d758de121c281fafe868dfd");
    EXPECT_EQ(tags, (QStringList{"WORK", "TODO"})) << "the caller's list is not reordered";

    const SnapshotHashes other = CanonicalSnapshot::compute("Bye", std::nullopt, tags, QString());
    // The binding hash is taken with the content emptied, so "Hello" and "Bye" share it while
    // their content hashes differ.
    EXPECT_EQ(other.bindingHash, h.bindingHash);
    EXPECT_NE(other.contentHash, h.contentHash);
    const SnapshotHashes empty = CanonicalSnapshot::compute("", std::nullopt, tags, QString());
    EXPECT_EQ(empty.contentHash, empty.bindingHash);
}

// Besides an empty string for success, the error may be "*", which demands a rejection but leaves
// the message open.
struct HexCase {
    QString text;
    const char* error; // empty when accepted
};

class HexToBytes32 : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToBytes32, AcceptsOnly32Bytes) {
    const HexCase& c = GetParam();
    if (*c.error == '\0') {
        const QByteArray bytes = CanonicalSnapshot::hexToBytes32(c.text);
        ASSERT_EQ(bytes.size(), 32);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x0a);
        EXPECT_EQ(static_cast<unsigned char>(bytes[31]), 0xff);
        return;
    }
    try {
        CanonicalSnapshot::hexToBytes32(c.text);
        ADD_FAILURE() << "accepted " << c.text.toStdString();
    } catch (const ProofHashFormatError& e) {
        if (std::string(c.error) != "*") {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// 2 + 60 + 2 digits make 64, which is 32 bytes, and the distinct ends let the test recognise the
// first and last byte.
const QString kHashDigits = QStringLiteral("0a") + QString(60, '1') + QStringLiteral("ff");

// Only a lower-case 0x is stripped: with 0X the prefix counts as digits, and 66 characters are
// reported as 33 bytes. An odd count rounds down, so 63 digits give 31. The forms starting with +,
// a space or zz have the right length and fail on their characters.
INSTANTIATE_TEST_SUITE_P(
    Forms, HexToBytes32,
    ::testing::Values(HexCase{kHashDigits, ""}, HexCase{"0x" + kHashDigits, ""}, HexCase{kHashDigits.toUpper(), ""},
                      HexCase{"0x" + kHashDigits.toUpper(), ""},
                      HexCase{"0X" + kHashDigits, "Expected 32-byte hex, got 33 bytes"},
                      HexCase{kHashDigits.mid(2), "Expected 32-byte hex, got 31 bytes"},
                      HexCase{kHashDigits.mid(1), "Expected 32-byte hex, got 31 bytes"},
                      HexCase{"00" + kHashDigits, "Expected 32-byte hex, got 33 bytes"},
                      HexCase{"0x0x" + kHashDigits.mid(4), "*"}, HexCase{"+a" + kHashDigits.mid(2), "*"},
                      HexCase{" a" + kHashDigits.mid(2), "*"}, HexCase{"zz" + kHashDigits.mid(2), "*"}));

// Id and tag are constant, so two entries built here differ in content alone.
EntryWithTags snapshotEntry(const QString& content) {
    EntryWithTags e;
    e.entry.id = 1;
    e.entry.content = content;
    e.tags = {"A"};
    return e;
}

TEST(ProofVerifier, IsStaleTestsOnlyVerifiedConfirmedAndStaleRecords) {
    const SnapshotHashes proven = ProofVerifier::hashesFor(snapshotEntry("proven"));
    struct Case {
        ProofStatus status;
        bool verified;
        QString current;
        bool stale;
    };
    // A confirmed record is compared only once it has been verified. A stale one is compared
    // regardless, so restoring the proven text makes it fit again. Pending and failed records do
    // not count as stale even after an edit.
    const Case cases[] = {
        {ProofStatus::confirmed, true, "proven", false},  {ProofStatus::confirmed, true, "edited", true},
        {ProofStatus::confirmed, false, "edited", false}, {ProofStatus::stale, false, "edited", true},
        {ProofStatus::stale, false, "proven", false},     {ProofStatus::pending, true, "edited", false},
        {ProofStatus::failed, true, "edited", false},
    };
    for (const Case& c : cases) {
        ProofRecord r;
        r.contentHash = proven.contentHash;
        r.bindingHash = proven.bindingHash;
        r.status = c.status;
        if (c.verified) r.verifiedAt = Instant::fromSeconds(1);
        EXPECT_EQ(ProofVerifier::isStale(snapshotEntry(c.current), r), c.stale)
            << ProofStatusCodec::toDb(c.status).toStdString() << " " << c.current.toStdString();
    }
}

} // namespace
