/*
 * Exercises the whole to-do screen the way a user would, with clicks, key strokes and long presses
 * on cards over a real store. open() builds the screen and waits until it has left its loading
 * state; after an action, idle() waits for the cards' writes and settle() for emissions and
 * animations. Checks placed straight after a click look at what a card shows before its write
 * ends, and checks after idle() look at what was stored. The last test builds a single card
 * without the screen, so that a failing write can be watched on its own.
 */
#include "todo_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/private_session/private_pin_storage.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/todo/data/todo_completion_filter_notifier.h"
#include "features/todo/data/todo_entry_order_notifier.h"
#include "features/todo/presentation/inline_todo_add_field.h"
#include "features/todo/presentation/todo_checklist_row.h"
#include "features/todo/presentation/todo_count_chip.h"
#include "features/todo/presentation/todo_entry_card.h"
#include "features/todo/presentation/todo_progress_bar.h"
#include "features/todo/presentation/todo_reorder_button.h"
#include "features/todo/presentation/todo_screen.h"
#include "features/todo/presentation/todo_stats_header.h"
#include "shared/domain/capture_args.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Stands in for the PIN store: a PIN is always set, one value is accepted, and setting or clearing
// changes nothing, so the tests share no PIN state.
struct OnePinStorage : PrivatePinStorage {
    QCoro::Task<bool> hasPin() override { co_return true; }
    QCoro::Task<> setPin(QString) override { co_return; }
    QCoro::Task<bool> verifyPin(QString value) override { co_return value == QStringLiteral("1357"); }
    QCoro::Task<> clearPin() override { co_return; }
};

