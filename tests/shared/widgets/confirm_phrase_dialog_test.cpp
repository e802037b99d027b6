/*
 * Tests the dialog that asks for a phrase to be typed before it lets a step go ahead. Some tests
 * build the dialog directly and look at its button, texts and size. Others go through
 * showConfirmPhraseDialog, which returns a task: they start it, pump events until the dialog is
 * up, find it as the modal widget, act on it and then wait for the task's answer. Widgets without
 * an accessor are found by object name, so renaming those objects breaks the tests.
 */
#include "shared/widgets/confirm_phrase_dialog.h"
#include "support/widget_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velkaris;

namespace {

// Mixed case and inner blanks let the cases below tell an exact match from a loose one.
const QString kPhrase = QStringLiteral("DELETE my PIN");

// The dialog gets no parent, so the caller owns it and wraps it in a unique_ptr.
ConfirmPhraseDialog* makeDialog() {
    return new ConfirmPhraseDialog(QStringLiteral("Reset PIN"), QStringLiteral("This cannot be undone."), kPhrase,
                                   QStringLiteral("Phrase"), QStringLiteral("Reset"));
}

struct TypedCase {
    const char* typed;
    bool enabled;
};

class ConfirmPhraseMatching : public ::testing::TestWithParam<TypedCase> {};

} // namespace

