/*
 * Drives the backup screen as a user would, with mouse clicks and typed text, through saving,
 * restoring and the ways both can fail. A harness opens the screen through the router above
 * another page, so a test can tell whether a finished import leaves it. The file dialogs are
 * replaced by answers set in advance, and the outcome is read from the notice, the registry, the
 * preferences and the password storage. Work runs asynchronously, so each click is followed by a
 * wait for a visible result, and usually for the screen to stop being busy before the next step.
 */
#include "backup_library_fixture.h"
#include "backup_widget_helpers.h"

#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "core/backup/tarvo_file_codec.h"
#include "features/backup/presentation/backup_action_button.h"
#include "features/backup/presentation/backup_import_preview_dialog.h"
#include "features/backup/presentation/backup_known_file_card.h"
#include "features/backup/presentation/backup_screen.h"
#include "features/backup/presentation/backup_timeline_dialog.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/periodic_interval_dropdown.h"
#include "shared/widgets/process_timeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// The backup screen of one library, opened through the router above a page
// it can go back to.
struct BackupScreenHarness {
    // Declared first and so destroyed last, after the router and view that work on it.
    BackupLibrary lib;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    // Not owned here: the screen is a child of view and goes with it.
    BackupScreen* screen = nullptr;

    // Choices, registered files and stored passwords must be in place before this call, because
    // the screen reads them while it opens. The go and the push leave two pages on the stack, and
    // the wait for the first load means the counts are ready to be checked.
    BackupScreen* open() {
        router = lib.container.read(appRouterProvider);
        router->attach(view.get());
        router->go("/settings/backup-analyze");
        router->push("/settings/backup");
        view->resize(900, 700);
        view->show();
        screen = view->findChild<BackupScreen*>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->loadCount() >= 1; }));
        return screen;
    }
    // Key clicks add to the text already there, such as a remembered password, so the field is
    // cleared first.
    void type(const QString& password) {
        screen->passwordField()->clear();
        QTest::keyClicks(screen->passwordField(), password);
    }
    std::optional<QString> storedPassword() {
        return syncWait(lib.container.read(backupPasswordStorageProvider)->readPassword());
    }
};

// The snack bar is reached through static calls and outlives a single test. Hiding it before and
// after keeps notice() from returning a message left by another test.
class BackupScreenTest : public ::testing::Test {
protected:
    void SetUp() override { AppSnackBar::hideCurrent(); }
    void TearDown() override { AppSnackBar::hideCurrent(); }
};

TEST_F(BackupScreenTest, passwordProblemsStopBeforeAnyDialog) {
    BackupScreenHarness h;
    h.lib.add("note");
    h.open();
    // An empty field gets its own message; "1234567" is one character short of the minimum of
    // eight.
    for (const auto& [typed, message] : std::vector<std::pair<QString, QString>>{
             {"", "Enter the backup password."}, {"1234567", "Password must be at least 8 characters."}}) {
        h.type(typed);
        QTest::mouseClick(h.screen->createButton(), Qt::LeftButton);
        pumpEvents(20);
        EXPECT_EQ(h.screen->passwordError()->text(), message);
        EXPECT_TRUE(h.screen->passwordError()->isVisible());
        EXPECT_EQ(notice(), message);
        EXPECT_FALSE(visibleTopLevel<BackupTimelineDialog>());
        EXPECT_FALSE(h.screen->isBusy());
    }
    // Typing clears the error.
    QTest::keyClicks(h.screen->passwordField(), "x");
    // The x joins the "1234567" left by the loop, so the field now holds eight characters.
    EXPECT_FALSE(h.screen->passwordError()->isVisible());
}

