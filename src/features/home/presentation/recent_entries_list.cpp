// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "recent_entries_list.h"

#include "core/entry/entry_stream_providers.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/tags/tag_utils.h"
#include "features/birthdays/data/birthday_providers.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/home/data/home_list_show_tags_notifier.h"
#include "core/refresh/home_refresh.h"
#include "features/home/data/home_storage_providers.h"
#include "features/home/domain/home_duplicate_count.h"
#include "features/home/presentation/compact_entry_tile.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/todo/data/todo_providers.h"
#include "shared/utils/clock.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/storage_size.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/banded_scroll_bar_style.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/pull_to_refresh.h"
#include "shared/widgets/raster_bands.h"
#include "shared/widgets/scroll_anchor.h"
#include "core/tasks/off_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velkaris {

namespace recent_entries_list_detail {

// A day's header: the label in small bold spaced capitals on a plate shaped
// like a tag, and a thin line on to the right edge.
class DateSectionHeader : public QWidget {
public:
    // Shows the home entries as day sections of compact tiles, or a loading, error or empty page
    // in their place. Provider changes start a zero-interval timer, and rebuild() then picks the
    // page, cuts out the rows to show and sorts them into days. buildMore() makes the widgets in
    // batches, each on its own turn of the event loop, reusing tiles whose input is the same.
    // Duplicates and tags are counted apart from that, here or on a worker, in a memory shared by
    // the lists of a container. Widgets and that memory's bookkeeping belong to the thread of the
    // list; while a worker counts, the fingerprints are lent to it.
    DateSectionHeader(QString label, QWidget* parent) : QWidget(parent), m_label(std::move(label)) {
        setObjectName(QStringLiteral("dateSectionHeader"));
        setFixedHeight(30);
    }
    const QString& label() const { return m_label; }

    // The plate: from 7 in on the top edge to the rounded top right corner,
    // down the right edge to the rounded bottom right corner, along the
    // bottom to the bottom left corner and back up on a slant.
    static QPainterPath plate(const QRectF& r) {
        const double radius = 5;
        QPainterPath path;
        path.moveTo(r.left() + 7, r.top());
        path.lineTo(r.right() - radius, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
        path.lineTo(r.right(), r.bottom() - radius);
        path.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        return path;
    }

protected:
    // With a label 60 wide the plate runs from 12 to 96, the text from 25 to 85 and the line from
    // 104 to 12 before the right edge. The plate is 18 high from y = 8, so the line lies at y =
    // 17.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        const QFontMetricsF fm(f);
        const double textWidth = fm.horizontalAdvance(m_label);
        const QRectF plateRect(12, 8, textWidth + 24, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(s.primary, 0.12));
        // The slant and the round corners give several spans a line.
        const QPainterPath shape = plate(plateRect);
        paintInBands(p, plateRect.toAlignedRect(), 5, [&](const QRectF&) { p.drawPath(shape); });
        p.setFont(f);
        p.setPen(s.primary);
        p.drawText(plateRect.adjusted(13, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        const double y = plateRect.center().y();
        p.setPen(QPen(withOpacity(s.primary, 0.25), 1));
        p.drawLine(QPointF(plateRect.right() + 8, y), QPointF(width() - 12, y));
    }

private:
    QString m_label;
};

// A shortcut to the to-do or birthday list.
class SpecialListShortcut : public QWidget {
public:
    SpecialListShortcut(QString route, QString icon, QColor accent, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_route(std::move(route)), m_icon(std::move(icon)), m_accent(accent),
          m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("specialListShortcut"));
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
    }
    // Label and count come from outside on each rebuild; the shortcut reads no provider itself.
    // Its route stays fixed and serves as the key by which the list finds it.
    void set(QString label, int count) {
        m_label = std::move(label);
        m_count = count;
        update();
    }
    const QString& route() const { return m_route; }
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withOpacity(m_accent, 0.24), 1));
        p.setBrush(withOpacity(m_accent, 0.06));
        p.drawRoundedRect(r, 9, 9);
        FontIcon::paint(p, m_icon, QRectF(10, (height() - 17) / 2.0, 17, 17), m_accent);
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        const QString count = QString::number(m_count);
        const QFontMetrics fm(f);
        const int countWidth = fm.horizontalAdvance(count);
        p.setPen(KitColorScheme::of(this).onSurface);
        // The label gets what the icon and the count leave over: at width 200 with a count 12 wide
        // that is 200 - 34 - 12 - 20 = 134, and a longer label is elided. The 20 are the right
        // margin of 10 and a gap of 10 before the count.
        p.drawText(QRect(34, 0, width() - 34 - countWidth - 20, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(m_label, Qt::ElideRight, width() - 34 - countWidth - 20));
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.drawText(QRect(0, 0, width() - 10, height()), Qt::AlignRight | Qt::AlignVCenter, count);
    }
    // Accepting the press makes this widget the one that gets the release. The default would
    // ignore it, and the parent would receive both.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // A tap counts on release and inside the widget, so sliding off before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    QString m_route;
    QString m_icon;
    QColor m_accent;
    std::function<void()> m_onTap;
    QString m_label;
    int m_count = 0;
};

