// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "search_screen.h"

#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/search/data/saved_search_repository.h"
#include "features/search/presentation/tag_filter_panel.h"
#include "features/settings/presentation/entries_cleanup_flow.h"
#include "platform/date_picker.h"
#include "shared/utils/literal_button_text.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace search_screen_detail {

// Limits both the panel and the box around it that also holds the hint, so the two share one
// width.
constexpr int kPanelMaxWidth = 720;

// The raised panel that holds the search's fields.
class SearchPanel : public QWidget {
public:
    explicit SearchPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("searchPanel")); }

protected:
    // Paints a soft shadow and then the card over it. The order matters: the card covers the
    // middle of the shadow and leaves only its rim in sight, mostly below.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = KitColorScheme::isDarkPalette(this);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        // The layers shrink by one pixel a side: for i = 3 the offsets are 0, 1, 0, 1 and for i =
        // 1 they are 2, 3, -2, -1. Each is nearly transparent, so the black builds up where they
        // overlap and fades towards the edge.
        for (int i = 3; i > 0; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, dark ? 30 : 10));
            p.drawRoundedRect(QRectF(rect()).adjusted(-i + 3, -i + 4, i - 3, i - 2), 14, 14);
        }
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.setBrush(dark ? AppTheme::dark().cardColor() : AppTheme::light().cardColor());
        // The half pixels put the one-pixel outline on whole pixels, which keeps it sharp. The
        // bottom is drawn in by 2.5 instead of 0.5 to leave room for the shadow.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), 12, 12);
    }
};

// The button comes without an icon. retranslate sets it, because its colour follows the palette
// and has to be renewed with it.
QToolButton* makeBarButton(const char* objectName, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    b->setMinimumSize(40, 40);
    return b;
}

// The value is turned into local time before its date is read, since one instant can fall on
// different days: 23:30 UTC is already 00:30 of the next day one hour further east.
std::optional<QDateTime> localMidnight(const std::optional<QDateTime>& value) {
    if (!value) return std::nullopt;
    // The day's first moment, as the home filter takes it (a day whose
    // clocks skip midnight begins later).
    return value->toLocalTime().date().startOfDay();
}

} // namespace search_screen_detail

namespace ssd = search_screen_detail;

// The screen's awaited steps; each checks that the screen is still open
// before it touches it.
class SearchScreenTasks {
public:
    // Reads the tags on offer and drops selected ones that are no longer among them: with a and b
    // in the store, a selection of b and c becomes b. If reading fails, the tags and the selection
    // stay as they were.
    static QCoro::Task<> loadTags(QPointer<SearchScreen> screen, std::shared_ptr<EntriesRepository> entries) {
        try {
            QCoro::Task<QStringList> reading = entries->getAllTagNames();
            const QStringList names = co_await reading;
            // The screen may have been destroyed during the wait; the QPointer is then null, and
            // this return also skips the signal below.
            if (!screen) co_return;
            screen->m_availableTags = names;
            QStringList kept;
            for (const QString& t : screen->m_selection)
                if (names.contains(t)) kept << t;
            screen->m_selection = kept;
            screen->m_tags->setData(screen->m_availableTags, screen->m_selection);
        } catch (const std::exception& e) {
            VelkarisLog::w(QStringLiteral("Search"), QStringLiteral("Loading tags failed"), QString::fromUtf8(e.what()));
        }
        // The signal comes after a failure too, so whoever waits for the loading to end is not
        // left waiting. The check is repeated because the failure path has not made one yet.
        if (screen) Q_EMIT screen->tagsLoaded();
    }

    // Replaces the whole list and rebuilds the chips from it. After a failed read the old list and
    // its chips stay, and the signal is sent all the same.
    static QCoro::Task<> loadSaved(QPointer<SearchScreen> screen, std::shared_ptr<SavedSearchRepository> repo) {
        try {
            QCoro::Task<std::vector<SavedSearch>> reading = repo->listAll();
            std::vector<SavedSearch> saved = co_await reading;
            if (!screen) co_return;
            screen->m_saved = std::move(saved);
            screen->rebuildSavedChips();
        } catch (const std::exception& e) {
            VelkarisLog::w(QStringLiteral("Search"), QStringLiteral("Loading saved searches failed"),
                           QString::fromUtf8(e.what()));
        }
        if (screen) Q_EMIT screen->savedSearchesLoaded();
    }

