// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindboard_view.h"

#include "core/di/async_data_await.h"
#include "core/di/provider_watch.h"
#include "core/entry/entry_stream_providers.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/completion_signal.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/mindboard_show_all_topics_notifier.h"
#include "features/topics/presentation/dismissed_topics_section.h"
#include "features/topics/presentation/mindboard_status_strip.h"
#include "features/topics/presentation/topic_action_runner.h"
#include "features/topics/presentation/topic_card.h"
#include "features/topics/presentation/topic_merge_dialog.h"
#include "platform/platform_motion.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/widgets/rebuild_when_shown.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/pull_to_refresh.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace mindboard_view_detail {

constexpr int kMarginSide = 12, kMarginTop = 10, kMarginBottom = 8;
constexpr int kBandGap = 10;

// The scroll area comes back without a parent, so the caller has to place it; here both results go
// straight into a PullToRefresh. It takes ownership of content through setWidget.
QScrollArea* makeBoardScroll(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget, because QScrollArea turns autoFillBackground on for the
    // widget it is given. Set earlier, it would be undone and the content would paint over the
    // background behind the board.
    content->setAutoFillBackground(false);
    return scroll;
}

// The double arrow of "All topics", bobbing down and up while it is shown.
class ExpandDownHintIcon : public QWidget {
public:
    explicit ExpandDownHintIcon(QWidget* parent) : QWidget(parent) {
        // The icon lies on top of the "All topics" button. Letting mouse events pass through keeps
        // a click on the arrow working as a click on the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(18, 28);
        // paintEvent adds this offset to a top of 5, so the 18 pixel glyph moves between 3.5 and
        // 7.5 and its lower edge reaches at most 25.5, inside the fixed height of 28.
        m_bob.setStartValue(-1.5);
        m_bob.setEndValue(2.5);
        m_bob.setDuration(850);
        m_bob.setEasingCurve(QEasingCurve::InOutSine);
        QObject::connect(&m_bob, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_offset = v.toDouble();
            update();
        });
        // One run covers one direction only. At its end the direction flips and the animation
        // starts again, which gives the endless bob without a jump. The visibility and m_animate
        // test ends the chain once the icon is hidden or animations are turned off.
        QObject::connect(&m_bob, &QVariantAnimation::finished, this, [this] {
            m_bob.setDirection(m_bob.direction() == QAbstractAnimation::Forward
                                   ? QAbstractAnimation::Backward
                                   : QAbstractAnimation::Forward);
            if (isVisible() && m_animate)
                m_bob.start();
        });
    }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }
    // Turning animation off also puts the offset back to 0, so the arrow rests at its neutral
    // place and not wherever the bob was interrupted. Turning it on for a hidden icon only stores
    // the flag; showEvent starts the movement later.
    void setAnimated(bool animate) {
        m_animate = animate;
        if (!animate) {
            m_bob.stop();
            m_offset = 0;
            update();
        } else if (isVisible() && m_bob.state() != QAbstractAnimation::Running) {
            m_bob.start();
        }
    }

protected:
    void showEvent(QShowEvent*) override {
        if (m_animate)
            m_bob.start();
    }
    // A hidden icon runs no timer. The direction is kept, so the next showEvent goes on with
    // whichever direction was last set.
    void hideEvent(QHideEvent*) override { m_bob.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FontIcon::paint(p, u"keyboard_double_arrow_down", QRectF(0, 5 + m_offset, 18, 18), m_color);
    }

private:
    QVariantAnimation m_bob;
    QColor m_color;
    double m_offset = 0;
    bool m_animate = true;
};

// A text button whose label may carry an icon widget in front.
class BoardTextButton : public QPushButton {
public:
    BoardTextButton(QWidget* parent, bool underline) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        if (underline) {
            QFont f = font();
            f.setUnderline(true);
            setFont(f);
        }
    }
};

