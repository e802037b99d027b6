#pragma once

// The to-do list of the route "/todo": every entry tagged "TODO" as a
// checklist card under a summary panel that counts lists and tasks and holds
// the completion filter. Cards can be focused (only that card shows) and
// moved in a saved manual order; "+" starts a new TODO entry in the editor.

#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "features/todo/data/todo_completion_filter_notifier.h"
#include "features/todo/data/todo_entry_order_notifier.h"
#include "features/todo/data/todo_providers.h"
#include "features/todo/presentation/todo_card_moves.h"

#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class TodoEntryCard;
class TodoStatsHeader;

class TodoScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, list };

    explicit TodoScreen(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    BackAction* backAction() const { return m_back; }
    AppBarTitle* title() const { return m_title; }
    QToolButton* addButton() const { return m_add; }
    QLabel* messageLabel() const { return m_message; }
    TodoStatsHeader* statsHeader() const { return m_stats; }
    QScrollArea* cardList() const { return m_scroll; }
    QLabel* noMatchOverlay() const { return m_noMatch; }
    // The cards in display order, hidden ones included.
    std::vector<TodoEntryCard*> cards() const;
    TodoEntryCard* card(std::int64_t entryId) const;
    std::optional<std::int64_t> focusedEntryId() const { return m_focusedEntryId; }

    // What a screen rebuild does (also called by the benchmark).
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::vector<std::int64_t> visibleIdsFor(const EntryList& sorted, TodoCompletionFilter filter);
    TodoCardMoves movesFor(std::int64_t id, const std::vector<std::int64_t>& allIds,
                           const std::vector<std::int64_t>& visibleIds);
    void applyOrder(TodoOrder order);
    void toggleFocus(std::int64_t id);
    void setFilter(TodoCompletionFilter filter);
    void openCapture();
    void retranslate();
    void showState(State state);

    ProviderContainer& m_container;
    ProviderWatch<AsyncNotifier<EntryList>>* m_entries;
    ProviderWatch<TodoEntryOrderNotifier>* m_order;
    ProviderWatch<TodoCompletionFilterNotifier>* m_filter;

    std::set<std::int64_t> m_stickyVisibleIds;
    std::optional<TodoCompletionFilter> m_stickyFilter;
    std::optional<std::int64_t> m_focusedEntryId;
    State m_state = State::loading;
    std::optional<QString> m_errorText;

    BackAction* m_back;
    AppBarTitle* m_title;
    QToolButton* m_add;
    QStackedWidget* m_pages;
    QWidget* m_spinnerPage;
    QLabel* m_message;
    QWidget* m_listPage;
    TodoStatsHeader* m_stats;
    QScrollArea* m_scroll;
    QWidget* m_cardsHost;
    QVBoxLayout* m_cardsColumn;
    QLabel* m_noMatch;
    std::map<std::int64_t, TodoEntryCard*> m_cards;
    std::vector<TodoEntryCard*> m_cardOrder;
};

} // namespace velkaris
