// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_detail_screen.h"

#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/tags/tag_utils.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/utils/literal_button_text.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_entry_labels.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/topic_detail_provider.h"
#include "features/topics/data/topic_entry_sort_mode_notifier.h"
#include "features/topics/data/topic_views_repository.h"
#include "features/topics/presentation/add_topic_tag_dialog.h"
#include "features/topics/presentation/mindboard_card_background.h"
#include "features/topics/presentation/topic_action_runner.h"
#include "features/topics/presentation/topic_mini_map.h"
#include "features/topics/presentation/topic_recency_labels.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace topic_detail_detail {

// A rounded capsule with a small icon and a short text.
class InfoPill : public QFrame {
public:
    // Takes its colours once, from the parent; a new palette reaches the pills because showTopic()
    // makes them anew with each rebuild.
    InfoPill(const char* icon, const QString& text, QWidget* parent) : QFrame(parent) {
        const KitColorScheme& scheme = KitColorScheme::of(parent);
        setObjectName(QStringLiteral("topicInfoPill"));
        // The object name in the selector matters: QLabel is a QFrame too, and a bare QFrame rule
        // would draw a capsule around the icon and the text as well.
        setStyleSheet(
            QStringLiteral(
                "QFrame#topicInfoPill { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(withOpacity(scheme.surface, 0.85).name(QColor::HexArgb),
                     withOpacity(scheme.primary, 0.25).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 12, 5);
        row->setSpacing(6);
        auto* glyph = new QLabel(this);
        glyph->setPixmap(
            FontIcon::pixmap(QString::fromLatin1(icon), 15, scheme.primary, devicePixelRatioF()));
        row->addWidget(glyph);
        m_text = new QLabel(text, this);
        m_text->setFont(kitFont(KitTextRole::bodySmall, font()));
        row->addWidget(m_text);
    }
    QString text() const { return m_text->text(); }

private:
    QLabel* m_text;
};

// One entry of the topic: flat, dense, with a draft or private mark, its
// label, day and up to two of the topic's tags, and its reading count.
class TopicEntryRow : public QWidget {
public:
    // Builds the whole row as a snapshot of the entry; its texts do not update later, showTopic()
    // replaces the row instead. The unlocked flag decides whether a private entry shows its tags,
    // and goes into the making of its label.
    TopicEntryRow(const TopicDetailEntry& e, const QSet<QString>& topicTags, bool unlocked,
                  std::function<void()> open, QWidget* parent)
        : QWidget(parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        const KitColorScheme& scheme = KitColorScheme::of(parent);
        m_draft = DraftTag::isDraft(e.entry.tags);
        const bool isPrivate = PrivateTag::isPrivate(e.entry.tags);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(10);
        // The draft mark wins when an entry is both; isPrivate still holds its tags back below.
        if (m_draft)
            row->addWidget(new DraftEntryLeadingIcon(18, this));
        else if (isPrivate)
            row->addWidget(new PrivateEntryBadge(18, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_title = new ElidedLabel(
            PrivateEntryLabels::preview(e.entry.entry.content, e.entry.tags, e.entry.entry.title, unlocked),
            this);
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        QStringList parts;
        // Named with its class because the row has no translation context of its own: a bare tr()
        // would look in that of QWidget.
        if (m_draft)
            parts << TopicDetailScreen::tr("Draft");
        parts << EntryDateLabels::sectionLabel(QLocale(), e.entry.entry.updatedAt.toLocalDateTime());
        // With a private entry in a locked session the subtitle ends after the day, so no tag
        // tells what it is about. Otherwise the first two tags it shares with the topic are
        // listed, in the entry's order.
        if (!isPrivate || unlocked) {
            int shown = 0;
            for (const QString& tag : e.entry.tags) {
                if (shown == 2)
                    break;
                // Compared in upper case, which presumes that the topic's tags are held that way.
                // With the topic tags WORK and GYM, an entry tagged work, home, gym shows work and
                // gym, spelt as in the entry.
                if (topicTags.contains(tag.toUpper())) {
                    parts << tag;
                    ++shown;
                }
            }
        }
        m_subtitle = new ElidedLabel(parts.join(QStringLiteral(" · ")), this);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
        QPalette sub = m_subtitle->palette();
        sub.setColor(QPalette::WindowText,
                     m_draft ? DraftEntryListStyle::accent(scheme) : scheme.onSurfaceVariant());
        m_subtitle->setPalette(sub);
        if (m_draft) {
            const EntryRowTextStyle style = DraftEntryListStyle::titleStyle(font(), scheme);
            m_title->setFont(style.font);
            QPalette pal = m_title->palette();
            pal.setColor(QPalette::WindowText, style.color);
            m_title->setPalette(pal);
        }
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        if (e.viewCount == 0) {
            auto* chevron = new QLabel(this);
            chevron->setPixmap(
                FontIcon::pixmap(u"chevron_right", 16, scheme.onSurfaceVariant(), devicePixelRatioF()));
            row->addWidget(chevron);
        } else {
            auto* views = new QWidget(this);
            auto* line = new QHBoxLayout(views);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto* eye = new QLabel(views);
            eye->setPixmap(
                FontIcon::pixmap(u"visibility", 15, scheme.onSurfaceVariant(), devicePixelRatioF()));
            line->addWidget(eye);
            auto* count = new QLabel(QString::number(e.viewCount), views);
            count->setFont(kitFont(KitTextRole::bodySmall, font()));
            line->addWidget(count);
            // The last reading (else the last edit) as a short local date and time.
            const QDateTime when =
                (e.lastViewedAt ? *e.lastViewedAt : e.entry.entry.updatedAt).toLocalDateTime();
            const QLocale locale;
            views->setToolTip(
                EntryDateLabels::formatDate(locale, when.date(), EntryDateLabels::kAbbreviatedDate) +
                QLatin1Char(' ') + locale.toString(when.time(), QLocale::ShortFormat));
            row->addWidget(views);
        }
    }
    QString title() const { return m_title->fullText(); }
    QString subtitle() const { return m_subtitle->fullText(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        // Half a pixel in, so that the 1 wide border falls on whole pixels and stays inside the
        // row.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_draft) {
            p.setPen(QPen(DraftEntryListStyle::borderColor(scheme), 1));
            p.setBrush(DraftEntryListStyle::background(scheme));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(scheme.surface, 0.78));
        }
        p.drawRoundedRect(r, 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that got the press even if the pointer has moved
        // away, so the position is checked: dragging off the row cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
    bool m_draft = false;
    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
};

// An exception_ptr can only be looked into by throwing it again. A null pointer, or something
// thrown that is no std::exception, ends in "unknown".
QString describeDetailFailure(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

// takeAt() hands the item over, so it is deleted here. The widget goes through deleteLater()
// because it may still be handling an event or sending a signal; until then it remains a child of
// its parent, so hide() takes it off the screen at once. Widgets of a nested layout would not be
// reached, as such an item has no widget.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QToolButton* barButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A free function with its own copies, because the undo can be pressed when the screen is long
// gone. Only the container has to be alive still. The views are invalidated after the write has
// ended, so that they reload the restored state; if the write throws, they are left as they are.
QCoro::Task<> restoreTopicAgain(ProviderContainer* c, QString uid) {
    co_await c->read(topicsRepositoryProvider)->restore(uid);
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
}

// The undo of removeTag(), under the same rules as restoreTopicAgain(). The tag returns as a
// manual member.
QCoro::Task<> addTagBack(ProviderContainer* c, QString uid, QString tag) {
    QStringList tags;
    tags.append(tag);
    co_await c->read(topicsRepositoryProvider)->addManualMembers(tags, uid);
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
}

} // namespace topic_detail_detail

namespace tdd = topic_detail_detail;

TopicDetailScreen::TopicDetailScreen(ProviderContainer& container, QString uid, QWidget* parent)
    : QWidget(parent), m_container(container), m_uid(std::move(uid)) {
    setObjectName(QStringLiteral("topicDetailScreen"));
    m_watches = new QObject(this);
    // With a single shot of 0 ms, several provider changes in one pass of the event loop end in
    // one rebuild.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] { rebuild(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(8);
    bar->addWidget(new BackAction(container, this));
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_title, 1);
    m_star = tdd::barButton(this, "topicDetailStar");
    m_dismiss = tdd::barButton(this, "topicDetailDismiss");
    bar->addWidget(m_star);
    bar->addWidget(m_dismiss);
    column->addLayout(bar);
    connect(m_star, &QToolButton::clicked, this,
            [this] { TopicActionRunner::run(toggleStar(), QStringLiteral("Star")); });
    connect(m_dismiss, &QToolButton::clicked, this,
            [this] { TopicActionRunner::run(dismissTopic(), QStringLiteral("Dismiss")); });

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_loadingPage = new QWidget(body);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(28, 3, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("topicDetailMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);

    // This page has no layout: the picture and the scrolling list overlap, and placeFullPage()
    // sets their geometry.
    m_full = new QWidget(body);
    m_background = new MindboardCardBackground(m_full);
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Made without a parent; setWidget() below passes it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("topicDetailContent"));
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 12, 16, 28);
    list->setSpacing(12);
    m_miniMap = new TopicMiniMap(content);
    list->addWidget(m_miniMap);
    m_pills = new QWidget(content);
    m_pillLayout = new FlowLayout(8, 8, m_pills);
    list->addWidget(m_pills);

    auto* tagsRow = new QHBoxLayout;
    m_tagsHeader = new QLabel(QStringLiteral("Tags"), content);
    QFont header = kitFont(KitTextRole::titleMedium, font());
    header.setWeight(QFont::DemiBold);
    m_tagsHeader->setFont(header);
    tagsRow->addWidget(m_tagsHeader);
    tagsRow->addStretch(1);
    m_addTag = tdd::barButton(content, "topicDetailAddTag");
    connect(m_addTag, &QToolButton::clicked, this,
            [this] { TopicActionRunner::run(addTags(), QStringLiteral("Add tags")); });
    tagsRow->addWidget(m_addTag);
    list->addLayout(tagsRow);
    m_chips = new QWidget(content);
    m_chipLayout = new FlowLayout(6, 6, m_chips);
    list->addWidget(m_chips);

    auto* entriesRow = new QHBoxLayout;
    entriesRow->setSpacing(8);
    m_entriesHeader = new QLabel(content);
    m_entriesHeader->setFont(header);
    entriesRow->addWidget(m_entriesHeader);
    m_entryCount = new QLabel(content);
    m_entryCount->setObjectName(QStringLiteral("topicDetailEntryCount"));
    entriesRow->addWidget(m_entryCount);
    entriesRow->addStretch(1);
    m_sort = tdd::barButton(content, "topicDetailSort");
    m_sort->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the menu gets the button as its parent. showTopic()
    // fills it.
    m_sort->setMenu(new QMenu(m_sort));
    entriesRow->addWidget(m_sort);
    list->addLayout(entriesRow);
    m_rows = new QWidget(content);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(6);
    list->addWidget(m_rows);
    list->addStretch(1);

    m_scroll = new QScrollArea(m_full);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Gives the content the width of the viewport, so that the pills and chips wrap there and the
    // list scrolls only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The list scrolls over the background picture: nothing of it is opaque.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#topicDetailContent "
                                           "{ background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // The stack may resize the page without, or after, a resize of the screen, so its own resize
    // events are watched too.
    m_full->installEventFilter(this);
    m_stack->addWidget(m_full);
    column->addWidget(body, 1);

    // The three sources of the page: the topic's data, the sort mode and whether the private
    // session is unlocked. A change of one only starts the timer.
    auto later = [this] { m_rebuild.start(); };
    watchProvider(container, topicDetailProvider(m_uid), m_watches, later);
    watchProvider(container, topicEntrySortModeProvider, m_watches, later);
    watchProvider(container, privateSessionUnlockedProvider, m_watches, later);
    retranslate();
    rebuild();
    TopicActionRunner::run(recordOpening(), QStringLiteral("Record opening"));
}

QCoro::Task<> TopicDetailScreen::recordOpening() {
    // The screen can be closed while the repository works. So the container is copied to a local,
    // and no member is touched after the wait until self has been checked.
    QPointer<TopicDetailScreen> self(this);
    ProviderContainer* c = &m_container;
    const std::int64_t count = co_await c->read(topicViewsRepositoryProvider)->recordOpen(m_uid);
    if (!self)
        co_return;
    m_openCount = int(count);
    // The board's cards and status are invalidated as well; the topic's own provider is left
    // alone, since the count lives in m_openCount and needs only a rebuild.
    c->invalidate(mindboardCardsProvider);
    c->invalidate(mindboardStatusProvider);
    m_rebuild.start();
}

void TopicDetailScreen::rebuildNow() {
    // Drops the pending run, which would only repeat the work done here.
    m_rebuild.stop();
    rebuild();
}

void TopicDetailScreen::rebuild() {
    // Tried in this order: an error, a finished value, the last data, and loading only when there
    // is none to show. An error therefore wins even over a topic that is on screen.
    const auto state = m_container.read(topicDetailProvider(m_uid))->state();
    if (state.hasError()) {
        m_state = State::error;
        // Forgetting the last data does two things: a later reload shows the loading page and not
        // the old topic, and the actions that start from m_shown do nothing while there is an
        // error.
        m_shown.reset();
        m_title->setTitle(tr("Topic"));
        m_message->setText(tdd::describeDetailFailure(state.errorPtr()));
        m_stack->setCurrentWidget(m_message);
    } else if (!state.isLoading() && state.hasValue()) {
        if (!state.value()->has_value()) {
            m_state = State::gone;
            m_shown.reset();
            m_title->setTitle(tr("Topic"));
            m_message->setText(tr("This topic no longer exists."));
            m_stack->setCurrentWidget(m_message);
        } else {
            m_state = State::topic;
            showTopic(**state.value());
        }
    } else if (m_shown) {
        // Reloading after a change: the last data stays until the new is there.
        showTopic(*m_shown);
    } else {
        m_state = State::loading;
        m_title->setTitle(tr("Topic"));
        m_stack->setCurrentWidget(m_loadingPage);
    }
    // During a reload m_state still says topic, since m_shown is set only in that state, so the
    // two buttons do not flicker.
    const bool full = m_state == State::topic;
    m_star->setVisible(full);
    m_dismiss->setVisible(full);
}

void TopicDetailScreen::showTopic(const TopicDetailData& data) {
    // The argument can be the content of m_shown itself, when rebuild() shows the last data again.
    // Assigning it to itself does no harm, but a reset() of m_shown before or during this method
    // would leave the reference dangling.
    m_shown = data;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_title->setTitle(data.topic.name);
    m_star->setToolTip(data.topic.starred ? tr("Remove star") : tr("Star topic"));
    // The starred colour is the one TopicCard::kindColor() has for pinned cards; the two are
    // written out separately and have to change together.
    m_star->setIcon(
        FontIcon::icon(data.topic.starred ? u"star" : u"star_border",
                       data.topic.starred ? QColor(0xE3, 0xA5, 0x2E) : scheme.onSurfaceVariant()));
    m_dismiss->setToolTip(tr("Not interested"));
    m_dismiss->setIcon(FontIcon::icon(u"visibility_off", scheme.onSurfaceVariant()));
    m_background->setVisible(data.imagePath || data.linkUrl);
    m_background->setSources(data.imagePath, data.linkUrl);
    m_background->setLook(MindboardCardBackground::detailHeaderLook(scheme.primary, scheme.surface));

    std::vector<QStringList> entryTags;
    for (const TopicDetailEntry& e : data.entries)
        entryTags.push_back(e.entry.tags);
    m_miniMap->setTopic(data.topic.name, data.tags, entryTags);

    // The pills, chips, menu entries and rows are thrown away and made anew each time, not
    // updated, so none of them can keep a state of its own.
    tdd::clearLayout(m_pillLayout);
    const int n = int(data.entries.size());
    const QString entries = n == 0 ? tr("No entries") : n == 1 ? tr("1 entry") : tr("%1 entries").arg(n);
    const int t = int(data.tags.size());
    const QString tags = t == 0 ? tr("No tags") : t == 1 ? tr("1 tag") : tr("%1 tags").arg(t);
    m_pillLayout->addWidget(new tdd::InfoPill("article", entries, m_pills));
    m_pillLayout->addWidget(new tdd::InfoPill("sell", tags, m_pills));
    // Missing until recordOpening() has brought a count; it then starts the rebuild that adds the
    // pill.
    if (m_openCount > 0)
        m_pillLayout->addWidget(new tdd::InfoPill(
            "open_in_new", m_openCount == 1 ? tr("Opened once") : tr("Opened %1 times").arg(m_openCount),
            m_pills));
    if (const auto recency = data.recency())
        m_pillLayout->addWidget(
            new tdd::InfoPill(recency->kind == TopicRecencyKind::viewed ? "visibility" : "edit",
                              TopicRecencyLabels::format(*recency), m_pills));

    tdd::clearLayout(m_chipLayout);
    for (const QString& tag : data.tags) {
        auto* chip = new QToolButton(m_chips);
        chip->setObjectName(QStringLiteral("topicTagChip"));
        chip->setText(literalButtonText(tag));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The close mark stands after the tag.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setIcon(FontIcon::icon(u"close", scheme.onSurfaceVariant()));
        chip->setIconSize(QSize(14, 14));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; padding: 3px 8px; }")
                .arg(withOpacity(scheme.primary, 0.35).name(QColor::HexArgb)));
        // The tag is captured by value: the loop's reference points into data that the next reload
        // replaces.
        connect(chip, &QToolButton::clicked, this,
                [this, tag] { TopicActionRunner::run(removeTag(tag), QStringLiteral("Remove tag")); });
        m_chipLayout->addWidget(chip);
    }
    auto* add = new QToolButton(m_chips);
    add->setObjectName(QStringLiteral("topicTagAddChip"));
    add->setText(tr("Add"));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setIcon(FontIcon::icon(u"add", scheme.primary));
    add->setIconSize(QSize(14, 14));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QToolButton::clicked, this,
            [this] { TopicActionRunner::run(addTags(), QStringLiteral("Add tags")); });
    m_chipLayout->addWidget(add);

