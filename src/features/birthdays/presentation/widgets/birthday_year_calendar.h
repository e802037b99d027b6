#pragma once

// A compact calendar of one year with the birthday days marked: one, two or
// three months side by side as the width allows, arrows that step through
// the months (wrapping within the year), a strip of twelve month chips, and
// the marked days as the only cells that react to a tap. It owns only the
// month in focus; the marks, the selected day and what a tap does belong to
// the screen that shows it.

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;

namespace velkaris {

class BirthdayYearCalendar : public QWidget {
    Q_OBJECT
public:
    // The panels' row; the six week rows of every month fit in it.
    static constexpr int kPanelRowHeight = 270;
    static constexpr int kPanelGap = 8;
    static constexpr int kChipStripHeight = 30;

    // How many months fit: three from 620 pixels, two from 340, else one. A
    // width that is not a finite number counts as 360.
    static int monthsForWidth(double width);

    struct DayCell {
        // 0 for a cell before the first or after the last day of the month.
        int day = 0;
        QString key;
        bool marked = false;
        bool selected = false;
        bool today = false;
    };
    // Cell k (0 to 41, row by row, weeks from Monday) of a month.
    static DayCell dayCell(int year, int month, int k, const QSet<QString>& markedDays,
                           const std::optional<QString>& selectedDayKey, const QDate& today);
    // The locale's one-letter weekday names, Monday first.
    static QStringList mondayFirstWeekdays(const QLocale& locale);
    // The month of a month-day key ("03-07" is 3), when it reads as 1 to 12.
    static std::optional<int> monthOfKey(const std::optional<QString>& key);

    BirthdayYearCalendar(int year, QSet<QString> markedDays, std::optional<QString> selectedDayKey, QDate today,
                         QWidget* parent = nullptr);

    // A rebuild by the screen: a new selected day in another month brings
    // that month into focus; a cleared selection leaves the focus as it is.
    void setInputs(int year, QSet<QString> markedDays, std::optional<QString> selectedDayKey, QDate today);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int monthsShown() const { return monthsForWidth(width()); }
    // The first day of each month shown; later panels may run into the next year.
    QList<QDate> shownMonths() const;
    QString rangeLabel() const;
    bool monthHasMarks(int month) const;

    // Previous and next wrap within the year; a chip jumps to its month.
    void shiftMonth(int delta);
    void jumpToMonth(int month);

    // Cell k of panel `panel`, in the calendar's own coordinates.
    QRect dayCellRect(int panel, int k) const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QList<QAbstractButton*> monthChips() const { return m_chips; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A marked day was tapped.
    void dayTapped(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BirthdayCalendarPanels;
    // The panels' rectangles inside the panels' row of width `width`.
    QList<QRectF> panelRects(double width) const;
    void refresh();
    void retranslate();
    QLocale locale() const { return QLocale(); }

    int m_year;
    int m_month;
    // The number of months the panels were last drawn for.
    int m_span = 2;
    int m_chipInView = 0;
    QSet<QString> m_marks;
    std::optional<QString> m_selected;
    QDate m_today;

    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_range;
    QWidget* m_panels;
    QScrollArea* m_chipScroll;
    QList<QAbstractButton*> m_chips;
};

} // namespace velkaris