// The area takes ownership of the content. Both callers pass no parent and hand the area to a
// PullToRefresh.
QScrollArea* makeScrollArea(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar spans the whole list; it is repainted with every scroll step.
    BandedScrollBarStyle::installOn(area->verticalScrollBar());
    area->setWidget(content);
    // This has to come after setWidget(), which switches the content's own background filling on;
    // the window's background is meant to show through.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace recent_entries_list_detail

namespace rel = recent_entries_list_detail;

// Every list view of the container counts with the same memory; it goes
// with the store's rows it was filled from.
static const Provider<RecentEntriesList::Counts> homeListCountsProvider{
    "homeListCountsProvider", [](Ref& ref) {
        // Watching the repository ties the memory to it: a new repository gives a new, empty
        // memory. A list takes its pointer once, in its constructor.
        ref.watch(entriesRepositoryProvider);
        return std::make_shared<RecentEntriesList::Counts>();
    }};

RecentEntriesList::RecentEntriesList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_watches(new QObject(this)),
      m_counts(container.read(homeListCountsProvider)) {
    setObjectName(QStringLiteral("recentEntriesList"));
    // Starting a pending timer again just restarts it, so a burst of provider changes within one
    // turn ends in a single rebuild.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] { rebuild(); });
    m_more.setSingleShot(true);
    m_more.setInterval(0);
    m_count.setSingleShot(true);
    m_count.setInterval(0);
    connect(&m_count, &QTimer::timeout, this, [this] { countRows(); });
    connect(&m_more, &QTimer::timeout, this, [this] { buildMore(kLaterBatch); });

    // One page is current at a time; rebuild() chooses which. The others stay alive with their
    // last contents.
    m_stack = new QStackedLayout(this);

    // Loading.
    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ProgressRing(28, 3, m_loadingPage), 0, Qt::AlignCenter);
    loading->addStretch(1);
    m_stack->addWidget(m_loadingPage);

    // Error.
    m_errorPage = new QWidget(this);
    auto* error = new QVBoxLayout(m_errorPage);
    error->addStretch(1);
    auto* errorIcon = new QLabel(m_errorPage);
    errorIcon->setPixmap(FontIcon::pixmap(HomeIcons::pick({"error_outline", "error"}), 36, QColor(0xD3, 0x2F, 0x2F),
                                          devicePixelRatioF()));
    error->addWidget(errorIcon, 0, Qt::AlignCenter);
    m_errorLabel = new QLabel(m_errorPage);
    m_errorLabel->setObjectName(QStringLiteral("listErrorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorLabel);
    error->addStretch(1);
    m_stack->addWidget(m_errorPage);

    // Empty: a scrolling area that can always be pulled.
    auto* emptyContent = new QWidget;
    auto* empty = new QVBoxLayout(emptyContent);
    empty->setContentsMargins(32, 32, 32, 32);
    empty->addStretch(1);
    empty->addWidget(new AppLogo(72, emptyContent), 0, Qt::AlignCenter);
    empty->addSpacing(14);
    m_emptyTitle = new QLabel(emptyContent);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    QFont title = kitFont(KitTextRole::titleMedium, font());
    title.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(title);
    empty->addWidget(m_emptyTitle);
    empty->addSpacing(6);
    m_emptyText = new QLabel(emptyContent);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    empty->addWidget(m_emptyText);
    empty->addStretch(2);
    auto* emptyScroll = rel::makeScrollArea(emptyContent, nullptr);
    // The refresh callbacks hold the container and not this list, so they do not depend on the
    // list's own lifetime.
    ProviderContainer* c = &m_container;
    m_emptyPull = new PullToRefresh(emptyScroll, [c] { return refreshHomeViews(*c); }, this);
    m_emptyPage = m_emptyPull;
    m_stack->addWidget(m_emptyPage);

    // The list.
    m_listPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* statsRow = new QWidget(m_listPage);
    statsRow->setObjectName(QStringLiteral("listStatsBar"));
    auto* stats = new QHBoxLayout(statsRow);
    stats->setContentsMargins(14, 4, 6, 2);
    stats->setSpacing(4);
    m_stats = new ElidedLabel(QString(), statsRow);
    m_stats->setObjectName(QStringLiteral("listStats"));
    m_stats->setFont(kitFont(KitTextRole::bodySmall, font()));
    stats->addWidget(m_stats, 1);
    m_tagsButton = new QToolButton(statsRow);
    m_tagsButton->setObjectName(QStringLiteral("showTagsSwitch"));
    m_tagsButton->setAutoRaise(true);
    m_tagsButton->setIconSize(QSize(18, 18));
    m_tagsButton->setCursor(Qt::PointingHandCursor);
    // The click only flips the setting. The watch on the provider then schedules the rebuild that
    // gives the tiles their new input and the button its new icon and tooltip.
    connect(m_tagsButton, &QToolButton::clicked, this, [this] {
        auto notifier = m_container.read(homeListShowTagsProvider);
        notifier->setShowTags(!notifier->state());
    });
    stats->addWidget(m_tagsButton);
    column->addWidget(statsRow);

    m_shortcuts = new QWidget(m_listPage);
    m_shortcuts->setObjectName(QStringLiteral("specialListShortcutRow"));
    auto* shortcuts = new QHBoxLayout(m_shortcuts);
    shortcuts->setContentsMargins(12, 4, 12, 6);
    shortcuts->setSpacing(8);
    auto* todo = new rel::SpecialListShortcut(QStringLiteral("/todo"), HomeIcons::pick({"checklist", "playlist_add_check"}),
                                              QColor(0xE3, 0xA5, 0x2E),
                                              [this] { openRoute(QStringLiteral("/todo")); }, m_shortcuts);
    auto* birthdays = new rel::SpecialListShortcut(QStringLiteral("/birthdays"), HomeIcons::pick({"cake"}),
                                                   QColor(0x1E, 0x97, 0xAD),
                                                   [this] { openRoute(QStringLiteral("/birthdays")); }, m_shortcuts);
    shortcuts->addWidget(todo, 1);
    shortcuts->addWidget(birthdays, 1);
    m_todoShortcut = todo;
    m_birthdayShortcut = birthdays;
    column->addWidget(m_shortcuts);

    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("listRows"));
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 8);
    m_rowLayout->setSpacing(0);
    // The stretch holds a short list at the top. It stays the last item of the column, and rows
    // are inserted just before it.
    m_rowLayout->addStretch(1);
    m_scroll = rel::makeScrollArea(m_rows, nullptr);
    m_scroll->setObjectName(QStringLiteral("listScroll"));
    m_listPull = new PullToRefresh(m_scroll, [c] { return refreshHomeViews(*c); }, m_listPage);
    column->addWidget(m_listPull, 1);
    m_stack->addWidget(m_listPage);

    // Everything shown comes from providers; any change redraws once.
    auto later = [this] { scheduleRebuild(); };
    // This handle is kept because its state is read in several methods. The other providers are
    // watched for the signal alone and read again from the container when a rebuild needs them.
    m_entries = watchProvider(container, homeFilteredEntriesProvider, m_watches, later);
    watchProvider(container, homeFilteredProofStatusesProvider, m_watches, later);
    watchProvider(container, totalStorageSizeProvider, m_watches, later);
    watchProvider(container, entryIdsWithAttachmentsProvider, m_watches, later);
    watchProvider(container, homeListShowTagsProvider, m_watches, later);
    watchProvider(container, todoListEnabledProvider, m_watches, later);
    watchProvider(container, birthdaysListEnabledProvider, m_watches, later);
    watchProvider(container, todoEntriesProvider, m_watches, later);
    watchProvider(container, birthdayViewsProvider, m_watches, later);
    watchProvider(container, privateSessionUnlockedProvider, m_watches, later);
    m_wide = wideWindow();
    // Sets the texts before the first rebuild, which leaves the loading and empty pages without
    // calling retranslate() itself.
    retranslate();
    rebuild();
}

