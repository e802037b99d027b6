/*
 * Drives the Markdown editor with real mouse and key events in a shown window and compares the
 * Markdown read back from its controller with exact strings. The fixture builds a controller, then
 * a view on it; a test selects characters in the view, clicks or types, and reads the result from
 * the controller, so both halves are checked together. Later tests use controllers with no window,
 * for loading, notification and disposal rules. The last ones cover the content editor, which
 * shows either a plain field or the rich editor, depending on its controller's mode.
 */
#include "shared/widgets/editor_link_dialog.h"
#include "shared/widgets/entry_content_editor.h"
#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor.h"
#include "shared/widgets/entry_markdown_editor_controller.h"
#include "shared/widgets/kit_theme.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Button = EntryMarkdownEditor::Button;

// Tests must call open() before any other helper, since controller and editor are null until then.
// gtest makes a new fixture for each test, so nothing carries over.
class EntryMarkdownEditorTest : public ::testing::Test {
protected:
    // The controller outlives its view, as the capture screen holds it.
    std::unique_ptr<EntryMarkdownEditorController> controller;
    // Declared after controller on purpose: members are destroyed in reverse order, so the window
    // and the editor inside it go first, while the controller is still alive.
    QWidget window;
    // Owned by window through Qt's parent link, so it is never deleted here.
    EntryMarkdownEditor* editor = nullptr;
    // Counts controller notifications from the end of open() onwards. Tests that need an exact
    // number set it back to 0 after giving the area focus.
    int notifications = 0;

