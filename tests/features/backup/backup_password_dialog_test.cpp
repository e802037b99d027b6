/*
 * Drives the backup password dialog and the settings rows around it with simulated keys and
 * clicks, then checks both what is shown and what is stored. The first tests give the dialog an
 * in-memory store, so that delays and failures can be forced; the later ones take the store from a
 * BackupLibrary container and go through the dialog function, the security section or the router.
 * Submitting is asynchronous, so a test waits for a visible result, such as the dialog closing or
 * a notice, before it reads the store.
 */
#include "backup_library_fixture.h"
#include "backup_widget_helpers.h"

#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/presentation/backup_password_dialog.h"
#include "features/settings/presentation/security_administration_section.h"
#include "features/settings/presentation/settings_screen.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_phrase_dialog.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QAction>
#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Types like a keyboard; characters beyond ASCII, which the test keyboard
// cannot press, arrive as one input-method commit.
void type(QLineEdit* field, const QString& text) {
    // One character at or above 0x80 sends the whole text down the commit path, so mixed text is
    // not split. Empty text counts as ASCII and presses no key.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// A password store in memory that counts its writes and can be slowed down
// or made to fail.
struct MemoryPasswordStorage : BackupPasswordStorage {
    // No value and an empty string are different states here, and the change cases test both.
    std::optional<QString> stored;
    int reads = 0;
    int writes = 0;
    // At zero the calls finish without suspending, so a submission can be over before the click
    // returns.
    std::chrono::milliseconds delay{0};
    bool failRead = false;
    bool failWrite = false;

    QCoro::Task<std::optional<QString>> readPassword() override {
        // Counted before the delay and the failure, so a second read shows up at once, even while
        // the first is still sleeping.
        ++reads;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (failRead)
            throw std::runtime_error("read failed");
        std::optional<QString> answer = stored;
        co_return answer;
    }
    QCoro::Task<> writePassword(QString password) override {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        // Thrown before the count and the assignment, so a failed write leaves both untouched.
        if (failWrite)
            throw std::runtime_error("disk full");
        ++writes;
        stored = password;
    }
    QCoro::Task<> clearPassword() override {
        stored.reset();
        co_return;
    }
};

struct DialogCase {
    const char* name;
    BackupPasswordPromptMode mode;
    std::optional<QString> stored; // before the dialog opens
    // Typed only if the dialog has a current-password field, which create mode lacks.
    QString current;
    QString password;
    QString confirmation;
    QString error; // empty: accepted and stored
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DialogCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class BackupPasswordDialogCases : public ::testing::TestWithParam<DialogCase> {};

// Runs one table row from typing to outcome: an empty error means accepted with a single write,
// any other text means refused with the store as it was.
TEST_P(BackupPasswordDialogCases, checksInOrderAndStoresExactlyWhatWasTyped) {
    const DialogCase& c = GetParam();
    auto storage = std::make_shared<MemoryPasswordStorage>();
    storage->stored = c.stored;
    BackupPasswordDialog dialog(c.mode, storage);
    dialog.show();
    if (dialog.currentField())
        type(dialog.currentField(), c.current);
    type(dialog.newField(), c.password);
    type(dialog.confirmField(), c.confirmation);
    QTest::mouseClick(dialog.primaryButton(), Qt::LeftButton);
    // Covers both endings: a refusal leaves the dialog open and idle, while an acceptance hides
    // it.
    ASSERT_TRUE(waitUntil([&] { return !dialog.isBusy() || !dialog.isVisible(); }));

    if (c.error.isEmpty()) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        // Compared with the typed text itself, so trimming would fail here: "  pass word " must
        // keep its two leading blanks and the trailing one.
        EXPECT_EQ(storage->stored, c.password);
        EXPECT_EQ(storage->writes, 1);
    } else {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.errorText(), c.error);
        EXPECT_EQ(storage->stored, c.stored);
        EXPECT_EQ(storage->writes, 0);
        // The typed texts stay and the fields can be used again.
        EXPECT_EQ(dialog.newField()->text(), c.password);
        EXPECT_TRUE(dialog.newField()->isEnabled());
        EXPECT_TRUE(dialog.primaryButton()->isEnabled());
        // The label is blank while the dialog is busy, so this shows that it was put back after
        // the refusal.
        EXPECT_EQ(dialog.primaryButton()->text(),
                  c.mode == BackupPasswordPromptMode::create ? "Save password" : "Change password");
    }
}