    m_entryCount->setText(QString::number(n));
    const TopicEntrySortMode mode = m_container.read(topicEntrySortModeProvider)->state();
    QMenu* menu = m_sort->menu();
    menu->clear();
    const std::pair<TopicEntrySortMode, QString> modes[] = {
        {TopicEntrySortMode::createdAt, tr("Date created")},
        {TopicEntrySortMode::alphabetical, tr("Alphabetical")},
        {TopicEntrySortMode::importance, tr("Importance")}};
    ProviderContainer* c = &m_container;
    for (const auto& [value, label] : modes) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == mode);
        const TopicEntrySortMode chosen = value;
        connect(action, &QAction::triggered, this,
                [c, chosen] { c->read(topicEntrySortModeProvider)->setMode(chosen); });
    }

    tdd::clearLayout(m_rowLayout);
    // Read once for both the sorting and the rows, so that they agree on what is hidden.
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->isUnlocked();
    if (data.entries.empty()) {
        auto* none = new QLabel(tr("No entries"), m_rows);
        none->setObjectName(QStringLiteral("topicDetailNoEntries"));
        m_rowLayout->addWidget(none);
    } else {
        // The sort gets the creation time, the id, the label and the reading count of an entry.
        // The label is made by the same preview() call as the title in the row, so the
        // alphabetical order follows what is on screen, also for private entries while the session
        // is locked.
        const auto sorted = sortTopicDetailEntries<TopicDetailEntry>(
            data.entries, mode, [](const TopicDetailEntry& e) { return e.entry.entry.createdAt; },
            [](const TopicDetailEntry& e) { return e.entry.entry.id; },
            [unlocked](const TopicDetailEntry& e) {
                return PrivateEntryLabels::preview(e.entry.entry.content, e.entry.tags, e.entry.entry.title,
                                                   unlocked);
            },
            [](const TopicDetailEntry& e) { return e.viewCount; });
        const QSet<QString> topicTags(data.tags.begin(), data.tags.end());
        for (const TopicDetailEntry& e : sorted) {
            // Copied out because the sorted list is gone when this method returns, long before the
            // row is tapped.
            const std::int64_t id = e.entry.entry.id;
            m_rowLayout->addWidget(new tdd::TopicEntryRow(
                e, topicTags, unlocked,
                [c, id] { c->read(appRouterProvider)->push(AppRoutes::entryView(id)); }, m_rows));
        }
    }
    m_stack->setCurrentWidget(m_full);
    // Changing the page need not resize it, and then no event would place its parts.
    placeFullPage();
}

