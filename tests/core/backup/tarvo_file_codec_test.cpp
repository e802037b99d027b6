// Backup and sync files: every header check with its message and in its
// order, tampering caught by the tag, both profiles' shapes, keys equal to an
// independent Argon2id, and hostile files refused before they cost memory or
// time.

#include "core/security/aes_gcm.h"
#include "core/security/argon2id.h"
#include "core/backup/lzma_alone.h"
#include "core/backup/tarvo_file_codec.h"
#include "core/backup/tarvo_format_exception.h"
#include "core/backup/tarvo_parsed_file.h"
#include "core/backup/tarvo_payload_too_large_exception.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// The umlaut takes two bytes in UTF-8, so the keys and salts also depend on how the password is
// encoded.
const QString kPassword = QStringLiteral("Pässwort 7");
// One message serves a wrong password and a damaged file, because a failed tag check cannot tell
// them apart.
const char kInvalid[] = "Invalid password or corrupted backup file";

// Reads a big-endian number. Each byte passes through uint8_t first, since a signed char such as
// 0x80 would otherwise widen to a negative value. The bytes 00 00 08 00 give 2048.
std::uint32_t u32At(const QByteArray& b, int at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

void setU32(QByteArray& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Catches format failures only; an exception of another type passes through and fails the test, so
// it cannot be mistaken for a header message.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TarvoFormatException& e) {
        return e.what();
    }
    return "no failure";
}

std::string decodeFailure(const QByteArray& file, const QString& password = kPassword,
                          TarvoFileCodec::SyncKeyLookup lookup = {}) {
    return failureOf([&] { syncWait(TarvoFileCodec::decode(file, password, lookup)); });
}

// The same n gives the same bytes, so a test can compare a decoded file with a fresh call. The
// repeating pattern compresses well and contains a two-byte character, which puts bytes above 0x7f
// through the codec.
QByteArray payload(qsizetype n) {
    QByteArray p(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        p[i] = static_cast<char>("{\"a\":[1,2],\"text\":\"Notiz über\"}"[i % 31]);
    return p;
}

// The sync salt comes from the password itself, so repeated calls give the same key and it also
// opens files made by syncFile.
QByteArray syncKey() {
    return syncWait(TarvoFileCodec::deriveSyncMasterKey(kPassword));
}

QByteArray syncFile(const QByteArray& data) {
    return syncWait(TarvoFileCodec::encodeSyncDelta(data, kPassword, syncKey()));
}

// A sync-fast file around an arbitrary plaintext and codec, sealed with the
// password's real key: what a damaged or hostile writer could produce.
QByteArray craftedFile(const QByteArray& plaintext, std::uint8_t codec) {
    const QByteArray nonce(12, '\x07');
    const AesGcm::Sealed sealed = AesGcm::sealWithNonce(syncKey(), nonce, plaintext);
    // The costs and the salt in the header are those the sync key was derived with, so decode
    // arrives at the same key and the tag passes. A failure then comes from the plaintext or the
    // codec.
    return TarvoParsedFile::build(codec, 1, 2048, TarvoFileCodec::syncSaltForPassword(kPassword), nonce,
                                  sealed.ciphertext, sealed.tag);
}

} // namespace