// Judges the whole window and not this widget, which may be just one column of it.
bool RecentEntriesList::wideWindow() const { return window()->width() >= 840; }

void RecentEntriesList::scheduleRebuild() { m_rebuild.start(); }

// Stops the pending timer, as a second rebuild with the same data would otherwise follow on the
// next turn.
void RecentEntriesList::rebuildNow() {
    m_rebuild.stop();
    rebuild();
}

void RecentEntriesList::openRoute(const QString& path) { m_container.read(appRouterProvider)->push(path); }

QString RecentEntriesList::statsText() const { return m_stats->fullText(); }

QString RecentEntriesList::errorText() const { return m_errorLabel->text(); }

// The button is made after the last batch, so this is false while rows are still being built, even
// if more entries exist.
bool RecentEntriesList::hasShowMore() const { return m_more_button && m_shown < m_total; }

QString RecentEntriesList::showMoreText() const { return m_more_button ? m_more_button->text() : QString(); }

// Raises the wanted number of rows, not beyond the total: with 100 of 130 shown and a page of 50
// it ends at 130. The rebuild runs at once, so the caller finds the first batch in place on
// return.
void RecentEntriesList::showMore() {
    m_visibleCount = std::clamp(m_visibleCount + kPageSize, 0, m_total);
    rebuildNow();
}

