/*
 * Drives the security rows of the settings page by mouse and keyboard and checks what each action
 * leaves in storage, in the rows and in the notice. PIN reset and full erase both lie behind typed
 * phrases, and the tests cover refusal, success and a failing store. Stored data and provider
 * overrides must be set up before show(), since the section reads its state when it is built. The
 * actions finish asynchronously, so the tests wait for a notice or the busy flag before they look
 * at the result.
 */
#include "settings_page_fixture.h"

#include "core/private_session/private_pin_storage.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/completion_signal.h"
#include "features/settings/presentation/erase_phrase_dialog.h"
#include "features/settings/presentation/security_administration_section.h"
#include "features/settings/presentation/settings_screen.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/confirm_phrase_dialog.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// A PIN store whose removal fails, as a read-only folder would.
struct StuckPinStorage : PrivatePinStorage {
    // Stays true after a failed clearPin(), so the section still finds a PIN afterwards, as it
    // would with a record that cannot be deleted.
    bool stored = true;
    QCoro::Task<bool> hasPin() override { co_return stored; }
    QCoro::Task<> setPin(QString) override {
        stored = true;
        co_return;
    }
    QCoro::Task<bool> verifyPin(QString) override { co_return true; }
    QCoro::Task<> clearPin() override {
        throw std::runtime_error("the PIN record could not be removed");
        // Never reached, but needed: without a co_return the function would be no coroutine, and
        // the exception would leave the call itself instead of reaching whoever awaits the task.
        co_return;
    }
};

// Joins the test base with the settings pages. The section pointer belongs to the screen and is
// valid only after show().
struct SecuritySectionFixture : ::testing::Test, SettingsPageFixture {
    SecurityAdministrationSection* section = nullptr;

    void show() {
        auto* screen = open<SettingsScreen>("/settings");
        ASSERT_NE(screen, nullptr);
        section = screen->securitySection();
        // Waits until both answers are known, not until both are yes: the PIN reset test stores no
        // backup password and still gets past this point.
        ASSERT_TRUE(waitUntil([&] { return section->hasPrivatePin() && section->hasBackupPassword(); }));
    }
    // Looks the row up by title on each call, because rows are rebuilt when the state changes and
    // a pointer kept from earlier could be stale.
    void tap(const QString& title) {
        pumpEvents(20); // the rebuilt rows are laid out
        SettingsNavigationTile* row = section->row(title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }
};

// The PIN is stored and the session unlocked before the section is shown; together they bring up
// the rows for changing, locking and resetting, which the list after an erase no longer has.
TEST_F(SecuritySectionFixture, PinResetTakesEffectOnlyWithTheExactPhrase) {
    syncWait(lib.container.read(privatePinStorageProvider)->setPin("4711"));
    lib.container.read(privateSessionUnlockedProvider)->unlock();
    show();
    EXPECT_EQ(section->rowTitles(),
              (QStringList{"Change private PIN", "Lock private entries now", "Reset private PIN",
                           "Set backup password", "Backup reminders", "Delete all entries"}));
    EXPECT_TRUE(section->row("Reset private PIN")->isWarning());

    // The other language's phrase, or a cancelled dialog, changes nothing.
    tap("Reset private PIN");
    auto* dialog = visibleTopLevel<ConfirmPhraseDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->input(), "PRIVATE PIN ZURUECKSETZEN");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->cancelButton()->click();
    pumpEvents(20);
    EXPECT_TRUE(syncWait(lib.container.read(privatePinStorageProvider)->hasPin()));
    // Cancelling stays silent: no notice appears, not even one about an aborted reset.
    EXPECT_EQ(notice(), QString());

    tap("Reset private PIN");
    dialog = visibleTopLevel<ConfirmPhraseDialog>();
    ASSERT_NE(dialog, nullptr);
    // Spaces around the phrase are ignored, so this input counts as exact.
    QTest::keyClicks(dialog->input(), "  RESET PRIVATE PIN ");
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return notice() == "Private PIN removed"; }));
    EXPECT_FALSE(syncWait(lib.container.read(privatePinStorageProvider)->hasPin()));
    // Removing the PIN must also end the unlocked session; otherwise private entries would stay
    // open with no PIN to lock them.
    EXPECT_FALSE(lib.container.read(privateSessionUnlockedProvider)->state());
    EXPECT_EQ(section->rowTitles().first(), "Set private PIN");
}

// The override comes before show(), so the section works with the failing store from the start.
// The text of the exception must reach the notice, and the reset row must stay, as the PIN is
// still there.
TEST_F(SecuritySectionFixture, AFailedPinRemovalIsReportedAsAFailure) {
    auto stuck = std::make_shared<StuckPinStorage>();
    lib.container.overrideWithValue<PrivatePinStorage>(privatePinStorageProvider, stuck);
    show();
    tap("Reset private PIN");
    auto* dialog = visibleTopLevel<ConfirmPhraseDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->input(), "RESET PRIVATE PIN");
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return notice().startsWith("Error: "); }));
    EXPECT_EQ(notice(), "Error: the PIN record could not be removed");
    EXPECT_TRUE(section->rowTitles().contains("Reset private PIN"));
}