// These must equal the dialog's texts to the letter, since the cases compare whole strings.
const QString kTooShort = QStringLiteral("Password must be at least 8 characters.");
const QString kMismatch = QStringLiteral("Passwords do not match.");
const QString kIncorrect = QStringLiteral("Incorrect current password.");
constexpr auto kCreate = BackupPasswordPromptMode::create;
constexpr auto kChange = BackupPasswordPromptMode::change;

// The rows sit on the edges of the rules. Seven characters fail and eight pass, and one trailing
// blank is enough for a mismatch. With "oldpasswort" as the current password, the new one "short"
// is also too short and differs from "other", yet the wrong current password is what gets
// reported. An empty stored value equals the empty text typed, but is still refused. The name of a
// row becomes part of the test name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Modes, BackupPasswordDialogCases,
    ::testing::Values(
        DialogCase{"sevenCharactersAreTooShort", kCreate, {}, {}, "1234567", "1234567", kTooShort},
        DialogCase{"eightCharactersAreStored", kCreate, {}, {}, "12345678", "12345678", {}},
        DialogCase{"blanksAtBothEndsAreKept", kCreate, {}, {}, "  pass word ", "  pass word ", {}},
        // Four emoji are eight UTF-16 code units.
        DialogCase{"lengthCountsCodeUnits", kCreate, {}, {}, "🔐🔐🔐🔐", "🔐🔐🔐🔐", {}},
        DialogCase{"confirmationMustMatchExactly", kCreate, {}, {}, "abcdefgh", "abcdefgh ", kMismatch},
        DialogCase{"nothingStoredIsAlwaysIncorrect", kChange, std::nullopt, "", "newpassword", "newpassword",
                   kIncorrect},
        DialogCase{"anEmptyStoredValueIsIncorrect", kChange, QString(""), "", "newpassword", "newpassword",
                   kIncorrect},
        DialogCase{"wrongCurrentIsReportedBeforeTooShort", kChange, "oldpassword", "oldpasswort", "short", "other",
                   kIncorrect},
        DialogCase{"currentIsComparedWithItsBlanks", kChange, "oldpassword", "oldpassword ", "newpassword",
                   "newpassword", kIncorrect},
        DialogCase{"rightCurrentThenTooShort", kChange, "oldpassword", "oldpassword", "short", "short", kTooShort},
        DialogCase{"rightCurrentThenMismatch", kChange, "oldpassword", "oldpassword", "newpassword", "newpasswort",
                   kMismatch},
        DialogCase{"theSamePasswordAgainIsAccepted", kChange, "oldpassword", "oldpassword", "oldpassword",
                   "oldpassword", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackupPasswordDialogTest, opensObscuredWithTheFocusOnTheFirstFieldOfItsMode) {
    auto storage = std::make_shared<MemoryPasswordStorage>();
    BackupPasswordDialog create(kCreate, storage);
    EXPECT_EQ(create.currentField(), nullptr);
    // focusWidget() gives the child that would get the focus, so this works although the dialog is
    // not shown; hasFocus() would need an active window.
    EXPECT_EQ(create.focusWidget(), create.newField());
    EXPECT_EQ(create.windowTitle(), "Set backup password");
    EXPECT_EQ(create.errorText(), QString());

    BackupPasswordDialog change(kChange, storage);
    ASSERT_NE(change.currentField(), nullptr);
    EXPECT_EQ(change.focusWidget(), change.currentField());
    EXPECT_EQ(change.windowTitle(), "Change backup password");

    // One button on the new-password field shows and hides all three.
    QAction* toggle = change.visibilityToggle();
    EXPECT_EQ(toggle->toolTip(), "Show PIN");
    EXPECT_TRUE(change.newField()->actions().contains(toggle));
    // The toggle belongs to one field, yet the loops below expect it to switch the echo mode of
    // all three.
    EXPECT_FALSE(change.currentField()->actions().contains(toggle));
    const QList<QLineEdit*> fields{change.currentField(), change.newField(), change.confirmField()};
    for (QLineEdit* f : fields)
        EXPECT_EQ(f->echoMode(), QLineEdit::Password);
    toggle->trigger();
    EXPECT_EQ(toggle->toolTip(), "Hide PIN");
    for (QLineEdit* f : fields)
        EXPECT_EQ(f->echoMode(), QLineEdit::Normal);
    // A second trigger must lead back to the obscured state, so the toggle cannot be a one-way
    // reveal.
    toggle->trigger();
    EXPECT_EQ(toggle->toolTip(), "Show PIN");
    EXPECT_EQ(change.confirmField()->echoMode(), QLineEdit::Password);
}

TEST(BackupPasswordDialogTest, enterTwiceWritesOnceAndTheDialogStaysWhileWriting) {
    auto storage = std::make_shared<MemoryPasswordStorage>();
    storage->stored = QStringLiteral("oldpassword");
    // The delay applies to the read and again to the write, so the dialog stays busy for at least
    // 300 ms, time enough for the checks in between.
    storage->delay = std::chrono::milliseconds(150);
    BackupPasswordDialog dialog(kChange, storage);
    dialog.show();
    QTest::keyClicks(dialog.currentField(), "oldpassword");
    QTest::keyClicks(dialog.newField(), "brandnew1");
    QTest::keyClicks(dialog.confirmField(), "brandnew1");
    // Enter in any field submits: here the current-password field.
    QTest::keyClick(dialog.currentField(), Qt::Key_Return);
    // No wait is needed: the key event is delivered directly, and the dialog must be busy before
    // its first suspension, or a quick second Enter could slip in.
    ASSERT_TRUE(dialog.isBusy());
    QTest::keyClick(dialog.confirmField(), Qt::Key_Return);
    // If this call waited for the running submission instead, the dialog would be finished by now
    // and the checks for disabled controls below would fail.
    syncWait(dialog.submit()); // a second submission returns at once
    // A second submission that got through would already have made this 2, since reads are counted
    // before the delay.
    EXPECT_EQ(storage->reads, 1);
    EXPECT_FALSE(dialog.newField()->isEnabled());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    EXPECT_FALSE(dialog.primaryButton()->isEnabled());
    EXPECT_EQ(dialog.primaryButton()->text(), QString());
    // Escape does not dismiss it while the password may be on its way.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Checked after closing, when a write from a repeated Enter would have been counted as well.
    EXPECT_EQ(storage->writes, 1);
    EXPECT_EQ(storage->stored, "brandnew1");
}

TEST(BackupPasswordDialogTest, storeFailuresShowAsErrorLinesAndLeaveThePasswordAlone) {
    // The first pass fails while reading the stored password. In the second the read works and the
    // current password matches, so the submission gets as far as the failing write.
    for (const bool failRead : {true, false}) {
        auto storage = std::make_shared<MemoryPasswordStorage>();
        storage->stored = QStringLiteral("oldpassword");
        storage->failRead = failRead;
        storage->failWrite = !failRead;
        BackupPasswordDialog dialog(kChange, storage);
        dialog.show();
        QTest::keyClicks(dialog.currentField(), "oldpassword");
        QTest::keyClicks(dialog.newField(), "brandnew1");
        QTest::keyClicks(dialog.confirmField(), "brandnew1");
        // Key_Enter is the keypad key, while the other tests press Key_Return; both have to
        // submit.
        QTest::keyClick(dialog.confirmField(), Qt::Key_Enter);
        ASSERT_TRUE(waitUntil([&] { return !dialog.isBusy(); }));
        EXPECT_TRUE(dialog.isVisible());
        // The line is "Error: " followed by the exception's own text, as thrown by the store
        // above.
        EXPECT_EQ(dialog.errorText(), failRead ? "Error: read failed" : "Error: disk full");
        EXPECT_EQ(storage->stored, "oldpassword");
        // The dialog must be left usable after a failure, so that the user can still get out of
        // it.
        EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    }
}

TEST(BackupPasswordDialogTest, showReportsSuccessOnlyAfterTheWriteAndCancelKeepsTheStoredPassword) {
    BackupLibrary lib;
    auto storage = lib.container.read(backupPasswordStorageProvider);
    QWidget host;
    host.show();

    // Stays empty until the dialog function returns, which is what the waits below look for.
    std::optional<BackupPasswordPromptResult> result;
    // Everything comes in as a parameter because parameters are copied into the coroutine frame,
    // whereas captures would stay in the lambda object.
    auto run = [](QWidget* w, ProviderContainer* c, BackupPasswordPromptMode mode,
                  std::optional<BackupPasswordPromptResult>* out) -> QCoro::Task<> {
        *out = co_await showBackupPasswordDialog(w, *c, mode);
    };
    // A QCoro task starts running at once, so the dialog is already open when the next line looks
    // for it.
    auto first = run(&host, &lib.container, kCreate, &result);
    auto* dialog = visibleTopLevel<BackupPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->newField(), " secret 8 ");
    QTest::keyClicks(dialog->confirmField(), " secret 8 ");
    QTest::keyClick(dialog->newField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, BackupPasswordPromptResult::success);
    EXPECT_EQ(syncWait(storage->readPassword()), " secret 8 ");

    // Without the reset, the second wait would pass straight away on the result of the first
    // dialog.
    result.reset();
    auto second = run(&host, &lib.container, kChange, &result);
    dialog = visibleTopLevel<BackupPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->currentField(), " secret 8 ");
    QTest::keyClicks(dialog->newField(), "replacement");
    // The current password is right and a new one is typed, so cancelling is the only thing that
    // keeps the store from changing.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, BackupPasswordPromptResult::cancelled);
    EXPECT_EQ(syncWait(storage->readPassword()), " secret 8 ");
}