TEST(TarvoFileCodecTest, HeaderChecksGiveTheirMessagesInOrder) {
    // The smallest file with content: a 76-byte head, one byte of ciphertext and a 16-byte tag.
    // The head has the magic at 0, version, cipher and derivation at 5 to 7, memory cost at 8,
    // passes at 12, parallelism at 16, codec at 20, reserved bytes from 21, the salt at 48 and the
    // nonce at 64.
    QByteArray valid(93, '\0');
    valid.replace(0, 5, "TARVO");
    valid[5] = valid[6] = valid[7] = 1;
    setU32(valid, 8, 2048);
    setU32(valid, 12, 1);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* message;
    };
    // Rows with two defects fix the order of the checks. A 92-byte file with a wrong magic reports
    // the magic, so that comes before the missing ciphertext; a bad version wins over a bad codec,
    // and a bad codec over the missing ciphertext.
    const Case cases[] = {
        {"91 bytes", [](QByteArray& f) { f.truncate(91); }, "File too short"},
        {"92 bytes", [](QByteArray& f) { f.truncate(92); }, "Missing ciphertext"},
        {"92 bytes, wrong magic", [](QByteArray& f) { f.truncate(92), f[0] = 'X'; },
         "Not a Velkaris backup file"},
        {"lower-case magic", [](QByteArray& f) { f[4] = 'o'; }, "Not a Velkaris backup file"},
        {"version 2", [](QByteArray& f) { f[5] = 2; }, "Unsupported backup format version"},
        {"version before codec", [](QByteArray& f) { f[5] = 0, f[20] = 1; },
         "Unsupported backup format version"},
        {"cipher 2", [](QByteArray& f) { f[6] = 2; }, "Unsupported cipher"},
        {"derivation 0", [](QByteArray& f) { f[7] = 0; }, "Unsupported key derivation"},
        {"codec 1", [](QByteArray& f) { f[20] = 1; }, "Unsupported compression codec"},
        {"codec 3", [](QByteArray& f) { f[20] = 3; }, "Unsupported compression codec"},
        {"codec before length", [](QByteArray& f) { f.truncate(92), f[20] = 1; },
         "Unsupported compression codec"},
        // Costs a damaged header could ask for are refused before deriving.
        {"4 TiB", [](QByteArray& f) { setU32(f, 8, 0xFFFFFFFF); }, "Unsupported key derivation"},
        {"1 GiB + 1 KiB", [](QByteArray& f) { setU32(f, 8, 1048577); }, "Unsupported key derivation"},
        {"7 KiB", [](QByteArray& f) { setU32(f, 8, 7); }, "Unsupported key derivation"},
        {"0 passes", [](QByteArray& f) { setU32(f, 12, 0); }, "Unsupported key derivation"},
        {"11 passes", [](QByteArray& f) { setU32(f, 12, 11); }, "Unsupported key derivation"},
        {"2^32-1 passes", [](QByteArray& f) { setU32(f, 12, 0xFFFFFFFF); }, "Unsupported key derivation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = valid;
        c.damage(file);
        EXPECT_EQ(failureOf([&] { TarvoParsedFile::parse(file); }), c.message);
        // Decoding must pass the parser's message on unchanged instead of folding it into the
        // general password message.
        EXPECT_EQ(decodeFailure(file), c.message);
    }
    // The bounds themselves are workable.
    QByteArray edge = valid;
    setU32(edge, 8, 1048576);
    setU32(edge, 12, 10);
    // Only parse is called here, which derives no key, so the 1 GiB bound can be tried without
    // using that memory.
    EXPECT_EQ(TarvoParsedFile::parse(edge).memoryKiB, 1048576u);
    setU32(edge, 8, 8);
    setU32(edge, 12, 1);
    EXPECT_EQ(TarvoParsedFile::parse(edge).iterations, 1u);
}

