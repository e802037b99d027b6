// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "todo_entry_card.h"

#include "core/debug/velkaris_log.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/tags/tag_utils.h"
#include "core/theme/app_theme.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_entry_labels.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "inline_todo_add_field.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "todo_checklist_row.h"
#include "todo_colors.h"
#include "todo_count_chip.h"
#include "todo_progress_bar.h"
#include "todo_reorder_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

namespace todo_card_detail {

// Flutter-style "foreground over background" with both alphas.
QColor alphaOver(const QColor& fg, const QColor& bg) {
    // Source-over blending with straight alpha: an fg alpha of 0.5 over a bg alpha of 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75.
    const double fa = fg.alphaF();
    const double ba = bg.alphaF();
    const double a = fa + ba * (1 - fa);
    // Two fully transparent colours would make mix() divide by zero.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](double f, double b) { return (f * fa + b * ba * (1 - fa)) / a; };
    return QColor::fromRgbF(float(mix(fg.redF(), bg.redF())), float(mix(fg.greenF(), bg.greenF())),
                            float(mix(fg.blueF(), bg.blueF())), float(a));
}

QColor mixColors(const QColor& from, const QColor& to, double t) {
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// The height w would take if nothing capped it. Wrapped text makes the height depend on the width,
// so the layout is asked for the current width, or for the hinted one while w has no width yet.
int naturalHeight(QWidget* w) {
    const int width = w->width() > 0 ? w->width() : w->sizeHint().width();
    if (w->layout() && w->layout()->hasHeightForWidth())
        return w->layout()->totalHeightForWidth(width);
    return w->sizeHint().height();
}

void foldRow(TodoChecklistRow* row) {
    if (row->property("todoFolding").toBool())
        return;
    row->setProperty("todoFolding", true);
    auto* fold = new QPropertyAnimation(row, "maximumHeight", row);
    fold->setDuration(TodoEntryCard::kFoldMs);
    fold->setEasingCurve(QEasingCurve::InOutCubic);
    // Starts at the real height. From QWIDGETSIZE_MAX the cap would stay above the row for nearly
    // the whole run and the row would then vanish at once.
    fold->setStartValue(std::max(0, row->height()));
    fold->setEndValue(0);
    fold->start(QAbstractAnimation::DeleteWhenStopped);
}

void unfoldRow(TodoChecklistRow* row) {
    if (!row->property("todoFolding").toBool())
        return;
    row->setProperty("todoFolding", false);
    // A running fold would go on lowering the cap after it is lifted below. Stopping it also frees
    // it, since it was started with DeleteWhenStopped.
    for (auto* anim : row->findChildren<QPropertyAnimation*>())
        anim->stop();
    row->setMaximumHeight(QWIDGETSIZE_MAX);
}

} // namespace todo_card_detail

// Builds the fixed parts once: header, body, empty text and add field. The task rows come and go
// in refreshRows(). After the first state is seeded, changes to what the card shows go through
// refresh().
TodoEntryCard::TodoEntryCard(ProviderContainer& container, const TodoCardInputs& inputs,
                             std::function<void()> onFocusToggle, QWidget* parent)
    : QWidget(parent), m_container(container), m_in(inputs), m_onFocusToggle(std::move(onFocusToggle)) {
    setObjectName(QStringLiteral("todoEntryCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // First build: a card whose visible items are all ticked starts shut.
    m_visibleItems = itemsForFilter(m_in.entry.entry.content, m_in.filter);
    // An empty list counts as expanded too, since it has nothing that is done.
    m_expanded = m_visibleItems.empty() || std::any_of(m_visibleItems.begin(), m_visibleItems.end(),
                                                       [](const TodoItem& i) { return !i.checked; });

    auto* column = new QVBoxLayout(this);
    // The extra bottom margin is the gap under the card: paintEvent() ends the frame kGapBelow
    // above the widget's lower edge. The single pixels leave room for the outline.
    column->setContentsMargins(1, 1, 1, kGapBelow + 1);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("todoCardHeader"));
    auto* head = new QHBoxLayout(m_header);
    // The first 4 pixels match the width of the stripe that paintEvent() draws along the header's
    // left edge.
    head->setContentsMargins(4 + 10, 8, 0, 8);
    head->setSpacing(0);
    m_badge = new PrivateEntryBadge(17, m_header);
    head->addWidget(m_badge, 0, Qt::AlignVCenter);
    head->addSpacing(8);
    m_titleArea = new QWidget(m_header);
    m_titleArea->setObjectName(QStringLiteral("todoCardTitleArea"));
    m_titleArea->setCursor(Qt::PointingHandCursor);
    auto* titleColumn = new QVBoxLayout(m_titleArea);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(5);
    m_title = new ElidedLabel(QString(), m_titleArea);
    m_title->setObjectName(QStringLiteral("todoCardTitle"));
    titleColumn->addWidget(m_title);
    m_progressRow = new QWidget(m_titleArea);
    auto* progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_chip = new TodoCountChip(m_progressRow);
    m_bar = new TodoProgressBar(3, m_progressRow);
    progress->addWidget(m_chip);
    progress->addWidget(m_bar, 1, Qt::AlignVCenter);
    titleColumn->addWidget(m_progressRow);
    head->addWidget(m_titleArea, 1);
    // The title area and the badge have no click signal, so eventFilter() watches their mouse
    // releases and passes them to tapHeader().
    m_titleArea->installEventFilter(this);
    m_badge->installEventFilter(this);

    m_reorder = new TodoReorderButton(m_header);
    head->addWidget(m_reorder, 0, Qt::AlignVCenter);
    m_openButton = new QToolButton(m_header);
    m_openButton->setObjectName(QStringLiteral("todoOpenEntryButton"));
    m_openButton->setAutoRaise(true);
    m_openButton->setFixedSize(32, 32);
    m_openButton->setIconSize(QSize(16, 16));
    head->addWidget(m_openButton, 0, Qt::AlignVCenter);
    m_expandButton = new QToolButton(m_header);
    m_expandButton->setObjectName(QStringLiteral("todoExpandButton"));
    m_expandButton->setAutoRaise(true);
    m_expandButton->setFixedSize(32, 32);
    m_expandButton->setIconSize(QSize(20, 20));
    head->addWidget(m_expandButton, 0, Qt::AlignVCenter);
    head->addSpacing(4);
    column->addWidget(m_header);

    connect(m_openButton, &QToolButton::clicked, this,
            [this] { m_container.read(appRouterProvider)->push(AppRoutes::entryView(entryId())); });
    connect(m_expandButton, &QToolButton::clicked, this, [this] {
        if (isLocked())
            return;
        m_expanded = !m_expanded;
        refresh();
    });

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("todoCardBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_divider = new QWidget(m_body);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    body->addWidget(m_divider);
    auto* rowsHost = new QWidget(m_body);
    m_rowsColumn = new QVBoxLayout(rowsHost);
    m_rowsColumn->setContentsMargins(8, 6, 8, 0);
    m_rowsColumn->setSpacing(1);
    m_emptyText = new QLabel(rowsHost);
    m_emptyText->setObjectName(QStringLiteral("todoCardEmptyText"));
    m_emptyText->setWordWrap(true);
    QFont small = m_emptyText->font();
    small.setPixelSize(11);
    m_emptyText->setFont(small);
    m_rowsColumn->addWidget(m_emptyText);
    body->addWidget(rowsHost);
    m_addField = new InlineTodoAddField([this](QString text) { return addItem(std::move(text)); }, m_body);
    body->addWidget(m_addField);
    column->addWidget(m_body);

    // Both height animations drive maximumHeight. On reaching the end they either lift the cap, so
    // that rows added later can make the widget grow, or hide the widget.
    m_cardHeight.setTargetObject(this);
    m_cardHeight.setPropertyName("maximumHeight");
    m_cardHeight.setDuration(kFoldMs);
    m_cardHeight.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_cardHeight, &QAbstractAnimation::finished, this, [this] {
        if (m_cardShown)
            setMaximumHeight(QWIDGETSIZE_MAX);
        else
            hide();
    });
    m_bodyHeight.setTargetObject(m_body);
    m_bodyHeight.setPropertyName("maximumHeight");
    m_bodyHeight.setDuration(kSlideMs);
    m_bodyHeight.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_bodyHeight, &QAbstractAnimation::finished, this, [this] {
        if (m_shownOpen)
            m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_body->hide();
    });
    // Fades the card between its shaded and plain tones; paintEvent() reads m_tone, where 0 is
    // shut and 1 is open.
    m_openTone.setDuration(kFoldMs);
    connect(&m_openTone, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_tone = v.toDouble();
        update();
    });

