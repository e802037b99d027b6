/*
 * Checks when the runner admits an inbox check and what it makes of the result. A tick that is not
 * admitted returns an empty optional; an admitted one returns the outcome of the check, with a
 * thrown exception turned into its error text. The server's connection count shows whether a tick
 * reached the network, and the tests move the fixture's clock by hand to cross the waiting time.
 */
#include "email_import_fixture.h"

#include "core/debug/app_log_buffer.h"

namespace velkaris::test {
namespace {

using EmailAutoRunnerTest = EmailImportFixture;

// Makes a check fail by exception, which takes another path than a password that is merely
// missing.
class FailingPasswords : public EmailPasswordStorage {
public:
    QCoro::Task<std::optional<QString>> readPassword() override {
        throw std::runtime_error("the key store is locked");
        // Never reached, but a co_return makes this function a coroutine: the exception is then
        // kept in the task and thrown where it is awaited.
        co_return std::nullopt;
    }
    QCoro::Task<> writePassword(QString) override { co_return; }
};

TEST_F(EmailAutoRunnerTest, switchedOffOrUnconfiguredNeverChecks) {
    // Nothing is configured yet, and forcing a tick does not get past that.
    EXPECT_EQ(syncWait(runner().tick(true)), std::nullopt);
    configure();
    prefs().setEnabled(false);
    EXPECT_EQ(syncWait(runner().tick(true)), std::nullopt);
    prefs().setEnabled(true);
    // Blanks alone count as an empty whitelist, so the account is again not ready for a check.
    prefs().setWhitelistText(QStringLiteral("   "));
    EXPECT_EQ(syncWait(runner().tick(true)), std::nullopt);
    EXPECT_EQ(syncWait(runner().tick(false)), std::nullopt);
    EXPECT_EQ(m_server.connections, 0);
}

TEST_F(EmailAutoRunnerTest, unforcedTicksKeepTwoMinutesFromTheLastGoodCheck) {
    configure();
    EXPECT_TRUE(syncWait(runner().tick(false)).has_value()); // nothing stored yet
    EXPECT_EQ(m_server.connections, 1);
    m_clock->advanceMillis(60 * 1000);
    EXPECT_EQ(syncWait(runner().tick(false)), std::nullopt);
    EXPECT_TRUE(syncWait(runner().tick(true)).has_value());
    // The forced check moved the mark: 119 seconds after it a tick is still refused, and one
    // second later the full 120 have passed.
    m_clock->advanceMillis(119 * 1000);
    EXPECT_EQ(syncWait(runner().tick(false)), std::nullopt);
    m_clock->advanceMillis(1000);
    EXPECT_TRUE(syncWait(runner().tick(false)).has_value());
    EXPECT_EQ(m_server.connections, 3);
    // An unreadable stored time never holds a check back.
    m_store->setString(EmailPreferences::kLastSync, QStringLiteral("garbage"));
    EXPECT_TRUE(syncWait(runner().tick(false)).has_value());
}

TEST_F(EmailAutoRunnerTest, aSecondTickWhileOneIsAdmittedReturnsNone) {
    configure();
    addMail("<m@x>", "Hello", "Body");
    // A QCoro task starts at once, so this tick runs up to its first wait and stays there, holding
    // the runner. The second tick gives up instead of queueing behind it.
    auto first = runner().tick(true);
    EXPECT_TRUE(runner().isRunning());
    EXPECT_EQ(syncWait(runner().tick(true)), std::nullopt);
    EXPECT_EQ(syncWait(std::move(first)), (EmailSyncOutcome{0, 1, std::nullopt}));
    EXPECT_FALSE(runner().isRunning());
}

TEST_F(EmailAutoRunnerTest, aFailingCheckIsLoggedAndBecomesAnOutcome) {
    m_container.overrideWithValue<EmailPasswordStorage>(emailPasswordStorageProvider,
                                                        std::make_shared<FailingPasswords>());
    // Without a password to write, configure leaves the key store alone, and the failing read
    // happens inside the tick.
    configure(/*withPassword=*/false);
    const auto outcome = syncWait(runner().tick(true));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->imported, 0);
    EXPECT_EQ(outcome->queued, 0);
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_TRUE(outcome->error->contains("the key store is locked"));
    EXPECT_TRUE(logged("EmailAutoRunner", "Inbox sync failed"));
    EXPECT_FALSE(runner().isRunning());
}

TEST_F(EmailAutoRunnerTest, anEntryFailingMidImportKeepsTheEarlierOnesProcessed) {
    configure();
    prefs().setAutoImport(true);
    for (const char* id : {"<f1@x>", "<f2@x>", "<f3@x>"})
        addMail(id, "Subject", "Body", "anna@example.org", authenticatedHeader());
    // A TEMP trigger belongs to the connection that created it, so it goes through the same worker
    // the entries are written with. The count is 0 before the first insert and 1 before the
    // second, which is the one aborted.
    syncWait(entries().getAllTagNames()); // the schema exists before the trigger
    // The second entry of the check cannot be written.
    syncWait(m_worker->execute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON entries WHEN (SELECT count(*) FROM entries) >= 1 "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    const auto outcome = syncWait(runner().tick(true));
    ASSERT_TRUE(outcome.has_value());
    // One entry was written, yet the count is 0: a check that ends in an exception reports only
    // its error.
    EXPECT_EQ(outcome->imported, 0);
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_TRUE(outcome->error->contains("disk is full")) << outcome->error->toStdString();
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 1u);
    // The entry that was made is recorded at once, so the next check does
    // not make it again; the check as a whole did not succeed.
    EXPECT_EQ(prefs().processedMessageIds().toList(), QStringList{"<f1@x>"});
    EXPECT_EQ(prefs().lastSync(), std::nullopt);
    EXPECT_TRUE(logged("EmailAutoRunner", "Inbox sync failed"));
}

} // namespace
} // namespace velkaris::test
