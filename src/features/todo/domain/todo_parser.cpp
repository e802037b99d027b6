#include "features/todo/domain/todo_parser.h"

#include "shared/utils/ecma_regex.h"
#include "shared/utils/unicode_trim.h"

#include <QStringList>

#include <algorithm>

namespace velkaris {
namespace todo_parser_detail {

// The blank at the end belongs to the mark: "- [ ]" alone, or with text right after the bracket,
// is no task to the parser.
const QString kOpenBox = QStringLiteral("- [ ] ");
const QString kDoneBox = QStringLiteral("- [x] ");
const QString kDoneBoxUpper = QStringLiteral("- [X] ");
// Holds for all three marks above; what follows these characters is the body.
constexpr qsizetype kBoxLength = 6;

// Empty parts are kept, so "a\n\nb" gives three lines and joinLines restores the content exactly.
// Line numbers rely on this.
QStringList splitLines(const QString& content) {
    return content.split(QLatin1Char('\n'));
}

QString joinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// Cuts the end only: the indentation of the first line has to survive when a task is appended.
QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && UnicodeTrim::isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.left(end);
}

bool isDoneBox(QStringView line) {
    return line.startsWith(kDoneBox) || line.startsWith(kDoneBoxUpper);
}

// "^#+\s*" removed once: the leading hash signs and the blanks after them.
QString withoutHashRun(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i] == QLatin1Char('#'))
        ++i;
    // Without a hash sign the blanks at the start stay as well.
    if (i == 0)
        return line.toString();
    while (i < line.size() && UnicodeTrim::isPatternSpace(line[i].unicode()))
        ++i;
    return line.sliced(i).toString();
}

// `body` is what follows the box. Each mark is tested once on what the step before left: "! #
// Week" loses "! ", then "#", and ends as the text "Week" with both flags set. The parent stays
// empty until attachBlockParents fills it.
TodoItem itemFromCheckboxText(int lineIndex, QStringView body, bool checked) {
    QStringView text = UnicodeTrim::trimmedView(body);
    TodoItem item;
    item.lineIndex = lineIndex;
    item.checked = checked;
    // The priority mark comes before the block mark: "! # Week" is a
    // prioritised heading, "#! x" a heading whose text is "! x".
    if (text.startsWith(QLatin1String("! "))) {
        item.prioritized = true;
        text = UnicodeTrim::trimmedStart(text.sliced(2));
    }
    // No blank is needed after the sign, so "#Week" opens a block too. Only one sign goes: "##
    // Week" keeps the text "# Week".
    if (text.startsWith(QLatin1Char('#'))) {
        item.isBlockHeader = true;
        text = UnicodeTrim::trimmedStart(text.sliced(1));
    }
    item.text = text.toString();
    return item;
}

// One pass in line order. Blocks do not nest: the next heading replaces the current one for the
// tasks after it and gets no parent itself.
void attachBlockParents(TodoItems& items) {
    std::optional<int> heading;
    for (auto& item : items) {
        if (item.isBlockHeader)
            heading = item.lineIndex;
        else if (heading)
            item.parentLineIndex = heading;
    }
}

// Cuts the list before each heading. Tasks a and b, a heading H and a task c give [a, b] and [H,
// c]. No group is ever empty, which is why filterTodoItems may call front() unchecked.
std::vector<TodoItems> blockGroups(const TodoItems& items) {
    std::vector<TodoItems> groups;
    for (const auto& item : items) {
        if (groups.empty() || item.isBlockHeader)
            groups.emplace_back();
        groups.back().push_back(item);
    }
    return groups;
}

// Two passes keep the incoming order within both halves: a, !b, c, !d becomes !b, !d, a, c.
TodoItems prioritizedFirst(const TodoItems& items) {
    TodoItems out;
    for (const auto& item : items)
        if (item.prioritized)
            out.push_back(item);
    for (const auto& item : items)
        if (!item.prioritized)
            out.push_back(item);
    return out;
}

// Only open items are ranked by priority; checked ones follow in their incoming order, whatever
// their mark.
TodoItems sortOpenFirst(const TodoItems& items) {
    TodoItems open;
    for (const auto& item : items)
        if (!item.checked)
            open.push_back(item);
    TodoItems out = prioritizedFirst(open);
    for (const auto& item : items)
        if (item.checked)
            out.push_back(item);
    return out;
}