    // isLocked() treats a null m_unlock as locked, so the watch has to exist before the open state
    // is first worked out.
    m_unlock = watchProvider(m_container, privateSessionUnlockedProvider, this, [this] { refresh(); });
    // Seeding the shown state and the tone here lets the refresh() below find nothing to animate,
    // so a new card appears in its final form.
    m_shownOpen = isOpen();
    m_tone = m_shownOpen ? 1.0 : 0.0;
    m_body->setVisible(m_shownOpen);
    retranslate();
    repaintIcons();
    refresh();
    // Set directly, because a card that starts filtered out must not play its fold.
    m_cardShown = m_in.visible;
    if (!m_cardShown) {
        setMaximumHeight(0);
        hide();
    }
}

// Only entries with the private tag can be locked, and they count as locked until the session is
// known to be unlocked.
bool TodoEntryCard::isLocked() const {
    return PrivateTag::isPrivate(m_in.entry.tags) && !(m_unlock && m_unlock->value()->isUnlocked());
}

// The text the card works from: the user's latest edit while it waits for the store, otherwise the
// stored content. The reference points into m_optimisticContent or m_in, so don't use it after
// either has changed.
const QString& TodoEntryCard::effectiveContent() const {
    return m_optimisticContent ? *m_optimisticContent : m_in.entry.entry.content;
}

