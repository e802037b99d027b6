/*
 * Covers searching from the stored row up to the screen: saved searches in the database, the
 * search form, and the home filter it installs. The tests build a real search screen on the
 * fixture's container, with a scripted date picker, and then read the shared filter provider and
 * the router's location to see what a tap did. Saved searches and tags load in the background, so
 * open() waits for both before a test touches the form. Language and snack bar are global state
 * and are put back after each fixture test. The last test lays out the tag panel alone.
 */
#include "features/home/home_data_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "core/entry_filter/home_entry_filter.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/search/data/saved_search_repository.h"
#include "features/search/presentation/search_screen.h"
#include "features/search/presentation/tag_filter_panel.h"
#include "platform/date_picker.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "support/scoped_time_zone.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Answers each request with the next scripted day (none: cancelled) and
// records what it was asked.
class ScriptedDatePicker : public DatePicker {
public:
    // The request is noted even when the answer is a cancel. A queued empty value and a used-up
    // queue both come back as cancelled, so a test scripts just the days it needs.
    QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate initial, QDate first, QDate last) override {
        asked.push_back({initial, first, last});
        std::optional<QDate> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    struct Request {
        QDate initial, first, last;
    };
    std::deque<std::optional<QDate>> answers;
    std::vector<Request> asked;
};

// The time is local, and the day has to have a midnight; for a day that starts later, use
// startOfDay() as the daylight saving test does.
QDateTime midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class SearchTest : public HomeDataTest {
protected:
    // The base sets up first, then the picker is replaced before a screen is built from the
    // container, so that no real calendar opens.
    void SetUp() override {
        HomeDataTest::SetUp();
        m_container.overrideWithValue<DatePicker>(datePickerProvider, m_picker);
        m_router = m_container.read(appRouterProvider);
    }
    // The screen goes first, while the container it was built from still exists. English is
    // applied again because the German test changes it for the whole process.
    void TearDown() override {
        m_screen.reset();
        AppSnackBar::hideCurrent();
        AppTranslations::apply("en");
    }
    SavedSearchRepository& saved() { return *m_container.read(savedSearchRepositoryProvider); }
    HomeSearchFilter filter() { return m_container.read(homeSearchFilterProvider)->state(); }
    // The router is pushed so that its location is "/search" and going back has a target, but the
    // screen under test is this separate one, owned by the fixture. A second call destroys the
    // earlier screen, so references from the first call must not be used afterwards. The result of
    // the wait is not checked; a load that does not finish shows up in the test's own checks.
    SearchScreen& open() {
        m_router->push("/search");
        m_screen = std::make_unique<SearchScreen>(m_container);
        m_screen->resize(900, 700);
        m_screen->show();
        QSignalSpy tags(m_screen.get(), &SearchScreen::tagsLoaded);
        QSignalSpy searches(m_screen.get(), &SearchScreen::savedSearchesLoaded);
        waitUntil([&] { return tags.count() > 0 && searches.count() > 0; });
        return *m_screen;
    }
    // Waits for a visible dialog, since a closed one may remain as a hidden child for a while.
    // Returns null if none appears in time, so callers assert on it.
    ConfirmActionDialog* dialog() {
        ConfirmActionDialog* found = nullptr;
        waitUntil([&] {
            for (auto* d : m_screen->window()->findChildren<ConfirmActionDialog*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }

    // Shared with the container, so a test can still script answers and read requests after the
    // screen has been built.
    std::shared_ptr<ScriptedDatePicker> m_picker = std::make_shared<ScriptedDatePicker>();
    std::shared_ptr<AppRouter> m_router;
    std::unique_ptr<SearchScreen> m_screen;
};

TEST_F(SearchTest, SavingTrimsStoresNullForAnEmptyQueryAndWritesTheTagsAsACanonicalArray) {
    const auto id = syncWait(saved().save("  Work  ", "   ", {"WORK", "HOME", "ÄRGER \"1\""}, midnight(2025, 3, 5),
                                          std::nullopt));
    // The raw row is read because the repository would hide the difference between NULL and an
    // empty text.
    const auto rows = sql([](SqlConnection& c) {
        return c.query(QStringLiteral("SELECT name, query, tag_names_json, to_date FROM saved_searches"));
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0]["name"]), "Work");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0]["query"]));
    // Canonical here means no blanks between the items, Ä written as itself and not as an escape,
    // and quotes escaped with a backslash.
    EXPECT_EQ(std::get<QString>(rows[0]["tag_names_json"]), QString::fromUtf8(R"(["WORK","HOME","ÄRGER \"1\""])"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0]["to_date"]));
    const auto all = syncWait(saved().listAll());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, id);
    EXPECT_EQ(all[0].fromDate, midnight(2025, 3, 5));
    EXPECT_EQ(all[0].tagNames, (QStringList{"WORK", "HOME", "ÄRGER \"1\""}));
    // Removing an id that does not exist is no error and leaves the other rows alone.
    syncWait(saved().remove(id + 100));
    EXPECT_EQ(syncWait(saved().listAll()).size(), 1u);
}

