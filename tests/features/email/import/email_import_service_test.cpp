/*
 * Runs the import service against the loopback server and checks where each mail ends up. A check
 * passes over unlisted senders, and takes the rest as entries or into the queue, depending on
 * automatic import and on the authentication header. Importing, accepting and dismissing record
 * the message ID as processed, while queueing does not. Outcomes are compared as imported, queued
 * and error, in that order.
 */
#include "email_import_fixture.h"

#include "core/debug/app_log_buffer.h"
#include "core/tasks/interactive_work_gate.h"

namespace velkaris::test {
namespace {

using EmailImportServiceTest = EmailImportFixture;

TEST_F(EmailImportServiceTest, offOrUnconfiguredOrWithoutPasswordNothingIsWritten) {
    // With import not set up the outcome is empty: no counts and no error either.
    EXPECT_EQ(syncWait(service().syncInbox()), EmailSyncOutcome{});
    configure(/*withPassword=*/false);
    setQueue({pending("<p@x>", "S", "C")});
    // Taken after setQueue, so that a key added by the refused check, such as the time of the last
    // check, would show as a difference.
    const QStringList keysBefore = m_store->keys();
    EXPECT_EQ(syncWait(service().syncInbox()), (EmailSyncOutcome{0, 0, QStringLiteral("Missing IMAP password")}));
    EXPECT_EQ(m_store->keys(), keysBefore);
    EXPECT_EQ(pendingIds(), QStringList{"<p@x>"});
    EXPECT_EQ(m_server.connections, 0);
}

TEST_F(EmailImportServiceTest, queueingAppendsNewMailsInFetchOrderAndLeavesQueuedOnesAlone) {
    configure();
    // <m2@x> is in the queue and on the server as well. Its record must keep its place and must
    // not be counted as newly queued.
    setQueue({pending("<old@x>", "Old", "Kept"), pending("<m2@x>", "Queued", "Queued content")});
    addMail("<m1@x>", "First", "First body");
    addMail("<m2@x>", "Second", "Second body");
    addMail("<foreign@x>", "Foreign", "From someone else", "eve@elsewhere.example");
    addMail("<m3@x>", "Third", "Third body");
    const auto outcome = syncWait(service().syncInbox());
    // Of the four mails on the server one is already queued and one has an unlisted sender, which
    // leaves two.
    EXPECT_EQ(outcome, (EmailSyncOutcome{0, 2, std::nullopt}));
    EXPECT_EQ(pendingIds(), (QStringList{"<old@x>", "<m2@x>", "<m1@x>", "<m3@x>"}));
    // A queued mail keeps its stored body: it is not downloaded again.
    EXPECT_EQ(queued()[1].content, "Queued content");
    EXPECT_EQ(m_container.read(emailImapServiceProvider)->traffic().bodyFetches, 2);
    EXPECT_EQ(prefs().lastSync(), m_clock->now());
    EXPECT_EQ(m_container.read(pendingEmailCountProvider)->state(), 4);
    // A queued mail is still undecided, so its ID is not recorded yet.
    EXPECT_TRUE(prefs().processedMessageIds().isEmpty());
}

TEST_F(EmailImportServiceTest, storedRecordsReadWithTodaysParser) {
    configure();
    PendingEmailImport stale = pending("<r@x>", "Subject", "what an older parser made");
    stale.rawBody = QStringLiteral("The real body.\n\n-- \nAnna\nSent from my phone");
    setQueue({stale});
    // Writes the queue out before the store is dropped; records still waiting to be written could
    // otherwise be missing when the new store loads.
    queue().flush();
    m_container.invalidate(pendingEmailStoreProvider); // as after a restart
    EXPECT_NE(queued()[0].content, "what an older parser made");
    EXPECT_TRUE(queued()[0].content.startsWith("The real body."));
}

TEST_F(EmailImportServiceTest, automaticImportTakesAuthenticatedMailsAndQueuesTheRest) {
    configure();
    prefs().setAutoImport(true);
    addMail("<a1@x>", "Quarterly figures", "The numbers are in.", "anna@example.org", authenticatedHeader());
    addMail("<a2@x>", "", "No subject here.", "anna@example.org", authenticatedHeader());
    // Without an authentication header the whitelisted address is only a claim, so this mail waits
    // in the queue.
    addMail("<u1@x>", "Unverified", "Claims to be Anna.");
    const auto outcome = syncWait(service().syncInbox());
    EXPECT_EQ(outcome, (EmailSyncOutcome{2, 1, std::nullopt}));
    EXPECT_EQ(prefs().processedMessageIds().toList(), (QStringList{"<a1@x>", "<a2@x>"}));
    EXPECT_EQ(pendingIds(), QStringList{"<u1@x>"});

    const EntryList all = syncWait(entries().getAllEntriesWithTags());
    ASSERT_EQ(all.size(), 2u);
    for (const EntryWithTags& e : all) {
        EXPECT_EQ(e.tags.value(0), "EMAIL");
        EXPECT_EQ(e.entry.source, "email: anna@example.org");
        // The entry carries the time of the import and not that of the mail. Both sides are in
        // whole seconds, so a fraction in the clock's time is dropped before comparing.
        EXPECT_EQ(e.entry.createdAt, Instant::fromSeconds(m_clock->now().seconds()));
        EXPECT_TRUE(e.entry.metadata.contains("Message-ID: <a"));
    }
    // The test relies on title being optional: the blank subject of <a2@x> has to give no title at
    // all, as an empty string would count as one here.
    const auto titled = std::find_if(all.begin(), all.end(), [](const EntryWithTags& e) { return e.entry.title; });
    ASSERT_NE(titled, all.end());
    EXPECT_EQ(titled->entry.title, QStringLiteral("Quarterly figures"));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const EntryWithTags& e) { return !e.entry.title; }), 1);
}