TodoItems TodoEntryCard::itemsForFilter(const QString& content, TodoCompletionFilter filter) const {
    return filterTodoItems(parseTodoItems(content), filter);
}

// Under these two filters a tick never takes a row off the list.
bool TodoEntryCard::keepsAllRows() const {
    return m_in.filter == TodoCompletionFilter::all || m_in.filter == TodoCompletionFilter::openFirst;
}

// Whether an item that has just got newState drops out of the list. Ticking under the open filter
// and unticking under the done filter do; under the other filters nothing leaves.
bool TodoEntryCard::leavesFilter(bool newState) const {
    switch (m_in.filter) {
    case TodoCompletionFilter::open:
        return newState;
    case TodoCompletionFilter::done:
        return !newState;
    default:
        return false;
    }
}

QString TodoEntryCard::titleText() const {
    return m_title->fullText();
}

QList<TodoChecklistRow*> TodoEntryCard::rows() const {
    QList<TodoChecklistRow*> out;
    for (int i = 0; i < m_rowsColumn->count(); ++i) {
        // The layout also holds the empty text, which the cast skips.
        if (auto* row = qobject_cast<TodoChecklistRow*>(m_rowsColumn->itemAt(i)->widget()))
            out << row;
    }
    return out;
}

TodoChecklistRow* TodoEntryCard::rowFor(int lineIndex) const {
    auto it = m_rows.find(lineIndex);
    return it == m_rows.end() ? nullptr : it->second;
}

// Takes the screen's new inputs and settles them against an edit still on its way to the store.
// Unless only the moves differ, it ends in a full refresh().
void TodoEntryCard::setInputs(const TodoCardInputs& next) {
    // Most rebuilds of the screen change nothing of a card but its moves:
    // then nothing is parsed, laid out or repainted.
    if (next.entry == m_in.entry && next.filter == m_in.filter && next.visible == m_in.visible &&
        next.focused == m_in.focused) {
        m_in.moves = next.moves;
        m_reorder->setVisible(m_in.moves.any());
        m_reorder->setMoves(m_in.moves);
        return;
    }
    const TodoCardInputs prev = m_in;
    m_in = next;
    const QString& stored = m_in.entry.entry.content;
    // Only gaining focus opens the card. Later updates of a focused card leave it shut if the user
    // has shut it.
    if (m_in.focused && !prev.focused)
        m_expanded = true;
    const bool freshStore = m_in.entry.entry.updatedAt != prev.entry.entry.updatedAt;
    // The edit is given up once the store holds the same text, or once the write has landed and
    // the entry carries a new updatedAt. The second case covers a store that ends up with
    // different text, which would never compare equal.
    if (m_optimisticContent && (*m_optimisticContent == stored || (m_writeLanded && freshStore))) {
        m_optimisticContent.reset();
        m_writeLanded = false;
    }
    if (m_in.filter == prev.filter) {
        // While an edit is still held, differing stored text is the older state; showing it would
        // make the ticked row jump back for a moment.
        if (!m_optimisticContent && prev.entry.entry.content != stored) {
            if (keepsAllRows())
                mergeVisibleItems(stored);
            else
                m_visibleItems = itemsForFilter(stored, m_in.filter);
        }
    } else {
        // Removal timers already started can't be recalled. They find their line gone from
        // m_pendingRemovals and do nothing.
        m_pendingRemovals.clear();
        m_optimisticContent.reset();
        m_writeLanded = false;
        m_visibleItems = itemsForFilter(stored, m_in.filter);
    }
    refresh();
}

