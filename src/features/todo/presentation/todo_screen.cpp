// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "todo_screen.h"

#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "features/todo/domain/todo_parser.h"
#include "features/todo/domain/todo_stats.h"
#include "shared/domain/capture_args.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "todo_entry_card.h"
#include "todo_stats_header.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

namespace todo_screen_detail {

// Rethrowing is the way to read what a std::exception_ptr holds. A null pointer skips the throw,
// and an exception not derived from std::exception lands in the empty handler; both fall through
// to "unknown".
QString todoFailureText(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

} // namespace todo_screen_detail

// Builds the pages first, then the watches, and fills the screen last: rebuild() reads all three
// watches and writes to the stats header, the card column and the overlay, so these members must
// be set by then.
TodoScreen::TodoScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("todoScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("todoAddEntryButton"));
    m_add->setAutoRaise(true);
    m_add->setFixedSize(40, 40);
    m_add->setIconSize(QSize(24, 24));
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_add);
    column->addLayout(bar);
    connect(m_add, &QToolButton::clicked, this, [this] { openCapture(); });

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_spinnerPage = new QWidget(m_pages);
    auto* spin = new QVBoxLayout(m_spinnerPage);
    spin->addStretch(1);
    spin->addWidget(new ProgressRing(32, 3, m_spinnerPage), 0, Qt::AlignHCenter);
    spin->addStretch(1);
    m_pages->addWidget(m_spinnerPage);

