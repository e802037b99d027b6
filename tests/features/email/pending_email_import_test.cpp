/*
 * Checks how a pending mail is written as JSON, read back and refreshed. A raw body with text in
 * it outranks the stored content: each read parses it again, cleans the subject and leaves the raw
 * body as it was. Without one, subject and content stand as stored, unless the content is only
 * mail headers. Malformed fields end in a JsonFormatException, with a few gaps tolerated.
 */
#include "features/email/domain/pending_email_import.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include "email_test_text.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;

// Leaves rawBody unset, so a test that wants a fresh parse has to add one.
PendingEmailImport sample() {
    PendingEmailImport r;
    r.messageId = "<m1@example.org>";
    r.fromAddress = "anna@example.org";
    r.subject = "Plan";
    r.content = "The plan.";
    r.metadata = "Von: anna@example.org";
    r.source = "email: anna@example.org";
    r.receivedAt = Instant::fromSeconds(1717400000);
    return r;
}

Json parsed(const QByteArray& bytes) {
    return JsonFields::parse(bytes);
}

TEST(PendingEmailImport, WritesItsKeysInOrderAndRawBodyOnlyWithContent) {
    PendingEmailImport r = sample();
    // An empty raw body is treated like none: the key is left out and not written as an empty
    // string.
    r.rawBody = QString();
    // Comparing the whole text also fixes the key order and the time format: 1717400000 is written
    // in UTC with milliseconds and a Z.
    EXPECT_EQ(
        r.toJson().toStdString(),
        R"({"messageId":"<m1@example.org>","fromAddress":"anna@example.org","subject":"Plan",)"
        R"("content":"The plan.","metadata":"Von: anna@example.org","source":"email: anna@example.org",)"
        R"("receivedAt":"2024-06-03T07:33:20.000Z"})");
    r.rawBody = "The plan.\n";
    EXPECT_TRUE(r.toJson().endsWith(R"(,"rawBody":"The plan.\n"})"));
}

TEST(PendingEmailImport, ReadsBackWhatItWrote) {
    PendingEmailImport r = sample();
    // Parses to exactly the sample's content. With any other text the record read back would
    // differ from the one written.
    r.rawBody = "The plan.";
    EXPECT_EQ(PendingEmailImport::fromJson(parsed(r.toJson())), r);
}

TEST(PendingEmailImport, RawBodyIsParsedAgainOnEveryRead) {
    // Stored by an older parser: its subject kept a prefix, its content the signature.
    PendingEmailImport stored = sample();
    stored.subject = "AW: [ext] Plan";
    stored.content = "Old content\n--\nAnna";
    // Has outer blanks, a signature after "-- " and a quoted mail. Parsing trims the blanks, cuts
    // the signature and turns the quoted line into the forwarded section.
    stored.rawBody = "  Sounds good.\n\n-- \nAnna\n\nOn Mon, 3 Jun 2024, Ben wrote:\nShall we?  ";
    const PendingEmailImport read = PendingEmailImport::fromJson(parsed(stored.toJson()));
    EXPECT_EQ(read.subject, "Plan");
    EXPECT_EQ(read.content, "Sounds good.\n\n---\n\n### Forwarded message\n\n> Shall we?");
    EXPECT_EQ(read.rawBody, stored.rawBody) << "the raw body itself is kept as stored";
    EXPECT_EQ(read.metadata, stored.metadata);
}

TEST(PendingEmailImport, WithoutRawBodyOnlyHeaderContentGivesWayToTheSubject) {
    PendingEmailImport headerOnly = sample();
    // All three lines are mail headers, so there is no text to show and the subject takes their
    // place.
    headerOnly.content = "From: Anna\nDate: Monday\nSubject: Plan";
    EXPECT_EQ(PendingEmailImport::fromJson(parsed(headerOnly.toJson())).content, "Plan");

    PendingEmailImport blankRaw = headerOnly;
    // Blanks count as no raw body, so the rule for header lines still applies and gives "Plan".
    blankRaw.rawBody = " \n ";
    EXPECT_EQ(blankRaw.withFreshContent().content, "Plan");

    PendingEmailImport prose = sample();
    prose.rawBody = "  ";
    EXPECT_EQ(prose.withFreshContent(), prose) << "a blank raw body keeps subject and content";
}

TEST(PendingEmailImport, RefusesMalformedRecords) {
    const Json good = parsed(sample().toJson());
    // Both helpers change a copy of the good record, so each case differs from it in one key only.
    const auto with = [&](const char* key, Json value) {
        Json changed = good;
        changed[key] = std::move(value);
        return changed;
    };
    const auto without = [&](const char* key) {
        Json changed = good;
        changed.erase(key);
        return changed;
    };
    EXPECT_THROW(PendingEmailImport::fromJson(with("receivedAt", "yesterday")), JsonFormatException);
    // The number is the right instant, but only a text is accepted as a time.
    EXPECT_THROW(PendingEmailImport::fromJson(with("receivedAt", 1717400000)), JsonFormatException);
    EXPECT_THROW(PendingEmailImport::fromJson(with("messageId", 7)), JsonFormatException);
    EXPECT_THROW(PendingEmailImport::fromJson(without("fromAddress")), JsonFormatException);
    EXPECT_THROW(PendingEmailImport::fromJson(with("content", true)), JsonFormatException);
    EXPECT_THROW(PendingEmailImport::fromJson(with("rawBody", Json::array())), JsonFormatException);

    // A null subject and missing metadata are read as empty, whereas a missing sender address is
    // refused above.
    const PendingEmailImport lenient = PendingEmailImport::fromJson(with("subject", nullptr));
    EXPECT_EQ(lenient.subject, "");
    EXPECT_EQ(PendingEmailImport::fromJson(without("metadata")).metadata, "");
    // An offset is converted: 09:33:20 at +02:00 is 07:33:20 in UTC, the sample's own time.
    EXPECT_EQ(PendingEmailImport::fromJson(with("receivedAt", "2024-06-03T09:33:20+02:00")).receivedAt,
              Instant::fromSeconds(1717400000));
}

TEST(PendingEmailImport, CopyWithReplacesContentAndOptionallySubject) {
    const PendingEmailImport r = sample();
    // Without a second argument the subject is kept; the original record is const and stays
    // unchanged.
    const PendingEmailImport edited = r.copyWith("New");
    EXPECT_EQ(edited.content, "New");
    EXPECT_EQ(edited.subject, "Plan");
    EXPECT_EQ(r.copyWith("New", QStringLiteral("Other")).subject, "Other");
    EXPECT_EQ(edited.messageId, r.messageId);
}

} // namespace
} // namespace velkaris
