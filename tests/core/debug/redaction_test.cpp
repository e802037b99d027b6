/*
 * Checks which parts of a text redactSecrets replaces with the marker and which it leaves, through
 * a table of short messages, a separate test for long hex values, and one large input with a time
 * limit.
 */
#include "core/debug/secret_redaction.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace velkaris;

struct RedactionCase {
    const char* input;
    const char* expected;
};

class RedactionTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionTest, ReplacesWhatThePatternsMatch) {
    EXPECT_EQ(redactSecrets(QString::fromUtf8(GetParam().input)).toStdString(), GetParam().expected);
}

// Both constants consist of hex digits throughout, so length and prefix alone decide what is
// taken: 64 digits here, 130 in the next one.
static const std::string k64(64, 'a');
static const std::string k130 = std::string(64, 'b') + std::string(66, 'c');

// A keyword such as password counts when = or : follows it, which is why "the password was wrong"
// stays as it is. Keyword, separator and value are replaced together: "apikey=abc123" goes, while
// "&page=2" remains.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RedactionTest,
    ::testing::Values(
        RedactionCase{"", ""},
        RedactionCase{"GET /x?apikey=abc123&page=2", "GET /x?[REDACTED]&page=2"},
        RedactionCase{"url API_KEY=XYZ done", "url [REDACTED] done"},
        RedactionCase{"login Password:   hunter2 ok", "login [REDACTED] ok"},
        RedactionCase{"password=\xef\xbb\xbfhunter2", "[REDACTED]"},
        RedactionCase{"the password was wrong", "the password was wrong"},
        RedactionCase{"mnemonic = word1 word2", "[REDACTED] word2"},
        RedactionCase{"private_key=0xABCDEF", "[REDACTED]"},
        RedactionCase{"privatekey: 0x12", "[REDACTED]"},
        RedactionCase{"secret=abcdef", "secret=abcdef"},
        RedactionCase{"Authorization: bearer abc.DEF-1_2/xyz+q", "Authorization: [REDACTED]/xyz+q"},
        RedactionCase{"[REDACTED]", "[REDACTED]"}));

TEST(Redaction, HexValuesOf32BytesOnlyWithLowerCasePrefix) {
    EXPECT_EQ(redactSecrets(QString::fromStdString("tx 0x" + k64 + " sent")).toStdString(), "tx [REDACTED] sent");
    const std::string capital = "tx 0X" + k64;
    EXPECT_EQ(redactSecrets(QString::fromStdString(capital)).toStdString(), capital);
    // Exactly 64 digits are taken; the rest stays behind the marker.
    EXPECT_EQ(redactSecrets(QString::fromStdString("0x" + k130)).toStdString(), "[REDACTED]" + std::string(66, 'c'));
}

TEST(Redaction, OneMegabyteMessageFinishesQuickly) {
    // Each piece added is 212 characters long and ends in more than 200 spaces; long blank runs
    // are what a pattern with optional whitespace could retry over and over.
    QString text;
    while (text.size() < 1024 * 1024) text += QStringLiteral("password: x ") + QString(200, QLatin1Char(' '));
    QElapsedTimer t;
    t.start();
    const QString out = redactSecrets(text);
    // Generous bound: this guards against pathological backtracking, not speed.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(out.contains(QStringLiteral("password")));
}
