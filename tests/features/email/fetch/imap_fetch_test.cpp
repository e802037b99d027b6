/*
 * Runs EmailImapService against an in-process IMAP server and checks both ends of the session. A
 * test fills the server's inbox, builds a request from the running server and fetches; it then
 * compares the returned messages and error with what the server recorded, such as commands,
 * fetched UID sets, bodies sent and logins, and with the application log. Limits and TLS trust are
 * handed over when a service is made, so a test changes them before that. The last test needs no
 * server and checks the reading of a single Authentication-Results value.
 */
#include "email_fetch_fixture.h"

#include "core/debug/app_log_buffer.h"
#include "features/email/data/email_formatter.h"
#include "features/email/data/imap_exception.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

const QStringList kWhitelist{"anna@example.org"};

// The log buffer is shared by the whole process, so SetUp notes where the log stands and appLog
// drops what is older. Tests start the server themselves, because some must first change how it
// behaves or which password it expects.
class ImapFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto log = AppLogBuffer::instance().entries();
        // With a last entry of sequence 7, this test's lines start at 8; an empty log starts at 0.
        m_firstSequence = log.empty() ? 0 : log.back().sequence + 1;
    }
    QStringList appLog() const {
        QStringList lines;
        for (const auto& e : AppLogBuffer::instance().entries()) {
            if (e.sequence >= m_firstSequence && e.tag == "App") lines.append(e.line);
        }
        return lines;
    }
    bool logged(const QString& text) const {
        const QStringList lines = appLog();
        // Compares the end of the line, so whatever the log puts in front of the message does not
        // matter.
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(text); });
    }
    // Makes a new service for each call, so a change to limits takes effect with the next fetch.
    // With ssl false it also drops the trust in the test certificate.
    EmailFetchResult fetch(EmailFetchRequest request, bool ssl = true) {
        EmailImapService service(ssl ? trustingOnly(cert) : QSslConfiguration::defaultConfiguration(), limits);
        return syncWait(service.fetchUnseen(std::move(request)));
    }
    // The flag is the seen state; false makes the mail one that fetchUnseen should find.
    void addMail(const QByteArray& raw) { server.inbox.append({raw, false}); }

    // The certificate must be declared before the server, which takes its address: members are
    // initialized in the order of their declaration.
    TestCertificate cert = TestCertificate::generate();
    ImapTestServer server{&cert};
    ImapLimits limits = shortImapLimits();
    std::int64_t m_firstSequence = 0;
};

TEST_F(ImapFetchTest, anEmptyWhitelistFailsBeforeAnyConnection) {
    server.start();
    const auto result = fetch(fetchRequestFor(server, true, {}));
    EXPECT_EQ(result.error, QStringLiteral("Whitelist is empty"));
    EXPECT_TRUE(result.messages.empty());
    // The server is running and could have been reached, so a count of zero shows that the check
    // comes before the connection.
    EXPECT_EQ(server.connections, 0);
}

TEST_F(ImapFetchTest, anEmptyMailboxGivesNothingAndNoError) {
    server.start();
    // The mail is on the whitelist but already seen. The inbox is therefore not empty, and it is
    // the search for unseen mails that finds nothing.
    server.inbox.append({testMail("<old@x>", "anna@example.org", "Read", "Already read"), true});
    const auto result = fetch(fetchRequestFor(server, true, kWhitelist));
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(result.messages.empty());
    // Without a hit no fetch command is sent, yet the session still ends in an orderly way with
    // LOGOUT.
    EXPECT_TRUE(server.fetchedSets.isEmpty());
    EXPECT_TRUE(server.commands.last().endsWith("LOGOUT"));
}