class TodoScreenTest : public TodoTest {
protected:
    // The replacement is in place before any test builds its screen, so the PIN prompt works
    // against the fake.
    void SetUp() override {
        TodoTest::SetUp();
        m_container.overrideWithValue<PrivatePinStorage>(privatePinStorageProvider,
                                                         std::make_shared<OnePinStorage>());
    }
    // The screen is destroyed before the language is switched back. Without that switch, a test
    // ending in German would change the texts the next one reads.
    void TearDown() override {
        m_screen.reset();
        AppTranslations::apply("en");
    }
    TodoScreen& open(QSize size = {900, 1400}) {
        m_screen = std::make_unique<TodoScreen>(m_container);
        m_screen->resize(size);
        m_screen->show();
        // EXPECT is used because the function returns a value, and the ASSERT macros work only in
        // functions returning void.
        EXPECT_TRUE(waitUntil([&] { return m_screen->state() != TodoScreen::State::loading; }));
        settle();
        return *m_screen;
    }
    // Waits for the store's emissions and the card animations.
    void settle(int ms = 260) { pumpEvents(ms); }
    TodoEntryCard* card(std::int64_t id) { return m_screen->card(id); }
    // Busy cards are searched among all cards, hidden ones included, since a card can leave the
    // view while its write runs.
    bool busy() {
        for (auto* c : m_screen->cards())
            if (c->isBusy())
                return true;
        return false;
    }
    // The end of the writes is not the end of the visible change, so the animations get their time
    // afterwards. As in any helper, the ASSERT does not stop the calling test.
    void idle() {
        ASSERT_TRUE(waitUntil([&] { return !busy(); }));
        settle();
    }
    // cards() also holds cards hidden by the filter or the focus, so the visible flag decides. The
    // result keeps the display order.
    std::vector<std::int64_t> shownIds() {
        std::vector<std::int64_t> out;
        for (auto* c : m_screen->cards())
            if (c->inputs().visible)
                out.push_back(c->entryId());
        return out;
    }
    // A row that is folding away is still in rows() until the animation ends; leaving out the
    // pending removals gives the list as the user will see it.
    QStringList rowTexts(TodoEntryCard* c) {
        QStringList out;
        for (auto* r : c->rows())
            if (!c->pendingRemovals().count(r->item().lineIndex))
                out << r->item().text;
        return out;
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    void chooseFilter(TodoCompletionFilter f) {
        click(m_screen->statsHeader()->segment(f));
        settle();
    }

    std::unique_ptr<TodoScreen> m_screen;
};

TEST_F(TodoScreenTest, EmptyListInBothLanguagesAndTheNewEntryButton) {
    auto router = m_container.read(appRouterProvider);
    // Gives the router a known location, so that the later change to the capture page can come
    // only from the button.
    router->go("/");
    auto& screen = open();
    EXPECT_EQ(screen.state(), TodoScreen::State::empty);
    EXPECT_EQ(screen.title()->title(), "ToDo list");
    EXPECT_EQ(screen.addButton()->toolTip(), "New TODO entry");
    EXPECT_EQ(screen.messageLabel()->text(), "No TODO entries yet. Create one with the + button.");
    EXPECT_FALSE(screen.statsHeader()->isVisible()) << "no summary without entries";

    // The open screen has to change its texts in place; it is not built again for the second
    // language.
    AppTranslations::apply("de");
    pumpEvents(0);
    EXPECT_EQ(screen.title()->title(), QString::fromUtf8("ToDo-Liste"));
    EXPECT_EQ(screen.addButton()->toolTip(), "Neuer TODO-Eintrag");
    EXPECT_EQ(screen.messageLabel()->text(),
              QString::fromUtf8("Noch keine TODO-Einträge. Mit + einen anlegen."));

    click(screen.addButton());
    EXPECT_EQ(router->location(), "/capture");
    CaptureArgs expected;
    expected.content = QStringLiteral("- [ ] ");
    expected.tagsText = QStringLiteral("TODO");
    // The match is dereferenced below, so the test must stop here if there is none.
    ASSERT_TRUE(router->currentMatch().has_value());
    // The route itself fills in its defaults: no files, link enrichment not skipped.
    expected.sharedFiles.emplace();
    expected.skipLinkEnrichment = false;
    EXPECT_EQ(router->currentMatch()->captureArgs, expected) << "content and tag text, nothing else set";
}

TEST_F(TodoScreenTest, TheRouteShowsTheScreenAndTheBackButtonReturns) {
    RouterView view;
    auto router = m_container.read(appRouterProvider);
    router->attach(&view);
    router->go("/");
    // The list is pushed on top of the start page, which gives the back action a page to return
    // to.
    router->push("/todo");
    ASSERT_NE(qobject_cast<TodoScreen*>(router->currentPage()), nullptr);
    click(qobject_cast<TodoScreen*>(router->currentPage())->backAction());
    EXPECT_EQ(router->location(), "/");
}

TEST_F(TodoScreenTest, SummaryCountsAndFilterSegmentsInBothLanguages) {
    addTodo("just notes", QString("Notes"));
    auto& screen = open();
    ASSERT_EQ(screen.state(), TodoScreen::State::list);
    EXPECT_EQ(screen.statsHeader()->countsText(), QString::fromUtf8("1 list · 0 tasks · 0 open · 0 done"));
    // Without any tasks there is no ratio to show, so the bar has no definite value.
    EXPECT_TRUE(screen.statsHeader()->progressBar()->isIndeterminate());

    // The ticked heading and a are done and b is open, which makes three tasks and a bar at 2/3.
    // The entry with notes adds a list but no tasks.
    addTodo("- [x] # Week\n- [x] a\n- [ ] b");
    settle();
    EXPECT_EQ(screen.statsHeader()->countsText(), QString::fromUtf8("2 lists · 3 tasks · 1 open · 2 done"));
    EXPECT_DOUBLE_EQ(*screen.statsHeader()->progressBar()->value(), 2.0 / 3.0);
    AppTranslations::apply("de");
    pumpEvents(0);
    EXPECT_EQ(screen.statsHeader()->countsText(),
              QString::fromUtf8("2 Listen · 3 Aufgaben · 1 offen · 2 erledigt"));
    QStringList names;
    for (auto f : {TodoCompletionFilter::all, TodoCompletionFilter::openFirst, TodoCompletionFilter::open,
                   TodoCompletionFilter::done})
        names << screen.statsHeader()->segment(f)->text();
    EXPECT_EQ(names, QStringList({"Alle", QString::fromUtf8("Offen↑"), "Offen", "Erledigt"}));

    // The filter starts at all, so beginning with done and ending with all makes every step a real
    // change.
    const struct {
        TodoCompletionFilter filter;
        const char* stored;
    } segments[] = {{TodoCompletionFilter::done, "done"},
                    {TodoCompletionFilter::openFirst, "openFirst"},
                    {TodoCompletionFilter::open, "open"},
                    {TodoCompletionFilter::all, "all"}};
    for (const auto& s : segments) {
        chooseFilter(s.filter);
        EXPECT_EQ(m_prefs->getString("todo_completion_filter"), QString(s.stored));
        EXPECT_TRUE(screen.statsHeader()->segment(s.filter)->isChecked());
    }
}

TEST_F(TodoScreenTest, UnderOpenATickedRowFoldsAwayAndTheCardStaysUntilTheFilterChanges) {
    // Written before open(), because the filter notifier takes its value from the store when it is
    // built.
    m_prefs->setString("todo_completion_filter", "open");
    const auto id = addTodo("- [ ] milk\n- [x] eggs\n- [ ] bread", QString("Shop"));
    const auto done = addTodo("- [x] all done");
    auto& screen = open();
    EXPECT_EQ(shownIds(), std::vector<std::int64_t>{id}) << "the finished list does not match Open";
    auto* c = card(id);
    EXPECT_EQ(rowTexts(c), QStringList({"milk", "bread"}));

    click(c->rowFor(0));
    EXPECT_EQ(c->pendingRemovals().count(0), 1u) << "the row starts folding at once";
    // The already ticked eggs row is hidden under this filter but still counts, so milk makes it
    // two of three.
    EXPECT_EQ(c->countChip()->label(), "2/3") << "the count follows the tick in the same frame";
    idle();
    EXPECT_EQ(contentOf(id), "- [x] milk\n- [x] eggs\n- [ ] bread");
    click(c->rowFor(2));
    idle();
    EXPECT_TRUE(c->visibleItems().empty());
    EXPECT_TRUE(c->emptyText()->isVisible());
    EXPECT_EQ(c->emptyText()->text(), "No tasks match this filter.");
    EXPECT_EQ(shownIds(), std::vector<std::int64_t>{id}) << "a card that matched once stays";
    EXPECT_EQ(c->progressBar()->barColor(), QColor::fromRgba(0xFFB07D12)) << "every item ticked";
    EXPECT_FALSE(screen.noMatchOverlay()->isVisible());

    // Leaving the filter and coming back makes the cards match afresh, so the finished one is now
    // hidden as well.
    chooseFilter(TodoCompletionFilter::all);
    chooseFilter(TodoCompletionFilter::open);
    EXPECT_TRUE(shownIds().empty());
    EXPECT_TRUE(screen.noMatchOverlay()->isVisible());
    EXPECT_EQ(screen.noMatchOverlay()->text(), "No tasks match this filter.");
    // The overlay lies above the list, so it has to let mouse input through.
    EXPECT_TRUE(screen.noMatchOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    (void)done;
}

TEST_F(TodoScreenTest, OpenFirstDropsATickedRowBelowTheOpenOnesAndAllKeepsItsPlace) {
    const auto id = addTodo("- [ ] a\n- [ ] b\n- [ ] c");
    auto& screen = open();
    auto* c = card(id);
    click(c->rowFor(0));
    idle();
    EXPECT_EQ(rowTexts(c), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(c->rowFor(0)->item().checked);

    chooseFilter(TodoCompletionFilter::openFirst);
    // The row ticked last lands directly below the open ones and above the earlier ticked a, which
    // is why b precedes a although it comes later in the text.
    click(c->rowFor(1));
    EXPECT_EQ(rowTexts(c), QStringList({"c", "b", "a"}))
        << "moved below the open rows at once, before the write";
    idle();
    EXPECT_EQ(contentOf(id), "- [x] a\n- [x] b\n- [ ] c");
    (void)screen;
}

TEST_F(TodoScreenTest, AHeadingTicksItsBlockAndALongPressMarksPriority) {
    const auto id = addTodo("# Errands\n- [ ] post\n- [ ] bank\n# Later\n- [ ] call");
    open();
    auto* c = card(id);
    click(c->rowFor(0));
    EXPECT_TRUE(c->rowFor(1)->item().checked) << "the whole block shows ticked at once";
    EXPECT_TRUE(c->rowFor(2)->item().checked);
    EXPECT_FALSE(c->rowFor(4)->item().checked);
    idle();
    // The ticked heading gains a checkbox in the text, while "# Later" was not touched and stays a
    // plain heading.
    EXPECT_EQ(contentOf(id), "- [x] # Errands\n- [x] post\n- [x] bank\n# Later\n- [ ] call");

    // The button is held past the long-press threshold before the release, since a shorter press
    // would tick the row.
    QTest::mousePress(c->rowFor(4), Qt::LeftButton, {}, QPoint(60, 10));
    pumpEvents(TodoChecklistRow::kLongPressMs + 80);
    QTest::mouseRelease(c->rowFor(4), Qt::LeftButton, {}, QPoint(60, 10));
    idle();
    EXPECT_EQ(contentOf(id), "- [x] # Errands\n- [x] post\n- [x] bank\n# Later\n- [ ] ! call");
    EXPECT_TRUE(c->rowFor(4)->showsPriority());
}

TEST_F(TodoScreenTest, TheAddFieldAppendsABlockHeadingAndKeepsTheFocus) {
    const auto id = addTodo("- [ ] a");
    open();
    auto* c = card(id);
    QLineEdit* field = c->addField()->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, "# Errands");
    QTest::keyClick(field, Qt::Key_Return);
    idle();
    // The entry had no final newline, so one is added before the new line and one after it. The
    // typed # makes the new task a heading.
    EXPECT_EQ(contentOf(id), "- [ ] a\n- [ ] # Errands\n");
    // After a successful save the field is empty and still focused, ready for the next task.
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(c->rows().last()->item().isBlockHeader);

    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    // Gives a wrongly started write the chance to show up before the check.
    pumpEvents(20);
    EXPECT_FALSE(c->isBusy()) << "a blank text does nothing";
}

// The entries are created a second apart, so the full display order is d, x, b, a, and x drops out
// of view under Open.
TEST_F(TodoScreenTest, FocusShowsOneCardAndMovesStoreTheWholeDisplayedOrder) {
    const auto a = addTodo("- [ ] a", QString("A"));
    const auto b = addTodo("- [ ] b", QString("B"));
    const auto x = addTodo("- [x] x", QString("X"));
    const auto d = addTodo("- [ ] d", QString("D"));
    m_prefs->setString("todo_completion_filter", "open");
    auto& screen = open();
    // Newest first; the finished list is hidden under Open.
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{d, b, a}));
    // Collects whether the button is shown and whether up, down and to-end are enabled.
    // isVisibleTo() asks about the button relative to its card, so it also gives an answer for a
    // card that is itself hidden.
    auto moves = [&](std::int64_t id) {
        auto* r = card(id)->reorderButton();
        return std::tuple(r->isVisibleTo(card(id)), r->moveUpAction()->isEnabled(),
                          r->moveDownAction()->isEnabled(), r->moveToEndAction()->isEnabled());
    };
    // The first visible card cannot move up, and the last can move neither down nor to the end.
    EXPECT_EQ(moves(d), std::tuple(true, false, true, true));
    EXPECT_EQ(moves(b), std::tuple(true, true, true, true));
    EXPECT_EQ(moves(a), std::tuple(true, true, false, false));
    EXPECT_FALSE(card(x)->reorderButton()->isVisibleTo(card(x)));