TEST_F(BackupScreenTest, anEmptyLibraryFailsCollectingButTheTickedPasswordIsKept) {
    BackupScreenHarness h;
    h.open();

    // Exactly eight characters, the shortest password accepted for a new backup, so the run gets
    // as far as collecting entries.
    h.type("12345678");
    QTest::mouseClick(h.screen->createButton(), Qt::LeftButton);
    BackupTimelineDialog* dialog = nullptr;
    // The dialog appears before the work has failed, so the wait goes on until its close button
    // shows.
    ASSERT_TRUE(waitUntil([&] {
        dialog = visibleTopLevel<BackupTimelineDialog>();
        return dialog && dialog->closeButton()->isVisible();
    }));
    const auto steps = dialog->timeline()->steps();
    EXPECT_EQ(steps[0].status(), ProcessStepStatus::failed);
    EXPECT_EQ(steps[0].subtitle(), "empty");
    // The screen stays busy until the failed timeline is closed, not just until the work stops.
    EXPECT_TRUE(h.screen->isBusy());
    // It waits for "Close".
    pumpEvents(900);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !h.screen->isBusy(); }));
    EXPECT_EQ(notice(), "No entries to export.");
    // The password is kept because "remember" was ticked, even though no file came out of it; the
    // registry stays empty.
    EXPECT_EQ(h.storedPassword(), "12345678");
    EXPECT_TRUE(h.lib.container.read(backupRegistryProvider)->paths().isEmpty());
}

TEST_F(BackupScreenTest, aCancelledSaveDialogRecordsNothing) {
    BackupScreenHarness h;
    h.lib.add("note");
    h.open();
    h.screen->rememberBox()->setChecked(false);
    h.type("12345678");
    QTest::mouseClick(h.screen->createButton(), Qt::LeftButton);
    // The call count alone could be met while the save is still winding up, so the wait also asks
    // for the screen to be idle. No saveAnswer was set, which is how the fake dialog reports a
    // cancel.
    ASSERT_TRUE(waitUntil([&] { return h.lib.dialogs->saveCalls == 1 && !h.screen->isBusy(); }));
    EXPECT_FALSE(visibleTopLevel<BackupTimelineDialog>());
    // Cancelling is the user's own choice and brings no message.
    EXPECT_EQ(notice(), QString());
    auto prefs = h.lib.container.read(backupPreferencesProvider);
    EXPECT_EQ(prefs->lastExportDirectory(), std::nullopt);
    EXPECT_EQ(prefs->lastSuccessfulBackupAt(), std::nullopt);
    EXPECT_TRUE(h.lib.container.read(backupRegistryProvider)->paths().isEmpty());
    EXPECT_EQ(h.storedPassword(), std::nullopt);
    EXPECT_TRUE(h.lib.dialogs->lastSuggestedName.startsWith("velkaris-backup-"));
    EXPECT_TRUE(h.lib.dialogs->lastSuggestedName.endsWith(".tarvo"));
}