// Decides the page in a fixed order: error, loading, empty, list. An error wins even if an older
// value is still held. The early returns leave the old rows in place behind the other page;
// m_state tells a batch or a count that is still due to do nothing.
void RecentEntriesList::rebuild() {
    const AsyncValue<EntryList>& state = m_entries->value()->state();
    if (state.hasError()) {
        m_state = State::error;
        try {
            std::rethrow_exception(state.errorPtr());
        } catch (const std::exception& e) {
            m_errorText = QString::fromUtf8(e.what());
        } catch (...) {
            m_errorText = QStringLiteral("unknown");
        }
        // The label's text is made from m_errorText, so this must follow the catch blocks.
        retranslate();
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (!state.showsValue()) {
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    const EntryList& rows = *state.value();
    m_total = int(rows.size());
    if (m_total == 0) {
        m_state = State::empty;
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_state = State::list;
    // m_visibleCount is left as it is and only the shown number is cut. After asking for 150 rows,
    // a filter that leaves 10 shows 10, and clearing it over 400 entries shows 150 again.
    m_shown = std::clamp(m_visibleCount, 0, m_total);

    // The counts depend on the rows alone: other changes (statuses, sizes,
    // settings) keep them, and so does a list that comes back. New rows are
    // counted on the next turn; until then the bar shows the last counts.
    m_countsKnown = takeCounted(state.shared());
    if (!m_countsKnown) m_count.start();
    const auto& storage = m_container.read(totalStorageSizeProvider)->state();
    m_storageText = storage.showsValue() ? formatStorageSize(*storage.value()) : QStringLiteral("\u2026");

    const bool todoOn = m_container.read(todoListEnabledProvider)->state();
    const bool birthdaysOn = m_container.read(birthdaysListEnabledProvider)->state();
    m_shortcuts->setVisible(todoOn || birthdaysOn);
    for (QWidget* widget : {m_todoShortcut, m_birthdayShortcut}) {
        // The members are plain QWidget pointers because the class is private to this source; the
        // constructor puts nothing but shortcuts in them.
        auto* shortcut = static_cast<rel::SpecialListShortcut*>(widget);
        const bool todo = shortcut->route() == QLatin1String("/todo");
        shortcut->setVisible(todo ? todoOn : birthdaysOn);
        int count = 0;
        if (todo) {
            const auto& s = m_container.read(todoEntriesProvider)->state();
            // A list that is loading or has failed counts as zero, so the shortcut stays usable
            // without a number to wait for.
            count = s.hasValue() && !s.hasError() ? int(s.value()->size()) : 0;
        } else {
            const auto& s = m_container.read(birthdayViewsProvider)->state();
            count = s.hasValue() && !s.hasError() ? int(s.value()->size()) : 0;
        }
        shortcut->set(todo ? tr("Open TODO list") : tr("Open birthdays"), count);
    }
    retranslate();
    rebuildRows();
    m_stack->setCurrentWidget(m_listPage);
}

// Counts are found by the identity of the snapshot, not by comparing rows. The memory holds weak
// pointers, so it does not keep old lists alive, and an expired one locks to null and cannot match
// a new list that happens to get the same address. On a miss the members keep their old values;
// the caller sets m_countsKnown.
bool RecentEntriesList::takeCounted(const std::shared_ptr<const EntryList>& rows) {
    std::vector<CountedRows>& kept = m_counts->counted;
    const auto counted =
        std::find_if(kept.begin(), kept.end(), [&](const CountedRows& c) { return c.rows.lock() == rows; });
    if (counted == kept.end()) return false;
    m_duplicates = counted->duplicates;
    m_tagCount = counted->tags;
    m_countsKnown = true;
    return true;
}

// Drops the snapshots nobody holds any more, then the oldest if four are still alive, so the
// memory stays at four at the most: A, B, C, D plus E leaves B, C, D, E.
void RecentEntriesList::keepCounted(Counts& counts, const std::shared_ptr<const EntryList>& rows, int duplicates,
                                    int tags) {
    std::vector<CountedRows>& kept = counts.counted;
    std::erase_if(kept, [](const CountedRows& c) { return c.rows.expired(); });
    if (kept.size() >= 4) kept.erase(kept.begin());
    kept.push_back({rows, duplicates, tags});
}

// Counts for the memory, not for one list: it touches no member, and both pointers are taken by
// value so that the coroutine keeps them alive if the list goes away while it is suspended. The
// part before the co_await runs within the call, so the away flag is already set when countRows()
// returns.
QCoro::Task<> RecentEntriesList::countOnWorker(std::shared_ptr<Counts> counts, std::shared_ptr<const EntryList> rows) {
    counts->away = true;
    ++counts->workerRuns;
    auto fingerprints = std::make_shared<DuplicateFingerprintCache>(std::move(counts->fingerprints));
    // A moved-from cache has no state to count on, so a fresh one takes its place until the
    // worker's comes back.
    counts->fingerprints = DuplicateFingerprintCache();
    auto work = [fingerprints, rows] {
        const int duplicates = countHighConfidenceDuplicateRoots(*rows, fingerprints.get());
        return std::pair(duplicates, countDistinctTags(*rows, fingerprints.get()));
    };
    auto counting = runOffThread(std::move(work));
    std::optional<std::pair<int, int>> counted;
    try {
        counted = co_await std::move(counting);
    } catch (...) {
        // Counted on this thread below.
    }
    // Brought back on success and failure alike, and before the flag is cleared: with the flag
    // down, countRows() may use the cache again. The fallback below also profits from the
    // fingerprints the worker had already taken.
    counts->fingerprints = std::move(*fingerprints);
    counts->away = false;
    if (!counted)
        counted = std::pair(countHighConfidenceDuplicateRoots(*rows, &counts->fingerprints),
                            countDistinctTags(*rows, &counts->fingerprints));
    // Stored before the waiting lists are called, since they look their snapshot up with
    // takeCounted().
    keepCounted(*counts, rows, counted->first, counted->second);
    // Moved out before the loop because countRows() may add to the waiting lists again: a list
    // whose rows changed meanwhile misses the stored counts and can start the next worker run.
    const std::vector<QPointer<RecentEntriesList>> waiting = std::move(counts->waiting);
    counts->waiting.clear();
    for (const QPointer<RecentEntriesList>& list : waiting) {
        if (list) list->countRows();
    }
}

// Reached from the m_count timer and from a finished worker run. By then the page or the rows may
// have changed, so the state is read afresh and the snapshot is held by a shared pointer for the
// whole count.
void RecentEntriesList::countRows() {
    const AsyncValue<EntryList>& state = m_entries->value()->state();
    if (m_state != State::list || !state.showsValue()) return;
    const std::shared_ptr<const EntryList> snapshot = state.shared();
    // Looked up again, as another list or a worker may have counted these rows since rebuild()
    // asked.
    if (!takeCounted(snapshot)) {
        const EntryList& rows = *snapshot;
        DuplicateFingerprintCache& fingerprints = m_counts->fingerprints;
        if (m_counts->away || countOnWorkerFor(rows)) {
            // Taking the fingerprints of thousands of rows would hold this
            // thread for a good part of a second; the bar keeps its last
            // counts until they come.
            m_counts->waiting.emplace_back(this);
            // One worker at a time: while the fingerprints are away a list only queues up. If it
            // waits for the same snapshot, it finds the counts ready when it is called; otherwise
            // it counts its own rows then.
            if (!m_counts->away) countOnWorker(m_counts, snapshot);
            return;
        }
        m_duplicates = countHighConfidenceDuplicateRoots(rows, &fingerprints);
        m_tagCount = countDistinctTags(rows, &fingerprints);
        m_countsKnown = true;
        keepCounted(*m_counts, snapshot, m_duplicates, m_tagCount);
        // Fingerprints are kept for every stored row, not only the filtered
        // ones: clearing a filter would otherwise take them all again.
        const auto& stored = m_container.read(allEntriesProvider)->state();
        // If the stored entries are not loaded yet, the filtered rows alone decide what is kept.
        const EntryList& keep = stored.hasValue() ? *stored.value() : rows;
        // The slack avoids pruning on every small change. With 1000 stored and 40 filtered rows,
        // nothing goes until more than 2064 fingerprints are held; then those of ids found in
        // neither list are dropped.
        if (fingerprints.size() > int(std::max(keep.size(), rows.size())) * 2 + 64) {
            QSet<std::int64_t> ids;
            ids.reserve(qsizetype(keep.size() + rows.size()));
            for (const auto& row : keep) ids.insert(row.entry.id);
            for (const auto& row : rows) ids.insert(row.entry.id);
            fingerprints.prune(ids);
        }
    }
    // Only the texts change here; the rows need no rebuild for new counts.
    retranslate();
}

// Estimates how much fingerprinting is still to do, and must not be called while the cache is
// away, as it would look empty. A false answer means that both the number of fresh rows and the
// size of their text stay below the limits.
bool RecentEntriesList::countOnWorkerFor(const EntryList& rows) const {
    const DuplicateFingerprintCache& fingerprints = m_counts->fingerprints;
    // A quick answer without looking at the rows: with 5000 rows and 1000 fingerprints at least
    // 4000 rows are fresh.
    if (int(rows.size()) - fingerprints.size() >= kCountOnWorkerFrom) return true;
    int fresh = 0;
    qsizetype bytes = 0;
    for (const EntryWithTags& row : rows) {
        if (fingerprints.isCurrent(row)) continue;
        const Entry& e = row.entry;
        // QString holds two bytes per code unit, so 500 of them count as 1000. This catches a few
        // very long entries that the row limit would let through.
        bytes += (e.content.size() + e.title.value_or(QString()).size() + e.metadata.size() +
                  e.source.size()) * 2;
        if (++fresh >= kCountOnWorkerFrom || bytes >= kCountOnWorkerFromBytes) return true;
    }
    return false;
}

// Needs a loaded value and an m_shown no larger than its row count; rebuild() sees to both. The
// order matters: the scroll place is read while the old rows still lie in the column, then the
// items are planned, the old tiles set aside for reuse, and the first batch built and scrolled
// into place.
void RecentEntriesList::rebuildRows() {
    const EntryList& rows = *m_entries->value()->state().value();
    // The provider's order decides which rows are among the first m_shown; the sort then only
    // arranges that slice, newest first. Being stable, it leaves rows with equal times in the
    // provider's order.
    m_slice.assign(rows.begin(), rows.begin() + m_shown);
    std::stable_sort(m_slice.begin(), m_slice.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.createdAt > b.entry.createdAt;
    });
    // The list keeps its place across a rebuild of the same filter (more
    // rows shown, a save, a deletion, a setting); a new filter starts at the
    // top.
    const HomeSearchFilter& filter = m_container.read(homeSearchFilterProvider)->state();
    const bool sameFilter = filter == m_builtFilter;
    m_builtFilter = filter;
    ScrollAnchor anchor;
    if (sameFilter) {
        std::vector<ScrollAnchor::Row> shown;
        shown.reserve(m_itemWidgets.size());
        // Only tiles can hold the place, since a header has no entry id to be found by again.
        for (QWidget* w : m_itemWidgets) {
            if (auto* tile = qobject_cast<CompactEntryTile*>(w)) shown.push_back({tile->input().row.entry.id, tile});
        }
        anchor = ScrollAnchor::capture(m_scroll, shown);
    }

    const QDateTime now = m_container.read(clockProvider)->now().toLocalDateTime();
    const QLocale locale;
    m_items.clear();
    QDate previous;
    // Plans the column without making widgets. Two entries of one day and one of the day before
    // give header, row, row, header, row: five items. A header has a text and the row -1, an entry
    // an empty text and its index in m_slice; buildMore() tells them apart by the text.
    for (int i = 0; i < int(m_slice.size()); ++i) {
        const QDateTime created = m_slice[i].entry.createdAt.toLocalDateTime();
        if (i == 0 || created.date() != previous) {
            m_items.push_back({EntryDateLabels::sectionLabel(locale, created, now).toUpper(), -1});
            previous = created.date();
        }
        m_items.push_back({QString(), i});
    }

    // Take every row out; tiles whose input is unchanged are used again.
    while (m_rowLayout->count() > 0) delete m_rowLayout->takeAt(0);
    // Tiles that an unfinished build of the list before never took go now.
    for (CompactEntryTile* t : std::as_const(m_tileCache)) {
        t->hide();
        t->deleteLater();
    }
    QHash<std::int64_t, CompactEntryTile*> reusable;
    // After a language switch no tile is used again: draft and trashed rows
    // hold their texts in child widgets made in the old language.
    const bool reuse = !std::exchange(m_languageChanged, false);
    for (QWidget* w : m_itemWidgets) {
        if (auto* tile = reuse ? qobject_cast<CompactEntryTile*>(w) : nullptr) {
            // The id is just the first condition; buildMore() compares the whole input before a
            // tile is used again.
            reusable.insert(tile->input().row.entry.id, tile);
        } else {
            w->deleteLater();
            w->hide();
        }
    }
    m_tileCache = std::move(reusable);
    m_itemWidgets.clear();
    if (m_more_button) {
        // Deleted later and not at once, because this can run inside the button's own click:
        // showMore() rebuilds directly.
        m_more_button->deleteLater();
        m_more_button->hide();
        m_more_button = nullptr;
    }
    m_built = 0;
    m_rowLayout->addStretch(1);
    // What fills the visible height comes at once, the rest on later turns;
    // a kept place is built down to the rows that fill the view below it.
    const int visibleRows = m_scroll->viewport()->height() / 26 + 2;
    int anchorItem = -1;
    if (!anchor.isEmpty()) {
        // The keys match m_items index by index, so the position found is also the index of the
        // widget. Headers share one key that stands for no entry.
        std::vector<qint64> keys;
        keys.reserve(m_items.size());
        for (const Item& item : m_items)
            keys.push_back(item.header.isEmpty() ? m_slice[size_t(item.row)].entry.id : kHeaderKey);
        anchorItem = anchor.indexIn(keys);
    }
    // Without a kept place the second term is just visibleRows, so the view is filled even beyond
    // kFirstBatch, and a tiny viewport still gets 12 items. With 32 visible rows and the anchor at
    // item 100, at least 133 are asked for, which also makes sure that the anchor's widget exists
    // for the restore below.
    buildMore(std::max(std::clamp(visibleRows, 12, kFirstBatch), anchorItem + 1 + visibleRows));
    // If the filter is the same but the anchor is gone, the scroll bar is left alone.
    if (anchorItem >= 0) {
        anchor.restore(m_scroll, m_itemWidgets[size_t(anchorItem)]);
    } else if (!sameFilter) {
        m_scroll->verticalScrollBar()->setValue(0);
    }
    // Tells that the first batch stands and the position is settled; later batches may still be
    // due.
    Q_EMIT rowsShown();
}

bool RecentEntriesList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_rows && event->type() == QEvent::Paint) {
        // A start-up trace for the benchmark that times the launch: one
        // line once the first rows are painted.
        m_rows->removeEventFilter(this);
        QTimer::singleShot(0, this, [] { std::fprintf(stderr, "[Startup] home list rows drawn\n"); });
    }
    return QWidget::eventFilter(watched, event);
}