    // Moving up jumps over nothing here; moving d down lands after b; the
    // stored order holds every displayed id, the hidden one included.
    card(a)->reorderButton()->moveUpAction()->trigger();
    settle();
    // From d, x, b, a the card a moves before its visible neighbour b. The hidden x keeps its
    // place after d, so it has a sensible position when the filter changes.
    EXPECT_EQ(m_prefs->getStringList("todo_entry_order"),
              QStringList({QString::number(d), QString::number(x), QString::number(a), QString::number(b)}));
    card(d)->reorderButton()->moveToEndAction()->trigger();
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{a, b, d}));

    // The first tap on a header narrows the view to that card, and a second tap on the same card
    // brings the others back.
    card(b)->tapHeader();
    settle();
    EXPECT_EQ(shownIds(), std::vector<std::int64_t>{b});
    EXPECT_EQ(screen.focusedEntryId(), b);
    EXPECT_EQ(moves(b), std::tuple(true, true, true, true))
        << "moves follow the visible cards, not the focus";
    card(b)->tapHeader();
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{a, b, d}));

    // A focused card that leaves the list leaves the others shown; a filter change clears the focus.
    card(a)->tapHeader();
    settle();
    // Trashing removes the focused card from the list. The focus must not leave an empty screen
    // behind, so b and d appear again.
    syncWait(repo().moveToTrash(a));
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{b, d}));
    card(b)->tapHeader();
    settle();
    chooseFilter(TodoCompletionFilter::all);
    EXPECT_FALSE(screen.focusedEntryId().has_value());
    // The three are x, b and d: the finished list is visible under all, and a is in the trash.
    EXPECT_EQ(shownIds().size(), 3u);
}