// A heading is judged by its own state, apart from its tasks: a checked heading drops out of the
// open view while its open tasks stay. A plain "#" heading is never checked, so it shows with the
// open items and not with the done ones.
TodoItems filterGroup(const TodoItems& group, bool wantChecked, bool prioritize) {
    if (group.empty())
        return {};
    const bool hasHeading = group.front().isBlockHeader;
    TodoItems kept;
    // The heading is left out until the tasks are sorted, or a prioritised task would move above
    // it.
    for (std::size_t i = hasHeading ? 1 : 0; i < group.size(); ++i)
        if (group[i].checked == wantChecked)
            kept.push_back(group[i]);
    if (prioritize)
        kept = prioritizedFirst(kept);
    if (hasHeading && group.front().checked == wantChecked)
        kept.insert(kept.begin(), group.front());
    return kept;
}

// The canonical checkbox line for a task or plain heading, or none for any
// other line.
std::optional<QString> rewrittenLine(const QString& line, bool checked) {
    const QStringView trimmed = UnicodeTrim::trimmedStart(line);
    // The part that trimmedStart dropped; it is put back unchanged, so a nested line keeps its
    // depth.
    const QStringView indentation = QStringView(line).first(line.size() - trimmed.size());
    QString body;
    // A plain heading gains a checkbox here, and its hash signs shrink to one: "## Week" set to
    // done becomes "- [x] # Week".
    if (trimmed.startsWith(QLatin1Char('#'))) {
        const QString text = UnicodeTrim::trimmed(withoutHashRun(trimmed));
        body = text.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + text;
    } else if (trimmed.startsWith(QLatin1String("- ["))) {
        const QStringView rest = trimmed.size() > kBoxLength ? trimmed.sliced(kBoxLength) : QStringView();
        // The line number and the state passed here do not matter, as only the marks and the text
        // are read from the item.
        const TodoItem item = itemFromCheckboxText(0, rest, false);
        body = todoItemBodyText(item.isBlockHeader, item.prioritized, item.text);
    } else {
        return std::nullopt;
    }
    return indentation.toString() + (checked ? kDoneBox : kOpenBox) + body;
}

// Label patterns without word boundary: "Todos" leaves "s". The dashes in the
// classes are the hyphen, the en dash and the em dash.
const EcmaRegex& labelPattern() {
    static const EcmaRegex pattern(QStringLiteral(u"^(?:todo|to[\\s\\-]?do)[\\s:;\\-\u2013\u2014]*"),
                                   EcmaRegex::ignoreCase);
    return pattern;
}

// The label at the end, together with the separators before it: "Groceries - to do" loses " - to
// do".
const EcmaRegex& labelSuffixPattern() {
    static const EcmaRegex pattern(QStringLiteral(u"[\\s:;\\-\u2013\u2014]*(?:todo|to[\\s\\-]?do)$"),
                                   EcmaRegex::ignoreCase);
    return pattern;
}

// Both patterns are anchored to one end, so a single removal takes all that can match there.
QString withoutFirstMatch(const EcmaRegex& pattern, const QString& text) {
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return text;
    QString out = text;
    out.remove(m.capturedStart(), m.capturedLength());
    return out;
}

QString withoutLabel(const QString& text) {
    const QString start = UnicodeTrim::trimmed(withoutFirstMatch(labelPattern(), text));
    return UnicodeTrim::trimmed(withoutFirstMatch(labelSuffixPattern(), start));
}

} // namespace todo_parser_detail

TodoItems parseTodoItems(const QString& content) {
    namespace d = todo_parser_detail;
    TodoItems items;
    const QStringList lines = d::splitLines(content);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView trimmed = UnicodeTrim::trimmedStart(lines[i]);
        if (trimmed.startsWith(d::kOpenBox)) {
            items.push_back(d::itemFromCheckboxText(i, trimmed.sliced(d::kBoxLength), false));
        } else if (d::isDoneBox(trimmed)) {
            items.push_back(d::itemFromCheckboxText(i, trimmed.sliced(d::kBoxLength), true));
        } else if (trimmed.startsWith(QLatin1Char('#'))) {
            TodoItem heading;
            heading.lineIndex = i;
            // Only the start is cleaned: the line's end stays as written.
            heading.text = d::withoutHashRun(trimmed);
            heading.isBlockHeader = true;
            items.push_back(std::move(heading));
        }
    }
    d::attachBlockParents(items);
    return items;
}