    m_message = new QLabel(m_pages);
    m_message->setObjectName(QStringLiteral("todoScreenMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(24, 24, 24, 24);
    m_pages->addWidget(m_message);

    m_listPage = new QWidget(m_pages);
    auto* listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_stats = new TodoStatsHeader([this](TodoCompletionFilter f) { setFilter(f); }, m_listPage);
    auto* statsMargin = new QVBoxLayout;
    statsMargin->setContentsMargins(12, 8, 12, 0);
    statsMargin->addWidget(m_stats);
    listColumn->addLayout(statsMargin);

    // The list and the overlay share grid cell (0, 0). The overlay is the later child of
    // m_listPage, so Qt stacks it above the list.
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_listPage);
    m_scroll->setObjectName(QStringLiteral("todo_entry_list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardsHost = new QWidget;
    m_cardsHost->setObjectName(QStringLiteral("todoCardsHost"));
    m_cardsColumn = new QVBoxLayout(m_cardsHost);
    m_cardsColumn->setContentsMargins(12, 8, 12, 20);
    m_cardsColumn->setSpacing(0);
    // The stretch stays the last item: rebuild() inserts cards from index 0 on, ahead of it, so a
    // short list sits at the top instead of spreading out.
    m_cardsColumn->addStretch(1);
    m_scroll->setWidget(m_cardsHost);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns auto-fill on for the widget it is given, so this has to come
    // after that call.
    m_cardsHost->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 0, 0);
    m_noMatch = new QLabel(m_listPage);
    m_noMatch->setObjectName(QStringLiteral("todoNoMatchOverlay"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(24, 24, 24, 24);
    // The overlay only informs: clicks and the wheel reach the list below.
    m_noMatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noMatch->hide();
    stack->addWidget(m_noMatch, 0, 0);
    listColumn->addLayout(stack, 1);
    m_pages->addWidget(m_listPage);

    m_entries = watchProvider(container, todoEntriesProvider, this, [this] { rebuild(); });
    m_order = watchProvider(container, todoEntryOrderProvider, this, [this] { rebuild(); });
    m_filter = watchProvider(container, todoCompletionFilterProvider, this, [this] { rebuild(); });

    retranslate();
    rebuild();
}

std::vector<TodoEntryCard*> TodoScreen::cards() const {
    return m_cardOrder;
}

TodoEntryCard* TodoScreen::card(std::int64_t entryId) const {
    auto it = m_cards.find(entryId);
    return it == m_cards.end() ? nullptr : it->second;
}

// Stores the state before retranslate() runs, because the message text depends on it. For the
// error page m_errorText must be set before the call as well.
void TodoScreen::showState(State state) {
    m_state = state;
    switch (state) {
    case State::loading:
        m_pages->setCurrentWidget(m_spinnerPage);
        break;
    case State::error:
    case State::empty:
        m_pages->setCurrentWidget(m_message);
        break;
    case State::list:
        m_pages->setCurrentWidget(m_listPage);
        break;
    }
    retranslate();
}

// Brings page, stats and cards in line with the watched values, the focus and the sticky ids. An
// error is tested first, so it wins over a value held beside it. The early returns leave m_cards
// alone, and the next list reuses those cards.
void TodoScreen::rebuild() {
    const AsyncValue<EntryList>& value = m_entries->value()->state();
    if (value.hasError()) {
        m_errorText = todo_screen_detail::todoFailureText(value.errorPtr());
        showState(State::error);
        return;
    }
    if (!value.hasValue()) {
        showState(State::loading);
        return;
    }
    const EntryList& entries = *value.value();
    if (entries.empty()) {
        showState(State::empty);
        return;
    }
    const TodoCompletionFilter filter = m_filter->value()->state();
    m_stats->setStats(computeTodoStats(entries), filter);

    const EntryList sorted = sortByTodoOrder(entries, m_order->value()->state(),
                                             [](const EntryWithTags& e) { return e.entry.id; });
    std::vector<std::int64_t> allIds;
    allIds.reserve(sorted.size());
    for (const auto& e : sorted)
        allIds.push_back(e.entry.id);
    const std::vector<std::int64_t> visibleIds = visibleIdsFor(sorted, filter);
    const std::set<std::int64_t> visibleSet(visibleIds.begin(), visibleIds.end());
    // The focus holds only while its card is among the visible ones.
    const bool focusInForce =
        m_focusedEntryId.has_value() && visibleSet.count(m_focusedEntryId.value_or(0)) != 0;
    // The fallback 0 has no effect, as focusedId counts only together with focusInForce. A focus
    // whose card drops out stays stored and takes hold again once the card is visible.
    const std::int64_t focusedId = m_focusedEntryId.value_or(0);

    std::map<std::int64_t, TodoEntryCard*> next;
    std::vector<TodoEntryCard*> order;
    order.reserve(sorted.size());
    for (const EntryWithTags& e : sorted) {
        const std::int64_t id = e.entry.id;
        TodoCardInputs in;
        in.entry = e;
        in.filter = filter;
        in.visible = focusInForce ? id == focusedId : visibleSet.count(id) != 0;
        in.focused = focusInForce && id == focusedId;
        in.moves = movesFor(id, allIds, visibleIds);
        TodoEntryCard* card = nullptr;
        // A card is matched by entry id and taken out of m_cards, so what remains there after the
        // loop belongs to entries that are gone. A reused card needs fresh inputs, since its moves
        // hold copies of the id order.
        if (auto it = m_cards.find(id); it != m_cards.end()) {
            card = it->second;
            m_cards.erase(it);
            card->setInputs(in);
        } else {
            card = new TodoEntryCard(
                m_container, in, [this, id] { toggleFocus(id); }, m_cardsHost);
        }
        next.emplace(id, card);
        order.push_back(card);
    }
    // Deletion is deferred because toggleFocus() can start a rebuild from inside a card's own
    // callback, and because m_cardOrder still points to these cards when the code below asks them
    // for entryId().
    for (auto& [id, card] : m_cards)
        card->deleteLater();
    m_cards = std::move(next);
    // The layout is left alone while the sequence is unchanged. Going from 1, 2, 3 to 2, 4, 1,
    // cards 1 and 2 are taken out, then 2, 4, 1 go in from index 0; card 3 leaves the layout when
    // it is destroyed.
    if (order != m_cardOrder) {
        for (TodoEntryCard* card : m_cardOrder)
            if (m_cards.count(card->entryId()))
                m_cardsColumn->removeWidget(card);
        for (int i = 0; i < int(order.size()); ++i)
            m_cardsColumn->insertWidget(i, order[i]);
        m_cardOrder = std::move(order);
    }
    const bool anyShown = focusInForce || !visibleIds.empty();
    m_noMatch->setVisible(!anyShown);
    showState(State::list);
}

// Keeps an entry listed once it has matched, until the filter changes: if an edit makes entry 7
// fail the test, its id is still in m_stickyVisibleIds and its card stays. The second loop walks
// the sorted entries, so the result has display order and omits ids of removed entries.
std::vector<std::int64_t> TodoScreen::visibleIdsFor(const EntryList& sorted, TodoCompletionFilter filter) {
    if (m_stickyFilter != filter) {
        m_stickyFilter = filter;
        m_stickyVisibleIds.clear();
    }
    for (const auto& e : sorted)
        if (entryMatchesTodoFilter(e.entry.content, filter))
            m_stickyVisibleIds.insert(e.entry.id);
    std::vector<std::int64_t> out;
    for (const auto& e : sorted)
        if (m_stickyVisibleIds.count(e.entry.id))
            out.push_back(e.entry.id);
    return out;
}

// Neighbours come from the visible ids, but the move is applied to the full order. With ids 1, 2,
// 3, 4 and only 1 and 4 visible, moving 4 up asks for 4 before 1, past the hidden 2 and 3 in one
// step. An id outside visibleIds gets no moves. The callbacks hold copies, as the vectors end with
// rebuild().
TodoCardMoves TodoScreen::movesFor(std::int64_t id, const std::vector<std::int64_t>& allIds,
                                   const std::vector<std::int64_t>& visibleIds) {
    auto it = std::find(visibleIds.begin(), visibleIds.end(), id);
    if (it == visibleIds.end())
        return {};
    TodoCardMoves moves;
    const TodoOrder all(allIds.begin(), allIds.end());
    if (it != visibleIds.begin()) {
        const std::int64_t previous = *(it - 1);
        moves.moveUp = [this, all, id, previous] { applyOrder(todoOrderMoveBefore(all, id, previous)); };
    }
    if (it + 1 != visibleIds.end()) {
        const std::int64_t following = *(it + 1);
        moves.moveDown = [this, all, id, following] { applyOrder(todoOrderMoveAfter(all, id, following)); };
        moves.moveToEnd = [this, all, id] { applyOrder(todoOrderMoveToEnd(all, id)); };
    }
    return moves;
}

// Does not touch the cards; the order watch calls rebuild() when the notifier changes. The
// returned task is not awaited.
void TodoScreen::applyOrder(TodoOrder order) {
    [[maybe_unused]] auto task = m_order->value()->setOrder(std::move(order));
}

// A second call with the same id ends the focus, another id moves it. No provider holds the focus,
// so rebuild() is called directly.
void TodoScreen::toggleFocus(std::int64_t id) {
    m_focusedEntryId = m_focusedEntryId == id ? std::nullopt : std::optional<std::int64_t>(id);
    rebuild();
}

// The focus ends even when the chosen filter is already the current one, hence the rebuild before
// the provider is asked. That rebuild still reads the old filter; the new one arrives through the
// filter watch.
void TodoScreen::setFilter(TodoCompletionFilter filter) {
    m_focusedEntryId.reset();
    rebuild();
    [[maybe_unused]] auto task = m_filter->value()->setFilter(filter);
}

void TodoScreen::openCapture() {
    // A new entry with one open task and the tag TODO; everything else is
    // left to the editor's defaults.
    CaptureArgs args;
    args.content = QStringLiteral("- [ ] ");
    args.tagsText = QStringLiteral("TODO");
    m_container.read(appRouterProvider)->push(QStringLiteral("/capture"), args);
}

// Runs on state and palette changes too: the message depends on m_state, and the icon is drawn in
// a colour of the current scheme. In the loading and list states the message label is out of view
// and keeps its old text.
void TodoScreen::retranslate() {
    m_title->setTitle(tr("ToDo list"));
    m_add->setToolTip(tr("New TODO entry"));
    m_add->setAccessibleName(tr("New TODO entry"));
    m_add->setIcon(FontIcon::icon(u"add", KitColorScheme::of(this).onSurface));
    m_noMatch->setText(tr("No tasks match this filter."));
    if (m_state == State::error)
        m_message->setText(tr("Error: ") + m_errorText.value_or(QString()));
    else if (m_state == State::empty)
        m_message->setText(tr("No TODO entries yet. Create one with the + button."));
}

void TodoScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

namespace todo_screen_detail {
// The factory builds the screen without a parent, so its caller has to place it under one or
// delete it.
const ScreenRegistry::Registration kTodoRoute{
    "todo",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new TodoScreen(container); }};
} // namespace todo_screen_detail

} // namespace velkaris
