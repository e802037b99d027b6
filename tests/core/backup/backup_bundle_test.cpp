// The bundle's JSON is exchanged with other devices and older versions: the
// bytes must match an independent writer, and the reader must take every
// optional form and refuse every malformed one.

#include "core/backup/backup_bundle.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// The result is dereferenced without a check, so each literal passed here has to be a time that
// parseInstant accepts.
Instant at(const char* iso) {
    return *JsonFields::parseInstant(iso);
}

// The rows of tests/data/backup/bundle_golden.json. That file was written by
// Python's own JSON encoder, not by this program:
//   python3 -c 'import json,sys; sys.stdout.write(json.dumps(obj, separators=(",",":"), ensure_ascii=False))'
// (compact separators, non-ASCII raw), with `obj` holding these values.
BackupBundle goldenBundle() {
    BackupBundle b;
    b.formatVersion = 1;
    b.exportedAt = at("2026-03-01T09:15:00.000Z");
    b.appVersion = QStringLiteral("1.0.0+1");
    BackupEntry root;
    root.id = 1;
    root.uuid = QStringLiteral("0b5e6c1e-2f43-4e0b-9a51-6f0f8f7b0c11");
    root.title = QStringLiteral("Zitat \"Größe\" \\ Pfad/x");
    // Covers the newline and tab short escapes, two control characters below 0x20 that have no
    // short form, 0x7f, which JSON allows raw, and an emoji outside the basic plane, held as a
    // surrogate pair in the QString but as four bytes in UTF-8.
    root.content = QStringLiteral("Zeile 1\nTab\there\x01\x1f\x7f ✓ 😀");
    root.metadata = QStringLiteral("url=https://example.org/a?b=1&c=2");
    root.source = QStringLiteral("share:\r\b\f");
    // One microsecond separates this time from updatedAt; MicrosecondsSurviveAWriteAndARead
    // measures that gap, so the two literals have to change together.
    root.createdAt = at("2026-03-01T09:15:00.000001Z");
    root.updatedAt = at("2026-03-01T09:15:00.000002Z");
    // Leaves uuid, title, content, metadata and source unset, so the golden text also covers an
    // entry with defaults; derivedFromEntryId ties it to the root above.
    BackupEntry revision;
    revision.id = 2;
    revision.createdAt = at("1999-12-31T23:59:59.999Z");
    revision.updatedAt = at("2000-01-01T00:00:00.000Z");
    revision.derivedFromEntryId = 1;
    b.entries = {root, revision};
    b.tags = {{7, QStringLiteral("REISE")}, {8, QStringLiteral("ÄRGER")}};
    b.entryTags = {{1, 7}, {2, 8}};
    BackupAttachment picture;
    picture.id = 3;
    picture.entryId = 1;
    picture.fileName = QStringLiteral("bild \"1\".webp");
    picture.relativePath = QStringLiteral("ab12.webp");
    picture.mimeType = QStringLiteral("image/webp");
    picture.kind = QStringLiteral("image");
    picture.sizeBytes = 5;
    picture.createdAt = at("2026-03-01T09:15:01.500Z");
    // The base64 form of "hallo", five bytes, in agreement with sizeBytes.
    picture.dataBase64 = QByteArray("aGFsbG8=");
    BackupAttachment pdf;
    pdf.id = 4;
    pdf.entryId = 2;
    pdf.fileName = QStringLiteral("a.pdf");
    pdf.relativePath = QStringLiteral("cd34.pdf");
    pdf.createdAt = at("2026-03-01T09:15:02.000Z");
    b.attachments = {picture, pdf};
    BackupEntryProof confirmed;
    confirmed.id = 5;
    confirmed.entryId = 1;
    confirmed.contentHash = QStringLiteral("0xaa");
    confirmed.bindingHash = QStringLiteral("0xbb");
    confirmed.canonicalVersion = 2;
    confirmed.chainProofId = 42;
    confirmed.chainId = 11155111;
    confirmed.submitterAddress = QStringLiteral("0xAbC");
    confirmed.txHash = QStringLiteral("0xdd");
    confirmed.registeredAt = at("2026-03-02T10:00:00.123456Z");
    confirmed.status = QStringLiteral("confirmed");
    confirmed.createdAt = at("2026-03-02T09:59:59.000Z");
    BackupEntryProof pending;
    pending.id = 6;
    pending.entryId = 2;
    pending.contentHash = QStringLiteral("0x01");
    pending.bindingHash = QStringLiteral("0x02");
    pending.submitterAddress = QStringLiteral("0x03");
    pending.status = QStringLiteral("pending");
    pending.createdAt = at("2026-03-03T00:00:00.000Z");
    b.entryProofs = {confirmed, pending};
    return b;
}