// A dense row of the empty state's recent entries.
class RecentEntryRow : public QWidget {
public:
    // The row copies what it needs into its labels and keeps only the open callback, so the entry
    // passed in may go away once the constructor has returned.
    RecentEntryRow(const EntryWithTags& entry, std::function<void()> open, QWidget* parent)
        : QWidget(parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        const bool draft = DraftTag::isDraft(entry.tags);
        const KitColorScheme& scheme = KitColorScheme::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        if (draft)
            row->addWidget(new DraftEntryLeadingIcon(18, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_title = new ElidedLabel(label(entry), this);
        m_title->setObjectName(QStringLiteral("recentEntryTitle"));
        // Both labels let the mouse through, so that the release arrives at the row itself, where
        // mouseReleaseEvent handles it.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* subtitle = new ElidedLabel(QString(), this);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        QStringList parts;
        if (draft)
            parts << MindboardView::tr("Draft");
        parts << EntryDateLabels::sectionLabel(QLocale(), entry.entry.createdAt.toLocalDateTime());
        subtitle->setFullText(parts.join(QStringLiteral(" · ")));
        QFont small = kitFont(KitTextRole::bodySmall, font());
        subtitle->setFont(small);
        QPalette sub = subtitle->palette();
        // A draft takes its title font and colour and its accent subtitle from
        // DraftEntryListStyle. Other entries keep the default title and get the muted subtitle
        // colour.
        if (draft) {
            const EntryRowTextStyle title = DraftEntryListStyle::titleStyle(font(), scheme);
            m_title->setFont(title.font);
            QPalette pal = m_title->palette();
            pal.setColor(QPalette::WindowText, title.color);
            m_title->setPalette(pal);
            sub.setColor(QPalette::WindowText, DraftEntryListStyle::accent(scheme));
        } else {
            sub.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
        }
        subtitle->setPalette(sub);
        texts->addWidget(m_title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(this);
        chevron->setPixmap(
            FontIcon::pixmap(u"chevron_right", 18, scheme.onSurfaceVariant(), devicePixelRatioF()));
        row->addWidget(chevron);
    }
    QString title() const { return m_title->fullText(); }

    // The trimmed title wins; without one, the first line of the content is used with its markdown
    // escapes removed. A title of two spaces over the content "Milk\nEggs" gives "Milk". Content
    // that starts with a line break has an empty first line and gives "…", since later lines are
    // not searched.
    static QString label(const EntryWithTags& entry) {
        const QString title = entry.entry.title.value_or(QString()).trimmed();
        if (!title.isEmpty())
            return title;
        const QString first = MarkdownEscapes::unescape(entry.entry.content.section(QLatin1Char('\n'), 0, 0)).trimmed();
        return first.isEmpty() ? QStringLiteral("…") : first;
    }

protected:
    // Opening happens on release and only with the pointer still inside the row, so a press can be
    // cancelled by dragging away before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(KitColorScheme::of(this).outlineVariant(), 0.5));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    std::function<void()> m_open;
    ElidedLabel* m_title;
};

// This is a free function on the container, not a method of the view, so that Undo still works
// after the view has been destroyed. The uid is taken by value because a reference could dangle
// while the coroutine is suspended. The topic views are invalidated only after the restore has
// succeeded; an exception leaves them as they were.
QCoro::Task<> restoreDismissedTopic(ProviderContainer* container, QString uid) {
    auto topics = container->read(topicsRepositoryProvider);
    co_await topics->restore(uid);
    invalidateTopicViews(*container);
}

// Pulling the empty board reloads it but waits only for the recent entries.
QCoro::Task<> refreshEmptyBoard(ProviderContainer* c) {
    c->invalidate(mindboardCardsProvider);
    c->invalidate(mindboardStatusProvider);
    c->invalidate(recentEntriesProvider);
    // Held weakly, so this coroutine does not itself keep the notifier alive during the wait.
    std::weak_ptr<AsyncNotifier<EntryList>> recent = c->read(recentEntriesProvider);
    co_await awaitAsyncData<EntryList>(recent);
}

// Turns a stored exception into text for the error labels by rethrowing it. A null pointer, or
// something thrown that is not a std::exception, ends as "unknown".
QString describeFailure(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

} // namespace mindboard_view_detail

namespace mvd = mindboard_view_detail;

MindboardView::MindboardView(ProviderContainer& container, bool isActive, std::function<void()> onOpenList,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_active(isActive), m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("mindboardView"));
    m_watches = new QObject(this);
    // With an interval of zero the timer fires from the event loop, so several providers changing
    // in the same turn lead to one request. The handler uses m_whenShown, which is created further
    // down; that works because the timeout comes only after control returns to the event loop.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] { m_whenShown->request(); });

    m_strip = new MindboardStatusStrip(this);
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("mindboardArea"));
    m_stack = new QStackedLayout(m_area);

    // Loading and failure.
    m_loadingPage = new QWidget(m_area);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ProgressRing(28, 3, m_loadingPage), 0, Qt::AlignCenter);
    loading->addStretch(1);
    m_stack->addWidget(m_loadingPage);
    m_errorPage = new QWidget(m_area);
    auto* error = new QVBoxLayout(m_errorPage);
    m_errorLabel = new QLabel(m_errorPage);
    m_errorLabel->setObjectName(QStringLiteral("mindboardError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorLabel);
    m_stack->addWidget(m_errorPage);

    // The board.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("mindboardContent"));
    m_scroll = mvd::makeBoardScroll(m_content);
    m_scroll->setObjectName(QStringLiteral("mindboardScroll"));
    // layoutBoard computes the content size and sets it itself. A resizable widget would be
    // stretched by the scroll area and work against that.
    m_scroll->setWidgetResizable(false);
    // The show-all list also scrolls with the keyboard once clicked.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // The board depends on the viewport's size, which also changes when the vertical scroll bar
    // comes or goes while the view keeps its size. That is why the viewport is watched and not
    // only resizeEvent.
    m_scroll->viewport()->installEventFilter(this);
    ProviderContainer* c = &m_container;
    m_boardPull = new PullToRefresh(
        m_scroll, [this] { return refreshBoard(); }, m_area);
    m_stack->addWidget(m_boardPull);

    auto* allTopics = new mvd::BoardTextButton(m_content, false);
    allTopics->setObjectName(QStringLiteral("mindboardAllTopics"));
    auto* hintRow = new QHBoxLayout(allTopics);
    hintRow->setContentsMargins(8, 0, 0, 0);
    auto* hint = new mvd::ExpandDownHintIcon(allTopics);
    hint->setObjectName(QStringLiteral("mindboardExpandHint"));
    // Kept as a base pointer and cast back to ExpandDownHintIcon where its own methods are needed.
    // Those casts hold only as long as nothing else is assigned to m_hint.
    m_hint = hint;
    hintRow->addWidget(hint, 0, Qt::AlignLeft | Qt::AlignVCenter);
    hintRow->addStretch(1);
    m_allTopics = allTopics;
    // The handler captures the container and not the view, so the work it starts needs nothing
    // from the view afterwards.
    connect(m_allTopics, &QAbstractButton::clicked, this, [c] {
        TopicActionRunner::run(c->read(mindboardShowAllTopicsProvider)->setShowAll(true),
                               QStringLiteral("Show all"));
    });
    m_collapse = new mvd::BoardTextButton(m_content, true);
    m_collapse->setObjectName(QStringLiteral("mindboardCollapse"));
    connect(m_collapse, &QAbstractButton::clicked, this,
            [this] { TopicActionRunner::run(collapseToMainTopics(), QStringLiteral("Collapse")); });

    // The empty state.
    auto* emptyContent = new QWidget;
    emptyContent->setObjectName(QStringLiteral("mindboardEmpty"));
    auto* empty = new QVBoxLayout(emptyContent);
    empty->setContentsMargins(0, 8, 0, 16);
    empty->setSpacing(0);
    auto* panel = new QFrame(emptyContent);
    m_emptyPanel = panel;
    // The style sheet in retranslate selects the panel by this name, so the two must change
    // together.
    panel->setObjectName(QStringLiteral("mindboardEmptyPanel"));
    // Its width is set with the view's (at most 420), so the wrapped text
    // gets the height it needs.
    panel->setFixedWidth(420);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 20, 20, 20);
    panelColumn->setSpacing(8);
    m_emptyIcon = new QLabel(panel);
    panelColumn->addWidget(m_emptyIcon, 0, Qt::AlignCenter);
    m_emptyTitle = new QLabel(panel);
    m_emptyTitle->setObjectName(QStringLiteral("mindboardEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = kitFont(KitTextRole::titleMedium, font());
    titleFont.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(titleFont);
    panelColumn->addWidget(m_emptyTitle);
    m_emptyText = new QLabel(panel);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    panelColumn->addWidget(m_emptyText);
    empty->addWidget(panel, 0, Qt::AlignHCenter);
    empty->addSpacing(20);
    m_recentHeading = new QLabel(emptyContent);
    m_recentHeading->setObjectName(QStringLiteral("mindboardRecentHeading"));
    QFont heading = kitFont(KitTextRole::bodyMedium, font());
    heading.setWeight(QFont::DemiBold);
    m_recentHeading->setFont(heading);
    empty->addWidget(m_recentHeading);
    empty->addSpacing(8);
    m_recentRows = new QWidget(emptyContent);
    m_recentLayout = new QVBoxLayout(m_recentRows);
    m_recentLayout->setContentsMargins(0, 0, 0, 0);
    m_recentLayout->setSpacing(0);
    empty->addWidget(m_recentRows);
    m_recentMessage = new QLabel(emptyContent);
    m_recentMessage->setObjectName(QStringLiteral("mindboardRecentMessage"));
    m_recentMessage->setWordWrap(true);
    empty->addWidget(m_recentMessage);
    empty->addSpacing(8);
    auto* openList = new mvd::BoardTextButton(emptyContent, false);
    openList->setObjectName(QStringLiteral("mindboardOpenList"));
    m_openList = openList;
    connect(m_openList, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenList)
            m_onOpenList();
    });
    empty->addWidget(m_openList, 0, Qt::AlignLeft);
    empty->addStretch(1);
    m_emptyScroll = mvd::makeBoardScroll(emptyContent);
    m_emptyScroll->setWidgetResizable(true);
    m_emptyPull = new PullToRefresh(
        m_emptyScroll, [c] { return mvd::refreshEmptyBoard(c); }, m_area);
    m_stack->addWidget(m_emptyPull);

    // Everything shown comes from providers; any change redraws once.
    // Out of view, the cards are not derived again: a save marks the board
    // stale, and the derivation runs once, when the board is shown.
    m_whenShown = new RebuildWhenShown(this, [this] {
        for (const auto& catchUp : m_catchUps) catchUp();
        rebuild();
    });
    auto later = [this] { scheduleRebuild(); };
    auto hidden = [this] { return m_whenShown->pageHidden(); };
    // The lambda captures by reference and may be called only inside the constructor. What it
    // stores for later, the catch-up callback, holds a copy of the watch pointer instead.
    auto watchLazily = [&](const auto& provider) {
        auto* watch = watchProvider(container, provider, m_watches, later);
        watch->deferWhile(hidden);
        m_catchUps.push_back([watch] { watch->catchUp(); });
    };
    watchLazily(mindboardCardsProvider);
    watchLazily(mindboardStatusProvider);
    watchLazily(mindboardShowAllTopicsProvider);
    watchLazily(dismissedTopicsProvider);
    watchLazily(topicMergeSuggestionsProvider);
    auto motion = container.read(platformMotionProvider);
    connect(motion.get(), &PlatformMotion::changed, this,
            [this, weak = std::weak_ptr<PlatformMotion>(motion)] {
                if (auto m = weak.lock()) {
                    m_strip->setAnimationsOff(m->animationsOff());
                    static_cast<mvd::ExpandDownHintIcon*>(m_hint)->setAnimated(!m->animationsOff());
                }
            });
    // The signal reports later changes only, so the present setting is applied once by hand.
    m_strip->setAnimationsOff(motion->animationsOff());
    hint->setAnimated(!motion->animationsOff());
    m_strip->setActive(m_active);
    // The texts must be in place before the first rebuild, because layoutBoard measures the "All
    // topics" label to size its button.
    retranslate();
    rebuild();
}

void MindboardView::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    m_strip->setActive(active);
}