// The security section of the settings page with a real password store.
struct SecuritySectionTest : ::testing::Test {
    // Must be declared before the storage, whose initialiser reads from this container.
    BackupLibrary lib;
    std::shared_ptr<BackupPasswordStorage> storage = lib.container.read(backupPasswordStorageProvider);

    // The snack bar is reached through a static call and not through the section, so one left
    // showing could be taken for a notice of the next test.
    void TearDown() override { AppSnackBar::hideCurrent(); }

    static QStringList titles(SecurityAdministrationSection& section) {
        QStringList out;
        for (QWidget* row : section.section()->entries()) {
            // Rows of another widget type are skipped, so the lists compared below hold navigation
            // tiles alone, in display order.
            if (auto* tile = qobject_cast<SettingsNavigationTile*>(row))
                out << tile->titleLabel()->text();
        }
        return out;
    }
    // Taps the row and answers the password dialog that opens.
    void setThroughDialog(SettingsNavigationTile* row, const QString& password) {
        // Meant for the set dialog, as it fills no current password. It returns right after the
        // click, so the caller must wait for the notice. A failed ASSERT leaves this helper but
        // not the calling test.
        QTest::mouseClick(row, Qt::LeftButton);
        auto* dialog = visibleTopLevel<BackupPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->newField(), password);
        QTest::keyClicks(dialog->confirmField(), password);
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    }
    // Looked up afresh on each call, so no pointer to a closed dialog is kept.
    ConfirmPhraseDialog* phraseDialog() { return visibleTopLevel<ConfirmPhraseDialog>(); }
};

