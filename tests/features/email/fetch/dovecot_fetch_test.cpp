/*
 * Runs the mail fetch service against a real Dovecot server on the local machine, over TLS and
 * over a plain connection. The fixture starts the server with a generated certificate, tests
 * deliver mails to it, and fetch() asks for the unseen ones through a new service. The checks
 * cover the limit of 25, the whitelist, a refused login and an empty mailbox.
 */
#include "dovecot_fixture.h"
#include "email_fetch_fixture.h"

#include "core/debug/app_log_buffer.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

class DovecotFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so machines without
        // Dovecot report a skip and not a failure.
        if (!DovecotFixture::available()) GTEST_SKIP() << DovecotFixture::unavailableReason().toStdString();
        ASSERT_TRUE(dovecot.start(cert));
    }
    EmailFetchRequest request(bool ssl) const {
        EmailFetchRequest r;
        r.host = QStringLiteral("127.0.0.1");
        // The server listens on a port of its own for each mode, so port and useSsl have to change
        // together.
        r.port = ssl ? dovecot.imapsPort : dovecot.imapPort;
        r.useSsl = ssl;
        r.username = QString::fromUtf8(DovecotFixture::kUser);
        r.password = QString::fromUtf8(DovecotFixture::kPassword);
        r.whitelist = {QStringLiteral("anna@example.org")};
        return r;
    }
    EmailFetchResult fetch(const EmailFetchRequest& r) {
        // Trusts the very certificate the server was started with; a self-made one would not pass
        // the usual checks.
        EmailImapService service(trustingOnly(cert), shortImapLimits());
        return syncWait(service.fetchUnseen(r));
    }

    TestCertificate cert = TestCertificate::generate();
    DovecotFixture dovecot;
};

TEST_F(DovecotFetchTest, fortyUnseenGiveTheLastTwentyFiveAndAllStayUnseen) {
    for (int i = 1; i <= 40; ++i) {
        ASSERT_TRUE(dovecot.deliver(testMail("<d" + QByteArray::number(i) + "@x>", "Anna <anna@example.org>",
                                             "Mail " + QByteArray::number(i), "Body " + QByteArray::number(i))));
    }
    // Delivered last on purpose: as the newest mail it takes one of the 25 places before the
    // whitelist drops it, which leaves 24.
    ASSERT_TRUE(dovecot.deliver(testMail("<foreign@x>", "eve@elsewhere.example", "Foreign", "Not whitelisted")));
    const auto overTls = fetch(request(true));
    ASSERT_EQ(overTls.error, std::nullopt);
    // The newest 25 of 41 unseen are 17..41; the foreign one is dropped.
    ASSERT_EQ(overTls.messages.size(), 24u);
    EXPECT_EQ(overTls.messages.front().messageId, "<d17@x>");
    EXPECT_EQ(overTls.messages.back().messageId, "<d40@x>");
    // A second connection, plain this time, still finds all of them unseen.
    const auto plain = fetch(request(false));
    ASSERT_EQ(plain.error, std::nullopt);
    ASSERT_EQ(plain.messages.size(), 24u);
    // Had the first fetch marked its 25 mails as seen, 16 would be left and the list would start
    // at <d1@x>.
    EXPECT_EQ(plain.messages.front().messageId, "<d17@x>");
}

TEST_F(DovecotFetchTest, aRefusedLoginEndsWithTheServersText) {
    auto wrong = request(false);
    wrong.password = QStringLiteral("not the password");
    const auto result = fetch(wrong);
    // The server's own wording, passed on as the error, so this text depends on Dovecot.
    EXPECT_EQ(result.error, QStringLiteral("Authentication failed."));
    EXPECT_TRUE(result.messages.empty());
}

TEST_F(DovecotFetchTest, anEmptyMailboxGivesNothingAndNoError) {
    const auto result = fetch(request(true));
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(result.messages.empty());
}

} // namespace
} // namespace velkaris::test