QString TopicDetailScreen::title() const {
    return m_title->title();
}

QString TopicDetailScreen::messageText() const {
    return m_message->text();
}

QStringList TopicDetailScreen::pillTexts() const {
    QStringList out;
    // dynamic_cast, since InfoPill has no Q_OBJECT for qobject_cast. Pills waiting for their
    // deletion have already left the layout and are not found.
    for (int i = 0; i < m_pillLayout->count(); ++i)
        if (auto* pill = dynamic_cast<tdd::InfoPill*>(m_pillLayout->itemAt(i)->widget()))
            out << pill->text();
    return out;
}

QStringList TopicDetailScreen::tagChips() const {
    QStringList out;
    for (int i = 0; i < m_chipLayout->count(); ++i)
        if (auto* chip = qobject_cast<QToolButton*>(m_chipLayout->itemAt(i)->widget()))
            if (chip->objectName() == QLatin1String("topicTagChip"))
                out << chip->text();
    return out;
}

QStringList TopicDetailScreen::entryTitles() const {
    QStringList out;
    // The "No entries" label fails the cast, so an empty topic gives an empty list.
    for (int i = 0; i < m_rowLayout->count(); ++i)
        if (auto* row = dynamic_cast<tdd::TopicEntryRow*>(m_rowLayout->itemAt(i)->widget()))
            out << row->title();
    return out;
}