void TodoEntryCard::mergeVisibleItems(const QString& storedContent) {
    TodoItems fresh = itemsForFilter(storedContent, m_in.filter);
    if (m_in.filter == TodoCompletionFilter::openFirst || fresh.size() != m_visibleItems.size()) {
        m_visibleItems = std::move(fresh);
        return;
    }
    // The pointers refer to elements of fresh, so fresh must stay unchanged until the merge is
    // finished.
    std::map<int, const TodoItem*> byLine;
    for (const TodoItem& item : fresh)
        byLine.emplace(item.lineIndex, &item);
    TodoItems merged;
    merged.reserve(fresh.size());
    for (const TodoItem& row : m_visibleItems) {
        auto it = byLine.find(row.lineIndex);
        if (it == byLine.end()) {
            m_visibleItems = std::move(fresh);
            return;
        }
        merged.push_back(*it->second);
    }
    m_visibleItems = std::move(merged);
}

// Takes the item out once its fold, which lasts just as long, has played. With the card as context
// object, the timer is dropped if the card is destroyed first.
void TodoEntryCard::scheduleRowRemoval(int lineIndex) {
    QTimer::singleShot(kFoldMs, this, [this, lineIndex] {
        // A change of filter or a failed save may have cancelled the removal in the meantime.
        if (!m_pendingRemovals.count(lineIndex))
            return;
        std::erase_if(m_visibleItems, [lineIndex](const TodoItem& i) { return i.lineIndex == lineIndex; });
        // Both the item and its mark go before refresh(), which then finds no item for the row and
        // deletes it.
        m_pendingRemovals.erase(lineIndex);
        refresh();
    });
}

// Shows the tick at once and saves afterwards. The item is taken by value because the refresh
// below updates or deletes the row it came from. While a write is running further ticks are
// ignored, so each edit builds on a settled text.
QCoro::Task<> TodoEntryCard::toggleItem(TodoItem item) {
    if (m_busy)
        co_return;
    const bool newState = !item.checked;
    QString content = item.isBlockHeader ? toggleTodoBlock(effectiveContent(), item.lineIndex, newState)
                                         : toggleTodoLine(effectiveContent(), item.lineIndex, newState);
    // A copy, because setInputs() may replace m_in while the write is suspended.
    const EntryWithTags held = m_in.entry;
    m_busy = true;
    m_optimisticContent = content;
    for (TodoItem& shown : m_visibleItems) {
        const bool hit = shown.lineIndex == item.lineIndex ||
                         (item.isBlockHeader && shown.parentLineIndex == item.lineIndex);
        if (!hit)
            continue;
        shown = shown.copyWith(newState, std::nullopt);
        // insert() reports true only for a line not yet marked, so a line waiting to be removed
        // doesn't get a second timer.
        if (leavesFilter(newState) && m_pendingRemovals.insert(shown.lineIndex).second)
            scheduleRowRemoval(shown.lineIndex);
    }
    // The new tick changes the order here, so the rows are rearranged at once rather than when the
    // store answers.
    if (m_in.filter == TodoCompletionFilter::openFirst)
        m_visibleItems = filterTodoItems(m_visibleItems, TodoCompletionFilter::openFirst);
    refresh();
    co_await persist(std::move(content), held, true);
}