    // Returns void because ASSERT_TRUE can only be used in a function without a return value.
    void open(const QString& markdown, bool enabled = true) {
        controller = std::make_unique<EntryMarkdownEditorController>(markdown);
        editor = new EntryMarkdownEditor(controller.get(), QStringLiteral("Body"),
                                         QStringLiteral("Write here"), enabled, &window);
        editor->setGeometry(0, 0, 700, 320);
        window.resize(700, 320);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Added last, so that building and showing the view are not counted.
        controller->addListener([this] { ++notifications; });
    }
    QTextEdit* area() const { return editor->writingArea(); }
    // Positions count characters of the document, not of the Markdown: in "plain **bold**" the
    // bold word spans 6 to 10. Equal values leave a bare cursor with no selection. textCursor()
    // returns a copy, so the change only takes effect through setTextCursor().
    void select(int from, int to) {
        QTextCursor c = area()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        area()->setTextCursor(c);
    }
    // Checks the enabled state first, because a click on a disabled button does nothing and the
    // test would then fail later with a less clear message.
    void click(Button b) {
        QToolButton* button = editor->button(b);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Converted to std::string so that gtest prints a readable value on failure and plain literals
    // can be compared directly.
    std::string text() const { return controller->text().toStdString(); }
    // The link dialog now open (closed ones may wait for deletion).
    EditorLinkDialog* openDialog() const {
        for (auto* d : window.findChildren<EditorLinkDialog*>())
            if (d->isVisible())
                return d;
        // Callers assert on the null result before they use the dialog.
        return nullptr;
    }
};

TEST_F(EntryMarkdownEditorTest, OffersExactlyTheTenFormattingControls) {
    open(QString());
    // Searches only the content of the scroll area, so tool buttons placed elsewhere in the editor
    // are not counted.
    const auto buttons = editor->toolbarScroller()->widget()->findChildren<QToolButton*>();
    EXPECT_EQ(buttons.size(), EntryMarkdownEditor::kButtonCount);
    ASSERT_NE(editor->headingMenu(), nullptr);
    QStringList levels;
    for (QAction* a : editor->headingMenu()->actions())
        levels << a->text();
    // The order matters as well as the labels: other tests trigger these actions by index, 0 to 2
    // for the heading levels and 3 for normal text.
    EXPECT_EQ(levels, (QStringList{"Heading 1", "Heading 2", "Heading 3", "Normal text"}));
    EXPECT_EQ(area()->height(), EntryMarkdownEditor::kWritingAreaHeight);
    EXPECT_EQ(area()->placeholderText(), QStringLiteral("Write here"));
}

// The name becomes part of the gtest test name, so it has to be unique and made of letters, digits
// or underscores.
struct ButtonCase {
    const char* name;
    Button button;
    const char* expected; // markdown after the click, by the writing rules
};

class ToolbarButtonTest : public EntryMarkdownEditorTest, public ::testing::WithParamInterface<ButtonCase> {};

// Runs once for each ButtonCase and checks that the button is a toggle: one click applies the
// format and marks the button active, and a second on the same selection restores the text.
TEST_P(ToolbarButtonTest, ChangesTheDocumentAsTheMarkdownShows) {
    open(QStringLiteral("hello world"));
    select(6, 11); // "world"
    click(GetParam().button);
    EXPECT_EQ(text(), GetParam().expected);
    EXPECT_TRUE(editor->isButtonActive(GetParam().button));
    // A second click takes it back.
    select(6, 11);
    click(GetParam().button);
    // The two closing newlines were not in the text given to open(). The writer ends a plain
    // paragraph with them, so even an untouched document does not read back exactly as it was
    // passed in.
    EXPECT_EQ(text(), "hello world\n\n");
}

// Heading, link, undo and redo have no case here, since they need a menu, a dialog or an earlier
// edit. Tests of their own cover them.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ToolbarButtonTest,
    ::testing::Values(ButtonCase{"bold", Button::bold, "hello **world**\n\n"},
                      ButtonCase{"italic", Button::italic, "hello _world_\n\n"},
                      // Line formats apply to the whole line of the selection.
                      ButtonCase{"numbered", Button::numberedList, "1. hello world\n\n"},
                      ButtonCase{"bullet", Button::bulletList, "- hello world\n\n"},
                      ButtonCase{"checklist", Button::checklist, "- [ ] hello world\n\n"},
                      ButtonCase{"quote", Button::quote, "> hello world\n"}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(EntryMarkdownEditorTest, HeadingStyleSetsAndClearsTheLevel) {
    open(QStringLiteral("one\n\ntwo"));
    // "one" and its paragraph break take positions 0 to 3, so 5 lies just after the "t" of "two".
    // A partly selected line still gets the heading as a whole.
    select(0, 5); // both lines
    for (int level : {1, 2, 3}) {
        // Each level replaces the one before instead of adding to it: level 2 after level 1 gives
        // "## one", not "### one".
        editor->headingMenu()->actions().at(level - 1)->trigger();
        const std::string hashes(size_t(level), '#');
        EXPECT_EQ(text(), hashes + " one\n" + hashes + " two\n");
    }
    EXPECT_TRUE(editor->isButtonActive(Button::heading));
    editor->headingMenu()->actions().at(3)->trigger();
    // Neighbouring headings are written with a single newline between them, but plain paragraphs
    // need a blank line, or Markdown would join them into one.
    EXPECT_EQ(text(), "one\n\ntwo\n\n");
    // A heading replaces a list.
    click(Button::bulletList);
    // Index 1 is "Heading 2". The selection still covers both lines after the bullet click, so
    // both lose their "- ".
    editor->headingMenu()->actions().at(1)->trigger();
    EXPECT_EQ(text(), "## one\n## two\n");
}

TEST_F(EntryMarkdownEditorTest, UndoAndRedoFollowTheEditorsHistory) {
    open(QStringLiteral("hello world"));
    // Loading the initial text must not count as an undoable step, or the user could undo back to
    // an empty entry.
    EXPECT_FALSE(editor->button(Button::undo)->isEnabled());
    select(0, 5);
    click(Button::bold);
    EXPECT_EQ(text(), "**hello** world\n\n");
    click(Button::undo);
    EXPECT_EQ(text(), "hello world\n\n");
    click(Button::redo);
    EXPECT_EQ(text(), "**hello** world\n\n");
}

TEST_F(EntryMarkdownEditorTest, TheStandardKeysFormatUndoAndRedo) {
    open(QStringLiteral("hello world"));
    area()->setFocus();
    select(6, 11);
    QTest::keyClick(area(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(text(), "hello **world**\n\n");
    select(0, 5);
    QTest::keyClick(area(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(text(), "_hello_ **world**\n\n");
    // Takes back only the italic step and leaves the earlier bold, which shows that each format
    // command is its own undo step.
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "hello **world**\n\n");
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "_hello_ **world**\n\n");
    select(6, 11);
    // The whole selection is already bold, so the same key now removes the format.
    QTest::keyClick(area(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(text(), "_hello_ world\n\n");
    // A disabled editor takes none of them.
    editor->setEditorEnabled(false);
    select(0, 5);
    QTest::keyClick(area(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(text(), "_hello_ world\n\n");
}

TEST_F(EntryMarkdownEditorTest, LinkDialogSetsChangesAndRemovesTheLink) {
    open(QStringLiteral("hello world"));
    select(6, 11);
    click(Button::link);
    // The click returns while the dialog is still open, so the dialog must not block. The test
    // relies on this to fill in and accept it from the same function.
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->linkText(), QStringLiteral("world"));
    dialog->targetField()->setText(QStringLiteral("https://example.org/a"));
    dialog->accept();
    test::pumpEvents(1);
    EXPECT_EQ(text(), "hello [world](https://example.org/a)\n\n");
    // Typing goes on after the link, as plain text.
    EXPECT_EQ(area()->textCursor().position(), 11);
    QTest::keyClicks(area(), QStringLiteral(" ok"));
    EXPECT_EQ(text(), "hello [world](https://example.org/a) ok\n\n");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(area(), Qt::Key_Backspace);
    EXPECT_EQ(text(), "hello [world](https://example.org/a)\n\n");
    // Inside "world", which spans 6 to 11. A bare cursor is enough for the link button to become
    // active.
    select(8, 8);
    EXPECT_TRUE(editor->isButtonActive(Button::link));

    click(Button::link); // the cursor inside the link edits the whole link
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->linkTarget(), QStringLiteral("https://example.org/a"));
    // Only the text is changed here; the target filled in by the dialog must come through
    // unchanged.
    dialog->textField()->setText(QStringLiteral("there"));
    dialog->accept();
    test::pumpEvents(1);
    EXPECT_EQ(text(), "hello [there](https://example.org/a)\n\n");

    select(7, 7);
    click(Button::link);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* remove = nullptr;
    // The button is found by its English label, so this needs the untranslated interface.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Remove"))
            remove = b;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    test::pumpEvents(1);
    // Removing the link drops only the target and keeps its text.
    EXPECT_EQ(text(), "hello there\n\n");
}

TEST_F(EntryMarkdownEditorTest, ActiveFormatsAreDrawnInThePrimaryColour) {
    open(QStringLiteral("plain **bold**"));
    const QColor primary = KitColorScheme::of(editor).primary;
    // Renders the button's icon and returns the colour of its glyph. Pixels at the glyph's edge
    // are partly transparent and hold a less exact colour, hence the search for the highest alpha.
    // A blank icon gives transparent.
    auto iconColour = [&](Button b) {
        const QImage img = editor->button(b)->icon().pixmap(QSize(20, 20)).toImage();
        // The most opaque pixel of the glyph.
        QColor best(Qt::transparent);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > best.alpha())
                    best = img.pixelColor(x, y);
        return best;
    };
    select(9, 9); // inside "bold"
    EXPECT_TRUE(editor->isButtonActive(Button::bold));
    EXPECT_TRUE(test::colorsClose(iconColour(Button::bold), primary));
    EXPECT_FALSE(test::colorsClose(iconColour(Button::italic), primary));
    // Inside "plain". Moving the cursor alone must turn the button's state and its icon colour
    // back.
    select(2, 2);
    EXPECT_FALSE(editor->isButtonActive(Button::bold));
    EXPECT_FALSE(test::colorsClose(iconColour(Button::bold), primary));
}

TEST_F(EntryMarkdownEditorTest, ClickingACheckboxMarkerTicksIt) {
    open(QStringLiteral("- [ ] milk\n- [x] eggs"));
    // Finds the checkbox from the text layout, as the marker is not a character and has no
    // position of its own. It aims 0.6 line heights left of the text and half a line down: with a
    // line height of 20, 12 pixels left and 10 down. Subtracting the scroll values turns document
    // coordinates into viewport ones.
    auto markerPoint = [&](int blockNumber) {
        const QTextBlock b = area()->document()->findBlockByNumber(blockNumber);
        const QTextLine line = b.layout()->lineAt(0);
        const QPointF origin = b.layout()->position();
        return QPoint(int(origin.x() + line.x() - line.height() * 0.6),
                      int(origin.y() + line.y() + line.height() / 2)) -
               QPoint(area()->horizontalScrollBar()->value(), area()->verticalScrollBar()->value());
    };
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, markerPoint(0));
    EXPECT_EQ(text(), "- [x] milk\n- [x] eggs\n\n");
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, markerPoint(1));
    EXPECT_EQ(text(), "- [x] milk\n- [ ] eggs\n\n");
    // The same box again, now to untick it: the click is a toggle for new and loaded ticks alike.
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, markerPoint(0));
    EXPECT_EQ(text(), "- [ ] milk\n- [ ] eggs\n\n");
    // A click on the text only moves the cursor.
    const QPoint onText = markerPoint(0) + QPoint(60, 0);
    // Moving 60 pixels right from the marker lands on the word: with a line height of 20, 48
    // pixels past the start of the line.
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(text(), "- [ ] milk\n- [ ] eggs\n\n");
}

TEST_F(EntryMarkdownEditorTest, TypingWritesMarkdownAndNotifiesOncePerKey) {
    open(QString());
    area()->setFocus();
    notifications = 0;
    QTest::keyClicks(area(), QStringLiteral("Hi."));
    // A typed key changes the text and also moves the cursor, yet listeners may hear of it only
    // once.
    EXPECT_EQ(notifications, 3);
    // The writer escapes the full stop, so the stored text holds one backslash before it; the
    // doubled one is C++ notation.
    EXPECT_EQ(text(), "Hi\\.\n\n");
    // Enter under a heading starts a body line.
    select(0, 0);
    // With no selection, the heading applies to the line the cursor is in.
    editor->applyHeading(1);
    QTest::keyClick(area(), Qt::Key_End);
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("body"));
    EXPECT_EQ(text(), "# Hi\\.\nbody\n\n");
}

TEST_F(EntryMarkdownEditorTest, EnterContinuesListsWithAnOpenCheckbox) {
    open(QStringLiteral("- [x] done"));
    area()->setFocus();
    QTest::keyClick(area(), Qt::Key_End);
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("next"));
    // The new item starts unticked although the one above it is ticked.
    EXPECT_EQ(text(), "- [x] done\n- [ ] next\n\n");
    // Enter on an empty list line ends the list.
    QTest::keyClick(area(), Qt::Key_Return);
    // The first Enter made an empty item. This one turns that item into a plain paragraph instead
    // of adding another line, so "after" follows a single blank line.
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("after"));
    EXPECT_EQ(text(), "- [x] done\n- [ ] next\n\nafter\n\n");
}