void MindboardView::scheduleRebuild() {
    m_rebuild.start();
}

// Does at once what the timer would do later, and without asking whether the view is shown.
// Stopping the timer first avoids a second, needless rebuild.
void MindboardView::rebuildNow() {
    m_rebuild.stop();
    for (const auto& catchUp : m_catchUps) catchUp();
    rebuild();
}

QString MindboardView::errorText() const {
    return m_errorText;
}

// Follows m_shownOrder, which layoutBoard fills with the placed cards first and the overflow cards
// after them. The map alone would give them sorted by uid.
std::vector<TopicCard*> MindboardView::cardWidgets() const {
    std::vector<TopicCard*> out;
    for (const QString& uid : m_shownOrder)
        if (auto it = m_cardWidgets.find(uid); it != m_cardWidgets.end())
            out.push_back(it->second);
    return out;
}

TopicCard* MindboardView::cardWidget(const QString& uid) const {
    auto it = m_cardWidgets.find(uid);
    return it == m_cardWidgets.end() ? nullptr : it->second;
}

// Reads the providers afresh, chooses one of four states and brings its page to the front. It
// holds no differences from the last run, so it can be called at any time and as often as needed.
void MindboardView::rebuild() {
    const auto status = m_container.read(mindboardStatusProvider)->state();
    // The strip reads only a finished snapshot.
    if (!status.isLoading() && status.hasValue() && !status.hasError())
        m_strip->setSnapshot(*status.value());
    else
        m_strip->setSnapshot(std::nullopt);

    const auto cards = m_container.read(mindboardCardsProvider)->state();
    State next;
    // A value that can be shown is asked for before the error, so the error page appears only when
    // there are no cards to show. An empty list counts as a value and leads to the empty state,
    // not to loading.
    if (cards.showsValue()) {
        m_cards = *cards.value();
        next = m_cards.empty() ? State::empty : State::board;
    } else if (cards.hasError()) {
        m_errorText = mvd::describeFailure(cards.errorPtr());
        next = State::error;
    } else {
        next = State::loading;
    }
    m_state = next;
    switch (m_state) {
    case State::loading:
        m_stack->setCurrentWidget(m_loadingPage);
        break;
    case State::error:
        m_errorLabel->setText(m_errorText);
        m_stack->setCurrentWidget(m_errorPage);
        break;
    case State::empty:
        watchRecentEntries();
        rebuildRecent();
        m_stack->setCurrentWidget(m_emptyPull);
        break;
    case State::board:
        m_stack->setCurrentWidget(m_boardPull);
        // The page is made current first, so the viewport that layoutBoard measures belongs to the
        // page on display.
        layoutBoard();
        break;
    }
}

