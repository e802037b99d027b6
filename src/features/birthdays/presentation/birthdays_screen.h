#pragma once

// The birthdays screen of the route "/birthdays": a summary of the whole
// list, the year calendar with the birthday days marked, the filters "All",
// "This month" and "Next 7 days", a day filter set by tapping a marked day,
// and the rows, soonest first. The add button opens the add dialog; every
// change reaches the list through the entry store's change stream.

#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"
#include "core/di/async_notifier.h"
#include "features/birthdays/domain/birthday_view_rules.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace velkaris {

class AppBarTitle;
class BackAction;
class BirthdayListFilterNotifier;
class BirthdayRowList;
class BirthdayYearCalendar;

class BirthdaysScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, data };

    explicit BirthdaysScreen(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    const std::optional<QString>& selectedDay() const { return m_selectedDay; }
    // A tap on a marked day: selects it, or clears it when it is selected.
    void toggleDay(const QString& key);
    void clearDay();
    // Opens the add dialog and writes the birthday; a failure of the store
    // is logged and shown as a notice, and the entry stays unchanged.
    QCoro::Task<> showAddBirthdayDialog();

    QToolButton* addButton() const { return m_add; }
    BackAction* backAction() const { return m_back; }
    AppBarTitle* title() const { return m_title; }
    BirthdayYearCalendar* calendar() const { return m_calendar; }
    BirthdayRowList* rowList() const { return m_rows; }
    QAbstractButton* filterButton(BirthdayListFilter filter) const;
    QAbstractButton* showAllButton() const { return m_showAll; }
    QString summaryText() const;
    QString nextText() const;
    bool nextLineVisible() const;
    QString dayRowText() const;
    bool dayRowVisible() const;
    QString noMatchText() const;
    bool noMatchVisible() const;
    QString emptyText() const;
    QString errorText() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildDataPage();
    void rebuild();
    void rebuildRows();
    void retranslate();
    void restyle();
    void openEntry(std::int64_t entryId);
    QDate today() const;

    ProviderContainer& m_container;
    ProviderWatch<AsyncNotifier<std::vector<BirthdayView>>>* m_views = nullptr;
    ProviderWatch<BirthdayListFilterNotifier>* m_filter = nullptr;
    State m_state = State::loading;
    std::optional<QString> m_selectedDay;

    BackAction* m_back;
    AppBarTitle* m_title;
    QToolButton* m_add;
    QStackedWidget* m_pages;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QWidget* m_emptyPage;
    QLabel* m_emptyIcon;
    QLabel* m_emptyLabel;
    QScrollArea* m_scroll;

    QWidget* m_stats = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_next = nullptr;
    QLabel* m_statsIcon = nullptr;
    BirthdayYearCalendar* m_calendar = nullptr;
    QList<QAbstractButton*> m_filterButtons;
    QWidget* m_dayRow = nullptr;
    QLabel* m_dayIcon = nullptr;
    QLabel* m_dayLabel = nullptr;
    QAbstractButton* m_showAll = nullptr;
    BirthdayRowList* m_rows = nullptr;
    QLabel* m_noMatch = nullptr;
};

} // namespace velkaris
