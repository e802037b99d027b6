/*
 * Drives the birthdays screen and the widgets around it with real clicks and key presses, over the
 * fixture's store and a clock set to 10 March 2025. Entries are normally added first; the screen
 * is then opened and waited for until it has left its loading state, and rows, texts and calendar
 * are read from it. The chosen filter and a tapped day narrow the rows together, while the summary
 * counts the whole list. Dialogs and writes finish asynchronously, so their results are waited
 * for. Texts are also checked after a change of language on living widgets.
 */
#include "birthdays_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "features/birthdays/presentation/add_birthday_dialog.h"
#include "features/birthdays/presentation/birth_date_picker_dialog.h"
#include "features/birthdays/presentation/birthday_entry_body.h"
#include "features/birthdays/presentation/birthday_row_list.h"
#include "features/birthdays/presentation/birthday_texts.h"
#include "features/birthdays/presentation/birthdays_screen.h"
#include "features/birthdays/presentation/widgets/birthday_year_calendar.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Holds the screen under test and the helpers that act on it. The helpers that read rows or click
// days use the open screen, so they need a call to open() first.
class BirthdaysScreenTest : public BirthdaysTest {
protected:
    void SetUp() override {
        BirthdaysTest::SetUp();
        // Monday, 10 March 2025.
        setToday(QDate(2025, 3, 10));
    }
    // A test that stops early can leave a dialog open, so that is closed before the screen is
    // destroyed. The snack bar and the language belong to the whole application and would
    // otherwise carry over into the next test.
    void TearDown() override {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        m_screen.reset();
        AppSnackBar::hideCurrent();
        AppTranslations::apply("en");
    }
    // Returns once the screen shows data, an empty list or another settled state. The default size
    // is wide enough for several calendar months.
    BirthdaysScreen& open(QSize size = {900, 1400}) {
        m_screen = std::make_unique<BirthdaysScreen>(m_container);
        m_screen->resize(size);
        m_screen->show();
        EXPECT_TRUE(waitUntil([&] { return m_screen->state() != BirthdaysScreen::State::loading; }));
        return *m_screen;
    }
    // Four people: today, in four days, in fifteen days, and one without a date.
    void addFamily() {
        // These three share one entry, so the id kept here is also the one that Bob's and Carl's
        // rows open.
        m_anna = add(QStringLiteral("- Anna, 10.03.1990\n- Bob, 14.03.1985, Friends\n- Carl, 25.03.2000"));
        // With no content, the entry's title serves as the name and there is no date.
        m_dora = add(QString(), {QStringLiteral("BIRTHDAY")}, QString("Dora"));
    }
    QStringList rowNames() const {
        QStringList out;
        for (int i = 0; i < m_screen->rowList()->rowCount(); ++i)
            out << m_screen->rowList()->nameText(i);
        return out;
    }
    // Cells count from 0 at the top left of a panel. Their rectangles are in the calendar's
    // coordinates and are moved into those of the child that receives the click.
    void clickDay(int panel, int k) {
        QWidget* panels = m_screen->calendar()->findChild<QWidget*>("birthdayCalendarPanels");
        QTest::mouseClick(panels, Qt::LeftButton, {},
                          m_screen->calendar()->dayCellRect(panel, k).center() - panels->pos());
    }
    // Waits for a modal window of the given type, so a dialog that is already open is passed over
    // until a second one of another type covers it. Gives null when none appears in time, which
    // the caller has to check.
    template <class T> T* waitForModal() {
        T* found = nullptr;
        waitUntil([&] { return (found = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; });
        return found;
    }
    bool waitForRows(int n) {
        return waitUntil([&] { return m_screen->rowList()->rowCount() == n; });
    }

    std::unique_ptr<BirthdaysScreen> m_screen;
    // Both ids stay 0 until the family has been added.
    std::int64_t m_anna = 0;
    std::int64_t m_dora = 0;
};

TEST_F(BirthdaysScreenTest, RouteOpensTheScreenAndAnEmptyListInvitesToAdd) {
    // The route is looked up by name, as the router would do, and its factory needs no parameters
    // from the match.
    const ScreenFactory* factory = ScreenRegistry::instance().factory(QStringLiteral("birthdays"));
    ASSERT_NE(factory, nullptr);
    // The caller owns the widget the factory returns.
    std::unique_ptr<QWidget> built((*factory)(RouteMatch{}, m_container));
    EXPECT_NE(qobject_cast<BirthdaysScreen*>(built.get()), nullptr);
    built.reset();

    auto& screen = open();
    EXPECT_EQ(screen.state(), BirthdaysScreen::State::empty);
    EXPECT_EQ(screen.title()->title(), "Birthdays");
    EXPECT_EQ(screen.addButton()->toolTip(), "Add birthday");
    EXPECT_EQ(screen.emptyText(), "No birthdays yet. Tap + to add someone special.");
    // The open screen has to replace its own texts; it is not built again. The event loop runs
    // once so that the change can reach the widgets.
    AppTranslations::apply("de");
    pumpEvents(0);
    EXPECT_EQ(screen.title()->title(), "Geburtstage");
    EXPECT_EQ(screen.addButton()->toolTip(), "Geburtstag hinzufügen");
    EXPECT_EQ(screen.emptyText(), "Noch keine Geburtstage. Tippe auf +, um jemanden hinzuzufügen.");
}

TEST_F(BirthdaysScreenTest, SummaryRowsAndMarksReadTheWholeList) {
    addFamily();
    auto& screen = open();
    ASSERT_EQ(screen.state(), BirthdaysScreen::State::data);
    EXPECT_EQ(screen.summaryText(), "4 birthdays saved");
    EXPECT_EQ(screen.nextText(), "Next: Anna in today");
    EXPECT_EQ(rowNames(), QStringList({"Anna", "Bob", "Carl", "Dora"}));
    const auto* rows = screen.rowList();
    // Anna was born in 1990 and turns 35 on the day itself. Bob, four days away and born in 1985,
    // turns 40.
    EXPECT_EQ(rows->metaText(0), QString("Mar 10 \u00B7 Today! \u00B7 turns 35"));
    EXPECT_EQ(rows->metaText(1), QString("Mar 14 \u00B7 In 4d \u00B7 turns 40"));
    // Dora has no date, so her row comes last and has room for a hint.
    EXPECT_TRUE(rows->hintRect(3).isValid());
    // A row's key is the entry's id and the birthday's place within that entry, counted from 0.
    // Bob is second in his entry, hence ":1"; the id alone could not tell him from Anna.
    EXPECT_EQ(BirthdayRowList::rowKey(rows->rows()[1]), QString::number(m_anna) + ":1");
    EXPECT_TRUE(screen.calendar()->monthHasMarks(3));
    EXPECT_EQ(screen.calendar()->month(), 3);

    AppTranslations::apply("de");
    pumpEvents(0);
    EXPECT_EQ(screen.summaryText(), "4 Geburtstage gespeichert");
    EXPECT_EQ(screen.nextText(), "Als Nächstes: Anna in heute");
    EXPECT_EQ(rows->metaText(1), QString("14. März \u00B7 In 4 T. \u00B7 wird 40"));
    EXPECT_EQ(screen.filterButton(BirthdayListFilter::nextWeek)->text(), "Nächste 7 Tage");

    // A tap on a row opens its entry; so does Enter on the row the keyboard is on.
    QTest::mouseClick(m_screen->rowList(), Qt::LeftButton, {}, rows->rowRect(3).center());
    EXPECT_EQ(m_container.read(appRouterProvider)->location(), QString("/entry?id=%1").arg(m_dora));
    m_screen->rowList()->setFocus();
    // End goes to Dora, the last row, and Up from there to Carl. Carl is in Anna's entry, so
    // Return has to open that one.
    QTest::keyClick(m_screen->rowList(), Qt::Key_End);
    QTest::keyClick(m_screen->rowList(), Qt::Key_Up);
    QTest::keyClick(m_screen->rowList(), Qt::Key_Return);
    EXPECT_EQ(m_container.read(appRouterProvider)->location(), QString("/entry?id=%1").arg(m_anna));
}

TEST_F(BirthdaysScreenTest, SummaryCountsOneAndSkipsTheNextLineWithoutDates) {
    // The entry counts as a birthday but has no date, so there is nothing to announce as the next
    // one.
    add(QString(), {QStringLiteral("BIRTHDAY")}, QString("Dora"));
    auto& screen = open();
    EXPECT_EQ(screen.summaryText(), "1 birthday saved");
    EXPECT_FALSE(screen.nextLineVisible());
}

TEST_F(BirthdaysScreenTest, FiltersNarrowTheRowsAndAreRemembered) {
    addFamily();
    auto& screen = open();
    EXPECT_TRUE(screen.filterButton(BirthdayListFilter::all)->isChecked());
    // Anna is 0 days away and Bob 4, while Carl is 15 days away. Dora, without a date, drops out
    // of both time filters.
    QTest::mouseClick(screen.filterButton(BirthdayListFilter::nextWeek), Qt::LeftButton);
    EXPECT_EQ(rowNames(), QStringList({"Anna", "Bob"}));
    EXPECT_EQ(m_prefs->getString(BirthdayListFilterNotifier::kKey), QString("nextWeek"));
    QTest::mouseClick(screen.filterButton(BirthdayListFilter::upcomingMonth), Qt::LeftButton);
    EXPECT_EQ(rowNames(), QStringList({"Anna", "Bob", "Carl"}));
    // The summary ignores the filter.
    EXPECT_EQ(screen.summaryText(), "4 birthdays saved");

    // The first screen is destroyed before the second is built, so the filter must come from what
    // outlives a screen: the container and its preferences.
    m_screen.reset();
    auto& again = open();
    EXPECT_TRUE(again.filterButton(BirthdayListFilter::upcomingMonth)->isChecked());
    EXPECT_EQ(rowNames(), QStringList({"Anna", "Bob", "Carl"}));
}

TEST_F(BirthdaysScreenTest, TappingAMarkedDayFiltersByThatDayUntilTappedAgainOrShowAll) {
    addFamily();
    auto& screen = open();
    // March 2025 starts on a Saturday: cell 5 is the 1st, cell 18 the 14th.
    clickDay(0, 18);
    // The selection is a month and a day without a year.
    EXPECT_EQ(screen.selectedDay(), QString("03-14"));
    EXPECT_TRUE(screen.dayRowVisible());
    EXPECT_EQ(screen.dayRowText(), "On Mar 14");
    EXPECT_EQ(rowNames(), QStringList({"Bob"}));
    clickDay(0, 18);
    EXPECT_EQ(screen.selectedDay(), std::nullopt);
    EXPECT_EQ(rowNames().size(), 4);

    clickDay(0, 28); // the 24th has no birthday: nothing happens
    EXPECT_EQ(screen.selectedDay(), std::nullopt);
    // Cell 5 is the 1st, so the 25th is cell 5 + 24 = 29.
    clickDay(0, 29); // the 25th
    EXPECT_EQ(rowNames(), QStringList({"Carl"}));
    // Both conditions apply at once. Carl is the one birthday on the 25th, but at 15 days away he
    // is outside the next week, so no row is left.
    QTest::mouseClick(screen.filterButton(BirthdayListFilter::nextWeek), Qt::LeftButton);
    EXPECT_EQ(screen.selectedDay(), QString("03-25")) << "a filter change keeps the day";
    EXPECT_TRUE(screen.noMatchVisible());
    EXPECT_EQ(screen.noMatchText(), "No birthdays match this filter.");
    // This clears the day and leaves the chosen filter in force: Anna and Bob come back, Carl and
    // Dora do not.
    QTest::mouseClick(screen.showAllButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.dayRowVisible());
    EXPECT_EQ(rowNames(), QStringList({"Anna", "Bob"}));
    EXPECT_FALSE(screen.noMatchVisible());
}

TEST_F(BirthdaysScreenTest, AddingTheFirstBirthdayMakesTheListAndShowsItAtOnce) {
    auto& screen = open();
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    auto* dialog = waitForModal<AddBirthdayDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selectedDate(), QDate(1995, 6, 15));
    EXPECT_EQ(dialog->nameError()->isVisible(), false);