TEST_F(BackupScreenTest, aNewcomerSavesABackupAndRestoresItElsewhere) {
    BackupScreenHarness source;
    source.lib.add("first note", {"WORK"});
    source.lib.add("binned", {"TRASH"});
    source.open();
    EXPECT_EQ(source.screen->countsLabel()->text(), "1 active · 1 in trash · 2 total");
    EXPECT_FALSE(source.screen->revisionLabel()->isVisible());
    const QString folder = source.lib.dir.file("Backups");
    QDir().mkpath(folder);
    const QString path = folder + "/mine.tarvo";
    // The answer must be set before the click, since the fake dialog replies with it as soon as it
    // is asked.
    source.lib.dialogs->saveAnswer = path;
    source.type("a long password");
    QTest::mouseClick(source.screen->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Backup saved."; }));
    // The notice can come up while the timeline dialog is still open, so its closing is waited for
    // separately.
    ASSERT_TRUE(
        waitUntil([&] { return !source.screen->isBusy() && !visibleTopLevel<BackupTimelineDialog>(); }));
    EXPECT_EQ(source.lib.container.read(backupRegistryProvider)->paths(), QStringList{path});
    EXPECT_EQ(source.screen->lastLocationLabel()->text(), folder);
    EXPECT_TRUE(source.lib.container.read(backupPreferencesProvider)->lastSuccessfulBackupAt().has_value());

    // The same file again on the same device: only duplicates, the screen stays.
    source.screen->setMode(BackupScreen::Mode::restore);
    // The saved file was registered by the save itself, so it is offered as a card without the
    // open dialog. The password is not typed again.
    ASSERT_EQ(source.screen->knownBackupCards().size(), 1);
    QTest::mouseClick(source.screen->knownBackupCards()[0], Qt::LeftButton);
    BackupImportPreviewDialog* preview = nullptr;
    // The predicate also stores the dialog it finds, so preview is set once the wait succeeds.
    ASSERT_TRUE(
        waitUntil([&] { return (preview = visibleTopLevel<BackupImportPreviewDialog>()) != nullptr; }));
    EXPECT_EQ(preview->lines()[0], "File: mine.tarvo");
    EXPECT_TRUE(preview->lines().contains("1 active · 1 in trash · 2 total"));
    QTest::mouseClick(preview->importButton(), Qt::LeftButton);
    // Every entry a duplicate (the hidden topics entry among them, when the
    // topics were derived before the save).
    ASSERT_TRUE(waitUntil([&] {
        return notice().startsWith("0 imported, ") && notice().endsWith(" duplicates skipped.");
    })) << notice().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !source.screen->isBusy(); }));
    // With nothing new imported there is no reason to leave, so the location is unchanged.
    EXPECT_EQ(source.router->location(), "/settings/backup");

    // Another device: picked in the open dialog, imported, and the screen leaves.
    BackupScreenHarness target;
    // A second harness has its own library and registry; the backup file is all that passes
    // between the two.
    target.open();
    target.screen->setMode(BackupScreen::Mode::restore);
    target.lib.dialogs->openAnswer = PickedFile{path, "mine.tarvo", {}};
    target.type("a long password");
    QTest::mouseClick(target.screen->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return (preview = visibleTopLevel<BackupImportPreviewDialog>()) != nullptr; }));
    QTest::mouseClick(preview->importButton(), Qt::LeftButton);
    // The source's "0 imported" notice may still be showing and also ends in " skipped.". Ruling
    // out the leading "0 " keeps the wait from ending on that old message.
    ASSERT_TRUE(waitUntil([&] {
        return notice().endsWith(" skipped.") && !notice().startsWith("0 ");
    })) << notice().toStdString();
    // Opening put two pages on the stack; a depth of 1 means the backup screen was left for the
    // page below.
    ASSERT_TRUE(waitUntil([&] { return target.router->depth() == 1; }))
        << target.router->location().toStdString() << " depth " << target.router->depth();
    // Counts the entries without the SYSTEM_TOPICS_SYNC tag, because the hidden topics entry may
    // or may not be in the file. That leaves "first note" and "binned", so trash is restored too.
    EXPECT_EQ(target.lib.count("SELECT count(*) FROM entries e WHERE NOT EXISTS (SELECT 1 FROM entry_tags et "
                               "JOIN tags t ON t.id = et.tag_id WHERE et.entry_id = e.id AND "
                               "t.name = 'SYSTEM_TOPICS_SYNC')"),
              2);
    // Importing registers the file on this device as well.
    EXPECT_EQ(target.lib.container.read(backupRegistryProvider)->paths(), QStringList{path});
}