TEST_F(EmailImportServiceTest, acceptAndDismissMarkProcessedAndRemoveTheRecord) {
    configure();
    setQueue({pending("<p1@x>", "Keep me", "Body one"), pending("<p2@x>", "Drop me", "Body two")});
    const std::optional<std::int64_t> id = syncWait(service().acceptPending(queued()[0]));
    ASSERT_TRUE(id);
    const auto entry = syncWait(entries().getEntryWithTags(*id));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->entry.title, QStringLiteral("Keep me"));
    EXPECT_EQ(pendingIds(), QStringList{"<p2@x>"});
    syncWait(service().dismissPending("<p2@x>"));
    // An ID that is not in the queue is still recorded as processed, and the queue stays as it is.
    syncWait(service().dismissPending("<never-pending@x>"));
    EXPECT_TRUE(pendingIds().isEmpty());
    EXPECT_EQ(prefs().processedMessageIds().toList(), (QStringList{"<p1@x>", "<p2@x>", "<never-pending@x>"}));
    EXPECT_EQ(m_container.read(pendingEmailCountProvider)->state(), 0);
}

TEST_F(EmailImportServiceTest, acceptingWaitsWhileAnEditorIsOpen) {
    setQueue({pending("<w@x>", "Wait", "Body")});
    // The gate is static and outlives this test, so enter needs its matching leave or later
    // accepts would wait as well.
    InteractiveWorkGate::enter();
    auto accepting = service().acceptPending(queued()[0]);
    // Gives the waiting task 300 ms of event loop to go wrong in: it must neither write the entry
    // nor remove the record.
    pumpEvents(300);
    EXPECT_EQ(pendingIds(), QStringList{"<w@x>"});
    EXPECT_TRUE(syncWait(entries().getAllEntriesWithTags()).empty());
    InteractiveWorkGate::leave();
    // An empty result becomes 0 and fails too, so this asks for an entry and a positive ID at
    // once.
    EXPECT_GT(syncWait(std::move(accepting)).value_or(0), 0);
    EXPECT_TRUE(pendingIds().isEmpty());
}

TEST_F(EmailImportServiceTest, aDismissalDuringACheckStaysDismissed) {
    configure();
    setQueue({pending("<d@x>", "Dismiss me", "Body")});
    addMail("<d@x>", "Dismiss me", "Body");
    addMail("<n@x>", "New", "New body");
    auto check = service().syncInbox(); // runs up to its first wait
    // Falls between the start of the check and its end, with <d@x> also on the server. The check
    // must neither write back a queue it read earlier nor queue the server's copy as new.
    syncWait(service().dismissPending("<d@x>"));
    const auto outcome = syncWait(std::move(check));
    EXPECT_EQ(outcome.queued, 1);
    EXPECT_EQ(pendingIds(), QStringList{"<n@x>"});
}

} // namespace
} // namespace velkaris::test
