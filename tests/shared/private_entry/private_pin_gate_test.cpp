/*
 * Checks the PIN gate in front of private entries, from the dialog to the session's lock, and the
 * labels and badge those entries show. A test starts a guard or dialog as a task, lets events run
 * until the dialog is up, works its fields with real key and mouse events, and awaits the task
 * last. FakePinStorage replaces the stored PIN through the provider container, which also holds
 * the lock state. The task can't finish before the dialog is answered, so awaiting it earlier
 * would block.
 */
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_entry_labels.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "shared/widgets/kit_theme.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoroTimer>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <stdexcept>

using namespace velkaris;

namespace {

// The PIN store kept in memory; a failure can be armed for the next setPin.
class FakePinStorage : public PrivatePinStorage {
public:
    // Empty means that no PIN was ever set, which is what makes the guard ask for a new one.
    std::optional<QString> pin;
    // The message of the failure to throw; it is used up by one setPin, so a second try succeeds.
    std::optional<QString> failNextSet;
    int setCalls = 0;
    int verifyCalls = 0;

    QCoro::Task<bool> hasPin() override { co_return pin.has_value(); }
    // A store that takes this long to write (a slow key store).
    std::chrono::milliseconds setDelay{0};

    // The value is taken as a copy because the coroutine may pause before using it. The delay
    // comes first, then the armed failure, then the write, so a failed call leaves the old PIN in
    // place.
    QCoro::Task<> setPin(QString value) override {
        ++setCalls;
        if (setDelay.count() > 0) co_await QCoro::sleepFor(setDelay);
        if (failNextSet) {
            // Copied out before the reset, which would destroy the text that the exception needs.
            const QString message = *failNextSet;
            failNextSet.reset();
            throw std::runtime_error(message.toStdString());
        }
        pin = value;
        co_return;
    }
    QCoro::Task<bool> verifyPin(QString value) override {
        ++verifyCalls;
        // With no PIN stored the answer is false, whatever was entered.
        co_return pin && *pin == value;
    }
    QCoro::Task<> clearPin() override {
        pin.reset();
        co_return;
    }
};


// The dialog appears only after the task has asked the store, so events run first. Without a modal
// PIN dialog the result is null, which is why the tests assert on it before going on.
PrivatePinDialog* openDialog() {
    test::pumpEvents(5);
    return qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget());
}

// Key clicks add to what is in the field, so it is emptied first. They pass through the field's
// input filter as a person's typing would.
void type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

class PrivatePinGate : public ::testing::Test {
protected:
    // The storage is overridden before anything is read from the container, so no test reaches a
    // real key store.
    void SetUp() override {
        storage = std::make_shared<FakePinStorage>();
        container.overrideWithValue<PrivatePinStorage>(privatePinStorageProvider, storage);
        screen.show();
    }
    bool unlocked() { return container.read(privateSessionUnlockedProvider)->isUnlocked(); }

    // Declared first and so destroyed last, after the screen and the fixture's hold on the
    // storage.
    ProviderContainer container;
    std::shared_ptr<FakePinStorage> storage;
    QWidget screen;
};

} // namespace

TEST_F(PrivatePinGate, SessionIsLockedAtEveryStart) {
    EXPECT_FALSE(unlocked());
    container.read(privateSessionUnlockedProvider)->unlock();
    EXPECT_TRUE(unlocked());
    // A second container shares no state with the first and so plays the next start of the
    // application.
    ProviderContainer nextRun;
    EXPECT_FALSE(nextRun.read(privateSessionUnlockedProvider)->isUnlocked());
}