TEST_F(TodoScreenTest, ACollapsedCardOpensAndFocusesOnAHeaderTap) {
    const auto id = addTodo("- [x] a\n- [x] b", QString("Done list"));
    addTodo("- [ ] other");
    open();
    auto* c = card(id);
    EXPECT_FALSE(c->isExpanded()) << "all visible items ticked: starts shut";
    EXPECT_FALSE(c->body()->isVisible());
    EXPECT_TRUE(c->countChip()->isMuted());
    // One tap both opens the shut card and focuses it; the checks below cover the two effects
    // together.
    click(c->titleArea());
    settle();
    EXPECT_TRUE(c->isExpanded());
    EXPECT_TRUE(c->body()->isVisible());
    EXPECT_EQ(m_screen->focusedEntryId(), id);
    EXPECT_EQ(c->expandButton()->toolTip(), "Collapse list");

    auto router = m_container.read(appRouterProvider);
    // The router is placed on the list first, so a depth of 2 means the list lies beneath the
    // opened entry.
    router->go("/todo");
    click(c->openButton());
    EXPECT_EQ(router->location(), QString("/entry?id=%1").arg(id));
    EXPECT_EQ(router->depth(), 2) << "the entry opens on top of the list";
}

TEST_F(TodoScreenTest, ALockedPrivateCardShowsNothingUntilThePinIsGiven) {
    const auto id = addTodo("- [ ] secret", QString("Bank"), {"TODO", "PRIVATE"});
    addTodo("- [ ] other");
    auto& screen = open();
    auto* c = card(id);
    // While locked, the card replaces its title and hides count, progress and body, yet the
    // summary above the cards still includes its task.
    EXPECT_EQ(c->titleText(), "Private entry");
    EXPECT_FALSE(c->countChip()->isVisibleTo(c));
    EXPECT_FALSE(c->progressBar()->isVisibleTo(c));
    EXPECT_FALSE(c->body()->isVisibleTo(c));
    EXPECT_FALSE(c->expandButton()->isEnabled());
    EXPECT_TRUE(c->privateBadge()->isVisibleTo(c));
    EXPECT_EQ(screen.statsHeader()->countsText(), QString::fromUtf8("2 lists · 2 tasks · 2 open · 0 done"));

    click(c->titleArea());
    // The dialog may not be up directly after the click, so the wait below looks it up again on
    // each poll and stores it in this variable for later use.
    auto* dialog = qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(waitUntil(
        [&] { return (dialog = qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget())); }));
    // Rejecting stands for the user cancelling the prompt.
    dialog->reject();
    settle();
    EXPECT_TRUE(c->isLocked()) << "a cancelled prompt leaves the card locked";
    EXPECT_FALSE(screen.focusedEntryId().has_value());

    click(c->titleArea());
    ASSERT_TRUE(waitUntil(
        [&] { return (dialog = qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget())); }));
    // This is the value the fake PIN storage accepts.
    QTest::keyClicks(dialog->pinField(), "1357");
    QTest::keyClick(dialog->pinField(), Qt::Key_Return);
    // The focus is set once the PIN has been accepted, so waiting for it covers the asynchronous
    // check as well.
    ASSERT_TRUE(waitUntil([&] { return screen.focusedEntryId() == id; }));
    settle();
    EXPECT_EQ(c->titleText(), "Bank");
    EXPECT_TRUE(c->body()->isVisible());
    EXPECT_EQ(shownIds(), std::vector<std::int64_t>{id});
}

