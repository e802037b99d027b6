// Index, delta and listing records are read by other devices and older
// versions: their optional members, names and format checks must hold to
// the byte.

#include "core/backup/tarvo_file_codec.h"
#include "core/backup/tarvo_format_exception.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/sync_index_codec.h"
#include "features/sync/domain/sync_codec_exception.h"
#include "features/sync/domain/sync_delta.h"
#include "features/sync/domain/sync_file_meta.h"
#include "features/sync/domain/sync_index.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"
#include "support/test_support.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

const QString kPassword = QStringLiteral("sync secret");

// The parsed value is dereferenced unchecked, so iso must be a text that parseInstant accepts. The
// callers here pass literals only.
Instant at(const char* iso) {
    return *JsonFields::parseInstant(iso);
}

SyncIndex readIndex(const QByteArray& text) {
    return SyncIndex::fromJson(JsonFields::parse(text));
}

SyncDelta readDelta(const QByteArray& text) {
    return SyncDelta::fromJson(JsonFields::parse(text));
}

// Turns an expected exception into its message, so that one EXPECT_EQ covers both outcomes: an
// action that completes yields "no failure" and shows up as a mismatch. The exception type is
// lost, so tests that care about it use EXPECT_THROW or their own catch.
std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

SyncDelta sampleDelta() {
    SyncDelta d;
    d.deviceId = QStringLiteral("0f6c2a4e-7d1b-4c3a-9e8f-1a2b3c4d5e6f");
    d.exportedAt = at("2026-03-01T09:15:00.250Z");
    d.appVersion = QStringLiteral("1.0.0+1");
    BackupEntry e;
    e.id = 4;
    e.content = QStringLiteral("Notiz");
    e.createdAt = at("2026-03-01T09:00:00.000Z");
    e.updatedAt = at("2026-03-01T09:10:00.000Z");
    d.bundle.entries = {e};
    d.bundle.tags = {{2, QStringLiteral("ARBEIT")}};
    // Links entry 4 to tag 2, the ids given above; the expected JSON in the delta test repeats
    // these numbers.
    d.bundle.entryTags = {{4, 2}};
    d.entryFingerprints = {QStringLiteral("aa"), QStringLiteral("bb")};
    // A reader rebuilds the bundle's head from the delta's own members.
    d.bundle.formatVersion = d.formatVersion;
    d.bundle.exportedAt = d.exportedAt;
    d.bundle.appVersion = d.appVersion;
    return d;
}

} // namespace

TEST(SyncIndexTest, WritesMapsOnlyAboveVersionOneWhenTheyHoldSomething) {
    SyncIndex index;
    // One microsecond past the second, so the written text needs six fraction digits; whole
    // milliseconds are written with three.
    index.updatedAt = at("2026-03-01T09:15:00.000001Z");
    // u2 goes in before u1 and the expected text keeps that order: the map is written as inserted,
    // not sorted by key.
    index.entries.insert(QStringLiteral("u2"), QStringLiteral("f2"));
    index.entries.insert(QStringLiteral("u1"), QStringLiteral("f1"));
    index.attachmentDigests.insert(QStringLiteral("u1"), QStringLiteral("d1"));
    index.entryFingerprints = {QStringLiteral("f1"), QStringLiteral("f2")};
    const QByteArray full = index.toJson();
    EXPECT_EQ(
        full,
        R"({"format":"sync_index","version":2,"updatedAt":"2026-03-01T09:15:00.000001Z",)"
        R"("entries":{"u2":"f2","u1":"f1"},"attachmentDigests":{"u1":"d1"},"entryFingerprints":["f1","f2"]})");
    EXPECT_EQ(readIndex(full), index);

    // The version is still the default 2, but an empty entries map is left out while the digests
    // are written. The text therefore says version 2 and is read back as version 1, which drops
    // the digest d1, so this index does not survive a round trip unchanged.
    SyncIndex bare;
    bare.updatedAt = index.updatedAt;
    bare.entryFingerprints = {QStringLiteral("f9"), QStringLiteral("f1")};
    bare.attachmentDigests.insert(QStringLiteral("u1"), QStringLiteral("d1"));
    const QByteArray text = bare.toJson();
    EXPECT_EQ(text, R"({"format":"sync_index","version":2,"updatedAt":"2026-03-01T09:15:00.000001Z",)"
                    R"("attachmentDigests":{"u1":"d1"},"entryFingerprints":["f9","f1"]})");
    // Without an "entries" object it is a version-1 index: no maps, file order.
    const SyncIndex back = readIndex(text);
    EXPECT_EQ(back.version, 1);
    EXPECT_TRUE(back.attachmentDigests.isEmpty());
    EXPECT_EQ(back.entryFingerprints, QStringList({QStringLiteral("f9"), QStringLiteral("f1")}));

    // Both maps are still filled here; version 1 alone keeps them out of the text.
    index.version = 1;
    EXPECT_EQ(index.toJson(),
              R"({"format":"sync_index","version":1,"updatedAt":"2026-03-01T09:15:00.000001Z",)"
              R"("entryFingerprints":["f1","f2"]})");
}