TEST_F(ImapFetchTest, fortyUnseenGiveTheLastTwentyFiveAndStayUnseen) {
    server.start();
    for (int i = 1; i <= 40; ++i) {
        addMail(testMail("<m" + QByteArray::number(i) + "@x>", "Anna <anna@example.org>",
                         "Mail " + QByteArray::number(i), "Body of mail " + QByteArray::number(i)));
    }
    const auto first = fetch(fetchRequestFor(server, true, kWhitelist));
    ASSERT_EQ(first.error, std::nullopt);
    ASSERT_EQ(first.messages.size(), 25u);
    // Of 40 mails the last 25 are numbers 16 to 40, since 40 - 25 + 1 = 16. The test server
    // numbers its UIDs from 101, so mail 16 has UID 116 and mail 40 has UID 140. The order stays
    // oldest first.
    EXPECT_EQ(first.messages.front().messageId, "<m16@x>");
    EXPECT_EQ(first.messages.back().messageId, "<m40@x>");
    EXPECT_EQ(server.fetchedSets.last(), QByteArray("116,117,118,119,120,121,122,123,124,125,126,127,128,129,130,"
                                                    "131,132,133,134,135,136,137,138,139,140"));
    // A second connection sees all forty still unseen and gets the same 25.
    const auto second = fetch(fetchRequestFor(server, true, kWhitelist));
    ASSERT_EQ(second.messages.size(), 25u);
    EXPECT_EQ(second.messages.front().messageId, "<m16@x>");
    // Fetching must not set the seen flag. If it did, the second fetch would have found the 15
    // older mails instead of the same 25.
    for (const auto& m : server.inbox)
        EXPECT_FALSE(m.seen);
    EXPECT_EQ(server.connections, 2);
    EXPECT_TRUE(logged("[Email] fetched 25 whitelisted unseen message(s)"));
}

TEST_F(ImapFetchTest, onlyWhitelistedUnprocessedMailsWithIdAndSenderPass) {
    server.start();
    addMail(testMail("<case@x>", "ANNA@Example.ORG", "Case", "Letter case does not matter"));
    addMail(testMail("<domain@x>", "someone@example.org", "Domain", "A domain entry matches nobody"));
    addMail(testMail("<done@x>", "anna@example.org", "Done", "Already processed"));
    addMail(testMail("", "anna@example.org", "No id", "Never imported without Message-ID"));
    addMail(testMail("<foreign@x>", "mallory@evil.example", "Foreign", "Not on the list"));
    addMail(testMail("<subject@x>", "anna@example.org", "Only a subject", ""));
    auto request = fetchRequestFor(server, true, {"anna@EXAMPLE.org", "example.org"});
    request.processedMessageIds.insert("<done@x>");
    const auto result = fetch(request);
    ASSERT_EQ(result.error, std::nullopt);
    ASSERT_EQ(result.messages.size(), 2u);
    const PendingEmailImport& a = result.messages[0];
    EXPECT_EQ(a.messageId, "<case@x>");
    EXPECT_EQ(a.fromAddress, "anna@example.org");
    EXPECT_EQ(a.source, "email: anna@example.org");
    EXPECT_EQ(a.subject, "Case");
    EXPECT_EQ(a.content, "Letter case does not matter");
    // The Date header says 10:00 at +0100, which is 09:00 UTC; the metadata below shows the same
    // moment in UTC. Names such as Reader are dropped from the address lines.
    EXPECT_EQ(a.receivedAt, Instant::fromSeconds(1709283600));
    EXPECT_EQ(a.metadata, "From: anna@example.org\nTo: reader@example.org, second@example.org\nSubject: Case\n"
                          "Date: 2024-03-01T09:00:00.000Z\nMessage-ID: <case@x>");
    const PendingEmailImport& s = result.messages[1];
    EXPECT_EQ(s.messageId, "<subject@x>");
    // With no body text the subject becomes the content, so the mail is still worth importing; the
    // raw body stays empty.
    EXPECT_EQ(s.content, "Only a subject");
    EXPECT_EQ(s.rawBody.value_or(QString()), QString());
    // Only the two that pass crossed the connection in full.
    EXPECT_EQ(server.bodiesSent, (QList<qint64>{101, 106}));
}

