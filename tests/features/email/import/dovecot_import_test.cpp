#include "email_import_fixture.h"

#include "../fetch/dovecot_fixture.h"
#include "features/email/data/imap_exception.h"

namespace velkaris::test {
namespace {

// Inbox checks against a real Dovecot: what crosses the connection, which
// verdicts count for automatic import, and how the password travels.
class DovecotImportTest : public EmailImportFixture {
protected:
    void SetUp() override {
        if (!DovecotFixture::available()) GTEST_SKIP() << DovecotFixture::unavailableReason().toStdString();
        EmailImportFixture::SetUp();
    }
    void startDovecot(bool offerTls = true) { ASSERT_TRUE(dovecot.start(m_cert, offerTls)); }
    // The account on Dovecot, saved the way the settings screen saves it.
    void configureDovecot(bool implicitTls) {
        configure();
        prefs().setImapPort(implicitTls ? dovecot.imapsPort : dovecot.imapPort);
        prefs().setImapUseSsl(implicitTls);
        prefs().setImapUsername(QString::fromUtf8(DovecotFixture::kUser));
        syncWait(passwords().writePassword(QString::fromUtf8(DovecotFixture::kPassword)));
        prefs().setPasswordAccount(prefs().imapAccount());
    }
    void deliver(const QByteArray& id, const QByteArray& from, const QByteArray& body, const QByteArray& extra = {}) {
        ASSERT_TRUE(dovecot.deliver(testMail(id, from, "Subject " + id, body, extra)));
    }
    const ImapTraffic traffic() { return m_container.read(emailImapServiceProvider)->traffic(); }
    // Dovecot's log process writes a login down after the client has had
    // its answer: waits (bounded) until `expected` logins are written, then
    // counts them.
    int logins(int expected) {
        const auto count = [&] { return int(dovecot.log().count(QStringLiteral("Login: user=<reader@example.org>"))); };
        waitUntil([&] { return count() >= expected; }, 10000);
        return count();
    }

    DovecotFixture dovecot;
};

const QByteArray kReceived = "Received: from mail.example.org by mx.example.net; Fri, 01 Mar 2024 10:00:01 +0100\r\n";

TEST_F(DovecotImportTest, aCheckDownloadsOnlyTheBodiesItTakes) {
    startDovecot();
    configureDovecot(/*implicitTls=*/true);
    // Forty unseen: odd ones from Anna, even ones from an unlisted sender,
    // the newest of them 30 MB; three of Anna's are processed, one queued.
    for (int i = 1; i <= 40; ++i) {
        const QByteArray id = "<d" + QByteArray::number(i) + "@x>";
        if (i == 40) deliver(id, "eve@elsewhere.example", QByteArray(30 * 1024 * 1024, 'z'));
        else deliver(id, i % 2 ? "Anna <anna@example.org>" : "eve@elsewhere.example", "Body " + id);
    }
    prefs().setProcessedMessageIds(OrderedStringSet{"<d17@x>", "<d19@x>", "<d21@x>"});
    setQueue({pending("<d23@x>", "Queued", "Stored body")});

    const EmailSyncOutcome outcome = syncWait(service().syncInbox());
    EXPECT_EQ(outcome.error, std::nullopt);
    // The newest 25 are 16..40; of Anna's 17..39, three are processed and one queued.
    EXPECT_EQ(outcome.queued, 8);
    EXPECT_EQ(pendingIds(), (QStringList{"<d23@x>", "<d25@x>", "<d27@x>", "<d29@x>", "<d31@x>", "<d33@x>", "<d35@x>",
                                         "<d37@x>", "<d39@x>"}));
    EXPECT_EQ(queued()[0].content, "Stored body");
    const ImapTraffic seen = traffic();
    EXPECT_EQ(seen.headerFetches, 1);
    EXPECT_EQ(seen.bodyFetches, 8);
    // Headers and eight small bodies: the 30 MB mail never crossed.
    EXPECT_LT(seen.bytesReceived, 256 * 1024);

    // Nothing new: the next check fetches no body at all.
    EXPECT_EQ(syncWait(service().syncInbox()), EmailSyncOutcome{});
    EXPECT_EQ(traffic().bodyFetches, 8);
}

TEST_F(DovecotImportTest, automaticImportTakesOnlyTheReceivingSidesAlignedVerdict) {
    startDovecot();
    configureDovecot(/*implicitTls=*/true);
    prefs().setAutoImport(true);
    deliver("<trusted@x>", "anna@example.org", "Vouched for",
            "Authentication-Results: mx.example.net; dmarc=pass header.from=example.org\r\n" + kReceived);
    deliver("<below@x>", "anna@example.org", "Forged below the Received line",
            kReceived + "Authentication-Results: mx.example.net; dmarc=pass header.from=example.org\r\n");
    deliver("<other@x>", "anna@example.org", "A pass for another domain",
            "Authentication-Results: mx.example.net; dmarc=pass header.from=evil.example\r\n" + kReceived);
    // Queued earlier and vouched for: imported from its stored body, its card gone.
    deliver("<queued@x>", "anna@example.org", "Queued before",
            "Authentication-Results: mx.example.net; dkim=pass header.d=example.org\r\n" + kReceived);
    setQueue({pending("<queued@x>", "Queued before", "Stored body")});

    const EmailSyncOutcome outcome = syncWait(service().syncInbox());
    EXPECT_EQ(outcome, (EmailSyncOutcome{2, 2, std::nullopt}));
    EXPECT_EQ(pendingIds(), (QStringList{"<below@x>", "<other@x>"}));
    EXPECT_EQ(prefs().processedMessageIds().toList(), (QStringList{"<queued@x>", "<trusted@x>"}));
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 2u);
    EXPECT_EQ(traffic().bodyFetches, 3);
}

TEST_F(DovecotImportTest, withoutTlsThePasswordTravelsUpgradedOrOnlyWithConsent) {
    // Plain IMAP where the server offers STARTTLS: the login goes encrypted.
    startDovecot(/*offerTls=*/true);
    configureDovecot(/*implicitTls=*/false);
    deliver("<s@x>", "anna@example.org", "Over STARTTLS");
    EXPECT_EQ(syncWait(service().syncInbox()), (EmailSyncOutcome{0, 1, std::nullopt}));
    ASSERT_EQ(logins(1), 1);
    EXPECT_TRUE(dovecot.log().contains(QRegularExpression("Login: user=<reader@example.org>.*TLS")));
}

TEST_F(DovecotImportTest, aServerWithoutEncryptionGetsThePasswordOnlyWithConsent) {
    startDovecot(/*offerTls=*/false);
    configureDovecot(/*implicitTls=*/false);
    deliver("<p@x>", "anna@example.org", "In clear text");
    const EmailSyncOutcome refused = syncWait(service().syncInbox());
    EXPECT_EQ(refused.error, ImapPlaintextLoginException::kText);
    EXPECT_EQ(logins(0), 0);
    EXPECT_EQ(prefs().lastSync(), std::nullopt);
    EXPECT_FALSE(logged("App", "logging in unencrypted"));

    prefs().setPlaintextLoginAllowed(prefs().imapAccount(), true);
    EXPECT_EQ(syncWait(service().syncInbox()), (EmailSyncOutcome{0, 1, std::nullopt}));
    EXPECT_EQ(logins(1), 1);
    EXPECT_TRUE(logged("App", "offers no encryption; logging in unencrypted"));
}

} // namespace
} // namespace velkaris::test
