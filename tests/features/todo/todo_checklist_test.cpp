/*
 * Runs one checklist widget over a stored entry with simulated mouse input, checking both what the
 * rows show at once and what text ends up in the store. open() reads the entry and shows the
 * widget; a test then taps or long-presses a row, calls settle() until the widget is no longer
 * busy, and reads the entry back by id. The contents the widget hands to its callback collect in
 * m_handed, so its size tells how many saves went through. Rows are looked up afresh for each step
 * instead of being kept as pointers.
 */
#include "todo_fixture.h"

#include "features/todo/presentation/todo_checklist_row.h"
#include "features/todo/presentation/todo_entry_checklist.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class TodoChecklistTest : public TodoTest {
protected:
    // A second call replaces m_list and destroys the earlier widget, so references and row
    // pointers taken from it must not be used afterwards.
    TodoEntryChecklist& open(std::int64_t id, bool readOnly = false) {
        m_list = std::make_unique<TodoEntryChecklist>(m_container, stored(id), readOnly,
                                                      [this](const QString& c) { m_handed << c; });
        m_list->resize(500, 400);
        m_list->show();
        pumpEvents(0);
        return *m_list;
    }
    // value() yields null for an index out of range, so a test that is unsure of the row count has
    // to assert it first.
    TodoChecklistRow* row(int i) { return m_list->rows().value(i); }
    void click(TodoChecklistRow* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(60, 10)); }
    // The button is held 80 ms beyond the long-press threshold, so the release comes after the
    // press has already counted as long.
    void longPress(TodoChecklistRow* r) {
        QTest::mousePress(r, Qt::LeftButton, {}, QPoint(60, 10));
        pumpEvents(TodoChecklistRow::kLongPressMs + 80);
        QTest::mouseRelease(r, Qt::LeftButton, {}, QPoint(60, 10));
    }
    // A failing ASSERT leaves just this helper, not the calling test, so a timeout is followed by
    // the caller's own expectations.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !m_list->isBusy(); }));
    }

    std::unique_ptr<TodoEntryChecklist> m_list;
    QStringList m_handed;
};

TEST_F(TodoChecklistTest, WithoutItemsShowsTheRawTextOrADash) {
    // The first text has no items and keeps its final newline. The second holds a space, a newline
    // and a no-break space, which together count as blank and give the dash.
    for (auto [content, shown] : {std::pair<const char*, const char*>{"Milk and bread\n", "Milk and bread\n"},
                                  {" \n\u00A0", "\u2014"}}) {
        open(addTodo(QString::fromUtf8(content)));
        EXPECT_TRUE(m_list->rows().isEmpty());
        EXPECT_TRUE(m_list->plainText()->isVisible());
        EXPECT_EQ(m_list->plainText()->text(), QString::fromUtf8(shown));
    }
}

TEST_F(TodoChecklistTest, ATickRewritesOneLineAndKeepsTheRestOfTheEntry) {
    AddEntryOptions o;
    // Metadata, source, title and a second tag are set so that the checks below can show a content
    // rewrite carrying them along.
    o.metadata = "kind=list";
    o.source = "https://example.org/";
    const auto id = addTodo("# Errands\n- [ ] milk\nnote\n- [ ] bread", QString("Week"), {"TODO", "HOME"}, o);
    auto& list = open(id);
    ASSERT_EQ(list.rows().size(), 3);
    click(row(2));
    EXPECT_TRUE(list.isBusy()) << "the tick shows before it is saved";
    EXPECT_TRUE(row(2)->item().checked);
    EXPECT_TRUE(row(0)->isRowDisabled());
    settle();
    const EntryWithTags after = stored(id);
    EXPECT_EQ(after.entry.content, "# Errands\n- [ ] milk\nnote\n- [x] bread");
    EXPECT_EQ(after.entry.title, QString("Week"));
    EXPECT_EQ(after.entry.metadata, "kind=list");
    EXPECT_EQ(after.entry.source, "https://example.org/");
    EXPECT_THAT(after.tags, ::testing::UnorderedElementsAre("HOME", "TODO"));
    EXPECT_EQ(m_handed, QStringList({"# Errands\n- [ ] milk\nnote\n- [x] bread"}));

    // A plain heading ticks its block and is written back as a checkbox heading, in one write.
    click(row(0));
    settle();
    EXPECT_EQ(contentOf(id), "- [x] # Errands\n- [x] milk\nnote\n- [x] bread");
    EXPECT_EQ(m_handed.size(), 2);
    // Unticking the heading also clears bread, which had first been ticked on its own, and the
    // heading keeps its checkbox form.
    click(row(0));
    settle();
    EXPECT_EQ(contentOf(id), "- [ ] # Errands\n- [ ] milk\nnote\n- [ ] bread");
}