TEST_F(ImapFetchTest, withoutTlsThePasswordTravelsOnlyEncryptedOrWithConsent) {
    // A server that offers STARTTLS: the login goes over the upgraded connection.
    ImapTestServer upgrading(&cert);
    upgrading.startTls = true;
    upgrading.start();
    upgrading.inbox.append({testMail("<s@x>", "anna@example.org", "Upgraded", "Over STARTTLS"), false});
    // This service trusts the test certificate and is used again for the plain server below, so
    // the refusal there has nothing to do with trust.
    EmailImapService service(trustingOnly(cert), limits);
    const auto upgraded = syncWait(service.fetchUnseen(fetchRequestFor(upgrading, false, kWhitelist)));
    ASSERT_EQ(upgraded.error, std::nullopt);
    EXPECT_EQ(upgraded.messages.size(), 1u);
    EXPECT_EQ(upgrading.loginsEncrypted, QList<bool>{true});
    // STARTTLS still checks the certificate.
    EmailImapService untrusting(QSslConfiguration::defaultConfiguration(), limits);
    EXPECT_TRUE(syncWait(untrusting.fetchUnseen(fetchRequestFor(upgrading, false, kWhitelist))).error.has_value());
    // The list still holds the single login from before: the failed certificate check ended the
    // session before a second one.
    EXPECT_EQ(upgrading.loginsEncrypted, QList<bool>{true});

    // A server that offers no encryption: nothing is sent without consent.
    ImapTestServer plain;
    plain.start();
    plain.inbox.append({testMail("<p@x>", "anna@example.org", "Plain", "Over TCP"), false});
    const auto refused = syncWait(service.fetchUnseen(fetchRequestFor(plain, false, kWhitelist)));
    EXPECT_EQ(refused.error, ImapPlaintextLoginException::kText);
    EXPECT_TRUE(plain.loginsEncrypted.isEmpty());
    // The error text alone would not prove that the credentials stayed here, so the commands that
    // reached the server are searched as well.
    for (const QByteArray& command : plain.commands)
        EXPECT_FALSE(command.contains("LOGIN")) << command.toStdString();

    auto agreed = fetchRequestFor(plain, false, kWhitelist);
    agreed.allowPlaintextLogin = true;
    const auto ok = syncWait(service.fetchUnseen(agreed));
    ASSERT_EQ(ok.error, std::nullopt);
    EXPECT_EQ(ok.messages.size(), 1u);
    // Consent permits the login but does not encrypt it, and the server records it as unencrypted.
    EXPECT_EQ(plain.loginsEncrypted, QList<bool>{false});
}

// The shown text is the server's refusal without the code in brackets and with the credentials
// replaced by three asterisks. In the first case it is the password that the server repeats, in
// the other two the user name. In the third, AL is masked while the word all, which contains the
// same letters, stays whole.
TEST_F(ImapFetchTest, aRefusedLoginEndsWithTheServersTextAndNoCredentials) {
    server.start();
    struct Case {
        QByteArray user;
        QByteArray refusal;
        QString shown;
    };
    // The user name is masked in any letter case; a very short one where it
    // stands as a word, so that other words stay readable.
    for (const Case& c : {Case{"reader@example.org", "[AUTHENTICATIONFAILED] Login failed for wrong secret",
                               "Login failed for ***"},
                          Case{"reader@example.org", "[AUTHENTICATIONFAILED] Unknown user READER@Example.org",
                               "Unknown user ***"},
                          Case{"al", "[AUTHENTICATIONFAILED] User AL is locked for all logins",
                               "User *** is locked for all logins"}}) {
        SCOPED_TRACE(c.refusal.toStdString());
        // The server's settings change between rounds while it keeps running; each round opens a
        // session of its own with them.
        server.user = c.user;
        server.loginRefusal = c.refusal;
        auto wrong = fetchRequestFor(server, true, kWhitelist);
        wrong.password = QStringLiteral("wrong secret");
        wrong.username = QString::fromUtf8(c.user);
        const auto refused = fetch(wrong);
        EXPECT_EQ(refused.error, c.shown);
        EXPECT_TRUE(refused.messages.empty());
        EXPECT_TRUE(logged("[Email] IMAP error: " + c.shown));
        // The session still ended with a logout.
        EXPECT_TRUE(server.commands.last().endsWith("LOGOUT"));
    }
    // Looks through the lines of all three rounds, so a password logged anywhere on the way would
    // show, not just one in the final error.
    for (const QString& line : appLog())
        EXPECT_FALSE(line.contains("wrong secret")) << line.toStdString();
}