TEST_F(SecuritySectionTest, setThenResetWithThePhraseFollowsTheStore) {
    SecurityAdministrationSection section(lib.container);
    section.show();
    // The value is empty until the section has asked the store, and the rows depend on the answer.
    ASSERT_TRUE(waitUntil([&] { return section.hasBackupPassword().has_value(); }));
    EXPECT_EQ(titles(section),
              (QStringList{"Set private PIN", "Set backup password", "Backup reminders", "Delete all entries"}));

    // Cancelling the dialog shows nothing and changes no row.
    QTest::mouseClick(section.setBackupPasswordRow(), Qt::LeftButton);
    ASSERT_NE(visibleTopLevel<BackupPasswordDialog>(), nullptr);
    visibleTopLevel<BackupPasswordDialog>()->cancelButton()->click();
    // Nothing is expected to happen, so there is no condition to wait for; pumping events gives a
    // wrong notice the chance to appear.
    pumpEvents(20);
    EXPECT_EQ(notice(), QString());
    ASSERT_NE(section.setBackupPasswordRow(), nullptr);

    setThroughDialog(section.setBackupPasswordRow(), "correct horse");
    // The notice is the sign that the write is over, so rows and store can be checked right after
    // it. Change and reset now stand where the set row was.
    ASSERT_TRUE(waitUntil([&] { return notice() == "Backup password saved"; }));
    EXPECT_EQ(titles(section),
              (QStringList{"Set private PIN", "Change backup password", "Reset backup password", "Backup reminders",
                           "Delete all entries"}));
    EXPECT_TRUE(section.resetBackupPasswordRow()->isWarning());
    EXPECT_EQ(syncWait(storage->readPassword()), "correct horse");

    // Changing it keeps the rows and reports the change.
    AppSnackBar::hideCurrent();
    QTest::mouseClick(section.changeBackupPasswordRow(), Qt::LeftButton);
    auto* change = visibleTopLevel<BackupPasswordDialog>();
    ASSERT_NE(change, nullptr);
    // The same dialog class serves both rows, so the mode is what tells them apart.
    ASSERT_EQ(change->mode(), kChange);
    QTest::keyClicks(change->currentField(), "correct horse");
    QTest::keyClicks(change->newField(), "battery staple");
    QTest::keyClicks(change->confirmField(), "battery staple");
    QTest::keyClick(change->confirmField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Backup password changed"; }));
    EXPECT_EQ(syncWait(storage->readPassword()), "battery staple");
    // The row is fetched through the section again after each step instead of being held, as the
    // rows change with the store.
    ASSERT_NE(section.resetBackupPasswordRow(), nullptr);

    // The phrase dialog: closing it without confirming keeps the password;
    // the phrase with blanks around it confirms.
    QTest::mouseClick(section.resetBackupPasswordRow(), Qt::LeftButton);
    ASSERT_NE(phraseDialog(), nullptr);
    EXPECT_EQ(phraseDialog()->confirmButton()->text(), "Reset password");
    phraseDialog()->cancelButton()->click();
    pumpEvents(20);
    EXPECT_EQ(syncWait(storage->readPassword()), "battery staple");

    QTest::mouseClick(section.resetBackupPasswordRow(), Qt::LeftButton);
    ASSERT_NE(phraseDialog(), nullptr);
    // The blanks around the phrase are typed on purpose: two before and one after must not prevent
    // the match.
    QTest::keyClicks(phraseDialog()->input(), "  RESET BACKUP PASSWORD ");
    phraseDialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return notice() == "Saved backup password removed"; }));
    EXPECT_FALSE(syncWait(storage->hasPassword()));
    // The rows are back to the list from the start, so the section follows the store in both
    // directions.
    EXPECT_EQ(titles(section),
              (QStringList{"Set private PIN", "Set backup password", "Backup reminders", "Delete all entries"}));
}