// Blocks are found by the position of the headings, not by parentLineIndex, so the items have to
// come in line order.
TodoItems filterTodoItems(const TodoItems& items, TodoCompletionFilter filter) {
    namespace d = todo_parser_detail;
    if (filter == TodoCompletionFilter::all)
        return items;
    TodoItems out;
    for (const auto& group : d::blockGroups(items)) {
        TodoItems shown;
        switch (filter) {
        case TodoCompletionFilter::openFirst:
            // The heading is set aside, so sorting cannot move it even when it is checked.
            if (group.front().isBlockHeader) {
                shown.push_back(group.front());
                const TodoItems rest = d::sortOpenFirst(TodoItems(group.begin() + 1, group.end()));
                shown.insert(shown.end(), rest.begin(), rest.end());
            } else {
                shown = d::sortOpenFirst(group);
            }
            break;
        case TodoCompletionFilter::open:
            // Priority ranks the open tasks only; the done view below keeps line order.
            shown = d::filterGroup(group, false, true);
            break;
        case TodoCompletionFilter::done:
            shown = d::filterGroup(group, true, false);
            break;
        case TodoCompletionFilter::all:
            break;
        }
        out.insert(out.end(), shown.begin(), shown.end());
    }
    return out;
}

// Headings count like tasks, so an unchecked heading alone makes an entry match `open`. Content
// without items matches neither `open` nor `done`.
bool entryMatchesTodoFilter(const QString& content, TodoCompletionFilter filter) {
    if (filter == TodoCompletionFilter::all || filter == TodoCompletionFilter::openFirst)
        return true;
    const bool wantChecked = filter == TodoCompletionFilter::done;
    for (const auto& item : parseTodoItems(content))
        if (item.checked == wantChecked)
            return true;
    return false;
}

// The state is set, not flipped: calling this twice with the same value gives the same content as
// calling it once.
QString toggleTodoLine(const QString& content, int lineIndex, bool checked) {
    namespace d = todo_parser_detail;
    QStringList lines = d::splitLines(content);
    if (lineIndex < 0 || lineIndex >= lines.size())
        return content;
    const std::optional<QString> line = d::rewrittenLine(lines[lineIndex], checked);
    if (!line)
        return content;
    lines[lineIndex] = *line;
    return d::joinLines(lines);
}

QString toggleTodoBlock(const QString& content, int headingLineIndex, bool checked) {
    namespace d = todo_parser_detail;
    const TodoItems items = parseTodoItems(content);
    const bool isHeading = std::any_of(items.begin(), items.end(), [&](const TodoItem& item) {
        return item.lineIndex == headingLineIndex && item.isBlockHeader;
    });
    if (!isHeading)
        return toggleTodoLine(content, headingLineIndex, checked);
    QStringList lines = d::splitLines(content);
    // Replaces a line in place and never adds or removes one, so the numbers from the parse above
    // hold through the loop.
    auto rewrite = [&](int index) {
        if (const auto line = d::rewrittenLine(lines[index], checked))
            lines[index] = *line;
    };
    rewrite(headingLineIndex);
    for (const auto& item : items)
        if (item.parentLineIndex == headingLineIndex)
            rewrite(item.lineIndex);
    return d::joinLines(lines);
}