TEST_F(PrivatePinGate, WithoutAPinTheGuardAsksToCreateOneAndUnlocks) {
    // The returned task is kept while the test works the dialog; its result is awaited only after
    // the last entry.
    auto guard = ensurePrivateUnlocked(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mode(), PrivatePinPromptMode::create);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set private PIN"));
    EXPECT_EQ(dialog->currentPinField(), nullptr);
    ASSERT_NE(dialog->confirmField(), nullptr);

    // Both fields agree, so the length alone is at fault: three digits where four are needed.
    type(dialog->pinField(), QStringLiteral("123"));
    type(dialog->confirmField(), QStringLiteral("123"));
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("PIN must be at least 4 digits."));

    type(dialog->pinField(), QStringLiteral("4821"));
    type(dialog->confirmField(), QStringLiteral("4822"));
    // Return in the last field submits just like the main button.
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("PINs do not match."));
    // Both refusals happened before the store was written and before the session was opened.
    EXPECT_FALSE(storage->pin.has_value());
    EXPECT_FALSE(unlocked());

    // The PIN field still holds 4821 after the error, so correcting the second field is enough.
    type(dialog->confirmField(), QStringLiteral("4821"));
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);
    EXPECT_TRUE(test::syncWait(std::move(guard)));
    EXPECT_EQ(storage->pin, QStringLiteral("4821"));
    EXPECT_TRUE(unlocked());

    // Unlocked: the guards answer at once without a dialog.
    EXPECT_TRUE(test::syncWait(ensurePrivateUnlocked(&screen, container)));
    EXPECT_TRUE(test::syncWait(ensurePrivatePinForSave(&screen, container)));
    // The two answers above came without a dialog being left open for the user.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PrivatePinGate, VerifyRefusesAWrongPinAndKeepsTheSessionLocked) {
    // Set directly, so that the guard finds a PIN and asks to verify it instead of creating one.
    storage->pin = QStringLiteral("2468");
    auto guard = ensurePrivateUnlocked(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mode(), PrivatePinPromptMode::verify);
    EXPECT_EQ(dialog->confirmField(), nullptr);

    type(dialog->pinField(), QStringLiteral("246"));
    QTest::keyClick(dialog->pinField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("PIN must be at least 4 digits."));
    // A PIN that is too short is turned away by the dialog itself, so the store isn't asked.
    EXPECT_EQ(storage->verifyCalls, 0);

    type(dialog->pinField(), QStringLiteral("1357"));
    QTest::keyClick(dialog->pinField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Incorrect PIN."));
    // A wrong PIN leaves the dialog open, and the same guard can still succeed with the next try.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(unlocked());

    type(dialog->pinField(), QStringLiteral("2468"));
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    EXPECT_TRUE(test::syncWait(std::move(guard)));
    EXPECT_TRUE(unlocked());
}

TEST_F(PrivatePinGate, CancelLeavesSessionAndStoredPinUntouched) {
    storage->pin = QStringLiteral("2468");
    auto result = showPrivatePinDialog(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The right PIN is entered but not submitted, so the session staying locked is due to the
    // cancel.
    type(dialog->pinField(), QStringLiteral("2468"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::cancelled);
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(storage->pin, QStringLiteral("2468"));
}

TEST_F(PrivatePinGate, EscapeAndCloseWaitWhileTheSubmitRuns) {
    // The slow write keeps the dialog busy long enough for Escape and close to arrive: 20 ms of
    // events pass out of the 300 ms.
    storage->setDelay = std::chrono::milliseconds(300);
    auto result = showPrivatePinDialog(&screen, container, PrivatePinPromptMode::create);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Turns null if the dialog is deleted, so the check further down doesn't touch a dead object.
    QPointer<PrivatePinDialog> alive(dialog);
    type(dialog->pinField(), QStringLiteral("4821"));
    type(dialog->confirmField(), QStringLiteral("4821"));
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isBusy());

    // The PIN is on its way to the store: neither Escape nor the close button
    // may report "cancelled" now.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    test::pumpEvents(20);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(dialog->isVisible());

    // The result is that of the submit, so the caller learns that the PIN was really stored.
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::success);
    EXPECT_EQ(storage->pin, QStringLiteral("4821"));
    EXPECT_TRUE(unlocked());
}