TEST(SettingsAnalyzeBackupTest, theRowIsThereOnlyInDeveloperModeAndOpensTheAnalysis) {
    BackupLibrary lib;
    auto router = lib.container.read(appRouterProvider);
    RouterView view;
    // The view is attached before navigating, so that the settings page is built inside it and
    // findChild can reach it.
    router->attach(&view);
    router->go("/settings");
    view.show();
    auto* screen = view.findChild<SettingsScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->analyzeBackupRow(), nullptr);

    auto developer = lib.container.read(developerModeSnapshotProvider);
    developer->setState(DeveloperModeSnapshot{DeveloperAccess{true, std::nullopt, std::nullopt}, true});
    // Checked without a wait, so the page must add the row as soon as the state is set.
    ASSERT_NE(screen->analyzeBackupRow(), nullptr);
    EXPECT_EQ(screen->analyzeBackupRow()->titleLabel()->text(), "Analyze backup");
    pumpEvents(20); // the rebuilt rows are laid out
    QTest::mouseClick(screen->analyzeBackupRow(), Qt::LeftButton);
    EXPECT_EQ(router->currentMatch()->name, "settingsBackupAnalyze");
    // Opened from the settings page, the analysis route carries no backup path.
    EXPECT_EQ(router->currentMatch()->backupPath, std::nullopt);
    // Back on the settings page, leaving developer mode takes the row away.
    router->pop();
    developer->setState(DeveloperModeSnapshot{});
    // The screen pointer from the start is used again after the pop, which relies on the settings
    // page staying alive beneath the analysis page.
    EXPECT_EQ(screen->analyzeBackupRow(), nullptr);
}

} // namespace
} // namespace velkaris::test