TEST(SyncIndexTest, ReadsEveryLayoutByTheVersionAndMaps) {
    // Ends in a comma with the object still open, so that each case appends its own members and
    // the closing brace.
    const char* head = R"({"format":"sync_index","updatedAt":"2026-03-01T09:15:00Z",)";
    // With no version member the index counts as version 1: the entries object is ignored although
    // it is there, and the fingerprints stay in file order, z before a.
    const SyncIndex unversioned =
        readIndex(QByteArray(head) + R"("entries":{"u":"f"},"entryFingerprints":["z","a"]})");
    EXPECT_EQ(unversioned.version, 1);
    EXPECT_TRUE(unversioned.entries.isEmpty());
    EXPECT_EQ(unversioned.entryFingerprints, QStringList({QStringLiteral("z"), QStringLiteral("a")}));

    // Without a fingerprint list the list is built from the values of the map and sorted: zz, aa
    // and 5 become 5, aa, zz. The number 5 is accepted and read as the text "5".
    const SyncIndex fromMap =
        readIndex(QByteArray(head) + R"("version":2,"entries":{"u1":"zz","u2":"aa","u3":5}})");
    EXPECT_EQ(fromMap.version, 2);
    EXPECT_EQ(fromMap.entryFingerprints,
              QStringList({QStringLiteral("5"), QStringLiteral("aa"), QStringLiteral("zz")}));
    EXPECT_EQ(fromMap.entries.value(QStringLiteral("u3")), QStringLiteral("5"));

    // An entries object is enough for the map layout even when it is empty, and a version above 2
    // is kept as read. In this layout a listed order of b, a is sorted to a, b, unlike in version
    // 1.
    const SyncIndex sorted =
        readIndex(QByteArray(head) + R"("version":3,"entries":{},"entryFingerprints":["b","a"]})");
    EXPECT_EQ(sorted.version, 3);
    EXPECT_EQ(sorted.entryFingerprints, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(readIndex(QByteArray(head) + R"("version":null})").entryFingerprints.isEmpty());

    // A wrong, a missing and a non-text format member end in the same message, so a caller cannot
    // tell them apart.
    const QByteArray invalid[] = {
        R"({"format":"sync_index2","updatedAt":"2026-03-01T09:15:00Z"})",
        R"({"updatedAt":"2026-03-01T09:15:00Z","entryFingerprints":[]})",
        R"({"format":7,"updatedAt":"2026-03-01T09:15:00Z"})",
    };
    for (const QByteArray& text : invalid)
        EXPECT_EQ(failureText([&] { readIndex(text); }), "invalid sync index format") << text.toStdString();
    // Here the format is right and a later member is not. The version must be written as a whole
    // number, so both 2.0 and "2" are refused, and updatedAt must be present and parse as an
    // instant.
    const QByteArray malformed[] = {
        QByteArray(head) + R"("version":2.0})",
        QByteArray(head) + R"("version":"2"})",
        R"({"format":"sync_index","updatedAt":"later"})",
        R"({"format":"sync_index"})",
    };
    for (const QByteArray& text : malformed)
        EXPECT_THROW(readIndex(text), JsonFormatException) << text.toStdString();
}

TEST(SyncDeltaTest, WritesChunkAndFingerprintMembersOnlyWhereTheyApply) {
    SyncDelta single = sampleDelta();
    // The comparison is by bytes, so member order counts. The three layouts tested below share the
    // head and these rows; the optional members come between the two.
    const QByteArray rows =
        R"("entries":[{"id":4,"title":null,"content":"Notiz","metadata":"","source":"",)"
        R"("createdAt":"2026-03-01T09:00:00.000Z","updatedAt":"2026-03-01T09:10:00.000Z",)"
        R"("derivedFromEntryId":null}],"tags":[{"id":2,"name":"ARBEIT"}],)"
        R"("entryTags":[{"entryId":4,"tagId":2}],"attachments":[],"entryProofs":[]})";
    const QByteArray head = R"({"format":"velkaris-sync-delta","formatVersion":3,)"
                            R"("deviceId":"0f6c2a4e-7d1b-4c3a-9e8f-1a2b3c4d5e6f",)"
                            R"("exportedAt":"2026-03-01T09:15:00.250Z","appVersion":"1.0.0+1",)";
    EXPECT_EQ(single.toJson(), head + R"("entryFingerprints":["aa","bb"],)" + rows);
    const SyncDelta back = readDelta(single.toJson());
    EXPECT_EQ(back, single);
    // A delta in one piece writes no chunk members, so these values come from the reader's
    // defaults.
    EXPECT_EQ(back.chunkIndex, 0);
    EXPECT_EQ(back.chunkCount, 1);
    EXPECT_EQ(back.bundle.exportedAt, single.exportedAt);
    EXPECT_EQ(back.bundle.formatVersion, 3);
    EXPECT_EQ(back.tagLinks(), MergeTagLinks::complete);

    SyncDelta chunked = sampleDelta();
    // The index counts from 0: this is the second of three chunks. A count above 1 is what brings
    // both chunk members into the text.
    chunked.chunkIndex = 1;
    chunked.chunkCount = 3;
    chunked.sinceCursor = at("2026-02-01T00:00:00.000Z");
    EXPECT_EQ(chunked.toJson(), head +
                                    R"("sinceCursor":"2026-02-01T00:00:00.000Z",)"
                                    R"("entryFingerprints":["aa","bb"],"chunkIndex":1,"chunkCount":3,)" +
                                    rows);
    EXPECT_EQ(readDelta(chunked.toJson()), chunked);
    EXPECT_EQ(readDelta(chunked.toJson()).tagLinks(), MergeTagLinks::complete);

    // Chunks of earlier writers sent a row's links with its first chunk only.
    chunked.formatVersion = 2;
    // Only the version has changed, from 3 to 2, yet the same rows now count as having partial
    // links. A merge that took them as complete could read a missing link as a removed tag.
    EXPECT_EQ(readDelta(chunked.toJson()).tagLinks(), MergeTagLinks::partial);
    chunked.formatVersion = 1;
    // Version 1 drops the fingerprints and both chunk members although they are set, but it still
    // writes sinceCursor.
    EXPECT_EQ(chunked.toJson(), QByteArray(head).replace("\"formatVersion\":3", "\"formatVersion\":1") +
                                    R"("sinceCursor":"2026-02-01T00:00:00.000Z",)" + rows);
}

TEST(SyncDeltaTest, ReadsDefaultsAndRefusesMissingParts) {
    // Has no format, formatVersion or appVersion member. A missing version is read as 1, not as
    // the version written today, and is passed on to the bundle.
    const QByteArray minimal =
        R"({"deviceId":"d","exportedAt":"2026-03-01T09:15:00Z","entries":[],"tags":[],)"
        R"("entryTags":[],"attachments":[],"entryProofs":[]})";
    const SyncDelta d = readDelta(minimal);
    EXPECT_EQ(d.formatVersion, 1);
    EXPECT_TRUE(d.appVersion.isEmpty());
    EXPECT_FALSE(d.sinceCursor);
    EXPECT_TRUE(d.entryFingerprints.isEmpty());
    EXPECT_EQ(d.bundle.formatVersion, 1);

    // Each text differs from the accepted one in a single place, so the refusal can only come from
    // there. The chunk count and the cursor may be absent, but once present they must be valid:
    // 2.5 and "never" are errors and do not fall back to a default.
    const QByteArray broken[] = {
        QByteArray(minimal).replace(R"(,"entryProofs":[])", ""),
        QByteArray(minimal).replace(R"("deviceId":"d",)", ""),
        QByteArray(minimal).replace(R"("exportedAt":"2026-03-01T09:15:00Z")", R"("exportedAt":null)"),
        QByteArray(minimal).replace(R"("deviceId":"d")", R"("deviceId":"d","chunkCount":2.5)"),
        QByteArray(minimal).replace(R"("deviceId":"d")", R"("deviceId":"d","sinceCursor":"never")"),
        QByteArray(minimal).replace(R"("tags":[])", R"("tags":[{"id":1}])"),
    };
    for (const QByteArray& text : broken)
        EXPECT_THROW(readDelta(text), JsonFormatException) << text.toStdString();
}

TEST(SyncDeltaTest, FileNamesCarryTimeAndChunkSuffix) {
    struct Case {
        const char* exportedAt;
        std::int64_t index, count;
        const char* name;
    };
    // Colons in the time become hyphens, and the fraction has three digits, or six when there are
    // microseconds. The suffix appears only for a count above 1 and counts from 1, without
    // padding: index 9 of 12 gives _c10of12.
    const Case cases[] = {
        {"2026-03-01T09:15:00.250Z", 0, 1, "dev_2026-03-01T09-15-00.250Z.tarvodelta"},
        {"2026-03-01T09:15:00.250001Z", 0, 1, "dev_2026-03-01T09-15-00.250001Z.tarvodelta"},
        {"2026-03-01T09:15:00.250Z", 0, 3, "dev_2026-03-01T09-15-00.250Z_c1of3.tarvodelta"},
        {"2026-03-01T09:15:00.250Z", 2, 3, "dev_2026-03-01T09-15-00.250Z_c3of3.tarvodelta"},
        {"2026-03-01T09:15:00.250001Z", 9, 12, "dev_2026-03-01T09-15-00.250001Z_c10of12.tarvodelta"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncDelta::fileNameFor(QStringLiteral("dev"), at(c.exportedAt), c.index, c.count),
                  QString::fromLatin1(c.name));
    // The device id ends at the first underscore. Hyphens may be part of it, and the underscore
    // before the chunk suffix must not move the cut.
    EXPECT_EQ(
        SyncDelta::deviceIdFromFileName(QStringLiteral("abc-1_2026-03-01T09-15-00.250Z_c1of3.tarvodelta")),
        QStringLiteral("abc-1"));
    // With no underscore, or with nothing before it, there is no id to return and the result is
    // "unknown", not an empty text.
    EXPECT_EQ(SyncDelta::deviceIdFromFileName(QStringLiteral("nobar.tarvodelta")), QStringLiteral("unknown"));
    EXPECT_EQ(SyncDelta::deviceIdFromFileName(QStringLiteral("_x.tarvodelta")), QStringLiteral("unknown"));
    // The name is made from the key alone, with no time in it, so a device that publishes again
    // writes to the same name.
    EXPECT_EQ(SyncIndexCodec::fileNameFor(QStringLiteral("0123456789abcdef0123456789abcdef")),
              QStringLiteral("0123456789abcdef0123456789abcdef.tarvoidx"));
}

TEST(SyncFileMetaTest, OptionalMembersAreLeftOutAndReadAsEmpty) {
    SyncFileMeta meta;
    meta.fileName = QStringLiteral("d_t.tarvodelta");
    meta.sha256 = QStringLiteral("ab");
    meta.deviceId = QStringLiteral("d");
    meta.exportedAt = at("2026-03-01T09:15:00.000Z");
    meta.byteLength = 1234;
    // The five members that are always written. The unset remoteFileId and fingerprints leave no
    // trace, not even a null.
    const QByteArray five = R"({"fileName":"d_t.tarvodelta","sha256":"ab","deviceId":"d",)"
                            R"("exportedAt":"2026-03-01T09:15:00.000Z","byteLength":1234})";
    EXPECT_EQ(meta.toJson(), five);
    EXPECT_EQ(SyncFileMeta::fromJson(JsonFields::parse(five)), meta);

    meta.remoteFileId = QStringLiteral("drive-1");
    meta.fingerprints = {QStringLiteral("f1")};
    EXPECT_EQ(SyncFileMeta::fromJson(JsonFields::parse(meta.toJson())), meta);
    // The text has a single closing brace, so replacing it appends members. A null remoteFileId is
    // accepted, and the number 1 in the list is read as the text "1".
    EXPECT_EQ(SyncFileMeta::fromJson(JsonFields::parse(QByteArray(five).replace(
                                         "}", R"(,"remoteFileId":null,"fingerprints":[1,"x"]})")))
                  .fingerprints,
              QStringList({QStringLiteral("1"), QStringLiteral("x")}));

    // A required member may be neither absent nor null, the length must be written without a
    // fraction, and fingerprints, when present, must be a list.
    const QByteArray broken[] = {
        QByteArray(five).replace(R"(,"byteLength":1234)", ""),
        QByteArray(five).replace("1234", "1234.0"),
        QByteArray(five).replace(R"("sha256":"ab")", R"("sha256":null)"),
        QByteArray(five).replace("}", R"(,"fingerprints":"f1"})"),
    };
    for (const QByteArray& text : broken)
        EXPECT_THROW(SyncFileMeta::fromJson(JsonFields::parse(text)), JsonFormatException)
            << text.toStdString();
}

TEST(SyncCodecTest, FilesRoundTripAndForeignPayloadsAreRefused) {
    SyncCryptoCache cache;
    const SyncDelta delta = sampleDelta();
    const QByteArray file = syncWait(SyncDeltaCodec::encodeInBackground(delta, kPassword, &cache));
    EXPECT_EQ(file[20], 0); // small: stored uncompressed in the sync-fast profile
    EXPECT_EQ(syncWait(SyncDeltaCodec::decode(file, kPassword, &cache)), delta);

    SyncIndex index;
    index.updatedAt = at("2026-03-01T09:15:00.000Z");
    index.entryFingerprints = {QStringLiteral("f")};
    index.entries.insert(QStringLiteral("u"), QStringLiteral("f"));
    const QByteArray indexFile = syncWait(SyncIndexCodec::encode(index, kPassword));
    EXPECT_EQ(syncWait(SyncIndexCodec::decode(indexFile, kPassword)), index);

    // A decrypted delta that is an index: the delta codec's own code.
    const QByteArray key = syncWait(cache.masterKey(kPassword));
    // Encrypts the JSON of an index as if it were a delta, with the right password and key.
    // Decryption therefore succeeds, and only the check of the content is left to refuse it.
    const QByteArray indexAsDelta = syncWait(TarvoFileCodec::encodeSyncDelta(index.toJson(), kPassword, key));
    try {
        syncWait(SyncDeltaCodec::decode(indexAsDelta, kPassword, &cache));
        ADD_FAILURE() << "an index read as a delta";
    } catch (const SyncCodecException& e) {
        EXPECT_STREQ(e.what(), "invalid_format");
    }
    // And the index codec refuses a delta with its format message.
    EXPECT_EQ(failureText([&] { syncWait(SyncIndexCodec::decode(file, kPassword)); }),
              "invalid sync index format");

    // The two bytes FF FE are not valid UTF-8. The rest is an index with the right format and a
    // valid time, so the encoding alone causes the failure. It also shows that the index codec can
    // open a file written in the delta profile.
    const QByteArray badUtf8 = syncWait(TarvoFileCodec::encodeSyncDelta(
        R"({"format":"sync_index","updatedAt":"2026-03-01T09:15:00Z","x":")" + QByteArray("\xff\xfe") + "\"}",
        kPassword, key));
    EXPECT_THROW(syncWait(SyncIndexCodec::decode(badUtf8, kPassword)), JsonFormatException);
    // Valid JSON, but a list at the top. This fails while the JSON is read, before the format
    // check, hence another exception type than for the index above.
    const QByteArray notObject = syncWait(TarvoFileCodec::encodeSyncDelta("[1]", kPassword, key));
    EXPECT_THROW(syncWait(SyncDeltaCodec::decode(notObject, kPassword, &cache)), JsonFormatException);
}

// The delta's JSON is written and read on a worker; what a peer decrypts is
// still exactly the delta's own JSON, stored and compressed as before.
TEST(SyncCodecTest, TheFileHoldsTheDeltasOwnJson) {
    SyncCryptoCache cache;
    SyncDelta small = sampleDelta();
    SyncDelta large = sampleDelta();
    BackupAttachment picture;
    picture.id = 9;
    picture.entryId = 4;
    picture.fileName = QStringLiteral("photo.webp");
    picture.relativePath = QStringLiteral("attachments/photo.webp");
    picture.createdAt = at("2026-03-01T09:00:00.000Z");
    QByteArray raw(300 * 1024, Qt::Uninitialized);
    for (int i = 0; i < raw.size(); ++i)
        raw[i] = char((i * 7919) >> 3);
    // The size is that of the raw data, 300 * 1024 = 307200 bytes. The Base64 text put into the
    // JSON is a third longer, 409600 characters.
    picture.sizeBytes = raw.size();
    picture.dataBase64 = raw.toBase64();
    large.bundle.attachments = {picture};
    // The general file codec does not know the cache, so it gets the key through this lookup,
    // which refers to the cache and must not outlive it.
    const TarvoFileCodec::SyncKeyLookup lookup = [&cache](QString pw) { return cache.masterKey(std::move(pw)); };
    for (const SyncDelta* delta : {&small, &large}) {
        const QByteArray file = syncWait(SyncDeltaCodec::encodeInBackground(*delta, kPassword, &cache));
        // The byte at offset 20 tells how the payload is stored: 0 for the small delta, as in the
        // test above, and 2 for the one carrying the picture.
        EXPECT_EQ(file[20], delta == &small ? 0 : 2);
        // Opened with the general codec to get at the decrypted bytes themselves. Comparing only
        // decoded deltas would miss a change in the JSON that reads back the same.
        EXPECT_EQ(syncWait(TarvoFileCodec::decode(file, kPassword, lookup)), delta->toJson());
        EXPECT_EQ(syncWait(SyncDeltaCodec::decode(file, kPassword, &cache)), *delta);
    }
}

TEST(SyncFileLimitsTest, APeerFileMayAskTwiceTheKeyWorkThisProgramWrites) {
    using Kind = SyncFileLimits::Kind;
    struct Case {
        Kind kind;
        std::uint32_t memoryKiB;
        std::uint32_t passes;
        bool allowed;
    };
    // Two limits hold at once, one on memory and one on memory times passes. An index is written
    // with 65536 KiB x 3 = 196608, so the work may reach 393216: 65536 x 6 just fits and 65536 x 7
    // = 458752 does not. 131073 x 1 is little work but exceeds the memory limit of 131072. Deltas
    // have far lower limits, so the cost of a normal index is refused for them.
    const Case cases[] = {
        {Kind::index, 65536, 3, true},    {Kind::index, 131072, 3, true},  {Kind::index, 65536, 6, true},
        {Kind::index, 131073, 1, false},  {Kind::index, 65536, 7, false},  {Kind::index, 1048576, 10, false},
        {Kind::delta, 2048, 1, true},     {Kind::delta, 4096, 1, true},    {Kind::delta, 2048, 2, true},
        {Kind::delta, 2048, 3, false},    {Kind::delta, 4097, 1, false},   {Kind::delta, 65536, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncFileLimits::allowsKeyCost(c.kind, c.memoryKiB, c.passes), c.allowed)
            << (c.kind == Kind::index ? "index " : "delta ") << c.memoryKiB << " KiB x " << c.passes;
}

TEST(SyncCodecTest, ADeltaAskingForMoreKeyWorkIsRefusedBeforeDeriving) {
    SyncCryptoCache cache;
    const QByteArray file = syncWait(SyncDeltaCodec::encodeInBackground(sampleDelta(), kPassword, &cache));
    // Works on a copy, so each call starts from the file as it was written, with one pass.
    const auto withPasses = [&file](char passes) {
        QByteArray changed = file;
        changed[15] = passes; // the last byte of the big-endian pass count
        return changed;
    };
    // Two passes of 2 MiB are still within twice the written work: derived,
    // and then the changed header fails the tag.
    EXPECT_EQ(failureText([&] { syncWait(SyncDeltaCodec::decode(withPasses(2), kPassword, &cache)); }),
              "Invalid password or corrupted backup file");
    // Three passes make 3 x 2048 = 6144 against a limit of 4096. The message differs from the one
    // for a failed tag, which shows that the file was turned down on its header.
    EXPECT_EQ(failureText([&] { syncWait(SyncDeltaCodec::decode(withPasses(3), kPassword, &cache)); }),
              "Unsupported key derivation");
    // Decoded once more because failureText reports only the message; this checks the type.
    EXPECT_THROW(syncWait(SyncDeltaCodec::decode(withPasses(3), kPassword, &cache)), TarvoFormatException);
}

TEST(SyncCryptoCacheTest, ConcurrentFirstRequestsShareOneDerivationAndFailuresAreNotKept) {
    int derivations = 0;
    bool fail = true;
    // Stands in for the costly derivation and counts its runs. The sleep keeps the first run
    // pending while the second request arrives; fail is read only after it.
    SyncCryptoCache cache([&](QString password) -> QCoro::Task<QByteArray> {
        ++derivations;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (fail)
            throw std::runtime_error("derivation failed");
        // Pads the 11 characters of "sync secret" with 21 stars to 32 bytes, which gives the key
        // text expected below.
        co_return password.toUtf8().leftJustified(32, '*');
    });

    auto both = [&]() -> QCoro::Task<int> {
        // A QCoro task starts when it is created, so both requests are under way before the first
        // is awaited. Awaiting a before creating b would test the cached key and not the shared
        // derivation.
        auto a = cache.masterKey(kPassword);
        auto b = cache.masterKey(kPassword);
        int failures = 0;
        // Each task has its own try block, so the failure of the first does not keep the second
        // from being awaited and counted.
        for (auto* t : {&a, &b}) {
            try {
                co_await std::move(*t);
            } catch (const std::runtime_error&) {
                ++failures;
            }
        }
        co_return failures;
    };
    EXPECT_EQ(syncWait(both()), 2); // both waiters see the one failure
    EXPECT_EQ(derivations, 1);

    fail = false;
    auto twoKeys = [&]() -> QCoro::Task<std::string> {
        auto a = cache.masterKey(kPassword);
        auto b = cache.masterKey(kPassword);
        const QByteArray ka = co_await std::move(a);
        const QByteArray kb = co_await std::move(b);
        co_return ka.toStdString() + "|" + kb.toStdString();
    };
    // Both waiters get the key (a waiter resumed after the first must not
    // find it emptied).
    EXPECT_EQ(syncWait(twoKeys()), "sync secret*********************|sync secret*********************");
    EXPECT_EQ(derivations, 2); // the failure was not cached; the retry is shared
    // The key is now cached, so this request starts no derivation, while the other password below
    // needs its own.
    syncWait(cache.masterKey(kPassword));
    EXPECT_EQ(derivations, 2);
    syncWait(cache.masterKey(QStringLiteral("other")));
    EXPECT_EQ(derivations, 3);
}