TEST_F(TodoScreenTest, ACardTakesTheStoredContentOnceItsWriteHasLanded) {
    const auto id = addTodo("- [ ] a\n- [ ] b");
    open();
    auto* c = card(id);
    click(c->rowFor(0));
    // Another writer changes the same entry in the same burst: the list
    // re-runs once and never shows the card's own content.
    auto other = repo().updateEntry(id, "- [ ] a\n- [ ] b\n- [ ] c", std::nullopt, QString(), {"TODO"});
    // Awaited without letting the card finish first, so both writes fall into one burst. The other
    // writer's text is what remains stored.
    syncWait(std::move(other));
    idle();
    // The card shows its own text while its write runs and must drop it afterwards, or it would go
    // on hiding the stored content.
    EXPECT_FALSE(c->optimisticContent().has_value());
    EXPECT_EQ(rowTexts(c), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(c->rowFor(0)->item().checked) << "the other writer's content is shown";
    click(c->rowFor(2));
    idle();
    EXPECT_EQ(contentOf(id), "- [ ] a\n- [ ] b\n- [x] c") << "the next tick builds on the stored content";
}

TEST_F(TodoScreenTest, AWriteThatEndsAfterTheScreenClosedChangesNothing) {
    const auto id = addTodo("- [ ] a");
    open();
    click(card(id)->rowFor(0));
    // Destroys the card while its write is under way. Whatever runs on completion must then not
    // touch the card.
    m_screen.reset();
    // Waits longer than a fold takes, so that late timers and completions have their turn before
    // the test ends.
    pumpEvents(TodoEntryCard::kFoldMs + 100);
    EXPECT_EQ(contentOf(id), "- [x] a") << "the write itself is not cancelled";
}

TEST_F(TodoScreenTest, AFailedWriteRestoresTheRowsAndKeepsTheTypedTask) {
    const auto id = addTodo("- [ ] a\n- [ ] b");
    // A card over an entry that is deleted while it is shown.
    TodoCardInputs in;
    // The inputs are filled by hand. With no screen around it, the card is not taken away when its
    // entry is deleted.
    in.entry = stored(id);
    in.filter = TodoCompletionFilter::open;
    TodoEntryCard c(m_container, in, [] {});
    c.resize(600, 400);
    c.show();
    pumpEvents(0);
    // Makes the writes that follow fail, while the card keeps the rows it was built with.
    syncWait(repo().deleteEntry(id));
    const int warnings = unsavedWarnings();

    click(c.rowFor(0));
    EXPECT_EQ(c.pendingRemovals().count(0), 1u);
    click(c.rowFor(1)); // ignored while the write runs
    ASSERT_TRUE(waitUntil([&] { return !c.isBusy(); }));
    EXPECT_TRUE(c.pendingRemovals().empty());
    // Asserted because the next line indexes the first item.
    ASSERT_EQ(c.visibleItems().size(), 2u);
    EXPECT_FALSE(c.visibleItems()[0].checked);
    EXPECT_FALSE(c.optimisticContent().has_value());
    EXPECT_EQ(c.countChip()->label(), "0/2");
    // Runs past the fold time. A fold left running after the failure would remove the row only
    // now, so checking earlier would miss it.
    pumpEvents(TodoEntryCard::kFoldMs + 60);
    EXPECT_EQ(c.visibleItems().size(), 2u) << "the row that had started to fold stays";

    QLineEdit* field = c.addField()->lineEdit();
    QTest::keyClicks(field, "call bank");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !c.isBusy(); }));
    // Lets queued events run before the text is read, since a late clearing of the field would
    // lose what was typed.
    pumpEvents(10);
    EXPECT_EQ(field->text(), "call bank") << "the text survives a failed save";
    EXPECT_EQ(c.visibleItems().size(), 2u);
    // One warning comes from the failed tick and one from the failed add; the ignored tap started
    // no write and logged nothing.
    EXPECT_EQ(unsavedWarnings(), warnings + 2);

    // The next tap works again (the second write fails the same way and springs back too).
    click(c.rowFor(1));
    // Being busy shows that the tap was accepted, unlike the one on this same row during the first
    // write.
    EXPECT_TRUE(c.isBusy());
    ASSERT_TRUE(waitUntil([&] { return !c.isBusy(); }));
}

} // namespace