// Case and inner spacing count, outer spaces do not: "DELETE  ALL" with two spaces is refused,
// while "  DELETE ALL" passes. Each case gets a new dialog, since an accepted result would carry
// over to the next.
TEST(ErasePhraseDialogTest, OnlyTheExactPhraseEnablesTheDeletion) {
    const struct {
        const char* typed;
        bool enabled;
    } cases[] = {{"delete all", false}, {"DELETE  ALL", false}, {"  DELETE ALL \t", true},
                 {"ALLES LOESCHEN", false}, {"DELETE ALL", true}};
    for (const auto& c : cases) {
        ErasePhraseDialog dialog;
        QTest::keyClicks(dialog.field(), c.typed);
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.enabled) << c.typed;
        // Return is a second way to confirm and must obey the same check. A dialog that was never
        // accepted reports Rejected, so refused phrases compare as false.
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.enabled) << c.typed;
    }
}

// Walks the three dialogs: continue, tick the options given, type the phrase.
void confirmErase(const std::vector<int>& tickedOptions) {
    ConfirmActionDialog* warning = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (warning = visibleTopLevel<ConfirmActionDialog>()) != nullptr; }));
    EXPECT_EQ(warning->objectName(), "eraseWarningDialog");
    EXPECT_FALSE(warning->confirmButton()->isFlat()) << "the action is a filled button";
    warning->confirmButton()->click();
    ConfirmActionDialog* options = nullptr;
    // The warning and the options are the same class, so the object name has to tell them apart;
    // without it the wait could end on the warning that was just confirmed.
    ASSERT_TRUE(waitUntil([&] {
        options = visibleTopLevel<ConfirmActionDialog>();
        return options && options->objectName() == "eraseOptionsDialog";
    }));
    EXPECT_FALSE(options->confirmButton()->isFlat());
    const auto boxes = options->findChildren<QCheckBox*>("eraseOption");
    // Guards the indexing below: tickedOptions holds positions from 0 to 2 in the order
    // findChildren returns the boxes.
    ASSERT_EQ(boxes.size(), 3);
    for (int i : tickedOptions) boxes[i]->click();
    options->confirmButton()->click();
    ErasePhraseDialog* phrase = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (phrase = visibleTopLevel<ErasePhraseDialog>()) != nullptr; }));
    QTest::keyClicks(phrase->field(), "DELETE ALL");
    phrase->confirmButton()->click();
}

TEST_F(SecuritySectionFixture, EraseWaitsForTheRunningJobThenLeavesAnEmptyLibraryBehind) {
    lib.add("a note", {"WORK"});
    syncWait(lib.container.read(privatePinStorageProvider)->setPin("4711"));
    syncWait(lib.container.read(backupPasswordStorageProvider)->persistRememberChoice("secret pw", true));
    show();

    // Another background job holds the lock until released.
    CompletionSignal release;
    // Takes the lock before the erase is requested. The job captures the signal by copy, so copies
    // must share one state for release.complete() to end the wait inside.
    auto holding = lib.container.read(backgroundTaskLockProvider)
                       ->run<void>(QStringLiteral("sync"), std::function<QCoro::Task<>()>([release]() -> QCoro::Task<> {
                                       co_await release;
                                   }));
    tap("Delete all entries");
    // Ticks only the last option, the one that also resets the settings and with them the
    // remembered backup password.
    confirmErase({2});
    ASSERT_TRUE(waitUntil([&] { return section->isBusy(); }));
    // Gives an erase that ignored the lock time to do its damage before the note is counted.
    pumpEvents(50);
    EXPECT_EQ(lib.count("SELECT count(*) FROM entries WHERE content = 'a note'"), 1);
    // While the erase is waiting every row is disabled, so neither a second erase nor a PIN change
    // can slip in between.
    for (const QString& title : section->rowTitles()) EXPECT_FALSE(section->row(title)->isEnabled()) << title.toStdString();

    release.complete();
    ASSERT_TRUE(waitUntil([&] { return notice() == "All local entries were deleted."; }));
    EXPECT_FALSE(section->isBusy());
    EXPECT_EQ(lib.count("SELECT count(*) FROM entries"), 0);
    // The rows show what the erase left: no PIN, and with the settings reset no password.
    EXPECT_EQ(section->rowTitles(),
              (QStringList{"Set private PIN", "Set backup password", "Backup reminders", "Delete all entries"}));
}

} // namespace
} // namespace velkaris::test