TEST_F(TodoChecklistTest, ALongPressMarksOnlyOpenTasks) {
    const auto id = addTodo("- [ ] call\n- [x] paid");
    auto& list = open(id);
    longPress(row(0));
    settle();
    EXPECT_EQ(contentOf(id), "- [ ] ! call\n- [x] paid");
    EXPECT_TRUE(row(0)->showsPriority());
    longPress(row(1));
    settle();
    longPress(row(0));
    settle();
    EXPECT_EQ(contentOf(id), "- [ ] call\n- [x] paid")
        << "the checked task kept its state, the mark went away";
    // Three long presses gave two saves: the one on the checked task wrote nothing.
    EXPECT_EQ(m_handed.size(), 2);
    (void)list;
}

TEST_F(TodoChecklistTest, TheProvenViewIsInert) {
    const auto id = addTodo("- [ ] a");
    auto& list = open(id, true);
    EXPECT_TRUE(row(0)->isRowDisabled());
    click(row(0));
    longPress(row(0));
    EXPECT_FALSE(list.isBusy());
    // Leaves time for a stray write to land before the content is read back.
    pumpEvents(20);
    EXPECT_EQ(contentOf(id), "- [ ] a");
}

TEST_F(TodoChecklistTest, AFailedWriteSpringsBackAndTheNextTapWorks) {
    const auto id = addTodo("- [ ] a\n- [ ] b");
    auto& list = open(id);
    // With the entry gone the next write must fail, while the widget still holds its rows and
    // content.
    syncWait(repo().deleteEntry(id));
    // The log is shared by the whole process, so the test compares against a count taken
    // beforehand.
    const int warnings = unsavedWarnings();
    click(row(0));
    click(row(1)); // ignored: a write is in flight
    settle();
    EXPECT_FALSE(row(0)->item().checked) << "the box springs back";
    EXPECT_FALSE(row(1)->item().checked);
    EXPECT_EQ(list.content(), "- [ ] a\n- [ ] b");
    EXPECT_TRUE(m_handed.isEmpty());
    EXPECT_EQ(unsavedWarnings(), warnings + 1) << "the failure is logged, not shown";

    // The same rows over a living entry: the next tap saves.
    const auto again = addTodo("- [ ] a\n- [ ] b");
    // The text is the same but the id is new, so this also shows that later writes go to the entry
    // set last.
    list.setEntry(stored(again));
    click(row(1));
    settle();
    EXPECT_EQ(contentOf(again), "- [ ] a\n- [x] b");
}

TEST_F(TodoChecklistTest, TheHostsEntryReplacesTheContentOnlyWhenItDiffers) {
    const auto id = addTodo("- [ ] a");
    auto& list = open(id);
    click(row(0));
    settle();
    // The host hands over its older copy of the same entry: what was written stays.
    EntryWithTags old = stored(id);
    // Winds the copy back to the text given to open(), which the widget has since moved on from.
    old.entry.content = "- [ ] a";
    list.setEntry(old);
    EXPECT_TRUE(row(0)->item().checked) << "the same entry with the content the checklist started from";
    old.entry.content = "- [ ] a\n- [ ] b";
    list.setEntry(old);
    EXPECT_EQ(list.rows().size(), 2);
}

} // namespace
