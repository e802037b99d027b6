// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birthdays_screen.h"

#include "add_birthday_dialog.h"
#include "birthday_row_list.h"
#include "birthday_texts.h"
#include "core/debug/velkaris_log.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "features/birthdays/data/birthday_add_action.h"
#include "features/birthdays/data/birthday_providers.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "widgets/birthday_year_calendar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace birthdays_screen_detail {

// Shows the birthdays as one of four stacked pages: loading, error, empty or data. A change in the
// watched list runs rebuild, which picks the page, fills the summary and calendar and then calls
// rebuildRows; a change of filter runs rebuildRows alone. The selected day is kept in the screen
// itself, and both the calendar and the rows depend on it. The widgets and both watchers must
// exist before the first retranslate, because that ends in rebuild. Adding a birthday runs as a
// coroutine that can outlive the screen.
const QColor kBsAmber(0xE3, 0xA5, 0x2E);
const QColor kBsDarkAmber(0xB0, 0x7D, 0x12);
// The page reads best as one column; wider windows get space at the sides.
constexpr int kBsMaxContentWidth = 920;

// The summary card: an amber tint over the surface, rounded.
class BirthdayStatsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        // The half-pixel inset keeps the one-pixel border inside the widget and on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, blendColors(s.surface, kBsAmber, s.dark ? 0.16 : 0.14));
        gradient.setColorAt(1, blendColors(s.surface, s.highestContainerOrSurface(), 0.5));
        p.setBrush(gradient);
        p.setPen(QPen(withOpacity(kBsAmber, 0.35), 1));
        p.drawRoundedRect(r, 16, 16);
    }
};

// One segment of the filter control.
class BirthdayFilterSegment : public QAbstractButton {
public:
    BirthdayFilterSegment(BirthdayListFilter filter, int index, QWidget* parent)
        : QAbstractButton(parent), m_filter(filter), m_index(index) {
        setCheckable(true);
        // Exclusivity works among buttons with the same parent, so the segments have to share one.
        // A click on the checked segment leaves it checked.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    BirthdayListFilter filter() const { return m_filter; }
    QSize sizeHint() const override {
        // The 48 extra pixels hold the check mark and its gap (16 + 6) and leave 26 for the sides.
        return QSize(QFontMetrics(labelFont()).horizontalAdvance(text()) + 48, 38);
    }
    QSize minimumSizeHint() const override { return QSize(60, 38); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Only the outer ends are rounded; segments share their borders.
        QPainterPath path;
        // At the minimum height of 38 the outline is 37 high and the radius 18.5, so each outer
        // end is a full half circle.
        const double radius = r.height() / 2;
        const bool first = m_index == 0;
        // The last position is fixed at 2, so the rounded right end relies on there being three
        // segments.
        const bool last = m_index == 2;
        path.moveTo(r.left() + (first ? radius : 0), r.top());
        path.lineTo(r.right() - (last ? radius : 0), r.top());
        // Qt counts angles counterclockwise from three o'clock: starting at 90, the top, a sweep
        // of -180 runs clockwise down the right side to the bottom.
        if (last)
            path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, r.height()), 90, -180);
        else
            path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left() + (first ? radius : 0), r.bottom());
        // Starts at the bottom (270) and runs clockwise up the left side, closing the outline
        // where it began.
        if (first)
            path.arcTo(QRectF(r.left(), r.top(), 2 * radius, r.height()), 270, -180);
        else
            path.lineTo(r.left(), r.top());
        path.closeSubpath();
        // The checked tint wins over the hover tint, so pointing at the chosen segment does not
        // change its fill.
        p.setBrush(isChecked() ? withOpacity(kBsAmber, 0.28) : (underMouse() ? withOpacity(s.primary, 0.05) : Qt::transparent));
        p.setPen(QPen(withOpacity(s.outline, 0.7), 1));
        p.drawPath(path);
        QFont f = labelFont();
        const QFontMetrics fm(f);
        // A checked segment gives up 40 pixels: 22 for the check mark and its gap, 18 for the
        // margins.
        const QString label = fm.elidedText(text(), Qt::ElideRight, width() - (isChecked() ? 40 : 16));
        const int textWidth = fm.horizontalAdvance(label);
        const int iconSize = isChecked() ? 16 : 0;
        const int total = textWidth + (iconSize > 0 ? iconSize + 6 : 0);
        // Check mark and label are centred as one block. With width 200 and a 60 pixel label the
        // block is 82 wide, so the mark starts at 59 and the label at 81.
        double x = (width() - total) / 2.0;
        const QColor ink = isChecked() ? (s.dark ? s.onSurface : kBsDarkAmber.darker(130)) : s.onSurface;
        if (iconSize > 0) {
            FontIcon::paint(p, u"check", QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), ink);
            x += iconSize + 6;
        }
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        // The hover tint is read from underMouse() while painting, so entering and leaving must
        // each ask for a repaint.
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    // Shared by sizeHint and paintEvent, so the label is measured in the weight it is drawn in,
    // including the heavier one of a checked segment.
    QFont labelFont() const {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        return f;
    }
    BirthdayListFilter m_filter;
    int m_index;
};

