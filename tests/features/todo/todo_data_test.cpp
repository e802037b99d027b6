/*
 * Checks the data side of the to-do lists: the preference-backed notifiers, the provider of
 * entries and the statistics. The preference tests seed or inspect a PreferenceStore and read the
 * notifiers through a container, which builds them from that store. The entry test writes through
 * the repository and waits for the provider to deliver its first value. The statistics are
 * computed by a plain function from hand-built entries, so that test needs no fixture.
 */
#include "todo_fixture.h"

#include "features/todo/data/todo_completion_filter_notifier.h"
#include "features/todo/data/todo_entry_order_notifier.h"
#include "features/todo/data/todo_providers.h"
#include "features/todo/domain/todo_stats.h"

using namespace velkaris;
using namespace velkaris::test;

namespace {

using TodoData = TodoTest;

TEST_F(TodoData, PreferencesReadOnceWithTheirDefaultsAndBadValues) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> seed;
        TodoOrder order;
        TodoCompletionFilter filter;
        bool enabled;
        int warnings;
    };
    // In the stored order "x" is dropped without a warning, while 5, 3 and -2 keep their sequence.
    // An unknown filter name also falls back quietly, whereas each of the three values of a wrong
    // type logs one warning.
    const Case cases[] = {
        {"missing", [](PreferenceStore&) {}, {}, TodoCompletionFilter::all, false, 0},
        {"stored",
         [](PreferenceStore& p) {
             p.setStringList("todo_entry_order", {"5", "x", "3", "-2"});
             p.setString("todo_completion_filter", "openFirst");
             p.setBool("todo_list_enabled", true);
         },
         {5, 3, -2},
         TodoCompletionFilter::openFirst,
         true,
         0},
        {"another spelling",
         [](PreferenceStore& p) { p.setString("todo_completion_filter", "Done"); },
         {},
         TodoCompletionFilter::all,
         false,
         0},
        // Values of another type read as the default and are logged.
        {"wrong types",
         [](PreferenceStore& p) {
             p.setString("todo_entry_order", "5,3");
             p.setBool("todo_completion_filter", true);
             p.setString("todo_list_enabled", "true");
         },
         {},
         TodoCompletionFilter::all,
         false,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own store and container: a notifier reads the store when it is built
        // and would otherwise carry the previous case's state over.
        auto prefs = std::make_shared<PreferenceStore>();
        c.seed(*prefs);
        ProviderContainer container;
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        // Taken before the first read, because reading a provider builds its notifier and that is
        // when the warnings are logged.
        const int before = warningsTagged("Todo");
        EXPECT_EQ(container.read(todoEntryOrderProvider)->state(), c.order);
        EXPECT_EQ(container.read(todoCompletionFilterProvider)->state(), c.filter);
        EXPECT_EQ(container.read(todoListEnabledProvider)->state(), c.enabled);
        EXPECT_EQ(warningsTagged("Todo") - before, c.warnings);
    }
}

TEST_F(TodoData, SettersTakeTheValueAtOnceAndStoreIt) {
    auto order = m_container.read(todoEntryOrderProvider);
    auto filter = m_container.read(todoCompletionFilterProvider);
    int orderChanges = 0;
    QObject::connect(order.get(), &NotifierBase::changed, [&] { ++orderChanges; });
    // The task is held instead of being waited for here, so the state can be checked before
    // syncWait() finishes it.
    auto task = order->setOrder({12, 3});
    EXPECT_EQ(order->state(), (TodoOrder{12, 3})) << "the state changes before the write completes";
    EXPECT_TRUE(syncWait(std::move(task)));
    EXPECT_EQ(m_prefs->getStringList("todo_entry_order"), QStringList({"12", "3"}));
    // One signal covers the whole operation; completing the write does not raise another.
    EXPECT_EQ(orderChanges, 1);

    EXPECT_TRUE(syncWait(filter->setFilter(TodoCompletionFilter::done)));
    EXPECT_EQ(filter->state(), TodoCompletionFilter::done);
    EXPECT_EQ(m_prefs->getString("todo_completion_filter"), QString("done"));
    // The notifiers keep what they hold; the store is read only when built.
    m_prefs->setString("todo_completion_filter", "open");
    EXPECT_EQ(m_container.read(todoCompletionFilterProvider)->state(), TodoCompletionFilter::done);
}

TEST_F(TodoData, TodoEntriesAreTheExactTagNotTrashedNewestFirst) {
    // addTodo() moves the clock on by a second before each entry, which gives distinct creation
    // times and makes newest-first a definite order.
    const auto older = addTodo("- [ ] a");
    add("- [ ] b", {"TODOS"});
    add("- [ ] c", {"TO DO"});
    const auto trashed = addTodo("- [ ] d", std::nullopt, {"TODO", "TRASH"});
    const auto newer = addTodo("- [ ] e", std::nullopt, {"work", "todo"}); // normalised to TODO when stored
    (void)trashed;
    auto entries = m_container.read(todoEntriesProvider);
    // The list arrives asynchronously, so its value may be read only after this wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return entries->state().hasValue(); }));
    std::vector<std::int64_t> ids;
    for (const auto& e : *entries->state().value())
        ids.push_back(e.entry.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{newer, older}));
}

TEST(TodoStatsCount, HeadingsAndTicksCountAcrossEntries) {
    auto entry = [](const char* content) {
        EntryWithTags e;
        e.entry.content = QString::fromUtf8(content);
        return e;
    };
    EXPECT_EQ(computeTodoStats({}), (TodoStats{0, 0, 0, 0}));
    // Entries without a single item still count as lists.
    EXPECT_EQ(computeTodoStats({entry("just notes"), entry("")}), (TodoStats{2, 0, 0, 0}));
    // The figures are lists, items, open and done. Week and a are done, while b, Plain and c are
    // open, so two entries give 5 items, 3 open and 2 done; headings count like tasks.
    EXPECT_EQ(computeTodoStats({entry("- [x] # Week\n- [x] a\n- [ ] b"), entry("# Plain\n- [ ] ! c")}),
              (TodoStats{2, 5, 3, 2}));
}

} // namespace
