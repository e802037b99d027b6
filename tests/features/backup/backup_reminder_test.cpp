/*
 * Tests the reminder that appears when the last backup is too old, from the age rule up to the
 * dialog and the settings switch. A check resolves the last backup time, waits for an open editor,
 * modal dialog or locked background task to finish, then asks again before it shows the dialog
 * over the current page. Because the check stays suspended while its dialog is open, the tests
 * start it as a coroutine, pump events until the dialog appears, click a button and pump again
 * until a flag reports the end. Preferences, registry and notifier come from the library's
 * container, so the tests and the code under test see the same state.
 */
#include "backup_library_fixture.h"

#include "core/tasks/background_task_lock.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/interactive_work_gate.h"
#include "features/backup/data/backup_reminder_enabled_notifier.h"
#include "features/backup/data/backup_reminder_logic.h"
#include "features/backup/presentation/backup_reminder_check.h"
#include "features/backup/presentation/backup_reminder_dialog.h"
#include "features/settings/presentation/settings_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// Exactly seven days is still in time; one second more is overdue. With no known backup the answer
// is overdue as well.
TEST(BackupReminderLogicTest, overdueOnlyAfterMoreThanSevenDays) {
    const Instant now = Instant::fromSeconds(1772356500);
    EXPECT_TRUE(BackupReminderLogic::isOverdue(std::nullopt, now));
    EXPECT_FALSE(BackupReminderLogic::isOverdue(now.plusMillis(-7 * kDayMs), now));
    EXPECT_TRUE(BackupReminderLogic::isOverdue(now.plusMillis(-7 * kDayMs - 1000), now));
    EXPECT_FALSE(BackupReminderLogic::isOverdue(now.plusMillis(-3 * kDayMs), now));
}

// The two pointers are read from the container of lib, so lib must be declared first.
struct BackupReminderTest : ::testing::Test {
    BackupLibrary lib;
    std::shared_ptr<BackupPreferences> prefs = lib.container.read(backupPreferencesProvider);
    std::shared_ptr<BackupRegistry> registry = lib.container.read(backupRegistryProvider);