QStringList TopicDetailScreen::entrySubtitles() const {
    QStringList out;
    for (int i = 0; i < m_rowLayout->count(); ++i)
        if (auto* row = dynamic_cast<tdd::TopicEntryRow*>(m_rowLayout->itemAt(i)->widget()))
            out << row->subtitle();
    return out;
}

void TopicDetailScreen::invalidateViews() {
    invalidateTopicViews(m_container);
    m_container.invalidate(topicDetailProvider(m_uid));
}

// m_shown is read before the wait, in building the argument; afterwards only the locals are used,
// so the screen may close meanwhile. The flag sent is the opposite of what is shown: a second
// click before the reload sends the same value again and does not flip it back.
QCoro::Task<> TopicDetailScreen::toggleStar() {
    if (!m_shown)
        co_return;
    ProviderContainer* c = &m_container;
    const QString uid = m_uid;
    co_await c->read(topicsRepositoryProvider)->setStarred(uid, !m_shown->topic.starred);
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
}

QCoro::Task<> TopicDetailScreen::dismissTopic() {
    if (!m_shown)
        co_return;
    ProviderContainer* c = &m_container;
    QPointer<TopicDetailScreen> self(this);
    const QString uid = m_uid;
    // Put together before the wait, after which m_shown and the screen itself may be gone.
    const QString message = tr("\"%1\" is no longer shown.").arg(m_shown->topic.name);
    const QString undo = tr("Undo");
    co_await c->read(topicsRepositoryProvider)->dismiss(uid);
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
    // Goes back only if the screen is still there; if the user has left it already, pop() would
    // close whatever screen came after.
    if (self) {
        auto router = c->read(appRouterProvider);
        if (router->canPop())
            router->pop();
    }
    // The message has to outlast this screen, so it is shown globally, and its undo holds only the
    // container and the uid.
    AppSnackBar::showGlobal(message, undo, [c, uid] {
        TopicActionRunner::run(tdd::restoreTopicAgain(c, uid), QStringLiteral("Restore"));
    });
}