TEST(TarvoFileCodecTest, BackupProfileWritesItsHeaderAndAFreshSaltAndNonce) {
    const QByteArray data = payload(5000);
    const QByteArray a = syncWait(TarvoFileCodec::encode(data, kPassword));
    const QByteArray b = syncWait(TarvoFileCodec::encode(data, kPassword));
    EXPECT_EQ(a.left(8), QByteArray("TARVO\x01\x01\x01", 8));
    EXPECT_EQ(u32At(a, 8), 65536u);
    EXPECT_EQ(u32At(a, 12), 3u);
    EXPECT_EQ(u32At(a, 16), 1u);
    EXPECT_EQ(a[20], 2);
    EXPECT_EQ(a.mid(21, 27), QByteArray(27, '\0'));
    // Two files of the same data and password must differ in salt, nonce and ciphertext. The 92
    // taken off the size is the 76-byte head plus the 16-byte tag.
    EXPECT_NE(a.mid(48, 16), b.mid(48, 16));
    EXPECT_NE(a.mid(64, 12), b.mid(64, 12));
    EXPECT_NE(a.mid(76, a.size() - 92), b.mid(76, b.size() - 92));

    // A key lookup does not apply to a backup file: it derives its own key.
    TarvoFileCodec::SyncKeyLookup refuse = [](QString) -> QCoro::Task<QByteArray> {
        throw std::logic_error("the lookup must not be asked");
        co_return QByteArray();
    };
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(a, kPassword, refuse)), data);

    // Decrypted by hand: an LZMA head with the 8 MiB dictionary and the true length.
    const TarvoParsedFile parsed = TarvoParsedFile::parse(a);
    const QByteArray key = Argon2id::derive(kPassword.toUtf8(), parsed.salt, 65536, 3);
    const auto plain = AesGcm::open(key, parsed.nonce, parsed.ciphertext, parsed.tag);
    ASSERT_TRUE(plain);
    // One properties byte, then the dictionary size and the length, both little-endian: 00 00 80
    // 00 is 0x800000, or 8 MiB, and 88 13 is 0x1388, or 5000. The explicit count of 13 is needed
    // because the bytes include zeros.
    EXPECT_EQ(plain->left(13), QByteArray("\x5d\x00\x00\x80\x00\x88\x13\x00\x00\x00\x00\x00\x00", 13));
    EXPECT_EQ(decodeFailure(b, QStringLiteral("Passwort 7")), kInvalid);
}

TEST(TarvoFileCodecTest, SyncFastProfileCompressesFrom32768BytesAndSharesItsSalt) {
    // The two sizes sit on either side of the compression threshold, 32768 being the first that is
    // compressed.
    const QByteArray small = syncFile(payload(32767));
    const QByteArray large = syncFile(payload(32768));
    const QByteArray again = syncFile(payload(32767));
    EXPECT_EQ(small[20], 0);
    EXPECT_EQ(large[20], 2);
    // Without compression the ciphertext is as long as the payload, so the file grows by exactly
    // the head and the tag.
    EXPECT_EQ(small.size(), 32767 + 92);
    for (const QByteArray* f : {&small, &large}) {
        EXPECT_EQ(u32At(*f, 8), 2048u);
        EXPECT_EQ(u32At(*f, 12), 1u);
        EXPECT_EQ(f->mid(48, 16), TarvoFileCodec::syncSaltForPassword(kPassword));
    }
    EXPECT_EQ(again.mid(48, 16), small.mid(48, 16));
    // Files of one password share salt and key, so the nonce has to be new each time; AES-GCM must
    // not use a nonce twice with one key.
    EXPECT_NE(again.mid(64, 12), small.mid(64, 12));
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(small, kPassword)), payload(32767));
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(large, kPassword)), payload(32768));

    const TarvoParsedFile parsed = TarvoParsedFile::parse(large);
    const auto plain = AesGcm::open(syncKey(), parsed.nonce, parsed.ciphertext, parsed.tag);
    ASSERT_TRUE(plain);
    // The length field reads 0x8000, which is 32768.
    EXPECT_EQ(plain->left(13), QByteArray("\x5d\x00\x00\x80\x00\x00\x80\x00\x00\x00\x00\x00\x00", 13));
}

TEST(TarvoFileCodecTest, KeyLookupServesOnlyUncompressedSyncFilesOfThatPassword) {
    const QByteArray small = syncFile(payload(100));
    const QByteArray large = syncFile(payload(40000));
    int asked = 0;
    QByteArray answer = syncKey();
    // Both variables are captured by reference, so assigning answer later changes what the next
    // call returns, and asked shows whether decode consulted the lookup at all.
    TarvoFileCodec::SyncKeyLookup lookup = [&](QString) -> QCoro::Task<QByteArray> {
        ++asked;
        co_return answer;
    };
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(small, kPassword, lookup)), payload(100));
    EXPECT_EQ(asked, 1);
    // The lookup's key is the one used: a wrong one fails.
    answer = QByteArray(32, 'k');
    EXPECT_EQ(decodeFailure(small, kPassword, lookup), kInvalid);
    EXPECT_EQ(asked, 2);
    // A compressed sync file derives from its header, with the same result.
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(large, kPassword, lookup)), payload(40000));
    // Another password's sync salt differs: derived from the header, and wrong.
    EXPECT_EQ(decodeFailure(small, QStringLiteral("other"), lookup), kInvalid);
    EXPECT_EQ(asked, 2);

    // A failing lookup is not turned into a format failure.
    TarvoFileCodec::SyncKeyLookup broken = [](QString) -> QCoro::Task<QByteArray> {
        throw std::logic_error("key store gone");
        co_return QByteArray();
    };
    EXPECT_THROW(syncWait(TarvoFileCodec::decode(small, kPassword, broken)), std::logic_error);
}