    // A blank name keeps the dialog open with its message.
    dialog->nameInput()->setText(QStringLiteral("   "));
    // The name counts as blank because it holds nothing but spaces.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->nameError()->isVisible());
    EXPECT_EQ(dialog->nameError()->text(), "Please enter a name");

    // The picker offers 1 January 1900 to today.
    QTest::mouseClick(dialog->dateRow(), Qt::LeftButton);
    auto* picker = waitForModal<BirthDatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
    // The upper limit comes from the test's clock and not from the computer's date.
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2025, 3, 10));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(1995, 6, 15));
    picker->calendar()->setSelectedDate(QDate(1990, 3, 12));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    // The picker hands its date back asynchronously, so the dialog is watched until it has taken
    // it.
    ASSERT_TRUE(waitUntil([&] { return dialog->selectedDate() == QDate(1990, 3, 12); }));
    EXPECT_EQ(dialog->findChild<QLabel*>("birthDateText")->text(), "March 12, 1990");

    // The typed text is added to the three spaces already in the field. The saved name shows that
    // they are trimmed, just like those around the group.
    QTest::keyClicks(dialog->nameInput(), QStringLiteral("Anna (Mum)"));
    QTest::keyClicks(dialog->groupInput(), QStringLiteral(" Family "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The row is not put there by the dialog: the entry is stored first and then comes back
    // through the views.
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(rowNames(), QStringList({"Anna (Mum)"}));
    EXPECT_TRUE(screen.calendar()->monthHasMarks(3));
    const EntryWithTags made = entry(screen.rowList()->rows()[0].entry->entry.id);
    // Brackets are stored with a backslash, while the row above shows the name without them. The
    // text is escaped on writing and unescaped on reading.
    EXPECT_EQ(made.entry.content, QString("- Anna \\(Mum\\), 12.03.1990, Family"));
    EXPECT_EQ(made.entry.title, QString("Birthdays"));
}

TEST_F(BirthdaysScreenTest, AStoreFailureIsShownAndTheEntryStaysUnchanged) {
    const auto id = add(QStringLiteral("Anna, 10.03.1990"));
    auto& screen = open();
    // Writes are refused from here on, after the screen has loaded its rows, so what fails is the
    // save and not the loading.
    syncWait(m_worker->execute(QStringLiteral("PRAGMA query_only = ON")));
    AppTranslations::apply("de");
    pumpEvents(0);
    screen.showAddBirthdayDialog();
    auto* dialog = waitForModal<AddBirthdayDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameInput(), QStringLiteral("Bob"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }));
    // Just the translated start is compared, since the rest describes the store's own error.
    EXPECT_TRUE(AppSnackBar::currentBanner()->message().startsWith("Fehler: ")) << AppSnackBar::currentBanner()->message().toStdString();
    syncWait(m_worker->execute(QStringLiteral("PRAGMA query_only = OFF")));
    // The old line has not been put into the standard form with a dash, so nothing of the attempt
    // was kept.
    EXPECT_EQ(entry(id).entry.content, QString("Anna, 10.03.1990"));
}