TEST_F(EntryMarkdownEditorTest, TheToolbarScrollsSidewaysWhenNarrow) {
    open(QString());
    editor->resize(260, 320);
    test::pumpEvents(1);
    auto* left = editor->findChild<QToolButton*>(QStringLiteral("toolbarScrollLeft"));
    auto* right = editor->findChild<QToolButton*>(QStringLiteral("toolbarScrollRight"));
    ASSERT_TRUE(left && right);
    // The toolbar starts at its left end, so there is nothing to scroll back to and only the right
    // arrow shows.
    EXPECT_FALSE(left->isVisible());
    ASSERT_TRUE(right->isVisible());
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_GT(editor->toolbarScroller()->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(left->isVisible());
    editor->resize(700, 320);
    test::pumpEvents(1);
    EXPECT_FALSE(right->isVisible());
}

TEST_F(EntryMarkdownEditorTest, ADisabledEditorIgnoresClicksAndTyping) {
    open(QStringLiteral("fixed"), false);
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_FALSE(area()->hasFocus());
    QTest::keyClicks(area(), QStringLiteral("xyz"));
    EXPECT_EQ(text(), "fixed\n\n");
    // The cast relies on the Button values running from 0 to kButtonCount - 1 without gaps.
    for (int i = 0; i < EntryMarkdownEditor::kButtonCount; ++i)
        EXPECT_FALSE(editor->button(Button(i))->isEnabled()) << i;

    editor->setEditorEnabled(true);
    // The same point as before. That it now gives focus shows the earlier click was refused
    // because of the disabled state and not because it missed.
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(area()->hasFocus());
}

TEST_F(EntryMarkdownEditorTest, MovingOnlyTheCursorNotifies) {
    open(QStringLiteral("abc"));
    area()->setFocus();
    notifications = 0;
    QTest::keyClick(area(), Qt::Key_Right);
    // Listeners also hear of cursor moves that leave the text as it was.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(controller->selectionPosition(), 1);
}

TEST_F(EntryMarkdownEditorTest, ListensToTheControllerItIsGiven) {
    open(QStringLiteral("first"));
    EntryMarkdownEditorController other(QStringLiteral("second"));
    editor->setController(&other);
    // The view shows the controller's own document rather than a copy, so typing reaches the new
    // controller directly.
    EXPECT_EQ(area()->document(), other.document());
    int otherNotified = 0;
    other.addListener([&] { ++otherNotified; });
    area()->setFocus();
    QTest::keyClicks(area(), QStringLiteral("x"));
    // The cursor of the new document is at its start, so the "x" goes before "second". The first
    // controller must stay untouched.
    EXPECT_EQ(other.text(), "xsecond\n\n");
    EXPECT_EQ(otherNotified, 1);
    EXPECT_EQ(text(), "first\n\n");
}

// The controller alone.

// Everything the stored markdown carries survives the trip through the
// editor's document: reading `text` right after loading gives what the
// converter alone writes.
TEST(EntryMarkdownEditorControllerTest, TheDocumentCarriesEveryConstruct) {
    // A zero-width space stands for an extra empty line. Markdown treats several blank lines as
    // one break, so the empty paragraph between "a" and "b" would be lost without a character in
    // it.
    const QString zwsp(QChar(0x200B));
    // Each pair holds the Markdown loaded and the Markdown expected back. Where they differ, it is
    // by closing newlines, the escaped full stop after "end" or the zero-width space.
    const std::vector<std::pair<QString, QString>> cases = {
        {"# One\n## Two\n### Three\n##### Five\n", "# One\n## Two\n### Three\n##### Five\n"},
        {"- a\n    - b\n        - c\n- d", "- a\n    - b\n        - c\n- d\n\n"},
        {"1. a\n    - x\n2. b\n    1. y\n    2. z\n3. c",
         "1. a\n    - x\n2. b\n    1. y\n    2. z\n3. c\n\n"},
        {"- [ ] open\n- [x] done\n    - [ ] nested", "- [ ] open\n- [x] done\n    - [ ] nested\n\n"},
        {"> quoted\n> more\n\nafter", "> quoted\n> more\n\nafter\n\n"},
        {"```sh\nls -la *.txt\n\necho `x`\n```", "```sh\nls -la *.txt\n\necho `x`\n```\n"},
        {"_i_ **b** ~~s~~ `c` [l](https://x.org/a_b) **_both_**",
         "_i_ **b** ~~s~~ `c` [l](https://x.org/a_b) **_both_**\n\n"},
        {"![](pics/a.png)\n\n- - -\n\nend.", "![](pics/a.png)\n\n- - -\n\nend\\.\n\n"},
        {"- [ ] # Shop\n- [ ] Milk\n- [x] ! Eggs\n\n## Other\n- [ ] Soap",
         "- [ ] # Shop\n- [ ] Milk\n- [x] ! Eggs\n\n## Other\n- [ ] Soap\n\n"},
        {"- [x] ! # Paid bills", "- [x] ! # Paid bills\n"},
        {"a\n\n\n\nb", "a\n\n" + zwsp + "\n\nb\n\n"},
    };
    for (const auto& [stored, written] : cases) {
        EntryMarkdownEditorController c(stored);
        EXPECT_EQ(c.text().toStdString(), written.toStdString()) << stored.toStdString();
        c.setText(c.text()); // and a second load changes nothing
        EXPECT_EQ(c.text().toStdString(), written.toStdString()) << stored.toStdString();
    }
}

TEST(EntryMarkdownEditorControllerTest, WritingTheSameMarkdownChangesNothing) {
    EntryMarkdownEditorController c(QStringLiteral("# Title\n- [ ] # Shop\n- [ ] ! Milk\n"));
    int calls = 0;
    c.addListener([&] { ++calls; });
    QTextDocument* doc = c.document();
    // A new QTextCursor starts at position 0, so the title becomes "New Title". The edit gives the
    // document an undo step that a needless reload would wipe out.
    QTextCursor(doc).insertText(QStringLiteral("New "));
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(doc->isUndoAvailable());
    // Setting the text the controller already holds must be a no-op: no notification, and the undo
    // history stays.
    c.setText(c.text());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(doc->isUndoAvailable());
}

TEST(EntryMarkdownEditorControllerTest, WritingOtherMarkdownReplacesTheDocumentOnce) {
    EntryMarkdownEditorController c(QStringLiteral("old text"));
    QTextCursor(c.document()).insertText(QStringLiteral("very "));
    // In "very old text", 5 to 9 covers "old ". With an undo step and a selection in place, the
    // test can show that setText() clears both.
    c.setSelection(5, 9);
    int calls = 0;
    c.addListener([&] { ++calls; });
    c.setText(QStringLiteral("**new** text"));
    // Text, history and selection all change, but listeners get a single call for the lot.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.text(), QStringLiteral("**new** text\n\n"));
    EXPECT_FALSE(c.document()->isUndoAvailable());
    EXPECT_EQ(c.selectionAnchor(), 0);
    EXPECT_EQ(c.selectionPosition(), 0);
}

TEST(EntryMarkdownEditorControllerTest, ListenersChangedDuringANotificationCountFromTheNextOne) {
    EntryMarkdownEditorController c(QStringLiteral("x"));
    std::vector<std::string> calls;
    // Declared ahead of the listeners, which capture them by reference: third gets its value only
    // after the first lambda is written, but before any notification runs it.
    EntryMarkdownEditorController::ListenerId second = 0, third = 0;
    c.addListener([&] {
        calls.push_back("first");
        c.removeListener(third); // later in the copy: still called this time
        c.addListener([&] { calls.push_back("added"); });
    });
    second = c.addListener([&] {
        calls.push_back("second");
        c.removeListener(second); // itself
    });
    third = c.addListener([&] { calls.push_back("third"); });
    // The cursor moves from 0 to 1, which triggers the first round. It runs over a copy of the
    // list, so the removed "third" is still called and "added" has to wait.
    c.setSelection(1, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    calls.clear();
    c.setSelection(0, 0);
    // The first listener runs again here: it removes an id that is already gone, which must do no
    // harm, and adds one more "added", which again waits for the next round.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EntryMarkdownEditorControllerTest, DisposedControllerNotifiesNobody) {
    EntryMarkdownEditorController c(QStringLiteral("x"));
    int calls = 0;
    c.addListener([&] { ++calls; });
    c.dispose();
    // The document can still be edited after dispose(); only the notifications stop.
    QTextCursor(c.document()).insertText(QStringLiteral("y"));
    c.setSelection(1, 1);
    EXPECT_EQ(calls, 0);
}

// The content editor in both modes.

TEST(EntryContentEditorTest, PlainModeKeepsTheTextAsTyped) {
    EntryContentEditorController c(QStringLiteral("a *b* c"), false);
    EXPECT_FALSE(c.isRich());
    EXPECT_EQ(c.text(), QStringLiteral("a *b* c"));
    int calls = 0;
    c.addListener([&] { ++calls; });
    c.setText(QStringLiteral("a *b* c"));
    // As in rich mode, setting the same text again does not notify.
    EXPECT_EQ(calls, 0);
    c.setText(QStringLiteral("# other"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.text(), QStringLiteral("# other"));

    EntryContentEditorController rich(QStringLiteral("a *b* c"), true);
    // The same input goes through the Markdown converter here, so the emphasis comes back with
    // underscores and the paragraph with its closing newlines. Plain mode above does neither.
    EXPECT_EQ(rich.text(), QStringLiteral("a _b_ c\n\n"));
}

TEST(EntryContentEditorTest, AnEmptyPlainFieldShowsEightLinesAndTheHint) {
    QWidget window;
    EntryContentEditorController c(QString(), false);
    auto* view =
        new EntryContentEditor(&c, QStringLiteral("Body"), QStringLiteral("Write here"), true, &window);
    window.resize(500, 400);
    window.show();
    QPlainTextEdit* field = view->plainField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Write here"));
    const int lineHeight = QFontMetrics(field->font()).lineSpacing();
    EXPECT_GE(field->height(), 8 * lineHeight);
    // Leaves up to two lines' worth of room for frame and margins: with a line spacing of 20, the
    // height may be 160 to 199.
    EXPECT_LT(field->height(), 10 * lineHeight);
    EXPECT_EQ(view->markdownNote()->text(),
              QStringLiteral("Markdown supported: **bold**, lists, links, headings."));

    // It grows with its text.
    QTextCursor(c.plainDocument()).insertText(QString(QStringLiteral("line\n")).repeated(12));
    // Twelve times "line" with a newline makes 12 filled lines and an empty last one, so 13. No
    // events are processed in between, so the field must grow as soon as the text changes.
    EXPECT_GE(field->height(), 13 * lineHeight);

    view->setEditorEnabled(false);
    EXPECT_FALSE(field->isEnabled());
}

TEST(EntryContentEditorTest, MarkdownNoteInGerman) {
    QTranslator german;
    // Asserted so that a translation that fails to load shows up here and not as a wrong label
    // further down.
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/editor_de.qm")));
    QCoreApplication::installTranslator(&german);
    QWidget window;
    EntryContentEditorController c(QString(), false);
    auto* view = new EntryContentEditor(&c, QString(), QString(), true, &window);
    EXPECT_EQ(view->markdownNote()->text(),
              QString::fromUtf8("Markdown möglich: **fett**, Listen, Links, Überschriften."));
    QCoreApplication::removeTranslator(&german); // the view follows the language change
    // Qt posts the language change to the widgets, so the label is updated only once events are
    // processed. Removing the translator also keeps German out of the tests that follow.
    test::pumpEvents(1);
    EXPECT_EQ(view->markdownNote()->text(),
              QStringLiteral("Markdown supported: **bold**, lists, links, headings."));
}

TEST(EntryContentEditorTest, RichModeShowsTheRichEditor) {
    QWidget window;
    EntryContentEditorController c(QStringLiteral("text"), true);
    auto* view = new EntryContentEditor(&c, QStringLiteral("Body"), QStringLiteral("Hint"), false, &window);
    ASSERT_NE(view->richEditor(), nullptr);
    // Only the field for the current mode exists; the accessor for the other one returns null.
    EXPECT_EQ(view->plainField(), nullptr);
    // The rich editor works on the content controller's own Markdown controller, so edits in the
    // view and reads through the controller meet in one document.
    EXPECT_EQ(view->richEditor()->controller(), c.markdownController());
    EXPECT_FALSE(view->richEditor()->isEditorEnabled());
}

} // namespace
} // namespace velkaris