TEST_F(ImapFetchTest, aPortOutsideTheRangeIsRefusedNotWrapped) {
    server.start();
    // A 16-bit port keeps only the remainder after division by 65536. With a server on port 40000
    // the last value is 105536, which would wrap to 40000 and connect, so the range must be
    // checked on the wider number.
    for (int port : {0, -1, 65536 + server.serverPort()}) {
        SCOPED_TRACE(port);
        auto request = fetchRequestFor(server, true, kWhitelist);
        request.port = port;
        const auto result = fetch(request);
        EXPECT_EQ(result.error, QStringLiteral("The port must lie between 1 and 65535"));
    }
    // 65536 + the port would have reached this very server.
    EXPECT_EQ(server.connections, 0);
}

TEST_F(ImapFetchTest, aPasswordOutsideAsciiIsSentAsALiteral) {
    // Set before the request is built, because fetchRequestFor copies the server's password; both
    // sides then hold the same UTF-8 bytes.
    server.password = "pässwort ✓";
    server.start();
    addMail(testMail("<l@x>", "anna@example.org", "Literal", "Logged in"));
    const auto result = fetch(fetchRequestFor(server, true, kWhitelist));
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.messages.size(), 1u);
    // A successful login alone would not show how the password travelled. The server's list of
    // literals does, and it holds the bytes unchanged.
    EXPECT_TRUE(server.literals.contains(QByteArray("pässwort ✓")));
}

TEST_F(ImapFetchTest, anUntrustedCertificateFailsBeforeTheLogin) {
    server.start();
    addMail(testMail("<t@x>", "anna@example.org", "TLS", "Never fetched"));
    // The default configuration does not know the test certificate, unlike the one that the
    // fixture's fetch uses.
    EmailImapService service(QSslConfiguration::defaultConfiguration(), limits);
    const auto result = syncWait(service.fetchUnseen(fetchRequestFor(server, true, kWhitelist)));
    ASSERT_TRUE(result.error.has_value());
    EXPECT_TRUE(result.messages.empty());
    // No IMAP command arrived at all, so neither the user name nor the password was sent.
    EXPECT_TRUE(server.commands.isEmpty());
    // A failed connection is logged as a failed fetch, whereas a login refused by the server is
    // logged as an IMAP error.
    EXPECT_TRUE(logged("[Email] fetch failed: " + *result.error));
}

TEST_F(ImapFetchTest, aServerThatNeverAnswersFailsAfterTheIdleLimit) {
    server.silent = true;
    server.start();
    // Far below the total limit of 20 seconds, so the idle limit is the one that ends both
    // sessions.
    limits.idle = std::chrono::milliseconds(300);
    // The fixture's server speaks TLS, so the round without it needs a second server that has no
    // certificate.
    ImapTestServer plainSilent;
    plainSilent.silent = true;
    plainSilent.start();
    for (bool ssl : {false, true}) {
        SCOPED_TRACE(ssl ? "tls" : "plain");
        EmailImapService service(trustingOnly(cert), limits);
        const auto result =
            syncWait(service.fetchUnseen(fetchRequestFor(ssl ? server : plainSilent, ssl, kWhitelist)));
        EXPECT_EQ(result.error, QStringLiteral("The IMAP server did not answer in time"));
    }
    // The whole session is bounded too, however often the server answers.
    limits.idle = std::chrono::milliseconds(3000);
    // Now the total of 200 ms is shorter than the idle limit of 3000 ms and runs out first, which
    // gives the other error text. A new service is made so that it receives the changed limits.
    limits.total = std::chrono::milliseconds(200);
    EmailImapService bounded(trustingOnly(cert), limits);
    const auto result = syncWait(bounded.fetchUnseen(fetchRequestFor(plainSilent, false, kWhitelist)));
    EXPECT_EQ(result.error, QStringLiteral("The IMAP session took too long"));
}