    static QCoro::Task<> remove(QPointer<SearchScreen> screen, std::shared_ptr<SavedSearchRepository> repo,
                                std::int64_t id) {
        try {
            QCoro::Task<> deleting = repo->remove(id);
            co_await deleting;
        } catch (const std::exception& e) {
            // Not reported; the list is left as it is.
            VelkarisLog::w(QStringLiteral("Search"), QStringLiteral("Deleting a saved search failed"),
                           QString::fromUtf8(e.what()));
            co_return;
        }
        // The chip is not taken out here. The list is read again instead, so the row shows what
        // the table holds after the deletion.
        if (screen) screen->loadSavedSearches();
    }

    // Asks for a name, stores the screen's fields under it and reloads the chips. The coroutine
    // starts running inside the caller's call, so the screen can be used unchecked up to the first
    // co_await; after each wait it has to be tested again.
    static QCoro::Task<> save(QPointer<SearchScreen> screen, std::shared_ptr<SavedSearchRepository> repo) {
        const QString proposed = screen->m_query->text().trimmed();
        auto* dialog = new ConfirmActionDialog(SearchScreen::tr("Save search"), QString(), SearchScreen::tr("Cancel"),
                                               SearchScreen::tr("Save"), false, screen->window());
        // The dialog deletes itself once closed, and the name field goes with it, which is why the
        // text is copied out below and not read after the wait.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* label = new QLabel(SearchScreen::tr("Name"), dialog);
        auto* field = new QLineEdit(proposed.isEmpty() ? SearchScreen::tr("My search") : proposed, dialog);
        field->setObjectName(QStringLiteral("saveSearchName"));
        dialog->body()->addWidget(label);
        dialog->body()->addWidget(field);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
        QPointer<QLineEdit> nameField(field);
        dialog->open();
        field->setFocus();
        field->selectAll();
        QCoro::Task<int> asking = awaitDialogResult(dialog);
        // The field is read when the answer is given, before the dialog goes.
        QString typed;
        // The lambda may write to typed by reference because the variable lives in the coroutine's
        // frame, which stays alive while the coroutine is suspended.
        QObject::connect(dialog, &QDialog::accepted, dialog, [&typed, nameField] {
            if (nameField) typed = nameField->text();
        });
        const int answer = co_await asking;
        if (answer != QDialog::Accepted || !screen) co_return;
        QString name = typed.trimmed();
        // A name left blank, or made of spaces alone, falls back to the default, so no search is
        // stored without a name.
        if (name.isEmpty()) name = SearchScreen::tr("My search");
        try {
            // The fields are read now, after the answer, not when the dialog opened. The query is
            // passed as typed because the repository trims it.
            QCoro::Task<std::int64_t> saving =
                repo->save(name, screen->m_query->text(), screen->m_selection, screen->m_from, screen->m_to);
            co_await saving;
        } catch (const std::exception& e) {
            VelkarisLog::w(QStringLiteral("Search"), QStringLiteral("Saving a search failed"),
                           QString::fromUtf8(e.what()));
            co_return;
        }
        // If the screen was closed during the write, the search is stored all the same; only the
        // reload and the message are left out.
        if (!screen) co_return;
        screen->loadSavedSearches();
        AppSnackBar::show(screen, SearchScreen::tr("Search saved."));
    }