// One wrong element spoils the whole list: ["A",2] reads as no tags, not as A alone. Broken or
// empty text gives the same result instead of an exception, so a damaged row can still be listed.
TEST(SavedSearchTags, AnythingButAnArrayOfTextsReadsAsNoTags) {
    const std::vector<std::pair<const char*, QStringList>> cases{
        {R"(["A","B"])", {"A", "B"}}, {"[]", {}},          {R"({"tags":["A"]})", {}},
        {"[1,2]", {}},                {R"(["A",2])", {}},  {"not json", {}},
        {"", {}},                     {R"("A")", {}},      {"null", {}}};
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(SavedSearchRepository::decodeTagNames(QString::fromUtf8(json)), expected) << json;
}

TEST_F(SearchTest, OpensWithTheActiveFilterAndTypingSwitchesTheHint) {
    add("a", {"WORK", "HOME"});
    HomeSearchFilter f;
    f.query = "plan";
    f.tags = {"WORK", "HOME"};
    f.from = midnight(2025, 3, 5);
    f.to = midnight(2025, 3, 9);
    m_container.read(homeSearchFilterProvider)->setState(f);
    auto& screen = open();
    EXPECT_EQ(screen.queryField()->text(), "plan");
    // The filter named WORK first; the screen's selection does not keep that order.
    EXPECT_EQ(screen.selection(), (QStringList{"HOME", "WORK"}));
    EXPECT_EQ(screen.fromButton()->text(), "5.3.2025");
    EXPECT_EQ(screen.toButton()->text(), "9.3.2025");
    EXPECT_EQ(screen.tagPanel()->subtitleText(), "2 selected");
    EXPECT_EQ(screen.hintText(),
              "Home views are filtered. Word cloud, mind map, interests, tags, and list now show this subset.");
    // The key turns "plan" into "plans", so the form no longer equals the filter in force and the
    // hint changes from describing the result to asking for a search.
    QTest::keyClicks(screen.queryField(), "s");
    EXPECT_EQ(screen.hintText(), "Set filters and tap \"Search\".");
}

TEST_F(SearchTest, TagsUnknownToTheStoreLeaveTheSelectionOnceTagsLoad) {
    add("a", {"WORK"});
    HomeSearchFilter f;
    f.tags = {"WORK", "GONE"};
    m_container.read(homeSearchFilterProvider)->setState(f);
    auto& screen = open();
    // GONE was in the active filter but has no box to untick, so it would stay in the selection
    // with no way to remove it.
    EXPECT_EQ(screen.selection(), (QStringList{"WORK"}));
    ASSERT_TRUE(screen.tagPanel()->isVisible());
    screen.tagPanel()->setExpanded(true);
    // WORK came in ticked from the filter, so this one click clears it.
    screen.tagPanel()->checkBoxFor("WORK")->click();
    EXPECT_TRUE(screen.selection().isEmpty());
    EXPECT_EQ(screen.tagPanel()->subtitleText(), "No tags selected");
}