TEST(TarvoFileCodecTest, ChangedBytesFailAsWrongPasswordOrDamage) {
    const QByteArray file = syncFile(payload(300));
    struct Case {
        const char* what;
        int at;
        bool opens;
    };
    // The tag fills the last 16 bytes, from n - 16 to n - 1, so n - 17 is the end of the
    // ciphertext.
    const int n = static_cast<int>(file.size());
    // The rows marked true name bytes that play no part in opening the file: parallelism and the
    // reserved area may change and the payload still comes out. Changed costs or a changed salt
    // lead to another key, and the rest fails at the tag.
    const Case cases[] = {
        {"memory cost", 10, false}, {"iterations", 15, false},   {"salt", 50, false},
        {"nonce", 70, false},       {"ciphertext", 100, false},  {"last ciphertext byte", n - 17, false},
        {"tag", n - 1, false},      {"parallelism", 19, true},   {"parallelism, high byte", 16, true},
        {"reserved", 21, true},     {"last reserved", 47, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = file;
        // Both altered costs stay within the header's bounds, so these cases get past the header
        // checks and fail at the tag.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x02); // 1 pass becomes 3, 2,048 KiB 2,560
        if (c.opens)
            EXPECT_EQ(syncWait(TarvoFileCodec::decode(damaged, kPassword)), payload(300));
        else
            EXPECT_EQ(decodeFailure(damaged), kInvalid);
    }
    EXPECT_EQ(decodeFailure(file, QString()), kInvalid);
}

TEST(TarvoFileCodecTest, KeysEqualAnIndependentArgon2id) {
    // Computed with the argon2 program of Debian's argon2 package:
    //   printf '%s' 'Pässwort 7' | argon2 'salt-0123456789a' -id -t 3 -k 65536 -p 1 -l 32 -r
    //   printf '%s' 'Pässwort 7' | argon2 "$(printf
    //   '\x76\xe8\x8c\xf1\x39\x2c\xa7\x05\x4b\xf0\x36\x2d\xb1\x5b\xa2\x02')" -id -t 1 -k 2048 -p 1 -l 32 -r
    // (the second salt is the first 16 bytes of sha256("velkaris|sync|v1|Pässwort 7")).
    EXPECT_EQ(Argon2id::derive(kPassword.toUtf8(), "salt-0123456789a", 65536, 3).toHex(),
              "c6082e2c58e06c6d2ec4be8b35f4656200507195b87588bed74e63554f79ae08");
    EXPECT_EQ(TarvoFileCodec::syncSaltForPassword(kPassword).toHex(), "768baaa55452e1c9402617aa9815a72e");
    EXPECT_EQ(syncKey().toHex(), "4082f456278138eceea366fcefa4458a5a575a93f4a439b413d6ecce1f06ba42");
    // The label is hashed in front of the password to make the sync salt; "velkaris|sync|v1|" has
    // 17 characters.
    EXPECT_EQ(std::strlen(TarvoFileCodec::syncSaltLabel), 17u);
}

TEST(TarvoFileCodecTest, HostileCompressedPayloadsAreRefusedWithinBounds) {
    // The stream's head has the properties at byte 0, the dictionary size at 1 to 4 and the length
    // at 5 to 12. The variants below each damage one of these fields or the end of the stream.
    const QByteArray tiny = LzmaAlone::compress("hello");
    QByteArray claimsHuge = tiny;
    // The top byte is set to 0x7f afterwards because eight 0xff bytes would mean that the length
    // is unknown.
    for (int i = 5; i < 12; ++i)
        claimsHuge[i] = '\xff';
    claimsHuge[12] = '\x7f'; // a known, absurd length
    QByteArray hugeDictionary = tiny;
    hugeDictionary[1] = hugeDictionary[2] = hugeDictionary[3] = hugeDictionary[4] = '\xff';
    QByteArray claimsMore = tiny;
    claimsMore[5] = 6; // one byte more than the stream holds
    QByteArray trailing = tiny + "x";
    QByteArray badProperties = tiny;
    badProperties[0] = '\xff';

    const QByteArray cases[] = {claimsHuge,
                                hugeDictionary,
                                claimsMore,
                                trailing,
                                badProperties,
                                tiny.left(14),
                                QByteArray("not lzma at all")};
    for (const QByteArray& stream : cases) {
        SCOPED_TRACE(stream.toHex().toStdString());
        // The decompressor reports its own exception type; decode must turn that into the one
        // message for damaged files, although the tag of the crafted file is correct.
        EXPECT_THROW(LzmaAlone::decompress(stream, 1 << 20), LzmaStreamException);
        EXPECT_EQ(decodeFailure(craftedFile(stream, TarvoParsedFile::codecLzma)), kInvalid);
    }
    // The undamaged stream opens through the same helper, which shows that the refusals above come
    // from the streams.
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(craftedFile(tiny, TarvoParsedFile::codecLzma), kPassword)),
              "hello");

    // Output beyond the bound, from a small stream that expands a lot.
    const QByteArray zeros = LzmaAlone::compress(QByteArray(3 << 20, '\0'));
    EXPECT_LT(zeros.size(), 4096);
    EXPECT_THROW(LzmaAlone::decompress(zeros, 2 << 20), LzmaStreamException);
    EXPECT_EQ(LzmaAlone::decompress(zeros, 3 << 20).size(), 3 << 20);
    // The limit is shared by the whole process, so it is saved here and put back; otherwise later
    // tests would run with 1 MiB.
    const std::uint64_t before = TarvoFileCodec::maxPayloadBytes();
    TarvoFileCodec::setMaxPayloadBytes(1 << 20);
    EXPECT_EQ(decodeFailure(craftedFile(zeros, TarvoParsedFile::codecLzma)), kInvalid);
    TarvoFileCodec::setMaxPayloadBytes(before);
    EXPECT_EQ(LzmaAlone::decompress(LzmaAlone::compress(QByteArray()), 10), QByteArray());
}