// A helper that returns a value cannot use ASSERT, so a file that fails to open is recorded as a
// failure and yields empty bytes; the caller's emptiness check then stops the test.
QByteArray goldenText() {
    QFile f(QStringLiteral(VELKARIS_TEST_DATA_DIR "/backup/bundle_golden.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

BackupBundle read(const QByteArray& text) {
    return BackupBundle::fromJson(JsonFields::parse(text));
}

// A valid bundle text with `rows` in place of the named list.
QByteArray bundleWith(const char* list, const QByteArray& rows) {
    QByteArray text =
        R"({"format":"velkaris-backup","formatVersion":1,"exportedAt":"2026-03-01T09:15:00.000Z",)"
        R"("appVersion":"","entries":[],"tags":[],"entryTags":[],"attachments":[],"entryProofs":[]})";
    // The search text includes the opening quote and the empty brackets, so "tags" matches its own
    // member and not the end of "entryTags". With list "tags" and rows {"id":1}, "tags":[] becomes
    // "tags":[{"id":1}]; a name that is not in the text changes nothing.
    text.replace(QByteArray("\"") + list + "\":[]", QByteArray("\"") + list + "\":[" + rows + "]");
    return text;
}

// Holds just the members an entry needs and has no closing brace, so a case can append further
// members before closing it; each use has to supply the brace itself. The two constants below work
// the same way.
const QByteArray kEntry =
    R"({"id":1,"content":"x","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z")";
const QByteArray kAttachment =
    R"({"id":3,"entryId":1,"fileName":"f","relativePath":"r","createdAt":"2026-01-01T00:00:00Z")";
const QByteArray kProof =
    R"({"id":5,"entryId":1,"contentHash":"c","bindingHash":"b","submitterAddress":"s","status":"pending","createdAt":"2026-01-01T00:00:00Z")";

} // namespace

TEST(BackupBundleTest, WritesTheIndependentWritersBytesAndReadsThemBack) {
    const QByteArray golden = goldenText();
    ASSERT_FALSE(golden.isEmpty());
    // Comparing bytes rather than parsed values also pins member order, spacing and escaping.
    EXPECT_EQ(goldenBundle().toJson(), golden);
    EXPECT_EQ(read(golden), goldenBundle());
}

TEST(BackupBundleTest, MicrosecondsSurviveAWriteAndARead) {
    BackupBundle b = goldenBundle();
    const BackupBundle back = read(b.toJson());
    // Rounding to milliseconds, on writing or on reading, would turn this difference into 0.
    EXPECT_EQ(back.entries[0].updatedAt.micros() - back.entries[0].createdAt.micros(), 1);
    EXPECT_EQ(back.entryProofs[0].registeredAt->micros() % 1000000, 123456);
}

// Optional members: each input reads with its default and is written back in
// the one form the writer uses.
TEST(BackupBundleTest, OptionalMembersReadWithDefaultsAndWriteInOneForm) {
    // The text in row is what gets read, and written is what the same row must look like when the
    // bundle is written again; both go into the member named by list.
    struct Case {
        const char* list;
        QByteArray row;
        QByteArray written;
    };
    // An absent member and an explicit null read alike, but the output forms differ: a missing
    // uuid or dataBase64 is left out, whereas a missing title or derivedFromEntryId is written as
    // null. An empty dataBase64 stays distinct from an absent one, and the unknown member extra is
    // dropped. Entry ids that name no entry in the bundle, such as 9, are accepted.
    const Case cases[] = {
        {"entries", kEntry + "}",
         R"({"id":1,"title":null,"content":"x","metadata":"","source":"","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","derivedFromEntryId":null})"},
        {"entries",
         kEntry + R"(,"uuid":null,"title":null,"metadata":null,"source":null,"derivedFromEntryId":null})",
         R"({"id":1,"title":null,"content":"x","metadata":"","source":"","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","derivedFromEntryId":null})"},
        {"entries", kEntry + R"(,"uuid":"u","title":"t","derivedFromEntryId":9,"extra":{"x":[1]}})",
         R"({"id":1,"uuid":"u","title":"t","content":"x","metadata":"","source":"","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","derivedFromEntryId":9})"},
        {"attachments", kAttachment + "}",
         R"({"id":3,"entryId":1,"fileName":"f","relativePath":"r","mimeType":"","kind":"other","sizeBytes":0,"createdAt":"2026-01-01T00:00:00.000Z"})"},
        {"attachments", kAttachment + R"(,"mimeType":null,"kind":null,"sizeBytes":null,"dataBase64":null})",
         R"({"id":3,"entryId":1,"fileName":"f","relativePath":"r","mimeType":"","kind":"other","sizeBytes":0,"createdAt":"2026-01-01T00:00:00.000Z"})"},
        {"attachments", kAttachment + R"(,"dataBase64":""})",
         R"({"id":3,"entryId":1,"fileName":"f","relativePath":"r","mimeType":"","kind":"other","sizeBytes":0,"createdAt":"2026-01-01T00:00:00.000Z","dataBase64":""})"},
        {"entryProofs", kProof + "}",
         R"({"id":5,"entryId":1,"contentHash":"c","bindingHash":"b","canonicalVersion":1,"chainProofId":null,"chainId":null,"submitterAddress":"s","userOpHash":null,"txHash":null,"registeredAt":null,"status":"pending","createdAt":"2026-01-01T00:00:00.000Z"})"},
        {"entryProofs", kProof + R"(,"canonicalVersion":null,"registeredAt":null})",
         R"({"id":5,"entryId":1,"contentHash":"c","bindingHash":"b","canonicalVersion":1,"chainProofId":null,"chainId":null,"submitterAddress":"s","userOpHash":null,"txHash":null,"registeredAt":null,"status":"pending","createdAt":"2026-01-01T00:00:00.000Z"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const BackupBundle b = read(bundleWith(c.list, c.row));
        // The surrounding text is already in the writer's form, so whole outputs can be compared.
        // A time read as 00:00:00Z comes back as 00:00:00.000Z.
        EXPECT_EQ(b.toJson(), bundleWith(c.list, c.written));
    }
}

TEST(BackupBundleTest, HeadAndListsFollowTheReadingRules) {
    // Version 7 shows that reading does not insist on version 1. The appVersion member is cut
    // together with its leading comma, which keeps the text valid JSON.
    const BackupBundle seven = read(bundleWith("entries", "")
                                        .replace("\"formatVersion\":1", "\"formatVersion\":7")
                                        .replace(",\"appVersion\":\"\"", ""));
    EXPECT_EQ(seven.formatVersion, 7);
    EXPECT_TRUE(seven.appVersion.isEmpty());
    // Qt treats null and empty strings as equal, so this shows that null is accepted and reads as
    // empty, without telling the two apart.
    EXPECT_EQ(
        read(bundleWith("entries", "").replace("\"appVersion\":\"\"", "\"appVersion\":null")).appVersion,
        QString());
    EXPECT_TRUE(read(bundleWith("entryProofs", "")).entryProofs.empty());
    // A zone-less time is local time, as the reader of older files must take it.
    const BackupBundle local = read(bundleWith("entries", kEntry + "}")
                                        .replace("\"exportedAt\":\"2026-03-01T09:15:00.000Z\"",
                                                 "\"exportedAt\":\"2026-03-01T09:15:00\""));
    // The expected value is built from local time too, so it follows the time zone of the machine
    // running the test.
    EXPECT_EQ(local.exportedAt,
              Instant::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 15), Qt::LocalTime)));
}