// Rethrows the stored exception to get at its message. A null pointer must not be rethrown, so it
// skips that step and ends, like an exception not derived from std::exception, in the fixed text.
QString bsErrorText(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace birthdays_screen_detail

namespace bs = birthdays_screen_detail;

BirthdaysScreen::BirthdaysScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("birthdaysScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addBirthday"));
    m_add->setAutoRaise(true);
    m_add->setIconSize(QSize(24, 24));
    m_add->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_add);
    column->addLayout(bar);

    // rebuild selects pages by number, so the order of the addWidget calls is binding: 0 loading,
    // 1 error, 2 empty, 3 data.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_loadingPage = new QWidget;
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ProgressRing(32, 3, m_loadingPage), 0, Qt::AlignCenter);
    loading->addStretch(1);
    m_pages->addWidget(m_loadingPage);

    auto* errorPage = new QWidget;
    auto* error = new QVBoxLayout(errorPage);
    m_errorLabel = new QLabel(errorPage);
    m_errorLabel->setObjectName(QStringLiteral("birthdaysError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorLabel);
    m_pages->addWidget(errorPage);

    m_emptyPage = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(32, 32, 32, 32);
    empty->setSpacing(16);
    empty->addStretch(1);
    m_emptyIcon = new QLabel(m_emptyPage);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    m_emptyLabel = new QLabel(m_emptyPage);
    m_emptyLabel->setObjectName(QStringLiteral("birthdaysEmpty"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyLabel);
    empty->addStretch(2);
    m_pages->addWidget(m_emptyPage);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("birthdaysScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the surface colour painted by the screen's own paintEvent show through behind the
    // content.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_pages->addWidget(m_scroll);
    // Must come before the watchers and retranslate, which write to the labels, calendar and rows
    // created there.
    buildDataPage();

    connect(m_add, &QToolButton::clicked, this, [this] { showAddBirthdayDialog(); });
    // Both handles are needed by the first rebuild: it reads m_views and, through rebuildRows,
    // m_filter.
    m_filter = watchProvider(container, birthdayListFilterProvider, this, [this] { rebuildRows(); });
    m_views = watchProvider(container, birthdayViewsProvider, this, [this] { rebuild(); });
    retranslate();
    rebuild();
}

// Creates the widgets of the data page once; later updates only change their contents. The column
// holds the summary, calendar, filters, day row and list from top to bottom.
void BirthdaysScreen::buildDataPage() {
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 8, 16, 24);
    auto* content = new QWidget(page);
    content->setMaximumWidth(bs::kBsMaxContentWidth);
    outer->addStretch(0);
    // Only the content has a stretch factor, so it takes the width first, up to its maximum; the
    // empty stretches share what is left and centre it.
    outer->addWidget(content, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Summary.
    m_stats = new bs::BirthdayStatsCard(content);
    m_stats->setObjectName(QStringLiteral("birthdaysStats"));
    auto* stats = new QHBoxLayout(m_stats);
    stats->setContentsMargins(20, 16, 18, 16);
    stats->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_summary = new QLabel(m_stats);
    m_summary->setObjectName(QStringLiteral("birthdaysSummary"));
    QFont summaryFont = m_summary->font();
    summaryFont.setPixelSize(18);
    summaryFont.setWeight(QFont::Bold);
    m_summary->setFont(summaryFont);
    m_next = new QLabel(m_stats);
    m_next->setObjectName(QStringLiteral("birthdaysNext"));
    m_next->setWordWrap(true);
    lines->addWidget(m_summary);
    lines->addWidget(m_next);
    m_statsIcon = new QLabel(m_stats);
    stats->addLayout(lines, 1);
    stats->addWidget(m_statsIcon, 0, Qt::AlignVCenter);
    column->addWidget(m_stats);
    column->addSpacing(18);

    // The calendar comes with the first data (it starts from the selected day).
    m_calendar = new BirthdayYearCalendar(today().year(), {}, m_selectedDay, today(), content);
    // The calendar only reports the tapped day. The selection is decided in toggleDay and handed
    // back through setInputs.
    connect(m_calendar, &BirthdayYearCalendar::dayTapped, this, &BirthdaysScreen::toggleDay);
    column->addWidget(m_calendar);
    column->addSpacing(18);

    // Filters.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The order here must match the labels in retranslate, which are assigned by position.
    const BirthdayListFilter filters[] = {BirthdayListFilter::all, BirthdayListFilter::upcomingMonth,
                                          BirthdayListFilter::nextWeek};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new bs::BirthdayFilterSegment(filters[i], i, content);
        segment->setObjectName(QStringLiteral("birthdayFilter_") + BirthdayViewRules::filterName(filters[i]));
        const BirthdayListFilter f = filters[i];
        // The click only changes the provider's state; the rows follow through the watcher. The
        // check skips a click on the filter already in force, and f is captured by value because
        // the array ends with this method.
        connect(segment, &QAbstractButton::clicked, this, [this, f] {
            if (m_filter->value()->state() != f)
                m_filter->value()->setFilter(f);
        });
        segments->addWidget(segment, 1);
        m_filterButtons << segment;
    }
    column->addLayout(segments);
    column->addSpacing(8);

    // The selected day.
    m_dayRow = new QWidget(content);
    m_dayRow->setObjectName(QStringLiteral("birthdayDayRow"));
    auto* day = new QHBoxLayout(m_dayRow);
    day->setContentsMargins(12, 2, 4, 2);
    day->setSpacing(8);
    m_dayIcon = new QLabel(m_dayRow);
    m_dayLabel = new QLabel(m_dayRow);
    QFont dayFont = m_dayLabel->font();
    dayFont.setWeight(QFont::DemiBold);
    m_dayLabel->setFont(dayFont);
    auto* showAll = new QPushButton(m_dayRow);
    showAll->setObjectName(QStringLiteral("birthdayShowAll"));
    showAll->setFlat(true);
    showAll->setCursor(Qt::PointingHandCursor);
    m_showAll = showAll;
    connect(m_showAll, &QAbstractButton::clicked, this, &BirthdaysScreen::clearDay);
    day->addWidget(m_dayIcon);
    day->addWidget(m_dayLabel, 1);
    day->addWidget(m_showAll);
    // Starts hidden; rebuildRows shows it while a day is selected.
    m_dayRow->setVisible(false);
    column->addWidget(m_dayRow);
    column->addSpacing(4);

    m_rows = new BirthdayRowList(content);
    // The id is taken from the view inside the handler, so nothing holds on to the reference into
    // the list's rows. A view without an entry passes 0.
    connect(m_rows, &BirthdayRowList::rowActivated, this,
            [this](const BirthdayView& view) { openEntry(view.entry ? view.entry->entry.id : 0); });
    column->addWidget(m_rows);
    m_noMatch = new QLabel(content);
    m_noMatch->setObjectName(QStringLiteral("birthdaysNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setMinimumHeight(120);
    m_noMatch->setVisible(false);
    column->addWidget(m_noMatch);
    column->addStretch(1);

    // The scroll area takes ownership of the page, which was created without a parent.
    m_scroll->setWidget(page);
}

// Asks the clock provider on each call instead of storing a date, so the calendar, the filters and
// the add dialog share one source for the current day.
QDate BirthdaysScreen::today() const {
    return birthdayToday(*m_container.read(clockProvider));
}

void BirthdaysScreen::rebuild() {
    const AsyncValue<BirthdayViewList>& value = m_views->value()->state();
    // The error is tested first, so it is shown even if the state should also carry a value.
    if (value.hasError()) {
        m_state = State::error;
        m_errorLabel->setText(tr("Error: ") + bs::bsErrorText(value.errorPtr()));
        m_pages->setCurrentIndex(1);
        return;
    }
    if (!value.hasValue()) {
        m_state = State::loading;
        m_pages->setCurrentIndex(0);
        return;
    }
    const BirthdayViewList& views = *value.value();
    // The data page keeps its old contents here; they are out of sight and are replaced by the
    // next non-empty list.
    if (views.empty()) {
        m_state = State::empty;
        m_pages->setCurrentIndex(2);
        return;
    }
    m_state = State::data;

    // The summary reads the whole list, whatever the filters.
    m_summary->setText(BirthdayTexts::savedCount(int(views.size())));
    const BirthdayView* next = &views.front();
    // Picks the first dated view in list order, so naming the nearest birthday relies on the order
    // the provider delivers. If none has a date, `next` stays on the first view and the line is
    // hidden.
    for (const auto& view : views) {
        if (view.birthDate) {
            next = &view;
            break;
        }
    }
    m_next->setVisible(next->birthDate.has_value());
    if (next->birthDate && next->daysUntil)
        m_next->setText(BirthdayTexts::nextLine(next->name, *next->daysUntil));

    // One reading serves both the year and the marked day, so the two cannot come from different
    // dates around midnight.
    const QDate now = today();
    // The marks come from the full list: neither the filter nor the selected day removes one from
    // the calendar.
    m_calendar->setInputs(now.year(), BirthdayViewRules::birthdayMarksForYear(views), m_selectedDay, now);
    rebuildRows();
    m_pages->setCurrentIndex(3);
}

// Runs on a filter change and at the end of rebuild. The segments and the day row are brought up
// to date even while no list is there; only the rows need one.
void BirthdaysScreen::rebuildRows() {
    const BirthdayListFilter filter = m_filter->value()->state();
    // An exclusive button refuses to be unchecked directly, so the old segment goes off when the
    // matching one is switched on, whichever comes first in the loop. setChecked does not emit
    // clicked, so this does not lead back to setFilter.
    for (QAbstractButton* button : m_filterButtons)
        button->setChecked(static_cast<bs::BirthdayFilterSegment*>(button)->filter() == filter);
    m_dayRow->setVisible(m_selectedDay.has_value());
    if (m_selectedDay)
        m_dayLabel->setText(tr("On %1").arg(BirthdayTexts::formatMonthDayKey(*m_selectedDay, QLocale())));

    const AsyncValue<BirthdayViewList>& value = m_views->value()->state();
    if (!value.hasValue())
        return;
    const QDate now = today();
    std::vector<BirthdayView> rows;
    for (const auto& view : *value.value()) {
        if (!BirthdayViewRules::birthdayMatchesFilter(view, filter, now))
            continue;
        // Filter and day must both match. The day is compared by month and day only, so "03-07"
        // finds birthdays of any birth year, and names without a date drop out.
        if (m_selectedDay &&
            (!view.birthDate || BirthdayViewRules::birthdayMonthDayKey(*view.birthDate) != *m_selectedDay))
            continue;
        rows.push_back(view);
    }
    m_rows->setRows(std::move(rows));
    // Covers a filter or day without matches; an empty list as a whole is handled earlier by its
    // own page.
    m_noMatch->setVisible(m_rows->rowCount() == 0);
}

// Tapping the selected day again clears it. An empty selection equals no key, so the first tap
// selects. The full rebuild is needed because the calendar has to receive the new selection as
// well as the rows.
void BirthdaysScreen::toggleDay(const QString& key) {
    if (m_selectedDay == key)
        m_selectedDay.reset();
    else
        m_selectedDay = key;
    rebuild();
}

void BirthdaysScreen::clearDay() {
    if (!m_selectedDay)
        return;
    m_selectedDay.reset();
    rebuild();
}

void BirthdaysScreen::openEntry(std::int64_t entryId) {
    m_container.read(appRouterProvider)->push(AppRoutes::entryView(entryId));
}

// Opens the dialog without blocking, waits for its result and then saves. The screen or the dialog
// may be destroyed during either wait, so both are held by QPointer and tested before use.
QCoro::Task<> BirthdaysScreen::showAddBirthdayDialog() {
    QPointer<BirthdaysScreen> self(this);
    // Taken before the first wait so that the later steps do not go through `this`; the container
    // itself has to outlive the coroutine.
    ProviderContainer& container = m_container;
    // The new entry's title is in the language the action started in.
    const QString newEntryTitle = tr("Birthdays");
    // The dialog belongs to the window and can be deleted along with it, in which case the pointer
    // turns null.
    QPointer<AddBirthdayDialog> dialog = new AddBirthdayDialog(today(), window());
    dialog->open();
    const int code = co_await awaitDialogResult(dialog);
    std::optional<AddBirthdayResult> result;
    // The result is copied out before the dialog is released. deleteLater puts the deletion off to
    // the event loop, because this code may have been resumed from one of the dialog's own
    // signals.
    if (dialog) {
        result = dialog->birthday();
        dialog->deleteLater();
    }
    // A cancelled dialog, a missing result or a vanished screen ends the action with nothing
    // saved.
    if (!self || code != QDialog::Accepted || !result)
        co_return;
    try {
        // Nothing is refreshed here after success; the screen is redrawn when the watched list
        // changes.
        co_await BirthdayAddAction::addBirthday(container, *result, newEntryTitle);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        VelkarisLog::e(QStringLiteral("Birthdays"), QStringLiteral("Could not save the birthday"), text);
        // The failure is logged in either case, but the message needs a living screen to appear
        // on.
        if (self)
            AppSnackBar::show(self, tr("Error: ") + text);
    }
}

// The casts rely on buildDataPage putting nothing but BirthdayFilterSegment objects in the list. A
// filter without a segment gives null.
QAbstractButton* BirthdaysScreen::filterButton(BirthdayListFilter filter) const {
    for (QAbstractButton* button : m_filterButtons) {
        if (static_cast<bs::BirthdayFilterSegment*>(button)->filter() == filter)
            return button;
    }
    return nullptr;
}

QString BirthdaysScreen::summaryText() const { return m_summary->text(); }
QString BirthdaysScreen::nextText() const { return m_next->text(); }
// isHidden reflects the label's own flag. isVisible would also be false while the screen or its
// page is not shown, which would make these queries depend on the surroundings.
bool BirthdaysScreen::nextLineVisible() const { return !m_next->isHidden(); }
QString BirthdaysScreen::dayRowText() const { return m_dayLabel->text(); }
bool BirthdaysScreen::dayRowVisible() const { return !m_dayRow->isHidden(); }
QString BirthdaysScreen::noMatchText() const { return m_noMatch->text(); }
bool BirthdaysScreen::noMatchVisible() const { return !m_noMatch->isHidden(); }
QString BirthdaysScreen::emptyText() const { return m_emptyLabel->text(); }
QString BirthdaysScreen::errorText() const { return m_errorLabel->text(); }

void BirthdaysScreen::retranslate() {
    m_title->setTitle(tr("Birthdays"));
    m_add->setToolTip(tr("Add birthday"));
    m_emptyLabel->setText(tr("No birthdays yet. Tap + to add someone special."));
    m_noMatch->setText(tr("No birthdays match this filter."));
    m_showAll->setText(tr("Show all"));
    // Same order as the filters array in buildDataPage; the index is the only link between a label
    // and its filter.
    const QString labels[] = {tr("All"), tr("This month"), tr("Next 7 days")};
    for (int i = 0; i < m_filterButtons.size(); ++i)
        m_filterButtons[i]->setText(labels[i]);
    restyle();
    // The count, the next birthday, the selected day and the error text are composed in rebuild,
    // so they change language only when it runs again.
    rebuild();
}

// Icons are rendered into pixmaps with fixed colours and the label colours are written into style
// sheets, so neither follows a new palette by itself.
void BirthdaysScreen::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    // Pixmaps are rendered for the screen's pixel density, so they stay crisp on scaled displays.
    const qreal ratio = devicePixelRatioF();
    m_add->setIcon(FontIcon::icon(u"person_add", s.onSurface));
    m_emptyIcon->setPixmap(FontIcon::pixmap(u"cake", 72, withOpacity(bs::kBsAmber, 0.9), ratio));
    m_emptyLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(s.onSurfaceVariant().name()));
    m_statsIcon->setPixmap(FontIcon::pixmap(u"celebration", 36, s.dark ? bs::kBsAmber : bs::kBsDarkAmber, ratio));
    m_next->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(s.onSurfaceVariant().name()));
    m_dayIcon->setPixmap(FontIcon::pixmap(u"filter_alt", 18, s.primary, ratio));
    m_noMatch->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(s.onSurfaceVariant().name()));
}

void BirthdaysScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A language change covers the colours too, since retranslate calls restyle; a palette change
    // leaves the texts and rows alone.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}

void BirthdaysScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

namespace birthdays_screen_detail {
// The birthdays route shows this screen.
const ScreenRegistry::Registration kBirthdaysRoute{
    "birthdays",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new BirthdaysScreen(container); }};
} // namespace birthdays_screen_detail

} // namespace velkaris