// The recent entries are watched only from the first time the board turns out empty, so a board
// with cards does not load them for this. Later calls return at once, and the watch stays even
// when cards appear.
void MindboardView::watchRecentEntries() {
    if (m_recentWatch)
        return;
    m_recentWatch = new QObject(this);
    watchProvider(m_container, recentEntriesProvider, m_recentWatch, [this] { scheduleRebuild(); });
}

void MindboardView::rebuildRecent() {
    // takeAt hands over the layout item, so it is deleted here. The widget goes through
    // deleteLater because a rebuild could be reached while one of its own handlers is still
    // running. As the items leave the layout at once, recentRowTitles does not see the old rows.
    while (QLayoutItem* item = m_recentLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto recent = m_container.read(recentEntriesProvider)->state();
    m_recentMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_recentMessage->setContentsMargins(0, 0, 0, 0);
    // An error is tested before the value, so a failed load shows its message in place of rows,
    // even if an older list is still held.
    if (recent.hasError()) {
        m_recentMessage->setText(mvd::describeFailure(recent.errorPtr()));
        m_recentMessage->show();
        return;
    }
    if (!recent.hasValue()) {
        // Loading: a ring with room above and below.
        m_recentMessage->hide();
        auto* ring = new ProgressRing(24, 2.5, m_recentRows);
        auto* holder = new QWidget(m_recentRows);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(ring, 0, Qt::AlignCenter);
        m_recentLayout->addWidget(holder);
        return;
    }
    auto router = m_container.read(appRouterProvider);
    int shown = 0;
    // Trashed, system and private entries are passed over without being counted. If the first two
    // entries are in the trash, the rows start with the third and can still reach kRecentShown.
    for (const EntryWithTags& entry : *recent.value()) {
        if (shown == kRecentShown)
            break;
        if (TrashTag::isTrashed(entry.tags) || SystemTags::isSystemEntry(entry.tags) ||
            PrivateTag::isPrivate(entry.tags))
            continue;
        // The id is copied for the click handler, since the entry belongs to the provider's list
        // and may be gone by the time of the click.
        const std::int64_t id = entry.entry.id;
        m_recentLayout->addWidget(new mvd::RecentEntryRow(
            entry, [router, id] { router->push(AppRoutes::entryView(id)); }, m_recentRows));
        ++shown;
    }
    m_recentMessage->setVisible(shown == 0);
    m_recentMessage->setText(tr("No entries yet."));
}

QStringList MindboardView::recentRowTitles() const {
    QStringList titles;
    for (int i = 0; i < m_recentLayout->count(); ++i)
        if (auto* row = dynamic_cast<mvd::RecentEntryRow*>(m_recentLayout->itemAt(i)->widget()))
            titles << row->title();
    return titles;
}

QString MindboardView::recentMessage() const {
    // isVisibleTo ignores whether the view itself is on screen, so the message can be read from a
    // view not yet shown. While another page is current, or rows or the ring are displayed, the
    // result is empty.
    return m_recentMessage->isVisibleTo(this) ? m_recentMessage->text() : QString();
}

// Updates the card widget already kept for this uid, or creates one. The actions are built anew
// each time because they carry a copy of the topic: toggleStar negates the starred flag of that
// copy, so an old one would set the wrong value.
TopicCard* MindboardView::cardFor(const MindboardCard& card) {
    ProviderContainer* c = &m_container;
    // The card's actions may be called when the view is already gone, so those that need it check
    // this pointer first. Opening a topic needs only the container.
    QPointer<MindboardView> self(this);
    const Topic topic = card.topic;
    TopicCard::Actions actions;
    actions.open = [c, uid = topic.uid] { c->read(appRouterProvider)->push(AppRoutes::topicDetail(uid)); };
    actions.toggleStar = [self, topic] {
        if (self)
            TopicActionRunner::run(self->toggleStar(topic), QStringLiteral("Star"));
    };
    actions.dismiss = [self, topic] {
        if (self)
            TopicActionRunner::run(self->dismiss(topic), QStringLiteral("Dismiss"));
    };
    const auto suggestions = m_container.read(topicMergeSuggestionsProvider)->state();
    // Without a loaded suggestion for this topic, merge stays unset. The suggestion is copied, as
    // the provider may replace its map while the dialog is open.
    if (suggestions.hasValue() && !suggestions.hasError() && suggestions.value()->contains(topic.uid)) {
        const TopicMergeSuggestion suggestion = suggestions.value()->value(topic.uid);
        actions.merge = [self, c, suggestion] {
            if (self)
                TopicActionRunner::run(confirmTopicMerge(self, *c, suggestion), QStringLiteral("Merge"));
        };
    }
    auto it = m_cardWidgets.find(topic.uid);
    if (it != m_cardWidgets.end()) {
        it->second->setCard(card, std::move(actions));
        return it->second;
    }
    auto* widget = new TopicCard(card, std::move(actions), m_content);
    m_cardWidgets[topic.uid] = widget;
    return widget;
}

void MindboardView::layoutBoard() {
    // Changing the scroll bar policy or the content size can resize the viewport, and eventFilter
    // then calls this method again from inside itself. The flag stops that nested call, which
    // would otherwise work on half-moved card maps.
    if (m_state != State::board || m_layingOut)
        return;
    m_layingOut = true;
    const auto dismissedState = m_container.read(dismissedTopicsProvider)->state();
    const std::vector<Topic> dismissed = dismissedState.hasValue() && !dismissedState.hasError()
                                             ? *dismissedState.value()
                                             : std::vector<Topic>{};
    auto showAll = m_container.read(mindboardShowAllTopicsProvider);
    const bool flag = showAll->state();

    const double width = m_scroll->viewport()->width();
    const double height = m_scroll->viewport()->height();
    // The first plan uses the full height, just to learn whether everything fits. If cards are
    // left over or dismissed topics exist, a second plan gives up kAllTopicsBand at the bottom for
    // the button. Reserving the band from the start would waste it on boards that fit.
    m_plan = _planTopicBoard(m_cards, height, width);
    const bool more = !m_plan.overflow.empty() || !dismissed.empty();
    if (!more && flag) {
        // Nothing more to show: show-all ends by itself after this frame.
        QPointer<MindboardView> self(this);
        // The provider is not changed from within the layout, since that would ask for another
        // rebuild in the middle of this one. By the time the timer fires the flag may already be
        // off, so it is read again.
        QTimer::singleShot(0, this, [self, showAll] {
            if (self && showAll->state())
                TopicActionRunner::run(showAll->setShowAll(false), QStringLiteral("End show-all"));
        });
    }
    const double boardHeight = more ? height - TopicBoardPlanner::kAllTopicsBand : height;
    if (more)
        m_plan = _planTopicBoard(m_cards, boardHeight, width);
    // Judged by the second plan, as the lower height may have changed the overflow. The main cards
    // are planned with the same reduced height in both modes.
    m_showAllMode = flag && (!m_plan.overflow.empty() || !dismissed.empty());

    // All cards start out as unused. take moves each one still needed back into m_cardWidgets
    // before calling cardFor, which looks there and would otherwise build a duplicate. Whatever
    // remains at the end has no place on the board and is deleted.
    std::map<QString, TopicCard*> unused;
    unused.swap(m_cardWidgets);
    m_shownOrder.clear();
    auto take = [&](const MindboardCard& card) {
        if (auto it = unused.find(card.topic.uid); it != unused.end()) {
            m_cardWidgets[it->first] = it->second;
            unused.erase(it);
        }
        TopicCard* widget = cardFor(card);
        m_shownOrder.push_back(card.topic.uid);
        return widget;
    };
    const double gap = TopicBoardPlanner::kGap;
    for (const CardPlacement& p : m_plan.placements) {
        TopicCard* widget = take(p.card);
        // Spans include the gaps they cross. With cells 100 wide and a gap of 8, a card in column
        // 1 spanning two columns starts at 108 and is 2 * 100 + 8 = 208 wide.
        const QRectF r(p.column * (m_plan.cellWidth + gap), p.row * (m_plan.cellHeight + gap),
                       p.columnSpan * m_plan.cellWidth + (p.columnSpan - 1) * gap,
                       p.rowSpan * m_plan.cellHeight + (p.rowSpan - 1) * gap);
        widget->setGeometry(r.toRect());
        widget->show();
    }
    // From here y is the lower edge of what has been placed so far, and it ends as the content
    // height.
    double y = boardHeight;
    if (m_showAllMode) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (!m_plan.overflow.empty()) {
            y += gap;
            const int columns = m_plan.columns;
            const int count = int(m_plan.overflow.size());
            for (int i = 0; i < count; ++i) {
                TopicCard* widget = take(m_plan.overflow[size_t(i)]);
                // Overflow cards take one cell each, filled row by row. With 3 columns, index 5
                // lands in row 1, column 2.
                const int row = i / columns, column = i % columns;
                widget->setGeometry(QRectF(column * (m_plan.cellWidth + gap),
                                           y + row * (m_plan.cellHeight + gap), m_plan.cellWidth,
                                           m_plan.cellHeight)
                                        .toRect());
                widget->show();
            }
            // Division rounded up, so a partly filled row counts in full: 7 cards in 3 columns
            // give (7 + 2) / 3 = 3 rows, with 2 gaps between them.
            const int rows = (count + columns - 1) / columns;
            y += rows * m_plan.cellHeight + (rows - 1) * gap;
        }
        if (!dismissed.empty()) {
            y += 12;
            // The section is created the first time it is needed and then kept. Afterwards it only
            // gets new topics or is hidden.
            if (!m_dismissed) {
                m_dismissed = new DismissedTopicsSection(m_container, dismissed, true, m_content);
            } else {
                m_dismissed->setTopics(dismissed, true);
            }
            // Asked for after the topics are set, because the height depends on them.
            const int h = m_dismissed->sizeHint().height();
            m_dismissed->setGeometry(0, int(y), int(width), h);
            m_dismissed->show();
            y += h;
        } else if (m_dismissed) {
            m_dismissed->hide();
        }
        // A rebuild can come while the collapse is still running; the button must then stay
        // disabled.
        m_collapse->setEnabled(!m_collapsing);
        const QSize hint = m_collapse->sizeHint();
        y += 8;
        m_collapse->setGeometry(int((width - hint.width()) / 2), int(y), hint.width(), 36);
        m_collapse->show();
        y += 36 + 8;
        m_allTopics->hide();
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_collapse->hide();
        if (m_dismissed)
            m_dismissed->hide();
        if (more) {
            // The bobbing arrow sits in front of the label.
            const int w = m_allTopics->fontMetrics().horizontalAdvance(m_allTopics->text()) + 18 + 32;
            m_allTopics->setGeometry(int((width - w) / 2), int(boardHeight + 8), w, 36);
            m_allTopics->show();
        } else {
            m_allTopics->hide();
        }
        // Exactly the viewport height, so outside show-all there is nothing to scroll.
        y = height;
    }
    // After show-all ends, these include the overflow cards, which are built again the next time
    // it is opened.
    for (auto& [uid, widget] : unused)
        widget->deleteLater();
    // Rounded up so that a fractional height does not cut off the last pixel row.
    m_content->setFixedSize(int(width), int(std::ceil(y)));
    m_layingOut = false;
}