// Continues at m_built and makes up to count further items. rebuildRows() calls it for the first
// batch, the m_more timer for the next ones and finishBuilding() for the rest. The settings are
// read anew in each batch; if one changes in between, its watch brings a full rebuild anyway.
void RecentEntriesList::buildMore(int count) {
    if (m_state != State::list) return;
    // Static, so the trace is set up once per process and not once per list.
    static bool traced = false;
    if (!traced && m_built == 0 && qEnvironmentVariableIsSet("VELKARIS_TRACE_STARTUP")) {
        traced = true;
        m_rows->installEventFilter(this);
    }
    const auto& statuses = m_container.read(homeFilteredProofStatusesProvider)->state();
    const auto& attachments = m_container.read(entryIdsWithAttachmentsProvider)->state();
    const bool showTags = m_container.read(homeListShowTagsProvider)->state();
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
    const Instant now = m_container.read(clockProvider)->now();
    // The stretch stays last.
    const int end = std::min(int(m_items.size()), m_built + count);
    QPointer<RecentEntriesList> self(this);
    // The tiles' tap callback holds the router itself and thus needs nothing from this list.
    auto router = m_container.read(appRouterProvider);
    // Showing a widget lays out its shown parent's column at once: with a
    // hundred rows each new row cost a whole layout pass. The column is
    // laid out once, after the batch.
    m_rowLayout->setEnabled(false);
    for (; m_built < end; ++m_built) {
        const Item& item = m_items[m_built];
        QWidget* w = nullptr;
        if (!item.header.isEmpty()) {
            w = new rel::DateSectionHeader(item.header, m_rows);
        } else {
            CompactEntryTile::Input input;
            input.row = m_slice[item.row];
            const std::int64_t id = input.row.entry.id;
            input.showTags = showTags;
            // While statuses are loading or have failed, the tile is made without one; the watch
            // rebuilds the list when they arrive.
            if (statuses.hasValue() && !statuses.hasError() && statuses.value()->contains(id))
                input.status = statuses.value()->value(id);
            input.hasAttachments =
                attachments.hasValue() && !attachments.hasError() && attachments.value()->contains(id);
            input.wide = m_wide;
            input.unlocked = unlocked;
            // Only the trash line reads the time, in whole days: rows keep
            // their tiles within the same minute.
            input.now = TrashTag::isTrashed(input.row.tags) ? Instant::fromSeconds(now.seconds() / 60 * 60) : Instant();
            auto cached = m_tileCache.find(id);
            // A tile with a different input stays in the cache and is replaced by a new one; the
            // last batch removes it. One that is taken leaves the cache, or that cleanup would
            // delete a tile in use.
            if (cached != m_tileCache.end() && (*cached)->input() == input) {
                w = *cached;
                m_tileCache.erase(cached);
            } else {
                w = new CompactEntryTile(std::move(input), [router](std::int64_t entryId) {
                    router->push(AppRoutes::entryView(entryId));
                }, m_rows);
            }
        }
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, w);
        w->show();
        // Kept in step with m_items: the widget of item i is at index i, which the restoring of
        // the scroll place depends on.
        m_itemWidgets.push_back(w);
    }
    m_rowLayout->setEnabled(true);
    settleColumn();
    if (m_built < int(m_items.size())) {
        // Tiles not taken yet are out of the column, where the rows of the
        // list before were: hidden until a later batch takes them.
        for (CompactEntryTile* t : std::as_const(m_tileCache)) t->hide();
        // The next batch waits for another turn, so painting and input get their chance in
        // between.
        m_more.start();
        return;
    }
    // Everything built: the tiles nobody took go, and the show-more row comes.
    for (CompactEntryTile* t : m_tileCache) {
        t->hide();
        t->deleteLater();
    }
    m_tileCache.clear();
    if (m_shown < m_total && !m_more_button) {
        m_more_button =
            new HomePillButton(HomePillButton::Look::outlined, HomeIcons::pick({"unfold_more"}), 18, m_rows);
        m_more_button->setObjectName(QStringLiteral("showMoreRow"));
        m_more_button->setFullyRounded(false);
        m_more_button->setPadding(14, 8);
        connect(m_more_button, &QAbstractButton::clicked, this, [this] { showMore(); });
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(12, 10, 12, 4);
        holder->addWidget(m_more_button, 1);
        m_rowLayout->insertLayout(m_rowLayout->count() - 1, holder);
        // The button is made without a text; this gives it its label with the two numbers.
        retranslate();
        // Shown now, not on the next turn as the layout would: the column
        // grows by this row at once, so no rows are read squeezed meanwhile.
        m_more_button->show();
        settleColumn();
    }
}

