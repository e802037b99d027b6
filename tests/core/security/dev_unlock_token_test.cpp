/*
 * Checks how an unlock token is verified and how the public keys behind it are read. A TestSigner
 * builds each signed token, its public key is filed under "k1", and the codec takes the time from
 * a FakeClock fixed at kNow, so a result depends on the token text alone. The token tests go
 * through verify, mostly by way of a helper that turns the result into one comparable string. The
 * key tests need no codec: they feed hex strings and JSON straight to the parsers, or files to the
 * loader.
 */
#include "core/security/dev_unlock_token.h"
#include "test_keys.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// The second at which the codec judges iat and exp. Some raw JSON rows below spell it out as
// 1800000000, so change both together or those rows gain a second defect.
constexpr std::int64_t kNow = 1'800'000'000;

// Members are initialised in the order they are declared: codec needs clock, and keys needs
// signer, so each must stay below the one it uses.
class DevUnlockTokenTest : public ::testing::Test {
protected:
    test::TestSigner signer;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromSeconds(kNow));
    DevUnlockTokenCodec codec{clock};
    DevUnlockKeysById keys{{QStringLiteral("k1"), signer.publicKey()}};

    // Issued ten seconds ago and good for an hour, so neither time check can refuse it.
    QString validToken() const {
        return signer.token(test::TestSigner::payload("k1", "Ada", kNow - 10, kNow + 3600));
    }
    // A refusal that carries no reason becomes an empty string, which equals none of the expected
    // texts and so still fails the comparison.
    QString reason(const QString& token) const {
        const auto result = codec.verify(keys, token);
        return result.valid ? QStringLiteral("valid") : result.reason.value_or(QString());
    }
};

TEST_F(DevUnlockTokenTest, ValidTokenCarriesItsPayload) {
    // Blanks, tabs and line ends around a token must not spoil it, so verify has to strip them
    // before it splits the text.
    const auto result = codec.verify(keys, QStringLiteral(" \n") + validToken() + QStringLiteral("\t\n"));
    ASSERT_TRUE(result.valid);
    EXPECT_FALSE(result.reason.has_value());
    EXPECT_EQ(result.payload->sub, "Ada");
    EXPECT_EQ(result.payload->kid, "k1");
    EXPECT_EQ(result.payload->exp, Instant::fromSeconds(kNow + 3600));
}

TEST_F(DevUnlockTokenTest, CanonicalBytesEscapeLikeACompactJsonWriter) {
    DevUnlockPayload p;
    p.kid = QStringLiteral("k/1");
    p.sub = QStringLiteral("a\"b\\c\n\x01 \u00fc");
    p.iat = Instant::fromSeconds(-5);
    p.exp = Instant::fromSeconds(7);
    EXPECT_EQ(p.canonicalBytes(),
              QByteArray("{\"v\":1,\"kid\":\"k/1\",\"sub\":\"a\\\"b\\\\c\\n\\u0001 \xc3\xbc\",\"iat\":-5,\"exp\":7}"));
}