// Qt reads a single "&" in a button text as the mark of a keyboard shortcut and does not draw it:
// "R&D" would show as "RD" and take Alt+D. The checks cover both the doubled text and the missing
// shortcut.
TEST_F(SearchTest, NamesWithAnAmpersandShowAsTheyAreAndTakeNoShortcut) {
    add("a", {"R&D", "TOM & JERRY"});
    syncWait(saved().save("Q&A", "", {"R&D"}, std::nullopt, std::nullopt));
    auto& screen = open();
    screen.tagPanel()->setExpanded(true);
    for (const QString tag : {"R&D", "TOM & JERRY"}) {
        QAbstractButton* box = screen.tagPanel()->checkBoxFor(tag);
        ASSERT_NE(box, nullptr) << tag.toStdString();
        // A doubled "&" is drawn as one.
        EXPECT_EQ(box->text(), QString(tag).replace("&", "&&"));
        EXPECT_TRUE(box->shortcut().isEmpty()) << tag.toStdString();
    }
    screen.tagPanel()->checkBoxFor("R&D")->click();
    // The selection carries the tag's real name; the doubling stays in the label and must not get
    // into the filter.
    EXPECT_EQ(screen.selection(), QStringList{"R&D"});
    QPushButton* chip = nullptr;
    // The chips are found by their name prefix. One search is saved, so there is one chip to find.
    for (auto* b : screen.findChildren<QPushButton*>())
        if (b->objectName().startsWith("savedSearch:")) chip = b;
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "Q&&A");
    EXPECT_TRUE(chip->shortcut().isEmpty());
}

TEST_F(SearchTest, SearchInstallsTheFilterAndReturnsWhileClearingUnfiltersAtOnce) {
    add("a", {"WORK", "HOME"});
    auto& screen = open();
    screen.queryField()->setText("  budget ");
    screen.tagPanel()->setExpanded(true);
    screen.tagPanel()->checkBoxFor("WORK")->click();
    // One answer for two requests: the "from" click uses it up, and the "to" click then finds the
    // queue empty and is cancelled.
    m_picker->answers = {QDate(2025, 3, 5)};
    screen.fromButton()->click();
    // The picker is a coroutine, so the date may be set after click() has returned.
    ASSERT_TRUE(waitUntil([&] { return screen.from().has_value(); }));
    const QDate today = QDate::currentDate();
    ASSERT_EQ(m_picker->asked.size(), 1u);
    EXPECT_EQ(m_picker->asked[0].initial, today);
    EXPECT_EQ(m_picker->asked[0].first, QDate(2000, 1, 1));
    EXPECT_EQ(m_picker->asked[0].last, today);
    // A cancelled picker keeps the other bound unset.
    screen.toButton()->click();
    // A cancel changes nothing that could be waited for, so the loop is simply given some time in
    // which a wrong change would show.
    pumpEvents(10);
    EXPECT_EQ(screen.toButton()->text(), "To");

    QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
    // The whole filter is compared, which also proves that "to" stayed unset and that the blanks
    // around "budget" were cut off.
    HomeSearchFilter expected;
    expected.query = "budget";
    expected.tags = {"WORK"};
    expected.from = midnight(2025, 3, 5);
    EXPECT_EQ(filter(), expected);
    EXPECT_EQ(m_router->location(), "/");

    // Open again: the clear button unfilters while the screen stays.
    auto& again = open();
    // The new screen starts from the installed filter, so form and filter agree and the search
    // counts as applied.
    EXPECT_TRUE(again.isApplied());
    again.clearButton()->click();
    // No search was pressed in between: clearing writes the shared filter itself. The location
    // check shows that it does so without leaving the screen.
    EXPECT_FALSE(filter().isActive());
    EXPECT_EQ(m_router->location(), "/search");
    EXPECT_TRUE(again.queryField()->text().isEmpty());
    EXPECT_TRUE(again.selection().isEmpty());
    EXPECT_EQ(again.fromButton()->text(), "From");
    EXPECT_FALSE(again.isApplied());

    // Searching with nothing set goes home unfiltered.
    again.search();
    EXPECT_FALSE(filter().isActive());
    EXPECT_EQ(m_router->location(), "/");
}

