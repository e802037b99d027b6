// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_list_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/domain/topic_recency.h"
#include "features/topics/presentation/dismissed_topics_section.h"
#include "features/topics/presentation/topic_action_runner.h"
#include "features/topics/presentation/topic_merge_dialog.h"
#include "features/topics/presentation/topic_recency_labels.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace topic_list_detail {

// One topic: name, "count · recency", then the merge button and a star or
// chevron; a thin divider under it.
class TopicRow : public QWidget {
public:
    // An empty open callback is allowed, as the release handler tests it, but merge is called
    // untested, so pass a callable one whenever hasMerge is true. Text and colours are read once
    // here, so a changed topic needs a new row.
    TopicRow(const TopicListItem& item, bool hasMerge, std::function<void()> open,
             std::function<void()> merge, QWidget* parent)
        : QWidget(parent), m_open(std::move(open)) {
        // TopicListScreen::row() finds a row by this exact name, so the prefix has to match the
        // one used there.
        setObjectName(QStringLiteral("topicRow:") + item.topic.uid);
        setCursor(Qt::PointingHandCursor);
        const KitColorScheme& scheme = KitColorScheme::of(parent);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 8, 12, 8);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new ElidedLabel(item.topic.name, this);
        // Mouse events pass through the labels to the row, whose release handler opens the topic.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_title->setFont(kitFont(KitTextRole::bodyMedium, font()));
        // Without a recency the list holds one part, so the subtitle is the count alone with no
        // separator.
        QStringList parts{TopicRecencyLabels::entryCount(item.entryCount)};
        if (const auto recency = TopicRecency::resolve(item.lastEditedAt, item.lastViewedAt))
            parts << TopicRecencyLabels::format(*recency);
        m_subtitle = new ElidedLabel(parts.join(QStringLiteral(" · ")), this);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
        QPalette sub = m_subtitle->palette();
        sub.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
        m_subtitle->setPalette(sub);
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        line->addLayout(texts, 1);
        if (hasMerge) {
            auto* button = new QToolButton(this);
            button->setObjectName(QStringLiteral("merge"));
            button->setAutoRaise(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setIconSize(QSize(22, 22));
            // The merge icon with a small badge: there is something to do.
            QPixmap icon = FontIcon::pixmap(u"merge_type", 22, scheme.primary, devicePixelRatioF());
            {
                // The inner block ends the painter before the pixmap goes into a QIcon. With
                // centre (18.5, 3.5) and radius 3.5 the badge spans x 15 to 22 and y 0 to 7, which
                // puts it flush in the top right corner of the 22 wide icon.
                QPainter p(&icon);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(scheme.error);
                p.drawEllipse(QPointF(18.5, 3.5), 3.5, 3.5);
            }
            button->setIcon(QIcon(icon));
            button->setToolTip(TopicListScreen::tr("Merge topics"));
            // The button handles its own left clicks, so they don't also reach the row and open
            // the topic.
            QObject::connect(button, &QToolButton::clicked, this, [merge] { merge(); });
            line->addWidget(button);
            m_trailing << QStringLiteral("merge");
        }
        auto* end = new QLabel(this);
        end->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (item.topic.starred) {
            end->setObjectName(QStringLiteral("star"));
            end->setPixmap(FontIcon::pixmap(u"star", 20, QColor(0xE3, 0xA5, 0x2E), devicePixelRatioF()));
        } else {
            end->setObjectName(QStringLiteral("chevron"));
            end->setPixmap(
                FontIcon::pixmap(u"chevron_right", 20, scheme.onSurfaceVariant(), devicePixelRatioF()));
        }
        line->addWidget(end);
        // The object name doubles as the recorded kind, so a starred topic with a merge suggestion
        // gives "merge", "star", in the order shown from left to right.
        m_trailing << end->objectName();
    }
    QString title() const { return m_title->fullText(); }
    QString subtitle() const { return m_subtitle->fullText(); }
    const QStringList& trailing() const { return m_trailing; }

protected:
    // Acts on release inside the row, so a press can still be cancelled by dragging off it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at paint time, unlike the label and icon colours fixed in the
        // constructor. Half a pixel above the edge keeps the stroke inside the row: at height 48
        // it covers 47.25 to 47.75.
        p.setPen(QPen(KitColorScheme::of(this).outlineVariant(), 0.5));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    std::function<void()> m_open;
    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
    QStringList m_trailing;
};

// Rethrows the stored exception, since an exception_ptr can't be inspected directly. A null
// pointer, or something not derived from std::exception, ends up as "unknown".
QString describeListFailure(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

} // namespace topic_list_detail