// Needs a checkbox: a plain "#" heading comes back unchanged. State and block mark are kept, so "-
// [x] # Week" becomes "- [x] ! # Week".
QString toggleTodoPriority(const QString& content, int lineIndex) {
    namespace d = todo_parser_detail;
    QStringList lines = d::splitLines(content);
    if (lineIndex < 0 || lineIndex >= lines.size())
        return content;
    const QString& line = lines[lineIndex];
    const QStringView trimmed = UnicodeTrim::trimmedStart(line);
    const bool checked = d::isDoneBox(trimmed);
    if (!checked && !trimmed.startsWith(d::kOpenBox))
        return content;
    const QStringView indentation = QStringView(line).first(line.size() - trimmed.size());
    const TodoItem item = d::itemFromCheckboxText(lineIndex, trimmed.sliced(d::kBoxLength), checked);
    lines[lineIndex] = indentation.toString() + (checked ? d::kDoneBox : d::kOpenBox) +
                       todoItemBodyText(item.isBlockHeader, !item.prioritized, item.text);
    return d::joinLines(lines);
}

// Built from the inside out: "Week", then "# Week", then "! # Week". An empty text leaves the bare
// mark without a blank after it.
QString todoItemBodyText(bool isHeading, bool prioritized, const QString& text) {
    QString body = UnicodeTrim::trimmed(text);
    if (isHeading)
        body = body.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + body;
    if (prioritized)
        body = body.isEmpty() ? QStringLiteral("!") : QStringLiteral("! ") + body;
    return body;
}

QString appendTodoLine(const QString& content, const QString& taskText) {
    namespace d = todo_parser_detail;
    const QString text = UnicodeTrim::trimmed(taskText);
    if (text.isEmpty())
        return content;
    const QString line = d::kOpenBox + text;
    if (UnicodeTrim::trimmedView(content).isEmpty())
        return line + QLatin1Char('\n');
    // Blank lines at the end go first, so the task directly follows the last written line: "a\n\n"
    // with "Milk" gives "a\n- [ ] Milk\n".
    return d::trimmedEnd(content) + QLatin1Char('\n') + line + QLatin1Char('\n');
}

QString ensureTodoMarkdown(const QString& content) {
    namespace d = todo_parser_detail;
    // Blank content becomes one open box without text.
    if (UnicodeTrim::trimmedView(content).isEmpty())
        return d::kOpenBox;
    QStringList lines = d::splitLines(content);
    for (QString& line : lines) {
        if (UnicodeTrim::trimmedView(line).isEmpty())
            continue;
        const QStringView trimmed = UnicodeTrim::trimmedStart(line);
        // Open tasks stay exactly as written, inner blanks included.
        if (trimmed.startsWith(d::kOpenBox))
            continue;
        const QString indentation = QStringView(line).first(line.size() - trimmed.size()).toString();
        QString rewritten;
        // Has to come before the bullet test: "- [x] " also starts with "- ", and there the box
        // would end up in the text and the state would be lost.
        if (d::isDoneBox(trimmed)) {
            rewritten = indentation + d::kDoneBox +
                        UnicodeTrim::trimmedView(trimmed.sliced(d::kBoxLength)).toString();
        } else if (trimmed.startsWith(QLatin1String("- ")) || trimmed.startsWith(QLatin1String("* "))) {
            // The box takes the place of the bullet: "* Milk" becomes "- [ ] Milk".
            rewritten = indentation + d::kOpenBox + UnicodeTrim::trimmedView(trimmed.sliced(2)).toString();
        } else {
            // A plain heading also ends here and still opens a block, as "# Week" turns into "- [
            // ] # Week".
            rewritten = indentation + d::kOpenBox + UnicodeTrim::trimmedView(trimmed).toString();
        }
        line = rewritten;
    }
    return d::joinLines(lines);
}

QString todoEntryHeading(const std::optional<QString>& title, const TodoItems& items,
                         const QString& fallback) {
    namespace d = todo_parser_detail;
    // A title that is blank or nothing but a label falls through to the items.
    if (title) {
        const QString trimmedTitle = UnicodeTrim::trimmed(*title);
        if (!trimmedTitle.isEmpty()) {
            const QString stripped = d::withoutLabel(trimmedTitle);
            if (!stripped.isEmpty())
                return stripped;
        }
    }
    // Goes by the order given; the text of a heading serves as well as that of a task.
    for (const auto& item : items) {
        if (item.text.isEmpty())
            continue;
        const QString stripped = d::withoutLabel(item.text);
        if (!stripped.isEmpty())
            return stripped;
    }
    return fallback;
}

} // namespace velkaris