TEST_F(BirthdaysScreenTest, EntryBodyShowsACardPerBirthdayInTheEntrysOrder) {
    const auto list = add(QStringLiteral("# Family\n- Carl, 25.03.2000\n- Anna, 10.03.1990, Family"));
    // The body is built from an entry alone, without the screen. The heading line gives no card,
    // so two cards are expected from three lines.
    BirthdayEntryBody body(m_container, entry(list));
    ASSERT_EQ(body.cardCount(), 2);
    // Carl comes first because he is written first, although Anna's birthday is nearer. The group
    // has a line of its own when there is one, so Anna's card has four texts and Carl's three.
    EXPECT_EQ(body.cardTexts(0), QStringList({"Carl", "Born March 25, 2000", "Mar 25 \u00B7 In 15d \u00B7 turns 25"}));
    EXPECT_EQ(body.cardTexts(1),
              QStringList({"Anna", "Family", "Born March 10, 1990", "Mar 10 \u00B7 Today! \u00B7 turns 35"}));

    BirthdayEntryBody undated(m_container, entry(add(QString(), {QStringLiteral("BIRTHDAY")}, QString("Dora"))));
    EXPECT_EQ(undated.cardTexts(0), QStringList({"Dora", BirthdayTexts::undatedHint()}));

    // Text without a single birthday line is shown as it stands. Unlike the empty entry above, it
    // does not turn the title into an undated birthday.
    BirthdayEntryBody notes(m_container, entry(add(QStringLiteral("some notes"))));
    EXPECT_EQ(notes.cardCount(), 0);
    EXPECT_EQ(notes.plainText(), "some notes");

    AppTranslations::apply("de");
    pumpEvents(0);
    EXPECT_EQ(body.cardTexts(0).at(1), "Geboren am 25. März 2000");
    EXPECT_EQ(undated.cardTexts(0).at(1),
              "Zeile ergänzen, z. B.: Name, 15.03.1990 oder Name, 15.03.1990, Familie");
}