TEST_F(PrivatePinGate, ChangeChecksTheCurrentPinFirstAndUnlocksOnSuccess) {
    storage->pin = QStringLiteral("1111");
    auto result = showPrivatePinDialog(&screen, container, PrivatePinPromptMode::change);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->currentPinField(), nullptr);
    EXPECT_TRUE(dialog->currentPinField()->hasFocus());

    // Two faults at once: the current PIN is wrong and the new ones differ. The message shown then
    // tells which check comes first.
    type(dialog->currentPinField(), QStringLiteral("9999"));
    type(dialog->pinField(), QStringLiteral("2222"));
    type(dialog->confirmField(), QStringLiteral("3333"));
    QTest::keyClick(dialog->currentPinField(), Qt::Key_Return); // Enter here does nothing
    test::pumpEvents(5);
    EXPECT_TRUE(dialog->errorText().isEmpty());
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Incorrect PIN."));

    // With the current PIN right, the mismatch of 2222 and 3333 is the next fault to show.
    type(dialog->currentPinField(), QStringLiteral("1111"));
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("PINs do not match."));

    type(dialog->confirmField(), QStringLiteral("2222"));
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::success);
    EXPECT_EQ(storage->pin, QStringLiteral("2222"));
    EXPECT_TRUE(unlocked());
}

TEST_F(PrivatePinGate, EnterInThePinFieldDoesNotSubmitWhenCreating) {
    auto result = showPrivatePinDialog(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Two digits would bring the length error if Return submitted, so an empty error text shows
    // that it didn't.
    type(dialog->pinField(), QStringLiteral("12"));
    QTest::keyClick(dialog->pinField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_TRUE(dialog->errorText().isEmpty());
    dialog->reject();
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::cancelled);
}

TEST_F(PrivatePinGate, AStoreFailureIsShownAndTheDialogStaysOpen) {
    storage->failNextSet = QStringLiteral("key store locked");
    auto result = showPrivatePinDialog(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog->pinField(), QStringLiteral("5555"));
    type(dialog->confirmField(), QStringLiteral("5555"));
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    // The armed failure is thrown and used up here, so the second click sends the same entries and
    // gets through.
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Error: key store locked"));
    // After a failure the dialog must leave its busy state, or the user could neither try again
    // nor close it.
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_TRUE(dialog->mainButton()->isEnabled());
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::success);
    EXPECT_EQ(storage->pin, QStringLiteral("5555"));
}

