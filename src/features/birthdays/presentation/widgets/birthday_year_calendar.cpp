// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birthday_year_calendar.h"

#include "features/birthdays/domain/birthday_view_rules.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace velkaris {

namespace birthday_year_calendar_detail {

// The lighter amber goes into fills, gradients and soft outlines at varying opacity; the dark one
// is drawn at full strength for text, the star and the selected day's outline.
const QColor kBycAmber(0xE3, 0xA5, 0x2E);
const QColor kBycDarkAmber(0xB0, 0x7D, 0x12);

// Inside a panel: 8 at the sides, 6 on top, 8 below; a 22 high title, 6 of
// space, a 20 high weekday row, 4 of space, then six week rows of 34.
constexpr double kBycSide = 8;
constexpr double kBycTop = 6;
constexpr double kBycTitle = 22;
constexpr double kBycWeekdays = 20;
constexpr double kBycWeekRow = 34;
// Comes to 6 + 22 + 6 + 20 + 4 = 58, the distance from a panel's top to its first week row.
// paintPanel adds up the same title and weekday heights by hand, so a change here must be matched
// there.
constexpr double kBycGridTop = kBycTop + kBycTitle + 6 + kBycWeekdays + 4;

// Slots count row by row from the top left, seven to a row. In a panel 226 wide a cell is (226 -
// 16) / 7 = 30 wide, so slot 9 lies in column 2 of row 1, at 68 from the panel's left and 92 from
// its top. Painting, hit testing and dayCellRect share this function, which keeps a tap on the
// cell that is drawn there.
QRectF bycCellRect(const QRectF& panel, int k) {
    const double cellWidth = (panel.width() - 2 * kBycSide) / 7.0;
    return QRectF(panel.left() + kBycSide + (k % 7) * cellWidth, panel.top() + kBycGridTop + (k / 7) * kBycWeekRow,
                  cellWidth, kBycWeekRow);
}

// Goes through QDate so that an offset past December carries into the next year: month 11 of 2024
// with offset 2 gives 1 January 2025.
QDate bycMonthStart(int year, int month, int offset) {
    return QDate(year, month, 1).addMonths(offset);
}

} // namespace birthday_year_calendar_detail

namespace byc = birthday_year_calendar_detail;

// The row of month panels, each a card with its month's six week rows.
class BirthdayCalendarPanels : public QWidget {
public:
    // The calendar is both parent and data source: marks, selection and today are read from it on
    // each paint and hit test, so no copy here can go stale.
    explicit BirthdayCalendarPanels(BirthdayYearCalendar* calendar) : QWidget(calendar), m_calendar(calendar) {
        setObjectName(QStringLiteral("birthdayCalendarPanels"));
        setFixedHeight(BirthdayYearCalendar::kPanelRowHeight);
        // Without tracking, move events arrive only while a button is held, and the cursor would
        // not change on hover.
        setMouseTracking(true);
    }