// Works on plain values and passes the locale in, so no store or screen is needed.
TEST(BirthdayTexts, CompactMetaAndDayLabels) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    BirthdayView view;
    view.birthDate = QDate(2069, 3, 15);
    view.nextOccurrence = QDate(2025, 3, 15);
    view.daysUntil = 5;
    // The age is the year of the next birthday less the year of birth: 2025 - 2069 = -44.
    view.ageTurning = -44;
    // A two-digit year read into the future: no negative age.
    EXPECT_EQ(BirthdayTexts::compactMeta(view, en), QString("Mar 15 \u00B7 In 5d"));
    // Zero is a real age, on the day of birth itself, so it is shown where a negative one is left
    // out.
    view.ageTurning = 0;
    view.daysUntil = 0;
    EXPECT_EQ(BirthdayTexts::compactMeta(view, en), QString("Mar 15 \u00B7 Today! \u00B7 turns 0"));

    // The key has no year, so 29 February has to be readable whatever the current year is.
    EXPECT_EQ(BirthdayTexts::formatMonthDayKey("02-29", en), "Feb 29");
    EXPECT_EQ(BirthdayTexts::formatMonthDayKey("03-07", QLocale(QLocale::German, QLocale::Germany)), "7. März");
    // A key that is not a valid month and day comes back unchanged: no dash, a third part,
    // letters, or a month 13.
    for (const char* odd : {"0229", "02-29-1", "ab-cd", "13-01"})
        EXPECT_EQ(BirthdayTexts::formatMonthDayKey(odd, en), odd);
    // An empty name is replaced by a placeholder, and one day takes the singular.
    EXPECT_EQ(BirthdayTexts::nextLine(QString(), 1), "Next: Untitled in 1 day");
    EXPECT_EQ(BirthdayTexts::nextLine("Bo", 12), "Next: Bo in 12 days");
}

} // namespace