// Both providers are invalidated before the first wait, so the second is not left stale until the
// first has finished. After a wait only the local container pointer is used, which keeps the
// coroutine independent of the view.
QCoro::Task<> MindboardView::refreshBoard() {
    ProviderContainer* c = &m_container;
    c->invalidate(mindboardCardsProvider);
    c->invalidate(mindboardStatusProvider);
    co_await awaitProviderData(*c, mindboardCardsProvider);
    co_await awaitProviderData(*c, mindboardStatusProvider);
}

// Scrolls to the top, then turns show-all off, so the board does not shrink under a user who is
// far down. A second call during a run returns at once.
QCoro::Task<> MindboardView::collapseToMainTopics() {
    if (m_collapsing)
        co_return;
    m_collapsing = true;
    m_collapse->setEnabled(false);
    QPointer<MindboardView> self(this);
    std::exception_ptr failure;
    // Failures are held back until the flag and the button have been reset below, and then passed
    // on to the caller. Without this, one failed write would leave the button disabled for good.
    try {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Already at the top there is nothing to animate, and the flag is changed without a delay.
        if (bar->value() > 0) {
            // The view is the parent, so destroying it destroys the animation too. That also
            // completes the signal, and the coroutine does not wait forever.
            auto* scroll = new QPropertyAnimation(bar, "value", this);
            scroll->setDuration(kCollapseScrollMs);
            scroll->setStartValue(bar->value());
            scroll->setEndValue(0);
            scroll->setEasingCurve(QEasingCurve::OutCubic);
            // Ends with the animation, or with the view that owns it.
            CompletionSignal scrolled;
            connect(scroll, &QAbstractAnimation::finished, scroll, [scrolled, scroll] {
                scrolled.complete();
                scroll->deleteLater();
            });
            connect(scroll, &QObject::destroyed, scroll, [scrolled] { scrolled.complete(); });
            scroll->start();
            co_await scrolled;
        }
        // The view may have gone during the scroll, so members are touched only after this test.
        // The same holds after the second wait below.
        if (self) {
            auto showAll = m_container.read(mindboardShowAllTopicsProvider);
            co_await showAll->setShowAll(false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_collapsing = false;
        m_collapse->setEnabled(true);
        scheduleRebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The new state is the opposite of the flag in the topic passed in, not of what the repository
// holds at that moment. The container is copied to a local because the view may be gone after the
// wait.
QCoro::Task<> MindboardView::toggleStar(Topic topic) {
    ProviderContainer* c = &m_container;
    auto topics = c->read(topicsRepositoryProvider);
    co_await topics->setStarred(topic.uid, !topic.starred);
    invalidateTopicViews(*c);
}

QCoro::Task<> MindboardView::dismiss(Topic topic) {
    // The card goes away during the wait: everything needed afterwards is
    // taken first.
    ProviderContainer* c = &m_container;
    QPointer<MindboardView> self(this);
    const QString message = tr("\"%1\" is no longer shown.").arg(topic.name);
    const QString undo = tr("Undo");
    auto topics = c->read(topicsRepositoryProvider);
    co_await topics->dismiss(topic.uid);
    // Done before the check on the view, since other places that show topics need the change even
    // when this view no longer exists.
    invalidateTopicViews(*c);
    if (!self)
        co_return;
    // The Undo callback holds the container and the uid but not the view, so it can outlive the
    // board.
    AppSnackBar::show(self, message, undo, [c, uid = topic.uid] {
        TopicActionRunner::run(mvd::restoreDismissedTopic(c, uid), QStringLiteral("Restore"));
    });
}

// The strip's height is a share of the window's height, not the view's, kept between kBandMin and
// kBandMax; the area gets the rest. For a view of 500 by 600 and a band of 60, both are 476 wide,
// the area starts at 80 and is 512 high. The lower bound of 0 covers views smaller than the
// margins.
void MindboardView::layoutFrame() {
    const QWidget* win = window();
    const int band = std::clamp(int(std::lround(kBandShare * win->height())), kBandMin, kBandMax);
    const int w = std::max(0, width() - 2 * mvd::kMarginSide);
    m_strip->setGeometry(mvd::kMarginSide, mvd::kMarginTop, w, band);
    const int top = mvd::kMarginTop + band + mvd::kBandGap;
    m_area->setGeometry(mvd::kMarginSide, top, w, std::max(0, height() - top - mvd::kMarginBottom));
}

void MindboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Must run first, because the panel width below is taken from m_area. At a view width of 400
    // the area and the panel are 376 wide, and the text has 336 after the panel's margins of 20 on
    // each side. From 444 upwards the panel stays at 420.
    layoutFrame();
    const int panel = std::min(420, std::max(0, m_area->width()));
    m_emptyPanel->setFixedWidth(panel);
    // The wrapped explanation keeps every line at this width.
    m_emptyText->setMinimumHeight(m_emptyText->heightForWidth(std::max(1, panel - 40)));
}

// The event is only observed and goes on to the viewport. In states other than the board,
// layoutBoard returns without doing anything.
bool MindboardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutBoard();
    return QWidget::eventFilter(watched, event);
}

// Sets everything that depends on language or palette on the widgets that live as long as the
// view. m_openList is the last of them to be created, so once it is set the others exist as well.
void MindboardView::retranslate() {
    if (!m_openList)
        return; // still being built
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // Room for the arrow in front of the label.
    m_allTopics->setText(QStringLiteral("      ") + tr("All topics"));
    static_cast<mvd::ExpandDownHintIcon*>(m_hint)->setColor(scheme.primary);
    m_collapse->setText(tr("Limit selection to main topics"));
    m_emptyIcon->setPixmap(FontIcon::pixmap(u"space_dashboard", 36, scheme.primary, devicePixelRatioF()));
    m_emptyTitle->setText(tr("No topics yet"));
    m_emptyText->setText(tr("Topics appear only after tagged entries exist and form recognisable groups."));
    // The selector names the panel because QLabel is a QFrame too; a plain QFrame rule would also
    // give the labels inside a background and rounded corners.
    m_emptyPanel->setStyleSheet(
        QStringLiteral("QFrame#mindboardEmptyPanel { background: %1; border-radius: 16px; }")
            .arg(withOpacity(scheme.primary, 0.08).name(QColor::HexArgb)));
    m_recentHeading->setText(tr("Recent entries"));
    static_cast<QPushButton*>(m_openList)->setIcon(FontIcon::icon(u"list", scheme.primary));
    m_openList->setText(tr("Open full list"));
}

void MindboardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        retranslate();
        // The recent rows take their colours and the word "Draft" when they are built, and the
        // "All topics" button is sized from its text. Both are only brought up to date by a
        // rebuild.
        scheduleRebuild();
    }
}

} // namespace velkaris