// Same course as toggleItem(): change the text, show it, then save. Ticked items are left alone,
// and no row folds away, hence the false passed to persist().
QCoro::Task<> TodoEntryCard::togglePriority(TodoItem item) {
    if (m_busy || item.checked)
        co_return;
    QString content = toggleTodoPriority(effectiveContent(), item.lineIndex);
    const EntryWithTags held = m_in.entry;
    m_busy = true;
    m_optimisticContent = content;
    auto it = std::find_if(m_visibleItems.begin(), m_visibleItems.end(),
                           [&](const TodoItem& i) { return i.lineIndex == item.lineIndex; });
    if (it != m_visibleItems.end())
        *it = it->copyWith(std::nullopt, !item.prioritized);
    if (m_in.filter == TodoCompletionFilter::openFirst || m_in.filter == TodoCompletionFilter::open)
        m_visibleItems = filterTodoItems(m_visibleItems, m_in.filter);
    refresh();
    co_await persist(std::move(content), held, false);
}

// Appends a task and reports whether it was saved. The result is false when another write is
// running, when the text is blank after trimming, or when the store refuses the change.
QCoro::Task<bool> TodoEntryCard::addItem(QString text) {
    if (m_busy)
        co_return false;
    const QString trimmed = UnicodeTrim::trimmed(text);
    if (trimmed.isEmpty())
        co_return false;
    QString content = appendTodoLine(effectiveContent(), trimmed);
    const EntryWithTags held = m_in.entry;
    m_busy = true;
    m_expanded = true;
    m_optimisticContent = content;
    // Parsed again from the new text rather than patched, so the added line gets its own index and
    // passes through the current filter.
    m_visibleItems = itemsForFilter(content, m_in.filter);
    refresh();
    co_return co_await persist(std::move(content), held, false);
}

// Writes the edit, then either settles it or rolls it back. Callers set m_busy and
// m_optimisticContent first; this clears m_busy on both outcomes. Title, metadata, tags and source
// are passed on from held, so only the content differs from that copy.
QCoro::Task<bool> TodoEntryCard::persist(QString content, EntryWithTags held, bool dropPendingOnFailure) {
    QPointer<TodoEntryCard> self(this);
    // The shared pointer keeps the repository alive until the write has finished, even if the card
    // goes away.
    std::shared_ptr<EntriesRepository> repo = m_container.read(entriesRepositoryProvider);
    // If the entry's updatedAt differs from this after the write, setInputs() took in a newer
    // entry meanwhile.
    const Instant stamp = held.entry.updatedAt;
    bool saved = false;
    try {
        co_await repo->updateEntry(held.entry.id, content, held.entry.title, held.entry.metadata, held.tags,
                                   held.entry.source);
        saved = true;
    } catch (...) {
        // Nothing is shown: the rows spring back. The reason is kept in the log.
        VelkarisLog::w(QStringLiteral("Todo"),
                       QStringLiteral("To-do card change of entry %1 was not saved").arg(held.entry.id),
                       std::current_exception());
    }
    // The card may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return saved;
    if (saved) {
        m_writeLanded = true;
        // The store may already have delivered newer rows while the write ran
        // (several writes reach the screen as one emission): take them now,
        // or the card would wait for a content that never comes.
        if (m_optimisticContent && m_in.entry.entry.updatedAt != stamp) {
            m_optimisticContent.reset();
            m_writeLanded = false;
            if (keepsAllRows())
                mergeVisibleItems(m_in.entry.entry.content);
            else
                m_visibleItems = itemsForFilter(m_in.entry.entry.content, m_in.filter);
        }
    } else {
        // Back to the last content the store delivered; without the edit, effectiveContent() gives
        // that text again.
        m_optimisticContent.reset();
        m_writeLanded = false;
        m_visibleItems = itemsForFilter(m_in.entry.entry.content, m_in.filter);
        // Only a tick starts folds. Dropping the marks lets refreshRows() unfold the rows that
        // have come back.
        if (dropPendingOnFailure)
            m_pendingRemovals.clear();
    }
    // Cleared before the signal, so that a slot of writeFinished() can start the next edit.
    m_busy = false;
    refresh();
    Q_EMIT writeFinished();
    co_return saved;
}