// The expected reasons also pin the order of the checks. The "v 2" row expired long ago, yet it
// must report missing fields, so fields are examined before expiry.
TEST_F(DevUnlockTokenTest, EachDefectGivesItsReason) {
    using S = test::TestSigner;
    const QByteArray good = S::payload("k1", "Ada", kNow, kNow + 60);
    // Rows with unreadable base64 reuse this signature although it does not belong to their
    // payload; they must fail on the encoding before any signature is compared.
    const QString goodSig = S::b64(signer.sign(good));
    // Signs whatever bytes it is given, so a malformed payload is refused for its content and not
    // for a bad signature.
    const auto signedRaw = [&](const QByteArray& raw) { return signer.token(raw); };
    // The time rows sit close to their limits: iat 301 s ahead is refused and 299 s passes; exp
    // equal to now is expired and one second later is valid. "abcde" has 5 characters, and 5 mod 4
    // leaves one, whose 6 bits cannot fill a byte. The signature cut to 40 characters is still
    // good base64 for 30 bytes, so it gets as far as the signature check.
    const struct {
        const char* name;
        QString token;
        const char* reason;
    } cases[] = {
        {"empty", QStringLiteral("  \n "), "Token is empty"},
        {"too long", QString(4097, QLatin1Char('a')), "Token is too long"},
        {"two parts", QStringLiteral("velkaris-dev-v1.abc"), "Invalid token format"},
        {"four parts", validToken() + QStringLiteral(".x"), "Invalid token format"},
        {"wrong tag", QStringLiteral("velkaris-dev-v2.") + S::b64(good) + "." + goodSig, "Invalid token format"},
        {"payload length 1 mod 4", QStringLiteral("velkaris-dev-v1.abcde.") + goodSig, "Invalid base64 in token"},
        {"bad characters", QStringLiteral("velkaris-dev-v1.ab$d.") + goodSig, "Invalid base64 in token"},
        {"list payload", signedRaw("[1,2]"), "Invalid payload JSON"},
        {"not json", signedRaw("{v:1}"), "Invalid payload JSON"},
        {"invalid utf-8", signedRaw("{\"v\":1,\"kid\":\"\xff\"}"), "Invalid payload JSON"},
        {"no exp", signedRaw("{\"v\":1,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1}"), "Missing token fields"},
        {"v 2", signedRaw("{\"v\":2,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1,\"exp\":2}"), "Missing token fields"},
        {"v as decimal", signedRaw("{\"v\":1.0,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1,\"exp\":2}"),
         "Missing token fields"},
        {"exp equals iat", signedRaw(S::payload("k1", "Ada", kNow, kNow)), "Missing token fields"},
        {"blank sub", signedRaw(S::payload("k1", "   ", kNow, kNow + 1)), "Missing token fields"},
        {"sub too long", signedRaw(S::payload("k1", QString(129, QLatin1Char('x')), kNow, kNow + 1)),
         "Missing token fields"},
        {"kid too long", signedRaw(S::payload(QString(65, QLatin1Char('k')), "Ada", kNow, kNow + 1)),
         "Missing token fields"},
        {"date beyond range",
         signedRaw("{\"v\":1,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1,\"exp\":8640000000001}"),
         "Missing token fields"},
        {"blank after colon",
         signedRaw("{\"v\": 1,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1800000000,\"exp\":1800000060}"),
         "Non-canonical payload"},
        {"other key order",
         signedRaw("{\"kid\":\"k1\",\"v\":1,\"sub\":\"Ada\",\"iat\":1800000000,\"exp\":1800000060}"),
         "Non-canonical payload"},
        {"extra key",
         signedRaw("{\"v\":1,\"kid\":\"k1\",\"sub\":\"Ada\",\"iat\":1800000000,\"exp\":1800000060,\"x\":0}"),
         "Non-canonical payload"},
        {"escaped slash", signedRaw("{\"v\":1,\"kid\":\"k\\/1\",\"sub\":\"Ada\",\"iat\":1800000000,\"exp\":1800000060}"),
         "Non-canonical payload"},
        {"unknown key", signedRaw(S::payload("k9", "Ada", kNow, kNow + 60)), "Unknown signing key"},
        {"truncated signature", QStringLiteral("velkaris-dev-v1.") + S::b64(good) + "." + goodSig.left(40),
         "Invalid signature"},
        {"signature of other bytes",
         QStringLiteral("velkaris-dev-v1.") + S::b64(good) + "." + S::b64(signer.sign("other")),
         "Invalid signature"},
        {"issued 301 s ahead", signedRaw(S::payload("k1", "Ada", kNow + 301, kNow + 900)),
         "Token issued in the future"},
        {"expires now", signedRaw(S::payload("k1", "Ada", kNow - 60, kNow)), "Token expired"},
        {"issued 299 s ahead", signedRaw(S::payload("k1", "Ada", kNow + 299, kNow + 900)), "valid"},
        {"expires in one second", signedRaw(S::payload("k1", "Ada", kNow - 60, kNow + 1)), "valid"},
        {"padded parts", QStringLiteral("velkaris-dev-v1.") +
                             QString::fromLatin1(good.toBase64(QByteArray::Base64UrlEncoding)) + "." +
                             QString::fromLatin1(signer.sign(good).toBase64(QByteArray::Base64UrlEncoding)),
         "valid"},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the name
    // tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(reason(c.token), QString::fromLatin1(c.reason)) << c.name;
}

// Pairs with the 4097-character row above: 4096 passes the length check and fails only because the
// text has no dots to split at.
TEST_F(DevUnlockTokenTest, TokenOfExactlyTheLimitIsExamined) {
    EXPECT_EQ(reason(QString(4096, QLatin1Char('a'))), "Invalid token format");
}

TEST(DevUnlockKeys, HexKeysAndKeysFile) {
    // 64 hex digits make 32 bytes, each "AA" giving 0xAA. Upper case and outer blanks are
    // accepted.
    const QString hex = QStringLiteral("  ") + QString(64, QLatin1Char('A')) + QStringLiteral(" ");
    EXPECT_EQ(devUnlockKeyBytesFromHex(hex), QByteArray(32, char(0xAA)));
    // EXPECT_THROW cannot look at the message, hence the try block; FAIL covers the case where
    // nothing is thrown.
    try {
        devUnlockKeyBytesFromHex(QString(63, QLatin1Char('a')));
        FAIL();
    } catch (const DevUnlockKeyFormatError& e) {
        EXPECT_STREQ(e.what(), "Ed25519 keys must contain 64 hex characters");
    }
    // Both strings here have the right length of 64, so only their characters can be at fault.
    // "+1" catches a parser that reads each pair as a number and lets a sign through.
    EXPECT_THROW(devUnlockKeyBytesFromHex(QString(62, QLatin1Char('a')) + QStringLiteral("zz")),
                 DevUnlockKeyFormatError);
    EXPECT_THROW(devUnlockKeyBytesFromHex(QString(62, QLatin1Char('a')) + QStringLiteral("+1")),
                 DevUnlockKeyFormatError);

    // One good entry among three bad ones: a key of 63 digits, a numeric id and a bare string. Bad
    // entries are skipped and do not spoil the rest of the file.
    const QByteArray file = "{\"keys\":[{\"id\":\"short\",\"publicKeyHex\":\"" + QByteArray(63, 'a') +
                            "\"},{\"id\":7,\"publicKeyHex\":\"x\"},\"junk\",{\"id\":\"ok\",\"publicKeyHex\":\"" +
                            QByteArray(64, 'b') + "\"}]}";
    const auto keys = DevUnlockPublicKeysLoader::parse(file);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].id, "ok");
    // A wrong root, a "keys" that is no list and text that is not JSON all give an empty list
    // instead of an exception.
    EXPECT_TRUE(DevUnlockPublicKeysLoader::parse("[]").empty());
    EXPECT_TRUE(DevUnlockPublicKeysLoader::parse("{\"keys\":{}}").empty());
    EXPECT_TRUE(DevUnlockPublicKeysLoader::parse("not json").empty());

    // A later key with the same id replaces the earlier one.
    const auto byId = devUnlockKeysById({{"a", "1"}, {"a", "2"}});
    EXPECT_EQ(byId.at("a"), "2");
}

// One loader goes through all three steps. Its first failure must not stick, since the next load
// finds the new file, and the last load can succeed only from memory because the file is gone by
// then.
TEST(DevUnlockKeys, LoaderFailsOnAMissingFileWithoutCachingAndCachesWhatItRead) {
    test::TempDir dir;
    const QString path = dir.file("keys.json");
    DevUnlockPublicKeysLoader loader(path);
    EXPECT_THROW(loader.load(), DevUnlockAssetError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"keys\":[{\"id\":\"a\",\"publicKeyHex\":\"" + QByteArray(64, '0') + "\"}]}");
    // Closing flushes the buffered bytes, which the loader needs because it opens the path for
    // itself.
    f.close();
    EXPECT_EQ(loader.load().size(), 1u);
    QFile::remove(path);
    EXPECT_EQ(loader.load().size(), 1u);
}

// Given no path, the loader reads its default source. A raw Ed25519 public key is 32 bytes long.
TEST(DevUnlockKeys, PackagedFileHoldsAUsableKey) {
    DevUnlockPublicKeysLoader loader;
    const auto keys = loader.load();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front().bytes.size(), 32);
}

} // namespace
} // namespace velkaris