    // Creates a one-byte file whose modification time lies ageMs before the fake clock's now, not
    // the real time. The flush has to come before setFileTime: a byte still buffered would be
    // written on close and could replace the time with the real one.
    QString writeFile(const QString& name, std::int64_t ageMs) {
        const QString path = lib.dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        EXPECT_TRUE(f.setFileTime(lib.clock->now().plusMillis(-ageMs).toUtcDateTime(),
                                  QFileDevice::FileModificationTime));
        return path;
    }
    BackupReminderDialog* openDialog() {
        // A closed dialog can remain among the top-level widgets while hidden, so visibility
        // decides whether it counts as open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<BackupReminderDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // The reminder once it shows, or none when `ended` turns true or the
    // wait runs out first.
    BackupReminderDialog* awaitDialog(const bool& ended) {
        BackupReminderDialog* dialog = nullptr;
        // Pumping events is what lets the suspended check go on, and it may set `ended` during a
        // round. That is why the flag is passed by reference and read again each time.
        for (int i = 0; i < 200 && !dialog && !ended; ++i) {
            pumpEvents(5);
            dialog = openDialog();
        }
        return dialog;
    }
    // Running out of rounds is not reported here, so callers test the flag themselves afterwards.
    static void awaitEnd(const bool& ended) {
        for (int i = 0; i < 100 && !ended; ++i)
            pumpEvents(5);
    }
    // Starts the check over `page`; `ended` turns true when it is over.
    static QCoro::Task<> runCheck(BackupReminderCheck& check, QWidget* page, bool& ended) {
        co_await check.maybeShowReminder(page);
        ended = true;
    }
};

TEST_F(BackupReminderTest, withoutARecordedTimeTheNewestRegisteredFileIsUsedAndStored) {
    EXPECT_EQ(syncWait(BackupReminderLogic::resolveLastSuccessfulBackup(prefs, registry)), std::nullopt);
    const QString older = writeFile("a.tarvo", 5 * kDayMs);
    const QString newer = writeFile("b.tarvo", 3 * kDayMs);
    // The newer file is registered first, which puts the older one at the head of the registry.
    // Finding the three-day-old time therefore shows that the file times decide, not the
    // registration order.
    registry->registerPath(newer);
    registry->registerPath(older);
    const auto found = syncWait(BackupReminderLogic::resolveLastSuccessfulBackup(prefs, registry));
    const Instant expected = lib.clock->now().plusMillis(-3 * kDayMs);
    ASSERT_TRUE(found.has_value());
    // Compared in whole milliseconds, so a finer remainder in the clock or the file time does not
    // matter.
    EXPECT_EQ(found->micros() / 1000, expected.micros() / 1000);
    // The time found is also written to the preferences, so the next lookup has a recorded one.
    EXPECT_EQ(prefs->lastSuccessfulBackupAt(), found);
    EXPECT_FALSE(BackupReminderLogic::isOverdue(found, lib.clock->now()));
}

TEST_F(BackupReminderTest, theCheckRunsOncePerRunAndFollowsTheAnswer) {
    QWidget host;
    host.show();
    BackupReminderCheck check(lib.container);

    // Empty library: no dialog, and the check is spent for this run.
    syncWait(check.maybeShowReminder(&host));
    EXPECT_TRUE(check.done());
    EXPECT_EQ(openDialog(), nullptr);

    lib.add("a note");
    // Switched off: no check at all (the registry is not even looked at).
    {
        BackupReminderCheck off(lib.container);
        lib.container.read(backupReminderEnabledProvider)->setEnabled(false);
        EXPECT_FALSE(prefs->backupReminderEnabled());
        syncWait(off.maybeShowReminder(&host));
        EXPECT_EQ(openDialog(), nullptr);
        lib.container.read(backupReminderEnabledProvider)->setEnabled(true);
    }
    // Recent backup: nothing shown.
    prefs->setLastSuccessfulBackupAt(lib.clock->now().plusMillis(-7 * kDayMs));
    {
        // The recorded backup is exactly seven days old, the last moment that is not overdue. The
        // one-second advance after this block tips it over.
        BackupReminderCheck recent(lib.container);
        syncWait(recent.maybeShowReminder(&host));
        EXPECT_EQ(openDialog(), nullptr);
    }
    // Overdue: "Do not show this warning again" with "Later" switches it off
    // and opens nothing.
    lib.clock->advanceMillis(1000);
    BackupReminderCheck overdue(lib.container);
    bool finished = false;
    // syncWait would not do here: the check ends only after the dialog is answered, and the click
    // has to come from this same function.
    auto running = runCheck(overdue, &host, finished);
    BackupReminderDialog* dialog = awaitDialog(finished);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->doNotShowAgainBox()->isChecked());
    dialog->doNotShowAgainBox()->setChecked(true);
    dialog->laterButton()->click();
    awaitEnd(finished);
    EXPECT_TRUE(finished);
    // The choice must reach both the live notifier and the stored preference.
    EXPECT_FALSE(lib.container.read(backupReminderEnabledProvider)->state());
    EXPECT_FALSE(prefs->backupReminderEnabled());
    // Once per run.
    syncWait(overdue.maybeShowReminder(&host));
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(BackupReminderTest, anOverdueReminderWaitsUntilTheOpenEditorCloses) {
    lib.add("a note");
    QWidget editorPage;
    editorPage.show();
    BackupReminderCheck check(lib.container);
    // The gate is entered without any object, so its state is shared by whatever runs in the
    // process. The leave below must balance it, or later reminders would keep waiting.
    InteractiveWorkGate::enter();
    bool finished = false;
    auto running = runCheck(check, &editorPage, finished);
    // Long enough for the counts and the backup registry to be read.
    for (int i = 0; i < 60; ++i)
        pumpEvents(10);
    EXPECT_EQ(openDialog(), nullptr);

    // The editor closes and the list shows again: the reminder comes over it.
    QWidget listPage;
    listPage.show();
    // The new page is announced before the gate opens, so the waiting check already knows it when
    // it resumes. The dialog must then belong to listPage, although the check was started with
    // editorPage.
    check.hostShown(&listPage);
    InteractiveWorkGate::leave();
    BackupReminderDialog* dialog = awaitDialog(finished);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &listPage);
    dialog->laterButton()->click();
    awaitEnd(finished);
    EXPECT_TRUE(finished);
}

// Both parameters are taken by value, so they live in the coroutine's own frame and stay valid
// after the lambda that started it has returned. The test completes its own copy of the signal to
// wake this one.
QCoro::Task<> holdUntil(CompletionSignal release, std::function<void()> atEnd) {
    co_await release;
    if (atEnd)
        atEnd();
}