TEST_F(PrivatePinGate, FieldsTakeDigitsOnlyAndHideThemUntilShown) {
    auto result = showPrivatePinDialog(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The letter, the dash and the space are dropped and the digits keep their order, leaving
    // 1234.
    QTest::keyClicks(dialog->pinField(), QStringLiteral("1a2-3 4"));
    EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("1234"));
    EXPECT_EQ(dialog->pinField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->confirmField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Show PIN"));
    // One toggle changes both fields together, and its tool tip names what the next click will do.
    dialog->visibilityToggle()->trigger();
    EXPECT_EQ(dialog->pinField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->confirmField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Hide PIN"));
    dialog->reject();
    // Awaited although the result doesn't matter, so the task ends while the container and the
    // screen still exist.
    test::syncWait(std::move(result));
}

TEST_F(PrivatePinGate, AScreenClosedBeforeTheStoreAnswersGetsCancelledWithoutADialog) {
    auto* gone = new QWidget();
    auto result = showPrivatePinDialog(gone, container);
    // No events ran since the call, so the parent goes away while the task is still waiting for
    // the store. The task has to notice this afterwards, as a dialog on a deleted parent would be
    // a crash.
    delete gone;
    EXPECT_EQ(test::syncWait(std::move(result)), PrivatePinPromptResult::cancelled);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PrivatePinGate, GermanDialogTexts) {
    // Stays in scope for the whole test, because the dialog takes its texts both when it opens and
    // when it reports an error.
    test::GermanTexts german;
    ASSERT_TRUE(german.loaded());
    storage->pin = QStringLiteral("2468");
    auto result = showPrivatePinDialog(&screen, container);
    PrivatePinDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Privaten Eintrag entsperren"));
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Entsperren"));
    type(dialog->pinField(), QStringLiteral("0000"));
    QTest::keyClick(dialog->pinField(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Falsche PIN."));
    dialog->reject();
    test::syncWait(std::move(result));
}

struct PreviewCase {
    const char* name;
    QString content;
    QStringList tags;
    // No title and a title of blanks are separate inputs; in both cases the label comes from the
    // content.
    std::optional<QString> title;
    // Matters for entries with a private tag; untagged ones show their text even while the session
    // is locked.
    bool unlocked;
    QString expected;
};

class PrivateEntryPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PrivateEntryPreview, ListLabel) {
    const PreviewCase& c = GetParam();
    // The case's name is added to the message because the names contain spaces and can't serve as
    // test names.
    EXPECT_EQ(PrivateEntryLabels::preview(c.content, c.tags, c.title, c.unlocked), c.expected) << c.name;
}

// The lock is looked at first: a locked private entry gives the fixed label even with the title
// "Bank". Otherwise the trimmed title wins, then the trimmed first line of the content, so "
// Groceries \nmilk" gives "Groceries". An empty first line gives the ellipsis and not the text of
// a later line. Backslashes before punctuation are removed, so "10\\.30" in the source reads as
// 10.30.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateEntryPreview,
    ::testing::Values(
        PreviewCase{"locked private hides title", "secret text", {"PRIVATE"}, QStringLiteral("Bank"), false,
                    QStringLiteral("Private entry")},
        PreviewCase{"German tag counts", "x", {"privat"}, std::nullopt, false, QStringLiteral("Private entry")},
        PreviewCase{"unlocked shows title", "x", {"PRIVATE"}, QStringLiteral("  Bank  "), true, QStringLiteral("Bank")},
        PreviewCase{"first line of content", "  Groceries \nmilk", {}, QStringLiteral("  "), false,
                    QStringLiteral("Groceries")},
        PreviewCase{"empty first line gives ellipsis", "\nlater text", {"PRIVATE"}, QStringLiteral(""), true,
                    QStringLiteral("\u2026")},
        PreviewCase{"nothing at all", "", {}, std::nullopt, false, QStringLiteral("\u2026")},
        PreviewCase{"without the store's escapes", "Meeting at 10\\.30 \\- bring notes\\!\nmore", {},
                    std::nullopt, false, QStringLiteral("Meeting at 10.30 - bring notes!")}));

TEST(PrivateEntryLabelsGerman, LockedLabelIsGerman) {
    test::GermanTexts german;
    ASSERT_TRUE(german.loaded());
    // The tag stays PRIVATE while the label is translated, so what is matched doesn't depend on
    // the language.
    EXPECT_EQ(PrivateEntryLabels::preview(QStringLiteral("x"), {QStringLiteral("PRIVATE")}, std::nullopt, false),
              QStringLiteral("Privater Eintrag"));
}

TEST(PrivateEntryBadge, LockInThePrimaryColourWithItsLabel) {
    PrivateEntryBadge badge(17);
    // The palette is applied after the badge is made, so the lock has to be drawn in the colour
    // that is current now.
    applyKitPalette(&badge, false);
    EXPECT_EQ(badge.size(), QSize(17, 17));
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Private entry"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Private entry"));
    const QImage img = badge.pixmap().toImage();
    // One pixel in the exact colour is enough. It must be fully opaque, since the smoothed edges
    // of the lock are partly transparent and may differ slightly in colour; the loops stop at the
    // first match.
    bool primaryFound = false;
    for (int y = 0; y < img.height() && !primaryFound; ++y) {
        for (int x = 0; x < img.width() && !primaryFound; ++x) {
            const QColor c = img.pixelColor(x, y);
            primaryFound = c.alpha() == 255 && c.rgb() == KitColorScheme::lightScheme().primary.rgb();
        }
    }
    EXPECT_TRUE(primaryFound);
}