    static QCoro::Task<> pick(QPointer<SearchScreen> screen, std::shared_ptr<DatePicker> picker, bool from) {
        // This refers to a member of the screen, so it may be read only before the co_await, after
        // which the screen may be gone.
        const std::optional<QDateTime>& current = from ? screen->m_from : screen->m_to;
        const QDate today = QDate::currentDate();
        const QDate initial = current ? current->date() : today;
        QCoro::Task<std::optional<QDate>> asking = picker->pickDate(screen, initial, QDate(2000, 1, 1), today);
        const std::optional<QDate> day = co_await asking;
        // Without a chosen day the old bound, the buttons and the hint stay as they are.
        if (!day || !screen) co_return;
        (from ? screen->m_from : screen->m_to) = day->startOfDay();
        screen->setApplied(false);
        screen->refreshDates();
    }

    // Runs the clean-up flow and then reads the tags again. The flag that confirmTagCleanup raised
    // before the call is lowered at the end.
    static QCoro::Task<> cleanup(QPointer<SearchScreen> screen, ProviderContainer* container) {
        try {
            QCoro::Task<> flow = runEntriesCleanup(screen, *container);
            co_await flow;
            if (screen) screen->loadTags();
        } catch (const std::exception& e) {
            VelkarisLog::w(QStringLiteral("Search"), QStringLiteral("Entries clean-up ended with a failure"),
                           QString::fromUtf8(e.what()));
        }
        // This stands after the try block so that it is reached after a logged failure too.
        // Otherwise the menu button would stay hidden and later clean-ups would be refused.
        if (screen) screen->setCleanupRunning(false);
    }
};