// A tap opens the card but never shuts it, then calls the focus callback. On a locked card both
// steps wait until the unlock succeeds; if it is refused, nothing changes.
void TodoEntryCard::tapHeader() {
    if (isLocked()) {
        // Captures nothing on purpose. The lambda is gone once tapHeader() returns, while a
        // parameter is copied into the coroutine's own frame and lives on through the wait.
        auto unlockThenOpen = [](QPointer<TodoEntryCard> self) -> QCoro::Task<> {
            const bool unlocked = co_await ensurePrivateUnlocked(self, self->m_container);
            // The card may have been destroyed while the unlock was pending.
            if (!unlocked || !self)
                co_return;
            self->m_expanded = true;
            self->refresh();
            if (self->m_onFocusToggle)
                self->m_onFocusToggle();
        };
        [[maybe_unused]] auto task = unlockThenOpen(QPointer<TodoEntryCard>(this));
        return;
    }
    if (!m_expanded) {
        m_expanded = true;
        refresh();
    }
    if (m_onFocusToggle)
        m_onFocusToggle();
}

bool TodoEntryCard::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_titleArea || watched == m_badge) && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        // Only a left release inside the widget counts, so pressing and then dragging off cancels
        // the tap.
        if (mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint())) {
            tapHeader();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the widgets in line with the current state. Rows are built only for an open card, which
// keeps shut ones cheap, and before the body slides, because the slide measures the body's full
// height.
void TodoEntryCard::refresh() {
    refreshHeader();
    if (isOpen())
        refreshRows();
    refreshBodyVisibility(isVisible());
    // Asks the parent, not the card: a card about to fold in is still hidden itself but should
    // animate all the same.
    applyVisibility(parentWidget() && parentWidget()->isVisible());
}

void TodoEntryCard::refreshHeader() {
    const bool locked = isLocked();
    const bool open = isOpen();
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // Counts the whole text, not the filtered rows, and includes an unsaved edit. The chip thus
    // moves with the tick and shows the same total under each filter.
    const TodoItems items = parseTodoItems(effectiveContent());
    const int n = int(items.size());
    const int ticked =
        int(std::count_if(items.begin(), items.end(), [](const TodoItem& i) { return i.checked; }));

    m_badge->setVisible(PrivateTag::isPrivate(m_in.entry.tags));
    const auto& e = m_in.entry.entry;
    m_title->setFullText(locked ? PrivateEntryLabels::preview(e.content, m_in.entry.tags, e.title, false)
                                : todoEntryHeading(e.title, items, tr("Untitled TODO")));
    const BundledFonts::TextStyle style =
        BundledFonts::exo(damp(scheme.onSurface, open), QFont::ExtraBold, 15, 1.15, 0.15);
    // Setting an equal font or palette still relays the card out: set only changes.
    if (m_title->font() != style.font)
        m_title->setFont(style.font);
    // Compared first for the same reason as the font above.
    if (m_title->palette().color(QPalette::WindowText) != style.color) {
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, style.color);
        m_title->setPalette(pal);
    }

    // Hidden for a locked entry so that it doesn't reveal the progress; the check for at least one
    // item also protects the division below.
    m_progressRow->setVisible(!locked && n >= 1);
    if (!locked && n >= 1) {
        m_chip->setLabel(QString::number(ticked) + QLatin1Char('/') + QString::number(n));
        m_chip->setMuted(!open);
        // 3 of 4 ticked gives 0.75 and amber; only a full 4 of 4 reaches 1 and turns dark amber.
        const double progress = double(ticked) / n;
        m_bar->setValue(progress);
        m_bar->setColors(damp(progress >= 1 ? TodoColors::darkAmber() : TodoColors::amber(), open),
                         damp(withOpacity(scheme.surface, 0.5), open));
    }
    m_reorder->setVisible(m_in.moves.any());
    m_reorder->setMoves(m_in.moves);
    m_expandButton->setEnabled(!locked);
    const QString expandTip = open ? tr("Collapse list") : tr("Expand list");
    // The icon is rebuilt only when the direction or the brightness of the theme changes. An empty
    // m_expandIconDark equals neither brightness, so resetting it in changeEvent() forces a
    // rebuild.
    if (m_expandButton->toolTip() != expandTip || m_expandIconDark != scheme.dark) {
        m_expandIconDark = scheme.dark;
        m_expandButton->setIcon(
            FontIcon::icon(open ? u"expand_less" : u"expand_more", scheme.onSurfaceVariant()));
        m_expandButton->setToolTip(expandTip);
        m_expandButton->setAccessibleName(expandTip);
    }

    const double tone = open ? 1.0 : 0.0;
    // Nobody would see the fade, so the tone jumps to its end.
    if (!isVisible()) {
        m_openTone.stop();
        m_tone = tone;
    } else if (std::abs((m_openTone.state() == QAbstractAnimation::Running ? m_openTone.endValue().toDouble()
                                                                           : m_tone) -
                        tone) > 1e-9) {
        m_openTone.stop();
        m_openTone.setStartValue(m_tone);
        m_openTone.setEndValue(tone);
        m_openTone.start();
    }
    update();
}