TEST_F(BackupScreenTest, filesThatDoNotOpenAreExplained) {
    BackupScreenHarness h;
    h.open();
    h.screen->setMode(BackupScreen::Mode::restore);
    const QString syncFile = h.lib.dir.file("index.tarvo");
    {
        // The inner scope closes the file, so its content is written out before the screen reads
        // it. It is encoded with the password "abc", but its JSON names a format that is not a
        // backup.
        QFile f(syncFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(syncWait(TarvoFileCodec::encode(R"({"format":"velkaris-sync-index"})", "abc")));
    }
    h.lib.dialogs->openAnswer = PickedFile{syncFile, "index.tarvo", {}};

    // No minimum length on restore: a 3-character password is tried.
    h.type("xyz");
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Wrong password or corrupted backup file."; }));
    EXPECT_EQ(h.screen->passwordError()->text(), "Wrong password or corrupted backup file.");
    ASSERT_TRUE(waitUntil([&] { return !h.screen->isBusy(); }));
    // "Remember" is ticked, but a password that opened nothing is not kept.
    ASSERT_TRUE(h.screen->rememberBox()->isChecked());
    EXPECT_EQ(h.storedPassword(), std::nullopt);

    // The right password now opens the file and the content is what gets refused. The message
    // therefore differs from the one for "xyz", and the password is still not kept.
    h.type("abc");
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Not a valid Velkaris backup."; }))
        << notice().toStdString() << " calls " << h.lib.dialogs->openCalls << " busy " << h.screen->isBusy()
        << " error " << h.screen->passwordError()->text().toStdString() << " pw "
        << h.screen->passwordField()->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !h.screen->isBusy(); }));
    EXPECT_EQ(h.storedPassword(), std::nullopt);

    // A cancelled open dialog ends quietly.
    AppSnackBar::hideCurrent();
    h.lib.dialogs->openAnswer.reset();
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    // The third call, after the tries with "xyz" and "abc". The old notice was hidden first, so an
    // empty one belongs to this attempt.
    ASSERT_TRUE(waitUntil([&] { return h.lib.dialogs->openCalls == 3 && !h.screen->isBusy(); }));
    EXPECT_EQ(notice(), QString());
}

TEST_F(BackupScreenTest, storedChoicesShowOnOpeningAndAnalysisIsForDevelopersOnly) {
    BackupScreenHarness h;
    h.lib.add("kept");
    h.lib.add("binned", {"TRASH"});
    // Written straight to the store before the screen opens, to show that it picks up stored
    // values and not its defaults.
    h.lib.prefs->setBool(BackupPreferences::kIncludeTrashed, false);
    h.lib.prefs->setString(BackupPreferences::kAutoInterval, "1d");
    const QString file = h.lib.dir.file("old.tarvo");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    h.lib.container.read(backupRegistryProvider)->registerPath(file);
    // This file is never created, so just one of the two registered paths becomes a card.
    h.lib.container.read(backupRegistryProvider)->registerPath(h.lib.dir.file("gone.tarvo"));
    syncWait(h.lib.container.read(backupPasswordStorageProvider)->writePassword("remembered!"));
    h.open();
    EXPECT_FALSE(h.screen->includeTrashBox()->isChecked());
    // With trash excluded the binned entry drops out of the total too: two entries are stored, but
    // one is counted.
    EXPECT_EQ(h.screen->countsLabel()->text(), "1 active · 0 in trash · 1 total");
    EXPECT_EQ(h.screen->intervalDropdown()->value(), PeriodicInterval::days1);
    EXPECT_EQ(h.screen->passwordField()->text(), "remembered!");
    EXPECT_FALSE(h.screen->analyzeButton()->isVisible());

    // Unticking "remember" removes nothing.
    h.screen->rememberBox()->setChecked(false);
    EXPECT_EQ(h.storedPassword(), "remembered!");

    h.screen->setMode(BackupScreen::Mode::restore);
    ASSERT_EQ(h.screen->knownBackupCards().size(), 1);
    // Outside developer mode the card has no analyse button at all, while the screen's own button
    // exists but is hidden.
    EXPECT_EQ(h.screen->knownBackupCards()[0]->analyzeButton(), nullptr);

    h.lib.container.read(developerModeActiveProvider)->setState(true);
    ASSERT_TRUE(waitUntil([&] { return h.screen->analyzeButton()->isVisible(); }));
    // The cards are fetched again after the switch, because the button was missing from the card
    // seen before.
    QToolButton* analyze = h.screen->knownBackupCards()[0]->analyzeButton();
    ASSERT_TRUE(analyze);
    QTest::mouseClick(analyze, Qt::LeftButton);
    // The card's button must open the analysis page with that card's own file, not just the page.
    EXPECT_EQ(h.router->currentMatch()->name, "settingsBackupAnalyze");
    EXPECT_EQ(h.router->currentMatch()->backupPath, file);
}

} // namespace
} // namespace velkaris::test