// The writers refuse what the reader refuses: a payload over the bound would
// make a file that never opens again. At the bound both profiles round-trip.
TEST(TarvoFileCodecTest, WritersRefusePayloadsTheReaderWouldRefuse) {
    const std::uint64_t before = TarvoFileCodec::maxPayloadBytes();
    const QByteArray data = payload(40000); // compressed in both profiles
    // The limit applies to the payload before compression and includes its own value: 40000 bytes
    // pass at 40000 and are refused at 39999, however small the compressed file would be.
    TarvoFileCodec::setMaxPayloadBytes(std::uint64_t(data.size()));
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(syncWait(TarvoFileCodec::encode(data, kPassword)), kPassword)),
              data);
    EXPECT_EQ(syncWait(TarvoFileCodec::decode(syncFile(data), kPassword)), data);
    TarvoFileCodec::setMaxPayloadBytes(std::uint64_t(data.size() - 1));
    EXPECT_THROW(syncWait(TarvoFileCodec::encode(data, kPassword)), TarvoPayloadTooLargeException);
    // Encoding with a key that was started beforehand has to make the same size check.
    EXPECT_THROW(syncWait(TarvoFileCodec::encode(data, kPassword, TarvoFileCodec::startBackupFileKey(kPassword))),
                 TarvoPayloadTooLargeException);
    EXPECT_THROW(syncFile(data), TarvoPayloadTooLargeException);
    TarvoFileCodec::setMaxPayloadBytes(before);
}