// Must run with the column's layout enabled again. The event is sent and not posted, so the scroll
// area has adjusted the column's height by the time this returns.
void RecentEntriesList::settleColumn() {
    m_rowLayout->activate();
    // The column grows with its rows now: laid out in its old height, the
    // rows above would be squeezed until the scroll area caught up on a
    // later turn, and the place a rebuild keeps would be read from squeezed
    // rows.
    QEvent grow(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &grow);
}

// Builds what is left without waiting for the timer. The count may exceed the rest, as buildMore()
// stops at the end of the items.
void RecentEntriesList::finishBuilding() {
    m_more.stop();
    buildMore(int(m_items.size()));
}

// Counts day headers as well as tiles, and leaves out the show-more button.
int RecentEntriesList::builtRows() const { return m_built; }

QList<CompactEntryTile*> RecentEntriesList::tiles() const {
    QList<CompactEntryTile*> out;
    for (QWidget* w : m_itemWidgets) {
        if (auto* tile = qobject_cast<CompactEntryTile*>(w)) out << tile;
    }
    return out;
}

// Gives the built part of the column in order: the entry id for a tile, "#" and the label for a
// header. The header class has no Q_OBJECT macro, so it takes a dynamic_cast to recognise it.
QStringList RecentEntriesList::itemKeys() const {
    QStringList out;
    for (QWidget* w : m_itemWidgets) {
        if (auto* tile = qobject_cast<CompactEntryTile*>(w)) {
            out << QString::number(tile->input().row.entry.id);
        } else if (auto* header = dynamic_cast<rel::DateSectionHeader*>(w)) {
            out << QLatin1Char('#') + header->label();
        }
    }
    return out;
}