// Builds the widgets first, mostly without texts, and fills them at the end.
// hydrateFromActiveFilter writes to the tag panel and the date buttons, so these must exist before
// it runs.
SearchScreen::SearchScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("searchScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addSpacing(4);
    bar->addWidget(m_title, 1);
    m_saveButton = ssd::makeBarButton("saveSearch", this);
    m_clearButton = ssd::makeBarButton("clearSearch", this);
    m_menuButton = ssd::makeBarButton("searchMenu", this);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow that Qt draws on a button with a menu, so that only the icon shows.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_menuButton);
    // The text and icon are set in retranslate, which finds this action as the first of the menu.
    // An action added before it would receive them in its place.
    QAction* cleanupAction = menu->addAction(QString());
    cleanupAction->setObjectName(QStringLiteral("cleanup"));
    cleanupAction->setData(QStringLiteral("cleanup"));
    connect(cleanupAction, &QAction::triggered, this, [this] { confirmTagCleanup(); });
    m_menuButton->setMenu(menu);
    // Sits beside the menu button and takes its place while a clean-up runs; setCleanupRunning
    // shows one and hides the other.
    m_cleanupRing = new ProgressRing(20, 2.5, this);
    m_cleanupRing->setVisible(false);
    bar->addWidget(m_saveButton);
    bar->addWidget(m_clearButton);
    bar->addWidget(m_menuButton);
    bar->addWidget(m_cleanupRing);
    column->addLayout(bar);
    connect(m_saveButton, &QToolButton::clicked, this, [this] { saveCurrentSearch(); });
    connect(m_clearButton, &QToolButton::clicked, this, [this] { clearSearchFilter(); });

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget further down makes the scroll area its owner.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(16, 8, 16, 24);
    pageColumn->setSpacing(16);

    m_panel = new ssd::SearchPanel(page);
    m_panel->setMaximumWidth(ssd::kPanelMaxWidth);
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(18, 16, 18, 18);
    panel->setSpacing(12);

    m_queryLabel = new QLabel(m_panel);
    m_queryLabel->setObjectName(QStringLiteral("queryLabel"));
    m_queryLabel->setFont(kitFont(KitTextRole::bodySmall, font()));
    panel->addWidget(m_queryLabel);
    m_query = new QLineEdit(m_panel);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    m_query->setClearButtonEnabled(true);
    m_query->setMinimumHeight(38);
    m_query->addAction(FontIcon::icon(u"search", KitColorScheme::of(this).onSurfaceVariant()),
                       QLineEdit::LeadingPosition);
    // textEdited reports the user's typing but not setText, so filling the field from code does
    // not mark the filter as changed.
    connect(m_query, &QLineEdit::textEdited, this, [this] { setApplied(false); });
    connect(m_query, &QLineEdit::returnPressed, this, [this] { search(); });
    panel->addWidget(m_query);

    // The screen keeps the selection, and the panel only reports what the user wants next.
    // setSelection stores that and passes it back to the panel for display.
    m_tags = new TagFilterPanel([this](const QStringList& next) {
        setSelection(next);
        setApplied(false);
    }, m_panel);
    panel->addWidget(m_tags);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_fromButton = new QPushButton(m_panel);
    m_fromButton->setObjectName(QStringLiteral("searchFrom"));
    m_toButton = new QPushButton(m_panel);
    m_toButton->setObjectName(QStringLiteral("searchTo"));
    for (QPushButton* b : {m_fromButton, m_toButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
        dates->addWidget(b, 1);
    }
    connect(m_fromButton, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    panel->addLayout(dates);

    m_savedCaption = new QLabel(m_panel);
    m_savedCaption->setObjectName(QStringLiteral("savedCaption"));
    m_savedCaption->setFont(kitFont(KitTextRole::bodySmall, font()));
    panel->addWidget(m_savedCaption);
    auto* savedScroll = new QScrollArea(m_panel);
    savedScroll->setObjectName(QStringLiteral("savedSearches"));
    savedScroll->setFrameShape(QFrame::NoFrame);
    savedScroll->setWidgetResizable(true);
    savedScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    savedScroll->setFixedHeight(40);
    savedScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_savedRow = new QWidget;
    m_savedRow->setAutoFillBackground(false);
    savedScroll->viewport()->setAutoFillBackground(false);
    m_savedLayout = new QHBoxLayout(m_savedRow);
    m_savedLayout->setContentsMargins(0, 0, 0, 0);
    m_savedLayout->setSpacing(8);
    // This stretch must remain the last item. It pushes the chips to the left, and
    // rebuildSavedChips clears and inserts only in front of it.
    m_savedLayout->addStretch(1);
    savedScroll->setWidget(m_savedRow);
    panel->addWidget(savedScroll);
    // The caption and the row take no room until rebuildSavedChips has a saved search to show.
    m_savedCaption->setVisible(false);
    savedScroll->setVisible(false);

    m_searchButton = new QPushButton(m_panel);
    m_searchButton->setObjectName(QStringLiteral("searchRun"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setMinimumHeight(42);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    panel->addWidget(m_searchButton);

    // The panel and the hint take the page's width up to a comfortable
    // reading width, centred.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(16);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    middle->addWidget(m_panel);
    m_hint = new QLabel(page);
    m_hint->setObjectName(QStringLiteral("searchHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    middle->addWidget(m_hint);
    auto* middleBox = new QWidget(page);
    middleBox->setLayout(middle);
    middle->setContentsMargins(0, 0, 0, 0);
    middleBox->setMaximumWidth(ssd::kPanelMaxWidth);
    middleBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretches of 1, 100 and 1 the box takes nearly all of a narrow page: about 500 of 510
    // pixels, with 5 on each side. On a wide page it stops at its maximum width, and the rest is
    // split evenly between the sides.
    centred->addWidget(middleBox, 100);
    centred->addStretch(1);
    pageColumn->addLayout(centred);
    pageColumn->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    // This comes before retranslate because the hint's wording depends on m_applied, which is set
    // here. The two loads follow, so the screen already shows the active filter while the store is
    // being read.
    hydrateFromActiveFilter();
    retranslate();
    loadTags();
    loadSavedSearches();
    QPointer<SearchScreen> self(this);
    // Focus is given on the next turn of the event loop, when the constructor has returned and the
    // caller has had the chance to place the screen. Passing this as context drops the call if the
    // screen is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self) self->m_query->setFocus();
    });
}

// Day and month carry no leading zeros, and the form is the same in every language: 5 March 2024
// gives 5.3.2024.
QString SearchScreen::formatDate(const QDate& date) { return date.toString(QStringLiteral("d.M.yyyy")); }

// Copies the home filter into the fields, so that opening the screen again shows the search in
// force. Changes made here afterwards reach the filter only through search or clearSearchFilter.
void SearchScreen::hydrateFromActiveFilter() {
    const HomeSearchFilter& f = m_container.read(homeSearchFilterProvider)->state();
    m_query->setText(f.query.value_or(QString()));
    QStringList tags(f.tags.begin(), f.tags.end());
    // The filter's tags come from a set without a fixed order. Sorting shows them in the same
    // order each time.
    std::sort(tags.begin(), tags.end());
    m_selection = tags;
    m_from = f.from;
    m_to = f.to;
    m_applied = f.isActive();
    m_tags->setData(m_availableTags, m_selection);
    refreshDates();
}

void SearchScreen::loadTags() {
    SearchScreenTasks::loadTags(QPointer<SearchScreen>(this), m_container.read(entriesRepositoryProvider));
}

void SearchScreen::loadSavedSearches() {
    SearchScreenTasks::loadSaved(QPointer<SearchScreen>(this), m_container.read(savedSearchRepositoryProvider));
}

// Leaves m_applied alone, so a caller that changes the search must also call setApplied(false), as
// the tag panel's callback does.
void SearchScreen::setSelection(const QStringList& selection) {
    m_selection = selection;
    m_tags->setData(m_availableTags, m_selection);
}

// The hint's wording follows the flag and is chosen in retranslate, so the texts and icons are set
// again as a whole.
void SearchScreen::setApplied(bool applied) {
    m_applied = applied;
    retranslate();
}

// Goes back if there is a screen to return to, otherwise to the root route. An exception from the
// router is dropped; when search calls this the filter is already set, so only the navigation is
// lost.
void SearchScreen::close() {
    try {
        auto router = m_container.read(appRouterProvider);
        if (router->canPop()) {
            router->pop();
        } else {
            router->go(QStringLiteral("/"));
        }
    } catch (...) {
    }
}

void SearchScreen::search() {
    const QString q = m_query->text().trimmed();
    HomeSearchFilter filter;
    // A blank query leaves the member unset, so an empty text is not taken for something to search
    // for.
    if (!q.isEmpty()) filter.query = q;
    filter.tags = QSet<QString>(m_selection.begin(), m_selection.end());
    filter.from = m_from;
    filter.to = m_to;
    m_container.read(homeSearchFilterProvider)->setState(filter);
    // The flag is set before close, because leaving may end this screen. Nothing here touches it
    // after that call.
    setApplied(true);
    close();
}

// Fills the fields from the saved search and then runs it like a press of the search button. The
// filling has to come first, since search reads the fields and knows nothing of the saved value.
void SearchScreen::applySavedSearch(const SavedSearch& saved) {
    m_query->setText(saved.query.value_or(QString()));
    // The saved tags are taken as they are, known to the store or not.
    QStringList tags;
    // Repeated tags are dropped and the first occurrence keeps its place: b, a, b becomes b, a.
    for (const QString& t : saved.tagNames)
        if (!tags.contains(t)) tags << t;
    setSelection(tags);
    m_from = ssd::localMidnight(saved.fromDate);
    m_to = ssd::localMidnight(saved.toDate);
    refreshDates();
    setApplied(false);
    search();
}

void SearchScreen::deleteSavedSearch(std::int64_t id) {
    SearchScreenTasks::remove(QPointer<SearchScreen>(this), m_container.read(savedSearchRepositoryProvider), id);
}

// Clears the home filter at once, without waiting for a search, and then empties the fields to
// match. The screen stays open for new input.
void SearchScreen::clearSearchFilter() {
    m_container.read(homeSearchFilterProvider)->setState(HomeSearchFilter::empty());
    m_query->clear();
    setSelection({});
    m_from.reset();
    m_to.reset();
    refreshDates();
    setApplied(false);
}

void SearchScreen::saveCurrentSearch() {
    SearchScreenTasks::save(QPointer<SearchScreen>(this), m_container.read(savedSearchRepositoryProvider));
}

// The flag is raised before the flow starts, so a second trigger returns at the first line while
// the first one is still running.
void SearchScreen::confirmTagCleanup() {
    if (m_cleanupRunning) return;
    setCleanupRunning(true);
    SearchScreenTasks::cleanup(QPointer<SearchScreen>(this), &m_container);
}

void SearchScreen::pickDate(bool from) {
    SearchScreenTasks::pick(QPointer<SearchScreen>(this), m_container.read(datePickerProvider), from);
}

void SearchScreen::setCleanupRunning(bool running) {
    m_cleanupRunning = running;
    m_menuButton->setVisible(!running);
    m_cleanupRing->setVisible(running);
}

// Looks the button up by the object name given in rebuildSavedChips, such as savedSearch:7 for id
// 7, so both places must use the same form. The result is null if no chip for that id is shown.
QPushButton* SearchScreen::savedSearchChip(std::int64_t id) const {
    return m_savedRow->findChild<QPushButton*>(QStringLiteral("savedSearch:%1").arg(id));
}

QToolButton* SearchScreen::savedSearchDeleteMark(std::int64_t id) const {
    return m_savedRow->findChild<QToolButton*>(QStringLiteral("savedSearchDelete:%1").arg(id));
}

// Throws away the old chips and builds one for each entry of m_saved, in the list's order. Needed
// after a reload and after a palette change, because each chip keeps the colours it was made with.
void SearchScreen::rebuildSavedChips() {
    // Stops at one item, which is the stretch at the end of the row.
    while (m_savedLayout->count() > 1) {
        QLayoutItem* item = m_savedLayout->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Out of the row at once, not only when the deletion comes: a
            // look for a search's chip finds only the chips shown.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller, but the item does not own its widget. So the
        // item is deleted here and the widget separately above.
        delete item;
    }
    const KitColorScheme& scheme = KitColorScheme::of(this);
    int at = 0;
    for (const SavedSearch& s : m_saved) {
        auto* chip = new QFrame(m_savedRow);
        chip->setObjectName(QStringLiteral("savedSearchChipFrame"));
        // The rule names the frame by its object name, so the border does not spread to the
        // buttons inside. HexArgb keeps the alpha, which a plain colour name would drop.
        chip->setStyleSheet(QStringLiteral("#savedSearchChipFrame { border: 1px solid %1; border-radius: 8px; "
                                           "background: %2; }")
                                .arg(scheme.outlineVariant().name(QColor::HexArgb),
                                     withOpacity(scheme.primary, 0.08).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 0, 2, 0);
        row->setSpacing(0);
        auto* apply = new QPushButton(literalButtonText(s.name), chip);
        apply->setObjectName(QStringLiteral("savedSearch:%1").arg(s.id));
        apply->setFlat(true);
        apply->setCursor(Qt::PointingHandCursor);
        apply->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 6px; }"));
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("savedSearchDelete:%1").arg(s.id));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(FontIcon::icon(u"cancel", scheme.onSurfaceVariant()));
        remove->setIconSize(QSize(16, 16));
        remove->setToolTip(tr("Delete"));
        row->addWidget(apply);
        row->addWidget(remove);
        // The click handler needs its own copy, because loadSaved replaces m_saved and a reference
        // to the entry would then dangle.
        const SavedSearch copy = s;
        connect(apply, &QPushButton::clicked, this, [this, copy] { applySavedSearch(copy); });
        const std::int64_t id = s.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { deleteSavedSearch(id); });
        // Inserting at 0, 1, 2 and so on keeps the list's order and leaves the stretch behind the
        // last chip.
        m_savedLayout->insertWidget(at++, chip);
    }
    const bool any = !m_saved.empty();
    m_savedCaption->setVisible(any);
    // The row's parent is the viewport, and the viewport's parent is the scroll area. The scroll
    // area itself must be hidden, or its fixed height of 40 would leave a gap.
    m_savedRow->parentWidget()->parentWidget()->setVisible(any);
}

// A bound that is not set shows a translated word in place of a date, which is why retranslate
// calls this as well.
void SearchScreen::refreshDates() {
    m_fromButton->setText(m_from ? formatDate(m_from->date()) : tr("From"));
    m_toButton->setText(m_to ? formatDate(m_to->date()) : tr("To"));
}

QString SearchScreen::hintText() const { return m_hint->text(); }

// Sets the texts together with the icons and colours taken from the palette. It runs at
// construction, on each change of the applied flag and on language or palette changes, so it must
// only set values and add nothing.
void SearchScreen::retranslate() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_title->setTitle(tr("Search"));
    m_saveButton->setToolTip(tr("Save search"));
    m_saveButton->setIcon(FontIcon::icon(u"bookmark_add", scheme.onSurface));
    m_clearButton->setToolTip(tr("Clear selection"));
    m_clearButton->setIcon(FontIcon::icon(u"filter_alt_off", scheme.onSurface));
    m_menuButton->setIcon(FontIcon::icon(u"more_vert", scheme.onSurface));
    if (QAction* cleanup = m_menuButton->menu()->actions().value(0)) {
        cleanup->setText(tr("Clean up entries"));
        cleanup->setIcon(FontIcon::icon(u"cleaning_services", scheme.onSurface));
    }
    m_queryLabel->setText(tr("Full-text search"));
    m_query->setPlaceholderText(tr("Title, content, source or tags"));
    const QIcon calendar = FontIcon::icon(u"calendar_today", scheme.primary);
    // The style sheet holds fixed colours, so it has to be built again for a new palette. The
    // radius of 18 rounds the ends fully: 34 of height plus two border pixels makes 36, and half
    // of that is 18.
    for (QPushButton* b : {m_fromButton, m_toButton}) {
        b->setIcon(calendar);
        b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                        "border-radius: 18px; min-height: 34px; padding: 0 14px; }"
                                        "QPushButton:hover { background: %3; }")
                             .arg(scheme.primary.name(), scheme.outline.name(),
                                  withOpacity(scheme.primary, 0.08).name(QColor::HexArgb)));
    }
    refreshDates();
    m_savedCaption->setText(tr("Saved searches"));
    m_searchButton->setText(tr("Search"));
    m_searchButton->setIcon(FontIcon::icon(u"search", scheme.onPrimary));
    // A radius of 21 is half the minimum height of 42, which gives the button round ends.
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                 "border-radius: 21px; font-weight: 600; padding: 0 20px; min-height: 42px; }"
                                                 "QPushButton:hover { background: %3; }")
                                      .arg(scheme.primary.name(), scheme.onPrimary.name(),
                                           blendColors(scheme.primary, scheme.onPrimary, 0.12).name()));
    m_hint->setText(m_applied ? tr("Home views are filtered. Word cloud, mind map, interests, tags, and list now show "
                                   "this subset.")
                              : tr("Set filters and tap \"Search\"."));
    // Only the text colour differs from the hint's own palette. It is set on the labels and not on
    // the screen, where it would raise another PaletteChange and bring changeEvent back here.
    QPalette pal = m_hint->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_hint->setPalette(pal);
    m_queryLabel->setPalette(pal);
    m_savedCaption->setPalette(pal);
}

void SearchScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

// A new language needs only retranslate. A new palette also needs new chips, since retranslate
// does not touch the colours in their style sheets.
void SearchScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        retranslate();
        if (event->type() == QEvent::PaletteChange) rebuildSavedChips();
    }
}

namespace search_screen_detail {
// Being an object at namespace scope, this is set up during static initialisation and needs no
// call from elsewhere. The builder returns the screen without a parent, so its receiver has to
// take charge of it.
const ScreenRegistry::Registration kSearchRoute{
    "search", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new SearchScreen(container); }};
} // namespace search_screen_detail

} // namespace velkaris