    // The marked cell under `pos`, if any.
    std::optional<QString> markedKeyAt(const QPointF& pos) const {
        // Uses the same panel rectangles as paintEvent, recomputed from the present width.
        const QList<QRectF> panels = m_calendar->panelRects(width());
        const QList<QDate> months = m_calendar->shownMonths();
        for (int p = 0; p < panels.size() && p < months.size(); ++p) {
            if (!panels[p].contains(pos))
                continue;
            // 42 slots are six weeks. That fits any month, since the widest case is six blank
            // slots before a 31-day month, which makes 37.
            for (int k = 0; k < 42; ++k) {
                if (!byc::bycCellRect(panels[p], k).contains(pos))
                    continue;
                // The hit area is the full cell, including the 2.5 margin that paintCell leaves
                // around the drawn shape.
                const auto cell = BirthdayYearCalendar::dayCell(months[p].year(), months[p].month(), k,
                                                                 m_calendar->m_marks, m_calendar->m_selected,
                                                                 m_calendar->m_today);
                if (cell.day > 0 && cell.marked)
                    return cell.key;
                // The cell under the pointer is found but is blank or unmarked, so searching
                // further cells is pointless.
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        setCursor(markedKeyAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Pressing another button, or pressing outside a marked day, empties m_pressed and so
        // cancels a tap in progress.
        m_pressed = event->button() == Qt::LeftButton ? markedKeyAt(event->position()) : std::nullopt;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Taken and cleared in one step, before the signal goes out, so that every release ends
        // the tap whatever the outcome and a slot cannot meet a leftover press.
        const auto pressed = std::exchange(m_pressed, std::nullopt);
        if (event->button() != Qt::LeftButton || !pressed)
            return;
        // A press and release on the same marked day is a tap.
        if (markedKeyAt(event->position()) == pressed)
            Q_EMIT m_calendar->dayTapped(*pressed);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        const QList<QRectF> panels = m_calendar->panelRects(width());
        const QList<QDate> months = m_calendar->shownMonths();
        const QStringList weekdays = BirthdayYearCalendar::mondayFirstWeekdays(m_calendar->locale());
        // shownMonths starts with the month in focus, so the first panel is the focused one.
        for (int i = 0; i < panels.size() && i < months.size(); ++i)
            paintPanel(p, s, panels[i], months[i], weekdays, i == 0);
    }

private:
    void paintPanel(QPainter& p, const KitColorScheme& s, const QRectF& r, const QDate& month,
                    const QStringList& weekdays, bool focused) {
        // The inset is half of the widest pen, 1.5, which keeps the outline inside the panel. Text
        // and cells are still placed from `r`, as bycCellRect expects.
        const QRectF card = r.adjusted(0.75, 0.75, -0.75, -0.75);
        const QColor lowSurface = blendColors(s.surface, s.highestContainerOrSurface(), 0.3);
        if (focused) {
            QLinearGradient gradient(card.topLeft(), card.bottomRight());
            gradient.setColorAt(0, blendColors(lowSurface, byc::kBycAmber, 0.18));
            gradient.setColorAt(1, lowSurface);
            p.setBrush(gradient);
            p.setPen(QPen(withOpacity(byc::kBycAmber, 0.7), 1.5));
        } else {
            p.setBrush(withOpacity(s.highestContainerOrSurface(), 0.4));
            p.setPen(QPen(withOpacity(s.outlineVariant(), 0.4), 1));
        }
        p.drawRoundedRect(card, 12, 12);

        // Title: a star before the focused month's name.
        QFont title = font();
        title.setPixelSize(13);
        title.setWeight(QFont::ExtraBold);
        double titleLeft = r.left() + byc::kBycSide;
        const QRectF titleRow(titleLeft, r.top() + byc::kBycTop, r.width() - 2 * byc::kBycSide, byc::kBycTitle);
        if (focused) {
            FontIcon::paint(p, u"star", QRectF(titleLeft, titleRow.top() + 3, 16, 16), byc::kBycDarkAmber);
            // The star's width of 16 plus a gap of 4. The text rectangle below starts here and
            // shrinks with it, so a long month name is elided at the right edge of the title row.
            titleLeft += 20;
        }
        p.setFont(title);
        p.setPen(focused ? byc::kBycDarkAmber : s.onSurfaceVariant());
        const QRectF titleText(titleLeft, titleRow.top(), titleRow.right() - titleLeft, titleRow.height());
        const QString name = EntryDateLabels::formatDate(m_calendar->locale(), month, "MMMM");
        p.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title).elidedText(name, Qt::ElideRight, titleText.width()));

        // Weekday letters.
        QFont small = font();
        small.setPixelSize(10);
        small.setWeight(QFont::Bold);
        p.setFont(small);
        p.setPen(s.onSurfaceVariant());
        // The same column width as in bycCellRect, so each letter stands centred above its day
        // column.
        const double cellWidth = (r.width() - 2 * byc::kBycSide) / 7.0;
        const double weekdayTop = r.top() + byc::kBycTop + byc::kBycTitle + 6;
        for (int d = 0; d < 7 && d < weekdays.size(); ++d) {
            p.drawText(QRectF(r.left() + byc::kBycSide + d * cellWidth, weekdayTop, cellWidth, byc::kBycWeekdays),
                       Qt::AlignCenter, weekdays[d]);
        }

        // Two weights serve every number; fonts are made once per panel.
        QFont medium = font();
        medium.setPixelSize(13);
        medium.setWeight(QFont::Medium);
        QFont heavy = medium;
        heavy.setWeight(QFont::ExtraBold);
        for (int k = 0; k < 42; ++k) {
            // The cell state is worked out afresh for each slot, so new inputs need nothing more
            // than a repaint.
            const auto cell = BirthdayYearCalendar::dayCell(month.year(), month.month(), k, m_calendar->m_marks,
                                                            m_calendar->m_selected, m_calendar->m_today);
            if (cell.day > 0)
                paintCell(p, s, byc::bycCellRect(r, k), cell, medium, heavy);
        }
    }

    // One style is chosen in the order selected, today, marked. A marked today gets the fill of a
    // mark but the outline in the primary colour; a marked day that is also selected shows only
    // the selected style.
    void paintCell(QPainter& p, const KitColorScheme& s, const QRectF& r, const BirthdayYearCalendar::DayCell& c,
                   const QFont& medium, const QFont& heavy) {
        // A default QColor is invalid, which stands for "do not draw" in the checks further down.
        QColor fill;
        QColor border;
        double borderWidth = 1;
        QColor number = withOpacity(s.onSurface, 0.72);
        bool bold = false;
        if (c.selected) {
            fill = withOpacity(byc::kBycAmber, 0.85);
            border = byc::kBycDarkAmber;
            borderWidth = 1.6;
            number = byc::kBycDarkAmber;
            // A selected day can lack a mark, for example when the new inputs drop the mark but
            // keep the selection; it then keeps the medium weight.
            bold = c.marked || c.today;
        } else if (c.today) {
            if (c.marked)
                fill = withOpacity(byc::kBycAmber, 0.32);
            border = s.primary;
            borderWidth = 1.6;
            number = c.marked ? byc::kBycDarkAmber : s.onSurface;
            bold = true;
        } else if (c.marked) {
            fill = withOpacity(byc::kBycAmber, 0.32);
            border = withOpacity(byc::kBycAmber, 0.65);
            number = byc::kBycDarkAmber;
            bold = true;
        }
        const QRectF cell = r.adjusted(2.5, 2.5, -2.5, -2.5);
        // A plain day draws only its number.
        if (fill.isValid() || border.isValid()) {
            // The painter keeps its brush and pen from the cell before, so "none" has to be set
            // explicitly. Otherwise an unmarked today could take over a neighbour's fill.
            p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
            p.setPen(border.isValid() ? QPen(border, borderWidth) : QPen(Qt::NoPen));
            p.drawRoundedRect(cell, 8, 8);
        }
        p.setFont(bold ? heavy : medium);
        p.setPen(number);
        p.drawText(cell, Qt::AlignCenter, QString::number(c.day));
    }

    BirthdayYearCalendar* m_calendar;
    // The key of the marked day under the last left press, empty when no tap is in progress.
    std::optional<QString> m_pressed;
};

// One month chip of the strip: its short name, amber where the month has
// marks, filled for the month in focus.
class BirthdayMonthChip : public QAbstractButton {
public:
    BirthdayMonthChip(int month, QWidget* parent) : QAbstractButton(parent), m_month(month) {
        setObjectName(QStringLiteral("birthdayMonthChip"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }
    int month() const { return m_month; }
    // refresh calls this for all twelve chips, so an unchanged chip leaves early and causes no
    // layout or repaint.
    void setState(bool focused, bool marked) {
        if (focused == m_focused && marked == m_marked)
            return;
        m_focused = focused;
        m_marked = marked;
        updateGeometry(); // the focused label is bolder, so wider
        update();
    }
    bool hasMarks() const { return m_marked; }
    QSize sizeHint() const override {
        // Rounded up so the text is not cut, plus 12 on each side. It measures with labelFont, the
        // font used in paintEvent, so the two must stay in step.
        return QSize(int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text()))) + 24, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Qt::transparent;
        QColor border = withOpacity(s.outlineVariant(), 0.8);
        if (m_marked) {
            fill = withOpacity(byc::kBycAmber, 0.12);
            border = withOpacity(byc::kBycAmber, 0.45);
        }
        // Focus replaces only the fill. The outline still tells whether the month has marks, so
        // both states can be read from one chip.
        if (m_focused)
            fill = withOpacity(byc::kBycAmber, 0.32);
        p.setBrush(fill);
        p.setPen(QPen(border, 1));
        p.drawRoundedRect(r, 8, 8);
        p.setFont(labelFont());
        p.setPen(s.onSurface);
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    QFont labelFont() const {
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(m_focused ? QFont::ExtraBold : QFont::Medium);
        return f;
    }
    int m_month;
    bool m_focused = false;
    bool m_marked = false;
};

// Gives one panel below 340, two from 340 and three from 620. An infinite or NaN width counts as
// 360 and so gives two.
int BirthdayYearCalendar::monthsForWidth(double width) {
    if (!std::isfinite(width))
        width = 360;
    if (width >= 620)
        return 3;
    if (width >= 340)
        return 2;
    return 1;
}

// Maps a grid slot to a day of the month. May 2024 begins on a Wednesday, so the offset is 2: slot
// 2 is day 1, slot 32 is day 31, and slots 0, 1 and 33 onwards are blank.
BirthdayYearCalendar::DayCell BirthdayYearCalendar::dayCell(int year, int month, int k,
                                                            const QSet<QString>& markedDays,
                                                            const std::optional<QString>& selectedDayKey,
                                                            const QDate& today) {
    DayCell cell;
    const QDate first(year, month, 1);
    const int offset = first.dayOfWeek() - 1; // Monday 1 … Sunday 7
    const int length = first.daysInMonth();
    // Blank slots leave with the default cell; callers recognise them by a `day` that is not above
    // 0.
    if (k < offset || k >= offset + length)
        return cell;
    cell.day = k - offset + 1;
    const QDate date(year, month, cell.day);
    cell.key = BirthdayViewRules::birthdayMonthDayKey(date);
    cell.marked = markedDays.contains(cell.key);
    cell.selected = selectedDayKey && *selectedDayKey == cell.key;
    // Today is compared as a full date, year included, while marks and selection are matched by
    // key alone.
    cell.today = date == today;
    return cell;
}

// The week starts on Monday whatever the locale prefers, because dayCell computes its offset from
// Monday. Changing one without the other would put the letters over the wrong columns.
QStringList BirthdayYearCalendar::mondayFirstWeekdays(const QLocale& locale) {
    QStringList out;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        out << locale.standaloneDayName(day, QLocale::NarrowFormat);
    return out;
}

// Reads the number before the first dash: "05-17" gives 5. No key, text that is not a number, or a
// month outside 1 to 12 gives nothing, and the callers then fall back to a month they already
// have.
std::optional<int> BirthdayYearCalendar::monthOfKey(const std::optional<QString>& key) {
    if (!key)
        return std::nullopt;
    bool ok = false;
    const int month = key->section(QLatin1Char('-'), 0, 0).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return std::nullopt;
    return month;
}

// Opens on the month of the selected day, or on today's month without a usable key. Members
// initialise in their declared order, so m_month has to be declared before m_selected, whose
// initialiser moves the key away.
BirthdayYearCalendar::BirthdayYearCalendar(int year, QSet<QString> markedDays, std::optional<QString> selectedDayKey,
                                           QDate today, QWidget* parent)
    : QWidget(parent), m_year(year), m_month(monthOfKey(selectedDayKey).value_or(today.month())),
      m_marks(std::move(markedDays)), m_selected(std::move(selectedDayKey)), m_today(today) {
    setObjectName(QStringLiteral("birthdayYearCalendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("previousMonth"));
    m_previous->setAutoRaise(true);
    m_previous->setIconSize(QSize(22, 22));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("nextMonth"));
    m_next->setAutoRaise(true);
    m_next->setIconSize(QSize(22, 22));
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("calendarRange"));
    m_range->setAlignment(Qt::AlignCenter);
    QFont bold = m_range->font();
    bold.setBold(true);
    m_range->setFont(bold);
    header->addWidget(m_previous);
    header->addWidget(m_range, 1);
    header->addWidget(m_next);
    column->addLayout(header);
    column->addSpacing(6);

    m_panels = new BirthdayCalendarPanels(this);
    column->addWidget(m_panels);
    column->addSpacing(8);

    m_chipScroll = new QScrollArea(this);
    m_chipScroll->setObjectName(QStringLiteral("monthChipStrip"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setFixedHeight(kChipStripHeight);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the viewport when there is room, and the stretch after the chips keeps them
    // to the left; when there is less room the strip scrolls.
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 1, 0, 1);
    chips->setSpacing(4);
    for (int m = 1; m <= 12; ++m) {
        auto* chip = new BirthdayMonthChip(m, strip);
        // `m` is captured by value, so each chip keeps its own month after the loop has moved on.
        connect(chip, &QAbstractButton::clicked, this, [this, m] { jumpToMonth(m); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    // The scroll area takes ownership of the strip, which was made without a parent. The layout
    // has to be in place before this call.
    m_chipScroll->setWidget(strip);
    // Wheel events that the chips and the strip ignore travel up to the viewport, where
    // eventFilter picks them up.
    m_chipScroll->viewport()->installEventFilter(this);
    column->addWidget(m_chipScroll);

    connect(m_previous, &QToolButton::clicked, this, [this] { shiftMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { shiftMonth(1); });
    // Has to come after all child widgets exist, because it sets the button icons and then,
    // through refresh, writes to the range label, the chips and the panels.
    retranslate();
    refresh();
}

void BirthdayYearCalendar::setInputs(int year, QSet<QString> markedDays, std::optional<QString> selectedDayKey,
                                     QDate today) {
    // Compared before m_selected is overwritten. Only a different, non-empty key moves the view:
    // if "05-17" is selected and the user has paged on to August, new marks with the same key
    // leave August in place, and so does clearing the selection.
    const bool newSelection = selectedDayKey && selectedDayKey != m_selected;
    m_year = year;
    m_marks = std::move(markedDays);
    m_selected = std::move(selectedDayKey);
    m_today = today;
    if (newSelection) {
        if (const auto month = monthOfKey(m_selected))
            m_month = *month;
    }
    refresh();
}

// Consecutive months from the focused one. With m_year 2024, m_month 12 and three panels these are
// December 2024, January 2025 and February 2025.
QList<QDate> BirthdayYearCalendar::shownMonths() const {
    QList<QDate> out;
    const int span = monthsShown();
    for (int i = 0; i < span; ++i)
        out << byc::bycMonthStart(m_year, m_month, i);
    return out;
}

QString BirthdayYearCalendar::rangeLabel() const {
    const QList<QDate> months = shownMonths();
    // front() needs a non-empty list, so monthsShown must give at least 1. Both ends of the range
    // carry their own year, as the last panel may lie in the next one.
    QString label = EntryDateLabels::formatDate(locale(), months.front(), "yMMMM");
    if (months.size() > 1)
        label += QStringLiteral(" \u2013 ") + EntryDateLabels::formatDate(locale(), months.back(), "yMMMM");
    return label;
}

bool BirthdayYearCalendar::monthHasMarks(int month) const {
    // Padded to two digits, so May looks for "05-". Keys must therefore start with a two-digit
    // month, although monthOfKey would also accept "5-17".
    const QString prefix = QStringLiteral("%1-").arg(month, 2, 10, QLatin1Char('0'));
    for (const QString& key : m_marks) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

void BirthdayYearCalendar::shiftMonth(int delta) {
    // Wraps within 1 to 12 and leaves m_year alone, so a step forward from December shows January
    // of the same year. Adding 12 handles the negative remainder in C++: from January with -1 it
    // is -1 + 12 = 11, and then month 12.
    m_month = ((m_month - 1 + delta) % 12 + 12) % 12 + 1;
    refresh();
}

void BirthdayYearCalendar::jumpToMonth(int month) {
    if (month == m_month || month < 1 || month > 12)
        return;
    m_month = month;
    refresh();
}

QList<QRectF> BirthdayYearCalendar::panelRects(double width) const {
    // The focused month takes 7 shares of the width, every further one 5.
    const int n = monthsShown();
    // Three panels make 7 + 5 + 5 = 17 shares. If 340 remains after the gaps, one share is 20 and
    // the panels are 140, 100 and 100 wide.
    const double shares = 7 + 5 * (n - 1);
    // The floor of 0 keeps widths from going negative when the gaps alone exceed the width.
    const double unit = std::max(0.0, width - kPanelGap * (n - 1)) / shares;
    QList<QRectF> out;
    double x = 0;
    for (int i = 0; i < n; ++i) {
        const double w = unit * (i == 0 ? 7 : 5);
        out << QRectF(x, 0, w, kPanelRowHeight);
        x += w + kPanelGap;
    }
    return out;
}

QRect BirthdayYearCalendar::dayCellRect(int panel, int k) const {
    const QList<QRectF> panels = panelRects(m_panels->width());
    if (panel < 0 || panel >= panels.size())
        return {};
    // Moved from the coordinates of the panel row into those of the calendar, and rounded to whole
    // pixels. `k` is not checked and blank slots get a rectangle too; only a bad panel index gives
    // an empty one.
    return byc::bycCellRect(panels[panel], k).toRect().translated(m_panels->pos());
}

QSize BirthdayYearCalendar::sizeHint() const {
    // A width of 640 lies above the limit of 620 in monthsForWidth, the range for three panels.
    return QSize(640, minimumSizeHint().height());
}

QSize BirthdayYearCalendar::minimumSizeHint() const {
    const int header = std::max(m_previous->sizeHint().height(), m_range->sizeHint().height());
    // The 6 and 8 repeat the spacings added to the column in the constructor and have to change
    // with them.
    return QSize(200, header + 6 + kPanelRowHeight + 8 + kChipStripHeight);
}

void BirthdayYearCalendar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Texts and chips depend on the width only through the number of months, so refresh is needed
    // just when that number changes. Within the same number the panels take their new widths when
    // they repaint.
    if (monthsShown() != m_span)
        refresh();
}

bool BirthdayYearCalendar::eventFilter(QObject* watched, QEvent* event) {
    // The strip has no scroll bar: a plain wheel turn moves it sideways.
    if (watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar* bar = m_chipScroll->horizontalScrollBar();
        // Sideways movement wins if there is some, otherwise the vertical turn is used. One usual
        // notch of 120 moves the strip by 60 pixels, towards earlier months when turned up; the
        // scroll bar clamps the value at both ends.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        // Consumed even when the strip is already at its end, so the turn does not also scroll a
        // page around the calendar.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BirthdayYearCalendar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const auto type = event->type();
    if (type == QEvent::LanguageChange || type == QEvent::LocaleChange || type == QEvent::PaletteChange)
        retranslate();
}

void BirthdayYearCalendar::retranslate() {
    m_previous->setToolTip(tr("Previous month"));
    m_next->setToolTip(tr("Next month"));
    const QColor icon = KitColorScheme::of(this).onSurface;
    // The colour is fixed when the icon is made, which is why a palette change has to come through
    // here as well.
    m_previous->setIcon(FontIcon::icon(u"chevron_left", icon));
    m_next->setIcon(FontIcon::icon(u"chevron_right", icon));
    refresh();
}

// Brings the label, chips and panels in line with the members. Code that changes the year, month,
// marks, selection or today must call this afterwards, as nothing else updates all of them.
void BirthdayYearCalendar::refresh() {
    m_span = monthsShown();
    m_range->setText(rangeLabel());
    for (QAbstractButton* button : m_chips) {
        // The cast holds because the constructor puts nothing but BirthdayMonthChip objects into
        // m_chips.
        auto* chip = static_cast<BirthdayMonthChip*>(button);
        chip->setText(EntryDateLabels::formatDate(locale(), QDate(m_year, chip->month(), 1), "MMM"));
        chip->setState(chip->month() == m_month, monthHasMarks(chip->month()));
    }
    // Keep the focused month's chip in view.
    if (m_month != m_chipInView && m_month >= 1 && m_month <= m_chips.size()) {
        // Done only when the focused month differs from the one last scrolled to, so a refresh for
        // new marks does not undo the user's own scrolling. The margin of 24 lets part of the
        // neighbouring chip show.
        m_chipScroll->ensureWidgetVisible(m_chips[m_month - 1], 24, 0);
        m_chipInView = m_month;
    }
    m_panels->update();
}

} // namespace velkaris