// The tag is taken by value because the chip it came from can be deleted by a rebuild while this
// runs.
QCoro::Task<> TopicDetailScreen::removeTag(QString tag) {
    ProviderContainer* c = &m_container;
    const QString uid = m_uid;
    const QString message = tr("Removed %1 from this topic.").arg(tag);
    const QString undo = tr("Undo");
    // False is taken to mean that nothing was removed: then nothing is reloaded, and no undo is
    // offered.
    if (!co_await c->read(topicsRepositoryProvider)->removeMemberTag(tag, uid))
        co_return;
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
    AppSnackBar::showGlobal(message, undo, [c, uid, tag] {
        TopicActionRunner::run(tdd::addTagBack(c, uid, tag), QStringLiteral("Add tag back"));
    });
}

// Waits three times: for the known tags, for the dialog and for the write. The screen can close
// during each of them, so self is checked before it is used again; the write itself is not given
// up if the screen closes meanwhile.
QCoro::Task<> TopicDetailScreen::addTags() {
    if (!m_shown)
        co_return;
    ProviderContainer* c = &m_container;
    QPointer<TopicDetailScreen> self(this);
    const QString uid = m_uid;
    const QStringList current = m_shown->tags;
    const QStringList names = co_await c->read(entriesRepositoryProvider)->getAllTagNames();
    if (!self)
        co_return;
    QStringList candidates;
    // Offers only tags the topic does not have yet and that are not reserved. This limits the
    // suggestions, not the input: the typed text is checked for reserved tags once more below.
    for (const QString& name : names)
        if (!current.contains(name) && !SpecialTopicTags::isSpecial(name))
            candidates << name;
    const std::optional<QString> text = co_await askTopicTags(this, candidates);
    // No value ends without a word, whereas a text without any tag in it gets a message.
    if (!text || !self)
        co_return;
    const QStringList tags = TagUtils::parseCommaSeparated(*text);
    if (tags.isEmpty()) {
        AppSnackBar::show(self, tr("Enter at least one tag."));
        co_return;
    }
    QStringList reserved, rest;
    for (const QString& tag : tags)
        (SpecialTopicTags::isSpecial(tag) ? reserved : rest) << tag;
    const QString reservedText =
        reserved.isEmpty() ? QString()
                           : tr("%1 is reserved and cannot belong to a topic.").arg(reserved.first());
    if (rest.isEmpty()) {
        AppSnackBar::show(self, reservedText);
        co_return;
    }
    const QString added = rest.size() == 1 ? tr("Added %1 to this topic.").arg(rest.first())
                                           : tr("Added %1 tags to this topic.").arg(rest.size());
    co_await c->read(topicsRepositoryProvider)->addManualMembers(rest, uid);
    invalidateTopicViews(*c);
    c->invalidate(topicDetailProvider(uid));
    // One message has to do. If three tags were typed and one is reserved, the other two are
    // added, yet the message tells of the reserved one.
    if (self)
        AppSnackBar::show(self, reserved.isEmpty() ? added : reservedText);
}