// Blanks and tabs at the ends are ignored, but case and inner blanks count: "DELETE  my PIN" with
// two blanks leaves the button disabled.
TEST_P(ConfirmPhraseMatching, EnablesTheButtonOnlyForTheExactTrimmedPhrase) {
    std::unique_ptr<ConfirmPhraseDialog> dialog(makeDialog());
    dialog->show();
    QTest::keyClicks(dialog->input(), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(dialog->confirmButton()->isEnabled(), GetParam().enabled) << GetParam().typed;
}

// Cases are named by index because the typed texts hold blanks, or nothing at all, and can't serve
// as test names.
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmPhraseMatching,
                         ::testing::Values(TypedCase{"DELETE my PIN", true}, TypedCase{"DELETE my PIN ", true},
                                           TypedCase{"  DELETE my PIN\t", true}, TypedCase{"delete my pin", false},
                                           TypedCase{"DELETE  my PIN", false}, TypedCase{"DELETE my PI", false},
                                           TypedCase{"", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ConfirmPhraseDialog, OpensEmptyAndFocusedAndShowsThePhraseSelectable) {
    std::unique_ptr<ConfirmPhraseDialog> dialog(makeDialog());
    dialog->show();
    // A widget has focus only inside the active window, so the dialog is made active before
    // hasFocus() is asked.
    QApplication::setActiveWindow(dialog.get());
    EXPECT_TRUE(dialog->input()->text().isEmpty());
    EXPECT_TRUE(dialog->input()->hasFocus());
    auto* phrase = dialog->findChild<QLabel*>(QStringLiteral("confirmPhraseText"));
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(phrase->text(), kPhrase);
    EXPECT_TRUE(phrase->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmPhraseInstruction"))->text(),
              QStringLiteral("Type this phrase exactly:"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
}

TEST(ConfirmPhraseDialog, RemovingACharacterAfterAMatchDisablesAgain) {
    std::unique_ptr<ConfirmPhraseDialog> dialog(makeDialog());
    dialog->show();
    QTest::keyClicks(dialog->input(), kPhrase);
    // The button is disabled at the start too, so without this check the last line would hold even
    // if the phrase had never matched.
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::keyClick(dialog->input(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
}

// Confirming by button or by Enter gives true, and cancel, Escape and closing the window give
// false. The cancel flow types the full phrase first, to show that a match alone doesn't count as
// consent.
TEST(ConfirmPhraseDialog, ShowReportsTheUsersChoice) {
    struct Flow {
        const char* name;
        std::function<void(ConfirmPhraseDialog*)> act;
        bool expected;
    };
    const std::vector<Flow> flows = {
        {"confirm button", [](ConfirmPhraseDialog* d) {
             QTest::keyClicks(d->input(), kPhrase);
             QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
         }, true},
        {"enter after a match", [](ConfirmPhraseDialog* d) {
             // The trailing blank shows that Enter goes by the trimmed text, as the button does.
             QTest::keyClicks(d->input(), kPhrase + QStringLiteral(" "));
             QTest::keyClick(d->input(), Qt::Key_Return);
         }, true},
        {"cancel", [](ConfirmPhraseDialog* d) {
             QTest::keyClicks(d->input(), kPhrase);
             QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
         }, false},
        {"escape", [](ConfirmPhraseDialog* d) { QTest::keyClick(d->input(), Qt::Key_Escape); }, false},
        {"closed otherwise", [](ConfirmPhraseDialog* d) { d->close(); }, false},
    };
    for (const Flow& flow : flows) {
        auto task = showConfirmPhraseDialog(nullptr, QStringLiteral("Reset PIN"), QStringLiteral("Sure?"), kPhrase,
                                            QStringLiteral("Phrase"), QStringLiteral("Reset"));
        test::pumpEvents(5);
        auto* dialog = test::findModal<ConfirmPhraseDialog>();
        ASSERT_NE(dialog, nullptr) << flow.name;
        // Each action has to end the dialog, since the answer is collected right after it. The
        // dialog pointer is not used again from here on.
        flow.act(dialog);
        EXPECT_EQ(test::syncWait(std::move(task)), flow.expected) << flow.name;
    }
}

TEST(ConfirmPhraseDialog, EnterBeforeAMatchLeavesTheDialogOpen) {
    auto task = showConfirmPhraseDialog(nullptr, QStringLiteral("T"), QStringLiteral("M"), kPhrase,
                                        QStringLiteral("Phrase"), QStringLiteral("Go"));
    test::pumpEvents(5);
    auto* dialog = test::findModal<ConfirmPhraseDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->input(), QStringLiteral("DELETE"));
    // Enter on a partial phrase must neither confirm nor cancel: the same dialog is still modal
    // and visible afterwards.
    QTest::keyClick(dialog->input(), Qt::Key_Return);
    test::pumpEvents(5);
    EXPECT_EQ(test::findModal<ConfirmPhraseDialog>(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // Ends the dialog so that the task can finish; rejecting counts as false.
    dialog->reject();
    EXPECT_FALSE(test::syncWait(std::move(task)));
}

TEST(ConfirmPhraseDialog, GermanInterfaceTranslatesInstructionAndCancel) {
    // Has to exist before the dialog is built, so that the dialog's texts are looked up with the
    // German ones in place.
    test::GermanTexts german;
    ASSERT_TRUE(german.loaded());
    std::unique_ptr<ConfirmPhraseDialog> dialog(makeDialog());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmPhraseInstruction"))->text(),
              QStringLiteral("Tippe genau diese Phrase:"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Abbrechen"));
}

TEST(ConfirmPhraseDialogLayout, IsAsTallAsItsWrappedTextsNeedAtItsRealWidth) {
    // The natural width is narrower than the minimum width; measured there, the
    // message would wrap into more lines and the surplus height would show as
    // gaps between the rows.
    ConfirmPhraseDialog dialog(QStringLiteral("Reset"),
                               QStringLiteral("This removes the stored backup password from this device. Backups made "
                                              "with it stay readable with the password itself."),
                               kPhrase, QStringLiteral("Phrase"), QStringLiteral("Reset"));
    dialog.show();
    // Confirms the width at which the height is then measured.
    EXPECT_EQ(dialog.width(), dialog.minimumWidth());
    // Equality catches both cut-off text and surplus height.
    EXPECT_EQ(dialog.height(), dialog.layout()->totalHeightForWidth(dialog.width()));
}

TEST(ConfirmPhraseDialog, APastedByteOrderMarkIsTrimmedLikeAnyWhiteSpace) {
    std::unique_ptr<ConfirmPhraseDialog> dialog(makeDialog());
    dialog->show();
    // QString::trimmed() would leave U+FEFF in place, because QChar::isSpace() is false for it, so
    // the match needs a wider trim than that. setText brings in the whole text in one change, as
    // pasting does.
    dialog->input()->setText(QStringLiteral("\uFEFF") + kPhrase + QStringLiteral("\uFEFF"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
}