TEST_F(SearchTest, DatesOfADayWithoutMidnightBoundTheFilterFromTheDaysFirstMoment) {
    // Clocks went from 00:00 to 01:00 on 4 November 2018 in São Paulo: the
    // day began at 01:00, and there was no midnight to start it at.
    ScopedTimeZone saoPaulo("America/Sao_Paulo");
    // On this day startOfDay() is 01:00, while QTime(0, 0) names a moment that did not exist
    // there.
    const QDate day(2018, 11, 4);
    const QDateTime noon(day, QTime(12, 0));
    const auto early =
        add("early", {}, AddEntryOptions{Instant::fromDateTime(QDateTime(day, QTime(1, 30))), {}, {}, {}});
    // Both bounds are saved at noon, so applying the search has to bring them back to the start of
    // the day.
    const auto savedId = syncWait(saved().save("Spring", "", {}, noon, noon));
    const EntryList rows{*syncWait(repo().getEntryWithTags(early))};
    auto shown = [](const std::optional<QDateTime>& t) {
        return t ? t->toString(Qt::ISODate).toStdString() : std::string("none");
    };
    // Both bounds equal 01:00, and yet the entry written at 01:30 must pass, so the upper bound
    // stands for the whole day and not for its first moment. The text in how tells which of the
    // two ways failed.
    auto expectTheDay = [&](const char* how) {
        const HomeSearchFilter f = filter();
        EXPECT_EQ(f.from, day.startOfDay()) << how << ": " << shown(f.from);
        EXPECT_EQ(f.to, day.startOfDay()) << how << ": " << shown(f.to);
        EXPECT_EQ(HomeEntryFilter::apply(rows, f, {}).size(), 1u) << how;
    };

    auto& screen = open();
    // Two clicks, two answers: the same day becomes the lower and the upper bound.
    m_picker->answers = {day, day};
    screen.fromButton()->click();
    screen.toButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen.from() && screen.to(); }));
    screen.search();
    expectTheDay("picked");

    // Emptied so that the second check cannot pass on what the picked dates left behind.
    m_container.read(homeSearchFilterProvider)->setState(HomeSearchFilter::empty());
    auto& again = open();
    ASSERT_TRUE(again.savedSearchChip(savedId));
    again.savedSearchChip(savedId)->click();
    expectTheDay("saved");
}

TEST_F(SearchTest, SavedSearchesListNewestFirstApplyInOneTapAndDeleteWithoutAQuestion) {
    add("a", {"WORK"});
    const auto older = syncWait(saved().save("Older", "plan", {"GONE"}, std::nullopt, std::nullopt));
    // Two seconds apart on the test clock, so the two searches have different times and "newest
    // first" has a definite answer.
    m_clock->advanceMillis(2000);
    const auto newer = syncWait(saved().save("Newer", "", {"WORK"}, std::nullopt, midnight(2025, 1, 2)));
    auto& screen = open();
    ASSERT_EQ(screen.savedSearches().size(), 2u);
    EXPECT_EQ(screen.savedSearches()[0].name, "Newer");
    ASSERT_TRUE(screen.savedSearchChip(older) && screen.savedSearchChip(newer));

    // No dialog is answered here: the click alone has to remove the search.
    screen.savedSearchDeleteMark(newer)->click();
    // The old chips go with the next turn of the event loop, which may come
    // after the list has changed.
    ASSERT_TRUE(waitUntil([&] { return screen.savedSearches().size() == 1 && !screen.savedSearchChip(newer); }));

    // A saved tag the store no longer knows is applied as it is.
    screen.savedSearchChip(older)->click();
    // The chip applies the stored search directly and goes home. The tags are not narrowed to
    // known ones, unlike a selection on opening, so GONE stays and the result may well be empty.
    HomeSearchFilter expected;
    expected.query = "plan";
    expected.tags = {"GONE"};
    EXPECT_EQ(filter(), expected);
    EXPECT_EQ(m_router->location(), "/");
}