// Work that holds the window or the background task lock when the reminder
// is due: the reminder waits for it, then asks again before it shows.
TEST_F(BackupReminderTest, anOverdueReminderWaitsForWorkInProgressAndAsksAgainAfterIt) {
    lib.add("a note");
    const auto lock = lib.container.read(backgroundTaskLockProvider);
    struct Case {
        const char* work;
        bool modalDialog;
        bool backsUp;
    };
    // The backup case has to come last. The first two rely on no backup time being recorded, which
    // makes the reminder due; the third stores one, and the library is shared by all the cases.
    for (const Case& c : {Case{"a maintenance run's modal dialog", true, false},
                          Case{"erasing under the lock, without a dialog", false, false},
                          Case{"an automatic backup under the lock", false, true}}) {
        SCOPED_TRACE(c.work);
        QWidget page;
        page.show();
        // A check is spent after one run, so each case needs its own.
        BackupReminderCheck check(lib.container);
        QDialog workDialog(&page);
        const CompletionSignal release;
        std::optional<QCoro::Task<>> job;
        if (c.modalDialog) {
            workDialog.open();
        } else {
            std::function<void()> atEnd;
            // Runs while the lock is still held, so the new time is stored before the waiting
            // check can ask again.
            if (c.backsUp)
                atEnd = [this] { prefs->setLastSuccessfulBackupAt(lib.clock->now()); };
            std::function<QCoro::Task<>()> action = [release, atEnd] { return holdUntil(release, atEnd); };
            job.emplace(lock->run<void>(QStringLiteral("work"), std::move(action)));
        }
        bool finished = false;
        auto running = runCheck(check, &page, finished);
        // Long enough for the counts and the backup registry to be read.
        for (int i = 0; i < 60; ++i)
            pumpEvents(10);
        EXPECT_EQ(openDialog(), nullptr);
        // Still unfinished: the check is waiting and has not given up.
        EXPECT_FALSE(finished);

        // Both kinds of work are ended in every case; the one that was not started is simply
        // unaffected.
        workDialog.close();
        release.complete();
        BackupReminderDialog* dialog = awaitDialog(finished);
        if (c.backsUp) {
            EXPECT_EQ(dialog, nullptr) << "the backup made while it waited is not overdue";
        } else {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), &page);
            dialog->laterButton()->click();
        }
        awaitEnd(finished);
        EXPECT_TRUE(finished);
        EXPECT_TRUE(check.done());
    }
}

// The ticked box is reported whichever button was used. Closing without a button gives nullopt,
// which differs from "Later" with an unticked box.
TEST_F(BackupReminderTest, theDialogCarriesTheCheckboxWithEitherButtonAndNoResultWhenClosed) {
    for (const auto& [open, tick] :
         std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {true, false}}) {
        BackupReminderDialog dialog;
        dialog.doNotShowAgainBox()->setChecked(tick);
        (open ? dialog.openBackupButton() : dialog.laterButton())->click();
        EXPECT_EQ(dialog.reminderResult(), (BackupReminderDialogResult{open, tick}));
    }
    BackupReminderDialog dialog;
    dialog.reject();
    EXPECT_EQ(dialog.reminderResult(), std::nullopt);
}

} // namespace
} // namespace velkaris::test

namespace velkaris::test {
namespace {

TEST(BackupReminderSettingsTest, theSettingsSwitchShowsAndStoresTheReminderChoice) {
    BackupLibrary lib;
    auto prefs = lib.container.read(backupPreferencesProvider);
    // Stored before the screen is built, so the switch must take its first state from the
    // preference.
    prefs->setBackupReminderEnabled(false);
    SettingsScreen screen(lib.container);
    ASSERT_NE(screen.backupReminderSwitch(), nullptr);
    EXPECT_FALSE(screen.backupReminderSwitch()->isChecked());
    screen.backupReminderSwitch()->setChecked(true);
    EXPECT_TRUE(prefs->backupReminderEnabled());
    EXPECT_TRUE(lib.container.read(backupReminderEnabledProvider)->state());
    // A change made elsewhere (the reminder's checkbox) reaches the switch.
    lib.container.read(backupReminderEnabledProvider)->setEnabled(false);
    EXPECT_FALSE(screen.backupReminderSwitch()->isChecked());
    EXPECT_FALSE(prefs->backupReminderEnabled());
}

} // namespace
} // namespace velkaris::test