// isHidden() tells whether a widget was hidden on purpose. isVisible() would also be false while
// another page is current or the window is not shown yet.
bool RecentEntriesList::shortcutShown(const QString& route) const {
    if (m_shortcuts->isHidden()) return false;
    for (QWidget* widget : {m_todoShortcut, m_birthdayShortcut}) {
        auto* s = static_cast<rel::SpecialListShortcut*>(widget);
        if (s->route() == route) return !s->isHidden();
    }
    return false;
}

QString RecentEntriesList::shortcutCount(const QString& route) const {
    for (QWidget* widget : {m_todoShortcut, m_birthdayShortcut}) {
        auto* s = static_cast<rel::SpecialListShortcut*>(widget);
        if (s->route() == route) return QString::number(s->count());
    }
    return {};
}

// Writes the texts and colours that depend on language, palette or counts, from members and the
// tags setting alone, so it can be called at any time and in any state. Tiles and day headers are
// not touched; they are renewed by a rebuild.
void RecentEntriesList::retranslate() {
    const QString n = QString::number(m_total);
    // Counts of another list are never shown: until these rows are counted
    // the tags read "…" and no duplicates are named.
    const int duplicates = m_countsKnown ? m_duplicates : 0;
    const QString d = tr("%n duplicates", nullptr, duplicates);
    const QString t = m_countsKnown ? QString::number(m_tagCount) : QStringLiteral("\u2026");
    const QString s = QString::number(m_shown);
    const QString& x = m_storageText;
    QString text;
    if (m_shown < m_total) {
        // The values go into one arg() call, which replaces the markers in a single pass; a value
        // containing a percent sign and a digit is not taken for a marker.
        text = duplicates > 0 ? tr("Entries: %1 (%2) · Tags: %3 · Showing %4 · Total: %5").arg(n, d, t, s, x)
                                : tr("Entries: %1 · Tags: %2 · Showing %3 · Total: %4").arg(n, t, s, x);
    } else {
        text = duplicates > 0 ? tr("Entries: %1 (%2) · Tags: %3 · Total: %4").arg(n, d, t, x)
                                : tr("Entries: %1 · Tags: %2 · Total: %3").arg(n, t, x);
    }
    m_stats->setFullText(text);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPalette pal = m_stats->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_stats->setPalette(pal);
    m_emptyText->setPalette(pal);

    const bool shown = m_container.read(homeListShowTagsProvider)->state();
    m_tagsButton->setIcon(shown ? FontIcon::icon(HomeIcons::pick({"label"}), scheme.primary)
                                : FontIcon::icon(HomeIcons::pick({"label_off"}), scheme.onSurfaceVariant()));
    m_tagsButton->setToolTip(shown ? tr("Hide tags") : tr("Show tags"));

    m_emptyTitle->setText(tr("No entries yet"));
    m_emptyText->setText(tr("Tap \"New\" or share content from another app to Velkaris."));
    m_errorLabel->setText(tr("Error: %1").arg(m_errorText));
    // Reads for example "Show more (100/130)": the rows shown, then the total.
    if (m_more_button) m_more_button->setText(tr("Show more (%1/%2)").arg(s, n));
}

void RecentEntriesList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Day headers are written in the language too.
        m_languageChanged = true;
        scheduleRebuild();
        // The bar and the empty page change at once, without waiting for the scheduled rebuild,
        // which on the empty page would not set them.
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        retranslate();
    }
}

void RecentEntriesList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only crossing the limit matters, since tiles take wide or narrow as part of their input:
    // going from 839 to 840 schedules a rebuild, from 900 to 1200 does not.
    const bool wide = wideWindow();
    if (wide != m_wide) {
        m_wide = wide;
        scheduleRebuild();
    }
}

} // namespace velkaris