// Matches the row widgets to m_visibleItems by line index. Rows whose line is still shown are
// reused, which keeps their focus and any running fold; the others are created or deleted.
void TodoEntryCard::refreshRows() {
    const bool hasItems = !m_visibleItems.empty();
    m_emptyText->setVisible(!hasItems);
    if (!hasItems) {
        m_emptyText->setText(parseTodoItems(effectiveContent()).empty()
                                 ? tr("No checklist items in this entry.")
                                 : tr("No tasks match this filter."));
    }
    std::map<int, TodoChecklistRow*> next;
    std::vector<TodoChecklistRow*> order;
    order.reserve(m_visibleItems.size());
    for (const TodoItem& item : m_visibleItems) {
        // One row per line: a repeated index would put the same widget into the order twice.
        if (next.count(item.lineIndex))
            continue;
        TodoChecklistRow* row = nullptr;
        if (auto it = m_rows.find(item.lineIndex); it != m_rows.end()) {
            row = it->second;
            // Reused rows leave m_rows, so what remains after the loop is exactly the set that is
            // no longer shown.
            m_rows.erase(it);
            row->setItem(item);
        } else {
            row = new TodoChecklistRow(item, false, m_emptyText->parentWidget());
            // The row's item is read when the signal fires, so a reused row passes on its latest
            // state and not the one it was created with.
            connect(row, &TodoChecklistRow::toggleRequested, this,
                    [this, row] { [[maybe_unused]] auto t = toggleItem(row->item()); });
            connect(row, &TodoChecklistRow::priorityToggleRequested, this,
                    [this, row] { [[maybe_unused]] auto t = togglePriority(row->item()); });
        }
        if (m_pendingRemovals.count(item.lineIndex))
            todo_card_detail::foldRow(row);
        else
            todo_card_detail::unfoldRow(row);
        next.emplace(item.lineIndex, row);
        order.push_back(row);
    }
    // Deleted later, not at once, because this can run inside a signal of the very row that is
    // going away.
    for (auto& [line, row] : m_rows)
        row->deleteLater();
    m_rows = std::move(next);
    // Re-seat the rows only when their order changed (the empty text stays first).
    bool same = m_rowsColumn->count() == int(order.size()) + 1;
    for (int i = 0; same && i < int(order.size()); ++i)
        same = m_rowsColumn->itemAt(i + 1)->widget() == order[i];
    if (!same) {
        for (TodoChecklistRow* row : order)
            m_rowsColumn->removeWidget(row);
        // Clears out leftover rows. The index moves on only when nothing was removed, since a
        // removal shifts the next item into the same place.
        for (int i = 0; i < m_rowsColumn->count();) {
            QWidget* w = m_rowsColumn->itemAt(i)->widget();
            if (w && w != m_emptyText)
                m_rowsColumn->removeWidget(w);
            else
                ++i;
        }
        for (TodoChecklistRow* row : order) {
            m_rowsColumn->addWidget(row);
            row->show();
        }
    }
    m_addField->setHint(tr("Add task… (# starts a block)"));
}

// Slides the body open or shut when the open state has changed since the last call.
void TodoEntryCard::refreshBodyVisibility(bool animate) {
    const bool open = isOpen();
    if (open == m_shownOpen)
        return;
    // Set before the animation starts, because its finish handler reads this to choose between
    // lifting the cap and hiding the body.
    m_shownOpen = open;
    m_bodyHeight.stop();
    if (!animate) {
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(open);
        return;
    }
    // A slide reversed halfway goes on from the height it had reached. The cap is set before
    // show(), so the body doesn't flash at full height.
    const int from = m_body->isVisible() ? m_body->height() : 0;
    m_body->setMaximumHeight(from);
    m_body->show();
    const int to = open ? todo_card_detail::naturalHeight(m_body) : 0;
    m_bodyHeight.setStartValue(from);
    m_bodyHeight.setEndValue(to);
    m_bodyHeight.start();
}