namespace tld = topic_list_detail;

TopicListScreen::TopicListScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("topicListScreen"));
    // A zero single-shot timer merges changes: if several providers report within one turn of the
    // event loop, each start() restarts the same timer and one rebuild follows.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] { rebuild(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(new BackAction(container, this));
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_loadingPage = new QWidget(body);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(28, 3, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);
    m_errorLabel = new QLabel(body);
    m_errorLabel->setObjectName(QStringLiteral("topicListError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_stack->addWidget(m_errorLabel);
    m_emptyLabel = new QLabel(body);
    m_emptyLabel->setObjectName(QStringLiteral("topicListEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_emptyLabel);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_rows = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 16);
    m_rowLayout->setSpacing(0);
    m_noTopics = new QLabel(m_rows);
    m_noTopics->setObjectName(QStringLiteral("topicListNoTopics"));
    m_noTopics->setAlignment(Qt::AlignCenter);
    m_noTopics->setContentsMargins(24, 24, 24, 24);
    // This label at index 0 and the stretch at the end are the fixed frame of the layout.
    // rebuild() relies on both, so another permanent item here means changing its indexes and its
    // count of 2.
    m_rowLayout->addWidget(m_noTopics);
    m_rowLayout->addStretch(1);
    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_rows);
    m_stack->addWidget(m_scroll);
    column->addWidget(body, 1);

    // Provider callbacks just start the timer, so widgets are not torn down in the middle of a
    // notification.
    auto later = [this] { m_rebuild.start(); };
    watchProvider(container, topicListItemsProvider, this, later);
    watchProvider(container, dismissedTopicsProvider, this, later);
    watchProvider(container, topicMergeSuggestionsProvider, this, later);
    retranslate();
    // Called directly so that the state and page are set when the constructor returns, not one
    // event loop turn later.
    rebuild();
}

// Stops a pending timer first, otherwise the same work would run again on the next turn.
void TopicListScreen::rebuildNow() {
    m_rebuild.stop();
    rebuild();
}

// The topic items alone decide between loading, error and content. Dismissed topics and merge
// suggestions fall back to empty while they have no value or carry an error, so neither holds up
// the list.
void TopicListScreen::rebuild() {
    const auto items = m_container.read(topicListItemsProvider)->state();
    const auto dismissedState = m_container.read(dismissedTopicsProvider)->state();
    const auto suggestionsState = m_container.read(topicMergeSuggestionsProvider)->state();
    const std::vector<Topic> dismissed = dismissedState.hasValue() && !dismissedState.hasError()
                                             ? *dismissedState.value()
                                             : std::vector<Topic>{};
    const TopicMergeSuggestions suggestions = suggestionsState.hasValue() && !suggestionsState.hasError()
                                                  ? *suggestionsState.value()
                                                  : TopicMergeSuggestions{};
    if (!items.showsValue()) {
        if (items.hasError()) {
            m_state = State::error;
            m_errorText = tld::describeListFailure(items.errorPtr());
            m_errorLabel->setText(m_errorText);
            m_stack->setCurrentWidget(m_errorLabel);
        } else {
            m_state = State::loading;
            m_stack->setCurrentWidget(m_loadingPage);
        }
        // Leaves before the rows are touched, so earlier ones stay in the layout behind the
        // loading or error page.
        return;
    }
    const std::vector<TopicListItem>& list = *items.value();
    // Both lists must be empty for the empty page. With dismissed topics alone, the list page
    // shows the "No topics yet." line above their section.
    if (list.empty() && dismissed.empty()) {
        m_state = State::empty;
        m_stack->setCurrentWidget(m_emptyLabel);
        return;
    }
    m_state = State::list;
    // Rows between the "No topics yet." line and the stretch are rebuilt.
    while (m_rowLayout->count() > 2) {
        // Later items move up after each take, so index 1 is the next one to remove. With the
        // label, three rows and the stretch, the loop runs three times and leaves two items.
        QLayoutItem* item = m_rowLayout->takeAt(1);
        if (QWidget* w = item->widget()) {
            // The dismissed section is reused across rebuilds, so it is taken out of the layout
            // and hidden but not deleted.
            if (w == m_dismissed) {
                w->hide();
            } else {
                // Leaving the layout doesn't unparent the widget, so it would stay painted until
                // the deferred deletion. deleteLater() keeps a row from being destroyed inside one
                // of its own handlers.
                w->hide();
                w->deleteLater();
            }
        }
        // takeAt() passes ownership of the layout item to the caller; deleting it leaves the
        // widget alone.
        delete item;
    }
    m_noTopics->setVisible(list.empty());
    ProviderContainer* c = &m_container;
    // The merge callback needs the screen itself, so it checks this guarded pointer first. The
    // open callback gets by with the container and the uid.
    QPointer<TopicListScreen> self(this);
    // Insertion starts after the label: two topics take 1 and 2, the dismissed section 3, and the
    // stretch stays last.
    int at = 1;
    for (const TopicListItem& item : list) {
        const QString uid = item.topic.uid;
        const bool hasMerge = suggestions.contains(uid);
        // When the uid has no suggestion this value goes unused, because the row then makes no
        // merge button. Otherwise the callback keeps its own copy, so a click acts on the
        // suggestion the row was built with.
        const TopicMergeSuggestion suggestion = suggestions.value(uid);
        auto* row = new tld::TopicRow(
            item, hasMerge, [c, uid] { c->read(appRouterProvider)->push(AppRoutes::topicDetail(uid)); },
            [self, c, suggestion] {
                if (self)
                    TopicActionRunner::run(confirmTopicMerge(self, *c, suggestion), QStringLiteral("Merge"));
            },
            m_rows);
        m_rowLayout->insertWidget(at++, row);
    }
    if (!dismissed.empty()) {
        if (!m_dismissed)
            m_dismissed = new DismissedTopicsSection(m_container, dismissed, false, m_rows);
        else
            m_dismissed->setTopics(dismissed, false);
        m_rowLayout->insertWidget(at++, m_dismissed);
        // Needed for a reused section, which the clearing loop above has hidden.
        m_dismissed->show();
    }
    m_stack->setCurrentWidget(m_scroll);
}

namespace topic_list_detail {

// The rows in list order (the layout's order, not the children's).
std::vector<TopicRow*> shownRows(QVBoxLayout* layout) {
    std::vector<TopicRow*> rows;
    // The cast skips the label, the dismissed section and the stretch, whose widget() is null.
    // Replaced rows awaiting deletion are still children but have left the layout, so they don't
    // appear.
    for (int i = 0; i < layout->count(); ++i)
        if (auto* row = dynamic_cast<TopicRow*>(layout->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

} // namespace topic_list_detail

QStringList TopicListScreen::rowTitles() const {
    QStringList out;
    for (auto* row : tld::shownRows(m_rowLayout))
        out << row->title();
    return out;
}

QStringList TopicListScreen::rowSubtitles() const {
    QStringList out;
    for (auto* row : tld::shownRows(m_rowLayout))
        out << row->subtitle();
    return out;
}

// Returns null when no laid-out row has this uid.
QWidget* TopicListScreen::row(const QString& uid) const {
    for (auto* row : tld::shownRows(m_rowLayout))
        if (row->objectName() == QStringLiteral("topicRow:") + uid)
            return row;
    return nullptr;
}

QStringList TopicListScreen::rowTrailing(const QString& uid) const {
    // The cast also accepts a null row, so an unknown uid gives an empty list.
    auto* r = dynamic_cast<tld::TopicRow*>(row(uid));
    return r ? r->trailing() : QStringList{};
}

QToolButton* TopicListScreen::mergeButton(const QString& uid) const {
    QWidget* r = row(uid);
    // Null means either that there is no such row or that the row has no merge suggestion.
    return r ? r->findChild<QToolButton*>(QStringLiteral("merge")) : nullptr;
}

bool TopicListScreen::showsNoTopicsText() const {
    // isVisibleTo() asks about the label's own flag relative to m_rows, so the answer holds even
    // before the window is shown. The state test is needed because that flag survives while
    // another page is in front.
    return m_state == State::list && m_noTopics->isVisibleTo(m_rows);
}

// Covers the fixed texts only. Rows get their translated texts when built, which is why a language
// change also schedules a rebuild.
void TopicListScreen::retranslate() {
    m_title->setTitle(tr("All topics"));
    m_emptyLabel->setText(tr("No topics yet."));
    m_noTopics->setText(tr("No topics yet."));
}

void TopicListScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        m_rebuild.start();
    }
}

namespace topic_list_detail {
// Defining this object is what ties the "topics" route to the screen; nothing else here refers to
// it. The factory returns a widget without a parent, so the caller has to take ownership.
const ScreenRegistry::Registration kTopicsRoute{
    "topics", [](const RouteMatch&, ProviderContainer& container) -> QWidget* {
        return new TopicListScreen(container);
    }};
} // namespace topic_list_detail

} // namespace velkaris
