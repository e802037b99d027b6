// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "todo_entry_checklist.h"

#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "features/todo/domain/todo_parser.h"
#include "shared/utils/unicode_trim.h"
#include "todo_checklist_row.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velkaris {

namespace todo_checklist_detail {

// Runs as a free coroutine with every argument taken by value, so the repository, the entry and
// the callbacks stay alive in its frame even if the checklist is destroyed during the save.
// Touches the widget only through the callbacks, and only after testing the guarded pointer.
QCoro::Task<> writeChecklist(QPointer<TodoEntryChecklist> self, std::shared_ptr<EntriesRepository> repo,
                             EntryWithTags entry, QString next, std::function<void()> onSaved,
                             std::function<void()> onFailed, std::function<void()> onDone) {
    bool saved = false;
    try {
        // The title, metadata, tags and source go back as the held entry has them, so a tick
        // changes nothing but the content.
        co_await repo->updateEntry(entry.entry.id, next, entry.entry.title, entry.entry.metadata, entry.tags,
                                   entry.entry.source);
        saved = true;
    } catch (...) {
        // The user sees the box spring back; the reason goes to the log only.
        VelkarisLog::w(QStringLiteral("Todo"),
                       QStringLiteral("Checklist change of entry %1 was not saved").arg(entry.entry.id),
                       std::current_exception());
    }
    if (!self)
        co_return;
    if (saved) {
        try {
            onSaved();
        } catch (...) {
            VelkarisLog::w(QStringLiteral("Todo"),
                           QStringLiteral("The entry view did not take the checklist change"),
                           std::current_exception());
            saved = false;
        }
    }
    // Tested a second time because onSaved runs host code, which may have destroyed the checklist.
    if (!self)
        co_return;
    if (!saved)
        onFailed();
    // Must come after onFailed: onDone rebuilds the rows from the content that onFailed has just
    // put back.
    onDone();
}

} // namespace todo_checklist_detail

TodoEntryChecklist::TodoEntryChecklist(ProviderContainer& container, const EntryWithTags& entry,
                                       bool readOnly, ContentCallback onContentChanged, QWidget* parent)
    : QWidget(parent), m_container(container), m_entry(entry), m_readOnly(readOnly),
      m_onContentChanged(std::move(onContentChanged)), m_content(entry.entry.content) {
    setObjectName(QStringLiteral("todoEntryChecklist"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_plain = new QLabel(this);
    m_plain->setObjectName(QStringLiteral("todoChecklistPlainText"));
    m_plain->setWordWrap(true);
    m_plain->setTextFormat(Qt::PlainText);
    m_plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_plain);
    m_column->addStretch(1);
    rebuild();
}

// Compares with the entry last handed in, not with the content on show. If the host gave "A" and a
// tick turned it into "B", a second "A" leaves "B" standing, while any other content replaces it.
void TodoEntryChecklist::setEntry(const EntryWithTags& entry) {
    const bool same = entry.entry.id == m_entry.entry.id && entry.entry.content == m_entry.entry.content;
    // Stored even when nothing is redrawn, so the next write carries the current title, metadata,
    // tags and source.
    m_entry = entry;
    if (same)
        return;
    m_content = entry.entry.content;
    rebuild();
}

void TodoEntryChecklist::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    rebuild();
}

QList<TodoChecklistRow*> TodoEntryChecklist::rows() const {
    QList<TodoChecklistRow*> out;
    // The map is keyed by line index, so walking it yields the rows from top to bottom.
    for (const auto& [line, row] : m_rows)
        out << row;
    return out;
}

void TodoEntryChecklist::rebuild() {
    const TodoItems items = parseTodoItems(m_content);
    if (items.empty()) {
        // Deletion is deferred because a rebuild can run inside a signal sent by one of these very
        // rows.
        for (auto& [line, row] : m_rows)
            row->deleteLater();
        m_rows.clear();
        const QString trimmed = UnicodeTrim::trimmed(m_content);
        m_plain->setText(trimmed.isEmpty() ? QStringLiteral("\u2014") : m_content);
        m_plain->show();
        return;
    }
    m_plain->hide();
    std::map<int, TodoChecklistRow*> next;
    // Rows are disabled during a write as well, since a second change cannot start until the first
    // has finished.
    const bool disabled = m_readOnly || m_busy;
    int position = 1; // after the plain-text label
    for (const TodoItem& item : items) {
        TodoChecklistRow* row = nullptr;
        if (auto it = m_rows.find(item.lineIndex); it != m_rows.end()) {
            row = it->second;
            // Taking each reused row out of the old map leaves only the rows without an item there
            // for the deletion below.
            m_rows.erase(it);
            row->setItem(item);
            row->setRowDisabled(disabled);
        } else {
            row = new TodoChecklistRow(item, disabled, this);
            // The item is read from the row when the signal fires; a captured copy would go stale
            // once the row is reused for changed content.
            connect(row, &TodoChecklistRow::toggleRequested, this, [this, row] { toggle(row->item()); });
            connect(row, &TodoChecklistRow::priorityToggleRequested, this,
                    [this, row] { togglePriority(row->item()); });
        }
        // Inserting a row that is already in the layout moves it, so the order on screen follows
        // the parsed items, with the stretch kept last.
        m_column->insertWidget(position++, row);
        next.emplace(item.lineIndex, row);
    }
    for (auto& [line, row] : m_rows)
        row->deleteLater();
    m_rows = std::move(next);
}

void TodoEntryChecklist::toggle(const TodoItem& item) {
    if (m_busy || m_readOnly)
        return;
    // The line index is valid only for the text it was parsed from, so the edit has to start from
    // m_content, which the rows were built from.
    startWrite(item.isBlockHeader ? toggleTodoBlock(m_content, item.lineIndex, !item.checked)
                                  : toggleTodoLine(m_content, item.lineIndex, !item.checked));
}

// A ticked item ignores the request, so its priority can change only after it is unticked.
void TodoEntryChecklist::togglePriority(const TodoItem& item) {
    if (m_busy || m_readOnly || item.checked)
        return;
    startWrite(toggleTodoPriority(m_content, item.lineIndex));
}

// Shows the new content before it is saved. Callers have to check m_busy first, because this
// method does not, and the flag stays set until onDone clears it.
void TodoEntryChecklist::startWrite(QString next) {
    m_busy = true;
    m_content = next;
    rebuild();
    const EntryWithTags entry = m_entry;
    QPointer<TodoEntryChecklist> self(this);
    auto onSaved = [self, next] {
        if (self && self->m_onContentChanged)
            self->m_onContentChanged(next);
    };
    auto onFailed = [self] {
        if (!self)
            return;
        // Falls back to m_entry as it is at that moment, so an entry handed in during the write is
        // the one restored.
        self->m_content = self->m_entry.entry.content;
    };
    auto onDone = [self] {
        if (!self)
            return;
        // Cleared before the rebuild, or the rows would stay disabled, and before the signal, so
        // that a listener can start the next write at once.
        self->m_busy = false;
        self->rebuild();
        Q_EMIT self->writeFinished();
    };
    // The task is dropped on purpose: a QCoro coroutine starts at once and carries on without its
    // task object. It may even finish before this call returns, so nothing may follow it here.
    [[maybe_unused]] auto task = todo_checklist_detail::writeChecklist(
        self, m_container.read(entriesRepositoryProvider), entry, next, onSaved, onFailed, onDone);
}

} // namespace velkaris
