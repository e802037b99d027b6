#pragma once

// The body of an entry tagged "TODO" in the entry view: every task and block
// heading of the content as a row with a checkbox. A tick or a priority mark
// rewrites the content, shows at once and is saved through the entry store;
// the host hears of the saved content through its callback. A failed save
// springs back to the content the checklist was last given.

#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "features/todo/domain/todo_item.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class TodoChecklistRow;

class TodoEntryChecklist : public QWidget {
    Q_OBJECT
public:
    using ContentCallback = std::function<void(const QString& content)>;

    TodoEntryChecklist(ProviderContainer& container, const EntryWithTags& entry, bool readOnly,
                       ContentCallback onContentChanged, QWidget* parent = nullptr);

    // The host hands over its current entry: the same id with an equal
    // content keeps what the checklist shows (a content it wrote survives);
    // anything else is shown afresh.
    void setEntry(const EntryWithTags& entry);
    void setReadOnly(bool readOnly);

    const QString& content() const { return m_content; }
    bool isBusy() const { return m_busy; }
    bool isReadOnly() const { return m_readOnly; }
    // The rows in line order (empty when the content has no item).
    QList<TodoChecklistRow*> rows() const;
    // The plain text shown when the content has no item.
    QLabel* plainText() const { return m_plain; }

    void toggle(const TodoItem& item);
    void togglePriority(const TodoItem& item);

Q_SIGNALS:
    // A write finished (whether it succeeded or not).
    void writeFinished();

private:
    void rebuild();
    void startWrite(QString next);

    ProviderContainer& m_container;
    EntryWithTags m_entry;
    bool m_readOnly;
    ContentCallback m_onContentChanged;
    QString m_content;
    bool m_busy = false;

    QVBoxLayout* m_column;
    QLabel* m_plain;
    std::map<int, TodoChecklistRow*> m_rows;
};

} // namespace velkaris