TEST_F(ImapFetchTest, aMessageAboveTheSizeLimitIsReadDroppedAndSkipped) {
    server.start();
    addMail(testMail("<a@x>", "anna@example.org", "Before", "Kept"));
    addMail(testMail("<huge@x>", "anna@example.org", "Huge", "Replaced by a huge literal"));
    addMail(testMail("<c@x>", "anna@example.org", "After", "Kept too"));
    // Message 2 is announced with 3 MiB against a limit of 1 MiB. The client must read those bytes
    // to their end even though it drops them, or it would take the rest for server replies and
    // never reach message 3.
    server.hugeLiteralMessage = 2;
    server.hugeLiteralSize = 3 * 1024 * 1024;
    limits.maxLiteral = 1024 * 1024;
    const auto result = fetch(fetchRequestFor(server, true, kWhitelist));
    ASSERT_EQ(result.error, std::nullopt);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[0].messageId, "<a@x>");
    EXPECT_EQ(result.messages[1].messageId, "<c@x>");
    EXPECT_TRUE(logged("[Email] skipped message 2: larger than 1 MiB"));
}

TEST_F(ImapFetchTest, processedMessagesAreSkippedByUidWhileUidValidityHolds) {
    server.start();
    for (int i = 1; i <= 4; ++i)
        addMail(testMail("<u" + QByteArray::number(i) + "@x>", "anna@example.org", "Uid", "Body"));
    auto request = fetchRequestFor(server, true, kWhitelist);
    // These two are known by Message-ID alone so far. The first fetch still has to look at all
    // four headers, and it reports the UIDs it matched, 101 and 103, for use next time.
    request.processedMessageIds = OrderedStringSet{"<u1@x>", "<u3@x>"};
    const auto first = fetch(request);
    ASSERT_EQ(first.messages.size(), 2u);
    EXPECT_EQ(first.uidValidity, server.uidValidity);
    EXPECT_EQ(first.processedUids, (QList<qint64>{101, 103}));

    // The next fetch does not look at them again, not even at their headers.
    request.processedUids = ImapProcessedUids{first.uidValidity, first.processedUids};
    const auto second = fetch(request);
    EXPECT_EQ(server.fetchedSets.last(), QByteArray("102,104"));
    // Skipped UIDs are reported again although their headers were not fetched. A caller can store
    // the newest list as it is without losing the older entries.
    EXPECT_EQ(second.processedUids, (QList<qint64>{101, 103}));
    // A mailbox made anew: its UIDs name other messages, all are looked at.
    server.uidValidity += 1;
    fetch(request);
    EXPECT_EQ(server.fetchedSets.last(), QByteArray("101,102,103,104"));
}

TEST_F(ImapFetchTest, bodiesComeOneAtATimeWithinOneBudgetPerFetch) {
    server.start();
    for (int i = 1; i <= 4; ++i)
        addMail(testMail("<b" + QByteArray::number(i) + "@x>", "anna@example.org", "Budget", QByteArray(4000, 'a' + i)));
    addMail(testMail("<eve@x>", "eve@elsewhere.example", "Unlisted", QByteArray(4000, 'e')));
    // Room for two of the four listed mails.
    limits.bodyBudget = 2 * server.inbox[0].raw.size() + 10;
    const auto first = fetch(fetchRequestFor(server, true, kWhitelist));
    ASSERT_EQ(first.error, std::nullopt);
    ASSERT_EQ(first.messages.size(), 2u);
    // The mail from eve has UID 105 and appears in neither list of bodies: an unlisted sender
    // costs no download and no budget.
    EXPECT_EQ(server.bodiesSent, (QList<qint64>{101, 102}));
    EXPECT_TRUE(logged("[Email] message 3 waits for the next check: this one has fetched its share"));
    // The next fetch, with those two handled, takes the rest.
    auto next = fetchRequestFor(server, true, kWhitelist);
    // Marking the first two as processed is what moves the fetch on. The budget starts afresh, so
    // mails 3 and 4 fit this time.
    next.processedMessageIds = OrderedStringSet{"<b1@x>", "<b2@x>"};
    const auto second = fetch(next);
    ASSERT_EQ(second.messages.size(), 2u);
    EXPECT_EQ(second.messages[1].messageId, "<b4@x>");
    // The server's record runs on over both sessions, and each body was sent exactly once.
    EXPECT_EQ(server.bodiesSent, (QList<qint64>{101, 102, 103, 104}));
}