TEST(BackupBundleTest, MalformedInputFailsTheWholeRead) {
    // The cases made with replace work on copies of this text, since replace edits in place. A
    // pattern that no longer matched would leave the text valid, and the case would fail for want
    // of an exception.
    const QByteArray valid = bundleWith("entries", "");
    // Integers must be written as integers, so 1.0 and "1" are refused, and 9223372036854775808 is
    // one more than a signed 64-bit value can hold. 30 February has the right shape but is no
    // date. The three base64 cases lack padding, use a character outside the alphabet and put
    // padding in the middle. The last two inputs are an array at the top level and a text cut off
    // early.
    const QByteArray cases[] = {
        QByteArray(valid).replace(",\"entryProofs\":[]", ""),
        QByteArray(valid).replace("\"formatVersion\":1,", ""),
        QByteArray(valid).replace("\"formatVersion\":1", "\"formatVersion\":1.0"),
        QByteArray(valid).replace("\"formatVersion\":1", "\"formatVersion\":\"1\""),
        QByteArray(valid).replace("\"exportedAt\":\"2026-03-01T09:15:00.000Z\"",
                                  "\"exportedAt\":\"yesterday\""),
        QByteArray(valid).replace("\"exportedAt\":\"2026-03-01T09:15:00.000Z\"",
                                  "\"exportedAt\":\"2026-02-30T00:00:00Z\""),
        QByteArray(valid).replace("\"tags\":[]", "\"tags\":{}"),
        QByteArray(valid).replace("\"tags\":[]", "\"tags\":[7]"),
        QByteArray(valid).replace("\"appVersion\":\"\"", "\"appVersion\":3"),
        bundleWith(
            "entries",
            R"({"id":1.0,"content":"x","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})"),
        bundleWith(
            "entries",
            R"({"id":9223372036854775808,"content":"x","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})"),
        bundleWith("entries",
                   R"({"id":1,"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})"),
        bundleWith("entries", kEntry + R"(,"title":5})"),
        bundleWith("tags", R"({"id":1,"name":null})"),
        bundleWith("entryTags", R"({"entryId":1})"),
        bundleWith("attachments", kAttachment + R"(,"dataBase64":"aGFsbG8"})"),
        bundleWith("attachments", kAttachment + R"(,"dataBase64":"aGF$bG8="})"),
        bundleWith("attachments", kAttachment + R"(,"dataBase64":"aG=sbG8="})"),
        bundleWith("attachments", kAttachment + R"(,"sizeBytes":1.5})"),
        bundleWith("entryProofs", kProof + R"(,"registeredAt":"soon"})"),
        bundleWith("entryProofs", kProof + R"(,"chainId":"11155111"})"),
        // Malformed UTF-8 (a lone continuation byte, an overlong form, an
        // encoded surrogate) and an unpaired surrogate escape.
        bundleWith("tags", "{\"id\":1,\"name\":\"a\x80\"}"),
        bundleWith("tags", "{\"id\":1,\"name\":\"\xc0\xaf\"}"),
        bundleWith("tags", "{\"id\":1,\"name\":\"\xed\xa0\x80\"}"),
        bundleWith("tags", R"({"id":1,"name":"\ud800"})"),
        QByteArray("[]"),
        QByteArray("{\"formatVersion\":1"),
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(read(text), JsonFormatException);
    }
}

TEST(BackupBundleTest, AttachmentBytesDecodeStrictly) {
    BackupAttachment a;
    // Absent data gives an empty result rather than an exception, so a caller can tell it from
    // data that is damaged.
    EXPECT_FALSE(a.decodedData());
    a.dataBase64 = QByteArray("aGFsbG8=");
    EXPECT_EQ(a.decodedData(), QByteArray("hallo"));
    // The same text without its padding; Qt's default base64 decoding would accept it.
    a.dataBase64 = QByteArray("aGFsbG8");
    EXPECT_THROW(a.decodedData(), JsonFormatException);
}