TEST_F(SearchTest, SavingProposesMySearchAndAnEmptiedNameStillSavesAsMySearch) {
    auto& screen = open();
    screen.saveButton()->click();
    ConfirmActionDialog* d = dialog();
    ASSERT_TRUE(d);
    auto* name = d->findChild<QLineEdit*>("saveSearchName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "My search");
    // An emptied name does not block the save; the proposed name takes its place.
    name->clear();
    d->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen.savedSearches().size() == 1; }));
    EXPECT_EQ(screen.savedSearches()[0].name, "My search");
    // An empty query field is kept as no query at all, matching the NULL in the database.
    EXPECT_FALSE(screen.savedSearches()[0].query.has_value());
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "Search saved.");
    EXPECT_FALSE(filter().isActive()) << "saving leaves the home filter alone";

    // With a query typed, the query is proposed; cancelling saves nothing.
    screen.queryField()->setText(" notes ");
    screen.saveButton()->click();
    d = dialog();
    ASSERT_TRUE(d);
    // The proposal is the trimmed query, so " notes " is offered as "notes".
    EXPECT_EQ(d->findChild<QLineEdit*>("saveSearchName")->text(), "notes");
    d->cancelButton()->click();
    // Gives a wrong save the chance to reach the store before the rows are counted; the one row is
    // from the first half of the test.
    pumpEvents(20);
    EXPECT_EQ(syncWait(saved().listAll()).size(), 1u);
}

TEST_F(SearchTest, CleanupAsksFirstAndIgnoresASecondRequestWhileOpen) {
    auto& screen = open();
    screen.confirmTagCleanup();
    // The cleanup counts as running from the moment the question is asked, and the menu button
    // hides with it. This state is what turns the second request away.
    EXPECT_TRUE(screen.isCleanupRunning());
    EXPECT_FALSE(screen.menuButton()->isVisible());
    ConfirmActionDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Clean up entries?");
    EXPECT_FALSE(d->confirmButton()->isFlat()) << "the action is a filled button";
    screen.confirmTagCleanup();
    // Counts visible dialogs, each adding 0 or 1, so hidden leftovers do not disturb the result.
    int open = 0;
    for (auto* x : screen.window()->findChildren<ConfirmActionDialog*>()) open += x->isVisible();
    EXPECT_EQ(open, 1);
    d->cancelButton()->click();
    // Cancelling has to end the running state too, or the menu button would stay hidden and no
    // further cleanup could start.
    ASSERT_TRUE(waitUntil([&] { return !screen.isCleanupRunning(); }));
    EXPECT_TRUE(screen.menuButton()->isVisible());
}

TEST_F(SearchTest, GermanTextsAndDatesWithoutLeadingZeros) {
    // Applied before the screen is built, so that its texts are fetched in German from the start.
    AppTranslations::apply("de");
    auto& screen = open();
    EXPECT_EQ(screen.hintText(), QString::fromUtf8("Filter setzen und „Suchen“ tippen."));
    EXPECT_EQ(screen.fromButton()->text(), "Von");
    // Day and month go without a leading zero, but two-digit values stay whole: 5.3.2025 and
    // 31.12.2025.
    EXPECT_EQ(SearchScreen::formatDate(QDate(2025, 3, 5)), "5.3.2025");
    EXPECT_EQ(SearchScreen::formatDate(QDate(2025, 12, 31)), "31.12.2025");
}

} // namespace

namespace velkaris {
namespace {

// Ticking the first tag shows "Clear selection" in room kept for it: what
// lies below the panel stays under the pointer.
TEST(TagFilterPanelLayout, TickingATagMovesNothingBelow) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // Declared before it is built because the callback has to name the panel. It captures the
    // pointer by reference, and the pointer is set by the time a click can run the callback.
    TagFilterPanel* panel = nullptr;
    // As the search screen does: the changed selection comes back as data.
    panel = new TagFilterPanel([&panel](const QStringList& selection) { panel->setData({"ARCHIVE", "BACKUP"}, selection); },
                               &host);
    auto* below = new QPushButton("Search", &host);
    column->addWidget(panel);
    column->addWidget(below);
    // The stretch takes up the spare height, so the button sits right below the panel and a change
    // in the panel's height would move it.
    column->addStretch(1);
    panel->setData({"ARCHIVE", "BACKUP"}, {});
    panel->setExpanded(true);
    host.resize(500, 600);
    host.show();
    // The layout is worked out in the event loop; without this turn y() would not yet be the real
    // position.
    QCoreApplication::processEvents();
    const int before = below->y();
    panel->checkBoxFor("ARCHIVE")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->clearButton()->isVisible());
    EXPECT_EQ(below->y(), before);
    // The way back is tested as well: hiding the clear button must not pull the lower button up.
    panel->checkBoxFor("ARCHIVE")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->clearButton()->isVisible());
    EXPECT_EQ(below->y(), before);
}

} // namespace
} // namespace velkaris