// Headers are added at the top as a mail travels, so what stands above the first Received line
// comes from the receiving side, and what stands below may come from the sender. A verdict counts
// if it stands above and its domain fits the one in the From line. In the first mail the DKIM
// failure does not spoil the DMARC pass, and the lower failing verdict is ignored.
TEST_F(ImapFetchTest, onlyTheReceivingSidesAlignedVerdictCounts) {
    server.start();
    const QByteArray received = "Received: from mail.example.org by mx.example.net; Fri, 01 Mar 2024 10:00:01 +0100\r\n";
    addMail(testMail("<dmarc@x>", "anna@example.org", "Dmarc", "Signed",
                     "Authentication-Results: mx.example.net; dkim=fail; dmarc=pass header.from=example.org\r\n" +
                         received + "Authentication-Results: forged.example; dmarc=fail\r\n"));
    addMail(testMail("<dkim@x>", "anna@mail.example.org", "Dkim", "Signed by the parent domain",
                     "Authentication-Results: mx.example.net; dkim=pass header.d=example.org\r\n" + received));
    // Written by the sender: below the receiving server's Received line.
    addMail(testMail("<below@x>", "anna@example.org", "Below", "Claims a pass lower down",
                     received + "Authentication-Results: mx.example.net; dmarc=pass header.from=example.org\r\n"));
    // A pass for another domain than the From line's.
    addMail(testMail("<other@x>", "anna@example.org", "Other", "Passes for its own domain",
                     "Authentication-Results: mx.example.net; dmarc=pass header.from=evil.example; "
                     "dkim=pass header.d=evil.example\r\n" +
                         received));
    // Nothing tells who added a verdict when no server left a Received line.
    addMail(testMail("<unreceived@x>", "anna@example.org", "Unreceived", "No Received line",
                     "Authentication-Results: mx.example.net; dmarc=pass header.from=example.org\r\n"));
    addMail(testMail("<none@x>", "anna@example.org", "None", "No verdict"));
    const auto result = fetch(fetchRequestFor(server, true, {"anna@example.org", "anna@mail.example.org"}));
    // All six mails are imported; a missing or failed verdict does not filter a mail, it just
    // keeps its id out of authenticatedMessageIds.
    ASSERT_EQ(result.messages.size(), 6u);
    EXPECT_EQ(result.authenticatedMessageIds, (QSet<QString>{"<dmarc@x>", "<dkim@x>"}));
    EXPECT_EQ(result.messages[0].toJson().contains("uthenticat"), false);
}

// A DMARC pass needs a header.from equal to the domain, in any letter case. A DKIM pass may also
// name a parent: example.org covers mail.example.org, but not the other way round, and the bare
// top level org covers nothing. An SPF pass alone is not enough. Remarks in parentheses are
// skipped, and quotes around a value are removed.
TEST(EmailAuthenticationResults, dmarcOrAlignedDkimPasses) {
    struct Case {
        const char* header;
        const char* domain;
        bool passes;
    };
    for (const Case c : {
             Case{"mx.example.net; dmarc=pass (p=reject) header.from=example.org", "example.org", true},
             Case{"mx.example.net; dmarc=pass header.from=Example.ORG", "example.org", true},
             Case{"mx.example.net; dmarc=pass", "example.org", false},
             Case{"mx.example.net; dmarc=pass header.from=other.org", "example.org", false},
             Case{"mx.example.net; dmarc=pass header.from=example.org", "mail.example.org", false},
             Case{"mx.example.net; DKIM=Pass header.d=example.org header.s=sel", "example.org", true},
             Case{"mx.example.net; dkim=pass header.d=example.org", "mail.example.org", true},
             Case{"mx.example.net; dkim=pass header.d=mail.example.org", "example.org", false},
             Case{"mx.example.net; dkim=pass header.d=other.org", "example.org", false},
             Case{"mx.example.net; dkim=pass header.d=org", "example.org", false},
             Case{"mx.example.net; dkim=pass (good signature) header.d=\"example.org\"", "example.org", true},
             Case{"mx.example.net; spf=pass smtp.mailfrom=example.org", "example.org", false},
             Case{"mx.example.net; dkim=fail header.d=example.org; dmarc=none", "example.org", false},
             Case{"dmarc=pass", "example.org", false}, // no checking server named: not a result
             Case{"mx.example.net; none", "example.org", false},
         }) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(EmailFormatter::authenticationPasses(c.header, c.domain), c.passes);
    }
}

} // namespace
} // namespace velkaris::test
