/*
 * Pins down the text rules of to-do entries with tables of input and expected output, without a
 * store or widgets. Parsing turns lines into items that remember their line index and the heading
 * above them; filters select and reorder those items for display. The toggle functions take such a
 * line index and return the whole text with the affected lines rewritten, so parsing and rewriting
 * have to agree on line numbers. Further tests cover appending, normalising before a save, the
 * heading of a card and the order of cards.
 */
#include "features/todo/domain/todo_order.h"
#include "features/todo/domain/todo_parser.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Reads up to the terminating null. The char16_t literals let the cases spell invisible
// characters, such as a no-break space, as escapes.
QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}

QStringList texts(const TodoItems& items) {
    QStringList out;
    for (const auto& item : items)
        out.append(item.text);
    return out;
}

const QString kHome = q(u"# Home\n- [x] sweep\n- [ ] ! fix tap\n- [ ] paint\nNotes\n- [ ] loose end");

} // namespace

TEST(TodoParser, ReadsLinesIntoItems) {
    struct Case {
        const char16_t* line;
        bool isItem;
        const char16_t* text;
        bool checked, prioritized, heading;
    };
    // The priority mark comes before the heading mark, so "! # Week" has both while "#! x" is a
    // heading with the text "! x". After a checkbox one # is removed and "## two" keeps the other;
    // a bare "## Shopping" loses both. A mark with nothing behind it stays as text, as in "- [ ] !
    // ". Tasks drop a trailing carriage return, but plain headings keep it. The blank after the
    // brackets is required, so "- [x]" alone is no item.
    const Case cases[] = {
        {u"- [ ] ", true, u"", false, false, false},
        {u"  - [X] Paid", true, u"Paid", true, false, false},
        {u"- [x] done", true, u"done", true, false, false},
        {u"- [ ] ! # Week", true, u"Week", false, true, true},
        {u"- [ ] #! x", true, u"! x", false, false, true},
        {u"- [ ] ## two", true, u"# two", false, false, true},
        {u"- [ ] ! ", true, u"!", false, false, false},
        {u"- [ ] Buy\r", true, u"Buy", false, false, false},
        {u"## Shopping", true, u"Shopping", false, false, true},
        {u"# Shop \r", true, u"Shop \r", false, false, true},
        // Leading white space outside QString::trimmed(): no-break space and BOM.
        {u"\u00A0\uFEFF- [ ] x\u00A0", true, u"x", false, false, false},
        {u"#\u00A0Shop", true, u"Shop", false, false, true},
        {u"-[ ] x", false, u"", false, false, false},
        {u"- [x]", false, u"", false, false, false},
        {u"* [ ] x", false, u"", false, false, false},
        {u"- bullet", false, u"", false, false, false},
        {u"1. pay", false, u"", false, false, false},
        {u"   ", false, u"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        const TodoItems items = parseTodoItems(q(c.line));
        // Asserted, not expected, because the lines below index the first item.
        ASSERT_EQ(items.size(), c.isItem ? 1u : 0u);
        if (!c.isItem)
            continue;
        EXPECT_EQ(items[0].text, q(c.text));
        EXPECT_EQ(items[0].checked, c.checked);
        EXPECT_EQ(items[0].prioritized, c.prioritized);
        EXPECT_EQ(items[0].isBlockHeader, c.heading);
    }
}

TEST(TodoParser, GroupsBlocksAndFiltersThem) {
    const TodoItems items = parseTodoItems(kHome);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FALSE(items[0].parentLineIndex.has_value());
    // The 0 is the line index of the heading, not a position in the item list.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i].parentLineIndex, 0) << "the prose line ends no block";
    EXPECT_EQ(items[4].lineIndex, 5);

    const auto shown = [&](TodoCompletionFilter f) { return texts(filterTodoItems(items, f)); };
    EXPECT_EQ(shown(TodoCompletionFilter::all), texts(items));
    // The heading stays on top, the open tasks keep their sequence and the ticked "sweep" sinks to
    // the end of its block.
    EXPECT_EQ(shown(TodoCompletionFilter::openFirst),
              (QStringList{"Home", "fix tap", "paint", "loose end", "sweep"}));
    // A ticked task is shown without its heading when that heading is itself still open.
    EXPECT_EQ(shown(TodoCompletionFilter::done), QStringList{"sweep"});
    EXPECT_EQ(shown(TodoCompletionFilter::open), (QStringList{"Home", "fix tap", "paint", "loose end"}));

    // Tasks before the first heading are a group of their own; a checked
    // heading hides under open but stands alone under done.
    const TodoItems mixed = parseTodoItems(q(u"- [x] a\n- [ ] ! b\n- [x] # Done block\n- [ ] c\n- [ ] ! d"));
    EXPECT_FALSE(mixed[0].parentLineIndex.has_value());
    // Sorting stays inside each group: b moves above the ticked a, then comes the second heading,
    // and the prioritised d moves above c.
    EXPECT_EQ(texts(filterTodoItems(mixed, TodoCompletionFilter::openFirst)),
              (QStringList{"b", "a", "Done block", "d", "c"}));
    EXPECT_EQ(texts(filterTodoItems(mixed, TodoCompletionFilter::open)), (QStringList{"b", "d", "c"}));
    EXPECT_EQ(texts(filterTodoItems(mixed, TodoCompletionFilter::done)), (QStringList{"a", "Done block"}));

    struct Match {
        const char16_t* content;
        bool all, openFirst, open, done;
    };
    // Blank content passes all and openFirst but has nothing to match open or done. A plain
    // heading counts as an open item, and one item of a kind is enough, so a mixed list matches
    // both open and done.
    const Match matches[] = {
        {u"", true, true, false, false},
        {u" \n\t", true, true, false, false},
        {u"# Only a heading", true, true, true, false},
        {u"- [x] a", true, true, false, true},
        {u"- [ ] a\n- [X] b", true, true, true, true},
    };
    for (const auto& m : matches) {
        SCOPED_TRACE(QString::fromUtf16(m.content).toStdString());
        EXPECT_EQ(entryMatchesTodoFilter(q(m.content), TodoCompletionFilter::all), m.all);
        EXPECT_EQ(entryMatchesTodoFilter(q(m.content), TodoCompletionFilter::openFirst), m.openFirst);
        EXPECT_EQ(entryMatchesTodoFilter(q(m.content), TodoCompletionFilter::open), m.open);
        EXPECT_EQ(entryMatchesTodoFilter(q(m.content), TodoCompletionFilter::done), m.done);
    }
}

TEST(TodoParser, RewritesOnlyTheToggledLines) {
    enum Op { check, uncheck, priority };
    struct Case {
        const char16_t* content;
        Op op;
        int line;
        const char16_t* expected;
    };
    // Rewriting keeps the indentation but normalises the rest of the line: X becomes x, extra
    // blanks shrink to one, a carriage return goes away, and a plain heading of any depth becomes
    // a checkbox with a single #. Prose and line indexes outside the text, here -1 and 1 for a
    // one-line entry, return the content unchanged. Priority can be toggled on a checkbox heading
    // but leaves a plain heading alone.
    const Case cases[] = {
        {u"  - [X] Paid", uncheck, 0, u"  - [ ] Paid"},
        {u"  - [ ] Paid", check, 0, u"  - [x] Paid"},
        {u"## Shopping", check, 0, u"- [x] # Shopping"},
        {u"###", uncheck, 0, u"- [ ] #"},
        {u"a\n- [ ] Buy\r\nb", check, 1, u"a\n- [x] Buy\nb"},
        {u"- [ ]   !   #   Week  ", check, 0, u"- [x] ! # Week"},
        {u"prose", check, 0, u"prose"},
        {u"- [ ] a", check, -1, u"- [ ] a"},
        {u"- [ ] a", check, 1, u"- [ ] a"},
        {u"- [ ] ! # Week", priority, 0, u"- [ ] # Week"},
        {u"- [x] Call", priority, 0, u"- [x] ! Call"},
        {u" - [X] ", priority, 0, u" - [x] !"},
        {u"# Heading", priority, 0, u"# Heading"},
        {u"- [ ] a", priority, -1, u"- [ ] a"},
        {u"- [ ] a", priority, 1, u"- [ ] a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.content).toStdString());
        // toggleTodoLine() takes the wanted state instead of flipping the current one; the
        // priority toggle flips.
        const QString got = c.op == priority ? toggleTodoPriority(q(c.content), c.line)
                                             : toggleTodoLine(q(c.content), c.line, c.op == check);
        EXPECT_EQ(got, q(c.expected));
    }

    // The arguments are heading, priority and text. An empty text leaves no trailing blank behind
    // the marks.
    EXPECT_EQ(todoItemBodyText(false, true, QString()), "!");
    EXPECT_EQ(todoItemBodyText(true, false, QString()), "#");
    EXPECT_EQ(todoItemBodyText(true, true, QString()), "! #");

    // A block toggles its heading and every task below it, prose untouched;
    // the line count never changes.
    EXPECT_EQ(toggleTodoBlock(kHome, 0, true),
              q(u"- [x] # Home\n- [x] sweep\n- [x] ! fix tap\n- [x] paint\nNotes\n- [x] loose end"));
    EXPECT_EQ(toggleTodoBlock(q(u"- [ ] a\n- [x] # B\n- [ ] c\n# D\n- [x] e"), 1, false),
              q(u"- [ ] a\n- [ ] # B\n- [ ] c\n# D\n- [x] e"));
    EXPECT_EQ(toggleTodoBlock(kHome, 3, true), toggleTodoLine(kHome, 3, true));
}

TEST(TodoParser, AppendsAndNormalisesBeforeSaving) {
    // The new task ends with exactly one newline. Blank content is dropped instead of leaving an
    // empty first line, and several trailing newlines shrink to one separator.
    EXPECT_EQ(appendTodoLine(QString(), "Milk"), "- [ ] Milk\n");
    EXPECT_EQ(appendTodoLine(q(u" \n"), q(u"\u00A0Milk\uFEFF")), "- [ ] Milk\n");
    EXPECT_EQ(appendTodoLine("- [ ] a\n\n\n", "# Errands"), "- [ ] a\n- [ ] # Errands\n");
    // A text that is blank after trimming, here an ideographic space, returns the content as it
    // was, without even adding a newline.
    EXPECT_EQ(appendTodoLine("- [ ] a", q(u"\u3000")), "- [ ] a");

    EXPECT_EQ(ensureTodoMarkdown(q(u" \uFEFF\n")), "- [ ] ");
    // Bullets of both kinds become open tasks, while "1. pay" keeps its number as part of the
    // text. The indented "- [x]" lacks the blank after its brackets, so it is treated as a bullet
    // whose text is "[x]". Empty and white-space lines stay.
    const QString before = q(u"# Week\n\n- buy\n* call\n1. pay\n- [X] done\n- [ ] kept  \n  - [x]\n\t\u00A0");
    const QString after = q(u"- [ ] # Week\n\n- [ ] buy\n- [ ] call\n- [ ] 1. pay\n- [x] done\n- [ ] kept  "
                            u"\n  - [ ] [x]\n\t\u00A0");
    EXPECT_EQ(ensureTodoMarkdown(before), after);
    // Normalising twice gives the same text, so saving an entry again does not change it further.
    EXPECT_EQ(ensureTodoMarkdown(after), after);
    // The line count stays equal, so a line index means the same line before and after
    // normalising.
    EXPECT_EQ(ensureTodoMarkdown(before).count(QLatin1Char('\n')), before.count(QLatin1Char('\n')));
}

TEST(TodoParser, DerivesTheCardHeading) {
    const QString fallback = QStringLiteral("Untitled TODO");
    const TodoItems buyMilk = parseTodoItems("- [ ] Buy milk");
    struct Case {
        std::optional<QString> title;
        const char* content;
        const char16_t* expected;
    };
    const Case cases[] = {
        {std::nullopt, "", u"Untitled TODO"},
        {QStringLiteral("TODO"), "- [ ] Buy milk", u"Buy milk"},
        {QStringLiteral("To-do: call the bank"), "", u"call the bank"},
        {QStringLiteral("Todos"), "", u"s"},
        {QStringLiteral("Todo list"), "", u"list"},
        {q(u"Groceries \u2013 TODO"), "", u"Groceries"},
        {QStringLiteral("TODO: Groceries"), "", u"Groceries"},
        {QStringLiteral("  "), "- [ ] todo\n- [ ] to do: Pack", u"Pack"},
        {std::nullopt, "- [ ] TODO", u"Untitled TODO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(todoEntryHeading(c.title, parseTodoItems(QString::fromUtf8(c.content)), fallback),
                  q(c.expected));
    }
}

TEST(TodoOrder, SortsAndMovesCards) {
    const std::vector<std::int64_t> entries{4, 3, 2, 1};
    const auto self = [](std::int64_t id) { return id; };
    // Ids missing from the stored order come first in their given sequence, here 4 and 2, followed
    // by the stored ones.
    EXPECT_EQ(sortByTodoOrder(entries, TodoOrder{3, 1}, self), (TodoOrder{4, 2, 3, 1}));
    EXPECT_EQ(sortByTodoOrder(entries, TodoOrder{}, self), entries);
    // The unknown id 9 is ignored, and the repeated 1 counts at its first place.
    EXPECT_EQ(sortByTodoOrder(entries, TodoOrder{1, 9, 3, 1}, self), (TodoOrder{4, 2, 1, 3}));

    // The moved id is taken out first and then inserted next to its target: {3, 1, 2} becomes {1,
    // 2} and then {1, 3, 2}.
    EXPECT_EQ(todoOrderMoveAfter({3, 1, 2}, 3, 1), (TodoOrder{1, 3, 2}));
    EXPECT_EQ(todoOrderMoveBefore({3, 1, 2}, 3, 2), (TodoOrder{1, 3, 2}));
    EXPECT_EQ(todoOrderMoveToEnd({2, 1}, 2), (TodoOrder{1, 2}));
    // A move onto itself, of an unknown id or next to an unknown target leaves the order
    // unchanged.
    EXPECT_EQ(todoOrderMoveAfter({3, 1}, 3, 3), (TodoOrder{3, 1}));
    EXPECT_EQ(todoOrderMoveBefore({3, 1}, 7, 1), (TodoOrder{3, 1}));
    EXPECT_EQ(todoOrderMoveAfter({3, 1}, 3, 7), (TodoOrder{3, 1}));
    EXPECT_EQ(todoOrderMoveToEnd({3, 1}, 7), (TodoOrder{3, 1}));

    EXPECT_EQ(todoOrderFromStored({"5", "x", "3"}), (TodoOrder{5, 3}));
    EXPECT_EQ(todoOrderToStored({5, -3}), (QStringList{"5", "-3"}));
    // Names are matched with their exact case, and anything unknown reads as all.
    EXPECT_EQ(todoCompletionFilterFromName("Done"), TodoCompletionFilter::all);
    for (auto f : {TodoCompletionFilter::all, TodoCompletionFilter::openFirst, TodoCompletionFilter::open,
                   TodoCompletionFilter::done})
        EXPECT_EQ(todoCompletionFilterFromName(todoCompletionFilterName(f)), f);
}