// Folds the whole card in or out as the screen's filter decides, in the same way as the body's
// slide.
void TodoEntryCard::applyVisibility(bool animate) {
    if (m_in.visible == m_cardShown)
        return;
    m_cardShown = m_in.visible;
    m_cardHeight.stop();
    if (!animate) {
        setMaximumHeight(m_cardShown ? QWIDGETSIZE_MAX : 0);
        setVisible(m_cardShown);
        return;
    }
    const int from = isVisible() ? height() : 0;
    setMaximumHeight(from);
    show();
    const int to = m_cardShown ? todo_card_detail::naturalHeight(this) : 0;
    m_cardHeight.setStartValue(from);
    m_cardHeight.setEndValue(to);
    m_cardHeight.start();
}

// Scales the colour's own alpha, so the bar's half-opaque track drops to 0.5 * 0.55 = 0.275 on a
// shut card.
QColor TodoEntryCard::damp(const QColor& color, bool open) {
    if (open)
        return color;
    QColor c = color;
    c.setAlphaF(float(c.alphaF() * 0.55));
    return c;
}

QColor TodoEntryCard::shade(const QColor& color, bool open) {
    if (open)
        return color;
    // Black at 87/255, about 0.34. Over a fill of alpha 0.38 the result has alpha 0.34 + 0.38 *
    // 0.66, about 0.59, so a shut card looks darker and denser.
    return todo_card_detail::alphaOver(QColor(0, 0, 0, int(0.34 * 255 + 0.5)), color);
}

void TodoEntryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor base = scheme.highestContainerOrSurface();
    // Mixes the shaded and the plain fill by m_tone, so a tone of 0.5 lies halfway between a shut
    // and an open card.
    auto toned = [&](double opacity) {
        const QColor c = withOpacity(base, opacity);
        return todo_card_detail::mixColors(shade(c, false), c, m_tone);
    };
    const QRectF frame = QRectF(0, 0, width(), height() - kGapBelow).adjusted(0.5, 0.5, -0.5, -0.5);
    // Near the end of a fold no room is left above the gap for a frame.
    if (frame.height() <= 1)
        return;
    QPainterPath outline;
    outline.addRoundedRect(frame, 12, 12);
    // The clip rounds the corners of the fills. It is undone before the outline is drawn, or the
    // outer half of that line would be cut away.
    p.save();
    p.setClipPath(outline);
    p.fillRect(frame, toned(0.38));
    // QRect::bottom() is the last row inside the rectangle: a header at y 1 and 48 high has bottom
    // 48, so the band is 49 high and ends right where the body begins.
    const QRectF band(0, 0, width(), m_header->geometry().bottom() + 1);
    p.fillRect(band, toned(0.55));
    QLinearGradient stripe(band.topLeft(), band.bottomLeft());
    stripe.setColorAt(0, withOpacity(TodoColors::amber(), 0.9));
    stripe.setColorAt(1, TodoColors::lightAmber());
    p.fillRect(QRectF(0, 0, 4, band.height()), stripe);
    p.restore();
    p.setPen(QPen(withOpacity(scheme.outlineVariant(), 0.45), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void TodoEntryCard::retranslate() {
    m_openButton->setToolTip(tr("Open entry"));
    m_openButton->setAccessibleName(tr("Open entry"));
    m_addField->setHint(tr("Add task… (# starts a block)"));
}

void TodoEntryCard::repaintIcons() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_openButton->setIcon(FontIcon::icon(u"open_in_new", scheme.onSurfaceVariant()));
    QPalette pal = m_divider->palette();
    pal.setColor(QPalette::Window, withOpacity(scheme.outlineVariant(), 0.6));
    m_divider->setPalette(pal);
    QPalette muted = m_emptyText->palette();
    muted.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_emptyText->setPalette(muted);
}

void TodoEntryCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The tooltip comparison in refreshHeader() could miss a language that uses the same word;
        // the reset makes it set both texts again.
        m_expandIconDark.reset();
        retranslate();
        refresh();
    }
    if (event->type() == QEvent::PaletteChange) {
        m_expandIconDark.reset();
        // This sets palettes on child widgets only, so it doesn't raise another palette change on
        // the card.
        repaintIcons();
        refresh();
    }
}

} // namespace velkaris