void TopicDetailScreen::resizeEvent(QResizeEvent* event) {
    if (event)
        QWidget::resizeEvent(event);
    placeFullPage();
}

void TopicDetailScreen::placeFullPage() {
    m_scroll->setGeometry(m_full->rect());
    // The height is a share of the whole screen's height, app bar included, while the width is the
    // page's.
    m_background->setGeometry(0, 0, m_full->width(), int(kBackgroundShare * height()));
    m_background->lower();
}

bool TopicDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_full && event->type() == QEvent::Resize)
        placeFullPage();
    return QWidget::eventFilter(watched, event);
}

// Covers only what does not depend on the topic; the pills, chips and rows get their language and
// colours in showTopic(), which is why changeEvent() also starts a rebuild.
void TopicDetailScreen::retranslate() {
    m_addTag->setToolTip(tr("Add tag"));
    m_addTag->setIcon(FontIcon::icon(u"add", KitColorScheme::of(this).primary));
    m_sort->setToolTip(tr("Sort entries"));
    m_sort->setIcon(FontIcon::icon(u"sort", KitColorScheme::of(this).onSurfaceVariant()));
    m_entriesHeader->setText(tr("Entries"));
}

void TopicDetailScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        retranslate();
        m_rebuild.start();
    }
}

namespace topic_detail_detail {
// An object at namespace scope, constructed at program start, so the route needs no call from
// elsewhere. The screen is returned without a parent, so the caller has to give it one or own it.
const ScreenRegistry::Registration kTopicDetailRoute{
    "topicDetail", [](const RouteMatch& match, ProviderContainer& container) -> QWidget* {
        return new TopicDetailScreen(container, match.topicUid);
    }};
} // namespace topic_detail_detail

} // namespace velkaris
