#pragma once

// One TODO entry on the to-do screen: a header band (title, count chip and
// progress, reorder menu, open-entry and expand buttons) over a body of
// checklist rows that ends in a field for a new task. Ticks, priority marks
// and new tasks show at once and are saved as the entry's whole new content;
// a failed save puts the rows back as stored. Rows that leave the filter fold
// away after a moment instead of vanishing, and stored changes are merged
// into the rows without moving them.

#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "features/todo/domain/todo_completion_filter.h"
#include "features/todo/domain/todo_parser.h"
#include "todo_card_moves.h"

#include <QCoroTask>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class ElidedLabel;
class InlineTodoAddField;
class PrivateEntryBadge;
class TodoChecklistRow;
class TodoCountChip;
class TodoProgressBar;
class TodoReorderButton;

struct TodoCardInputs {
    EntryWithTags entry;
    TodoCompletionFilter filter = TodoCompletionFilter::all;
    bool visible = true;
    bool focused = false;
    TodoCardMoves moves;
};

class TodoEntryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldMs = 200;
    static constexpr int kSlideMs = 180;
    static constexpr int kGapBelow = 6;

    TodoEntryCard(ProviderContainer& container, const TodoCardInputs& inputs,
                  std::function<void()> onFocusToggle, QWidget* parent = nullptr);

    // The screen's new inputs for this card (same entry id).
    void setInputs(const TodoCardInputs& inputs);
    const TodoCardInputs& inputs() const { return m_in; }
    std::int64_t entryId() const { return m_in.entry.entry.id; }

    bool isExpanded() const { return m_expanded; }
    bool isBusy() const { return m_busy; }
    bool isLocked() const;
    bool isOpen() const { return m_expanded && !isLocked(); }
    const TodoItems& visibleItems() const { return m_visibleItems; }
    const std::set<int>& pendingRemovals() const { return m_pendingRemovals; }
    const std::optional<QString>& optimisticContent() const { return m_optimisticContent; }
    const QString& effectiveContent() const;

    // What the card shows, for the screen's tests and the benchmark.
    QString titleText() const;
    TodoCountChip* countChip() const { return m_chip; }
    TodoProgressBar* progressBar() const { return m_bar; }
    TodoReorderButton* reorderButton() const { return m_reorder; }
    QToolButton* openButton() const { return m_openButton; }
    QToolButton* expandButton() const { return m_expandButton; }
    PrivateEntryBadge* privateBadge() const { return m_badge; }
    QWidget* header() const { return m_header; }
    QWidget* titleArea() const { return m_titleArea; }
    QWidget* body() const { return m_body; }
    QLabel* emptyText() const { return m_emptyText; }
    InlineTodoAddField* addField() const { return m_addField; }
    // The rows in display order, rows folding away included.
    QList<TodoChecklistRow*> rows() const;
    TodoChecklistRow* rowFor(int lineIndex) const;

    // The card's actions (what rows, the add field and the header call).
    QCoro::Task<> toggleItem(TodoItem item);
    QCoro::Task<> togglePriority(TodoItem item);
    // Completes with whether the line was appended.
    QCoro::Task<bool> addItem(QString text);
    void tapHeader();

Q_SIGNALS:
    // A write of this card finished (saved or rolled back).
    void writeFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TodoItems itemsForFilter(const QString& content, TodoCompletionFilter filter) const;
    bool keepsAllRows() const;
    bool leavesFilter(bool newState) const;
    void scheduleRowRemoval(int lineIndex);
    void mergeVisibleItems(const QString& storedContent);
    // Writes the content; a failure restores the stored rows (and, for a
    // tick, forgets the rows folding away).
    QCoro::Task<bool> persist(QString content, EntryWithTags held, bool dropPendingOnFailure);

    void refresh();
    void refreshHeader();
    void refreshRows();
    void refreshBodyVisibility(bool animate);
    void applyVisibility(bool animate);
    void retranslate();
    void repaintIcons();

    static QColor damp(const QColor& color, bool open);
    static QColor shade(const QColor& color, bool open);

    ProviderContainer& m_container;
    TodoCardInputs m_in;
    std::function<void()> m_onFocusToggle;
    ProviderWatch<PrivateSessionUnlockNotifier>* m_unlock = nullptr;

    bool m_expanded = true;
    bool m_busy = false;
    // Set when this card's write has completed: the next stored content is
    // taken whatever it holds, since writes that follow each other closely
    // may reach the screen as one emission that is not this card's content.
    bool m_writeLanded = false;
    TodoItems m_visibleItems;
    std::set<int> m_pendingRemovals;
    std::optional<QString> m_optimisticContent;
    bool m_shownOpen = true;
    std::optional<bool> m_expandIconDark; // the look the expand icon was drawn for
    bool m_cardShown = true;

    QWidget* m_header;
    PrivateEntryBadge* m_badge;
    QWidget* m_titleArea;
    ElidedLabel* m_title;
    QWidget* m_progressRow;
    TodoCountChip* m_chip;
    TodoProgressBar* m_bar;
    TodoReorderButton* m_reorder;
    QToolButton* m_openButton;
    QToolButton* m_expandButton;
    QWidget* m_body;
    QWidget* m_divider;
    QVBoxLayout* m_rowsColumn;
    QLabel* m_emptyText;
    InlineTodoAddField* m_addField;
    std::map<int, TodoChecklistRow*> m_rows;

    QPropertyAnimation m_cardHeight;
    QPropertyAnimation m_bodyHeight;
    QVariantAnimation m_openTone;
    double m_tone = 1.0; // 1 open, 0 shut: drives the card and band colours
};

} // namespace velkaris
