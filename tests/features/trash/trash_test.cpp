/*
 * Covers the trash from stored rows up to clicks on its screen. The fixture starts the clock at a
 * fixed local noon, the tests trash entries through the repository, and the results are read back
 * either as rows or from a TrashScreen built on the same container. Ages come from moving that
 * clock, so an entry has to be trashed before the clock is advanced. Changes made on the screen
 * arrive through the event loop, so the tests wait for a state, a tile count or a banner before
 * they go on.
 */
#include "features/home/home_data_fixture.h"

#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "core/tags/tag_utils.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "features/trash/data/trash_actions.h"
#include "features/trash/data/trash_providers.h"
#include "features/trash/presentation/trash_entry_tile.h"
#include "features/trash/presentation/trash_screen.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/trashed_entry_row_shell.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// One day in milliseconds, 24 * 60 * 60 * 1000. The 64-bit type matters: 45 days make
// 3,888,000,000, more than a 32-bit int holds.
constexpr std::int64_t kDay = 86'400'000;

// Noon of 5 March 2025, local time: day arithmetic stays clear of midnight.
Instant marchFifthNoon() { return Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(12, 0))); }

// Adds to the home fixture a fixed start time, short ways to trash and read entries, and one
// screen that is torn down before the next test.
class TrashTest : public HomeDataTest {
protected:
    // The base goes first, since m_clock comes from it and is used right after.
    void SetUp() override {
        HomeDataTest::SetUp();
        m_clock->set(marchFifthNoon());
    }
    // The banner and the language are reached through static functions and would outlast the test,
    // so they are put back here. This also runs when a failed ASSERT has ended a test while German
    // was still applied.
    void TearDown() override {
        m_screen.reset();
        AppSnackBar::hideCurrent();
        AppTranslations::apply("en");
    }
    // Adds an entry and trashes it at the clock's present time; returns its id for later lookups.
    std::int64_t trashed(const QString& content, const QStringList& tags = {}) {
        const auto id = add(content, tags);
        syncWait(repo().moveToTrash(id));
        return id;
    }
    // Dereferences the result unchecked, so the id must still exist. Tests that expect an entry to
    // be gone call getEntryWithTags themselves and look at has_value().
    EntryWithTags row(std::int64_t id) { return *syncWait(repo().getEntryWithTags(id)); }
    // Passes in the whole store, trashed or not; TrashedEntries::of does the selecting and
    // ordering under test.
    EntryList trashList() { return TrashedEntries::of(syncWait(repo().getAllEntriesWithTags())); }
    // Shows the screen and waits until it has left the loading state. The wait's result is
    // dropped, so callers assert the state or the tile count themselves. The reference is good
    // until the next open() or TearDown.
    TrashScreen& open() {
        m_screen = std::make_unique<TrashScreen>(m_container);
        m_screen->resize(900, 700);
        m_screen->show();
        waitUntil([&] { return m_screen->state() != TrashScreen::State::loading; });
        return *m_screen;
    }
    // Text of the current banner, or an empty string if none turns up in time, so that a missing
    // banner fails the comparison instead of crashing. A banner that is already up is returned at
    // once.
    QString notice() {
        waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }, 2000);
        auto* banner = AppSnackBar::currentBanner();
        return banner ? banner->message() : QString();
    }

    // Null until open() is called.
    std::unique_ptr<TrashScreen> m_screen;
};

// The order of trashing is the reverse of the order of adding, so sorting by id or creation would
// fail. With the start as 0, newer is trashed at 0, older at 5000 and unstamped updated at 10000
// ms, which gives unstamped, older, newer.
TEST_F(TrashTest, ListsTrashedRowsByTrashTimeWithTheLastUpdateAsFallback) {
    const auto older = add("created first, trashed last");
    const auto newer = add("created second, trashed first");
    add("not in the trash");
    syncWait(repo().moveToTrash(newer));
    m_clock->advanceMillis(5000);
    syncWait(repo().moveToTrash(older));
    // Tagged by hand without a recorded time: it counts from its update,
    // which is the latest of all.
    m_clock->advanceMillis(5000);
    const auto unstamped = add("tagged by hand", {"TRASH", "PRIVATE"});
    QList<std::int64_t> ids;
    for (const auto& r : trashList()) ids << r.entry.id;
    EXPECT_EQ(ids, (QList<std::int64_t>{unstamped, older, newer}));
}

// One age in the trash with the subtitle in both languages. The days left are 30 minus
// trashedDaysAgo: 29 leaves one day, while 30 and 45 give the deletion text and turn urgent on.
struct SubtitleCase {
    const char* name;
    std::int64_t trashedDaysAgo;
    const char* english;
    const char* german;
    bool urgent;
};
// googletest finds this by argument lookup and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const SubtitleCase& c, std::ostream* os) { *os << c.name; }

// TrashTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class TrashSubtitleTest : public TrashTest, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(TrashSubtitleTest, JoinsTheDateAndTheDaysLeft) {
    const SubtitleCase& c = GetParam();
    const auto id = trashed("note");
    // For oneDayLeft this goes from 5 March to 3 April. A change to summer time on the way shifts
    // the hour, but a start at noon keeps the calendar day. The subtitle's date stays that of the
    // trashing.
    m_clock->advanceMillis(c.trashedDaysAgo * kDay);
    const EntryWithTags r = row(id);
    EXPECT_EQ(TrashEntryTile::subtitleFor(r, m_clock->now()), QString::fromUtf8(c.english));
    AppTranslations::apply("de");
    EXPECT_EQ(TrashEntryTile::subtitleFor(r, m_clock->now()), QString::fromUtf8(c.german));
    // Back to English before the tile is built, so its texts do not depend on the German check.
    AppTranslations::apply("en");
    TrashEntryTile tile(m_container, r, false);
    EXPECT_EQ(tile.isUrgent(), c.urgent);
}

// The case name becomes part of the test name, where googletest accepts letters, digits and
// underscores; names must also be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Trash, TrashSubtitleTest,
    ::testing::Values(
        SubtitleCase{"justNow", 0, "Trashed on Mar 5, 2025 · 30 days remaining", "Gelöscht am 5. März 2025 · Noch 30 Tage",
                     false},
        SubtitleCase{"oneDayLeft", 29, "Trashed on Mar 5, 2025 · 1 day remaining", "Gelöscht am 5. März 2025 · Noch 1 Tag",
                     false},
        SubtitleCase{"due", 30, "Trashed on Mar 5, 2025 · Scheduled for permanent deletion",
                     "Gelöscht am 5. März 2025 · Zur endgültigen Löschung vorgesehen", true},
        SubtitleCase{"overdue", 45, "Trashed on Mar 5, 2025 · Scheduled for permanent deletion",
                     "Gelöscht am 5. März 2025 · Zur endgültigen Löschung vorgesehen", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument says whether private entries are unlocked. TRASH is dropped before the limit
// of four is applied, so A to D remain of the six.
TEST_F(TrashTest, ChipsLeaveOutTrashShowAtMostFourAndOnlyThePrivateTagWhileLocked) {
    const auto many = trashed("six tags", {"A", "B", "C", "D", "E", "F"});
    EXPECT_EQ(TrashEntryTile::shownTagsFor(row(many), false), (QStringList{"A", "B", "C", "D"}));
    const auto secret = trashed("my secret plan", {"WORK", "PRIVAT"});
    const EntryWithTags r = row(secret);
    EXPECT_EQ(TrashEntryTile::shownTagsFor(r, false), (QStringList{"PRIVAT"}));
    EXPECT_EQ(TrashEntryTile::shownTagsFor(r, true), (QStringList{"WORK", "PRIVAT"}));
    // Checks just that the locked preview is not the content; the replacement wording is left
    // open.
    EXPECT_NE(TrashEntryTile::previewFor(r, false), "my secret plan");
    EXPECT_EQ(TrashEntryTile::previewFor(r, true), "my secret plan");
    // 100 characters are cut to 80 and an ellipsis is added, 81 in total; the entry is not
    // private, so the cut is the sole change.
    const auto longOne = trashed(QString(100, QChar('x')));
    EXPECT_EQ(TrashEntryTile::previewFor(row(longOne), true), QString(80, QChar('x')) + QChar(0x2026));
}

TEST_F(TrashTest, RestoringARevisedProvenEntryRestoresTheFormThatCarriesTrash) {
    // The entry view trashes the newest revision of a proven entry, while the
    // trash row carries the root's id.
    const auto root = add("proven text");
    const auto revision = syncWait(repo().forkRevisionFromRoot(root));
    syncWait(repo().moveToTrash(revision));
    // Root and revision are two stored entries but one row in the trash.
    ASSERT_EQ(trashList().size(), 1u);
    EXPECT_EQ(trashList().front().entry.id, root);
    syncWait(TrashActions::restore(repo(), root));
    EXPECT_TRUE(trashList().empty());
    // The empty list speaks for the combined row; this looks at the tags stored on the revision
    // itself, the form that was trashed.
    EXPECT_FALSE(TrashTag::isTrashed(row(revision).tags));

    // Root and revision both trashed: both come back.
    syncWait(repo().moveToTrash(root));
    syncWait(repo().moveToTrash(revision));
    syncWait(TrashActions::restore(repo(), root));
    EXPECT_FALSE(TrashTag::isTrashed(row(root).tags));
    EXPECT_FALSE(TrashTag::isTrashed(row(revision).tags));
}

// The clock is not moved between the two trashings, yet the later one is expected on top.
TEST_F(TrashTest, ScreenShowsTheNoteAndTilesThenRestoringTheLastLeavesTheEmptyText) {
    trashed("first");
    const auto second = trashed("second");
    // The rows are already known when the screen opens (the menu's count
    // read them): the screen shows them without waiting for a change.
    auto rows = m_container.read(trashedEntriesProvider);
    ASSERT_TRUE(waitUntil([&] { return rows->state().hasValue() && rows->state().value()->size() == 2; }));
    auto& screen = open();
    ASSERT_EQ(screen.state(), TrashScreen::State::list);
    EXPECT_EQ(screen.noteText(),
              "Entries are kept for 30 days, then permanently deleted. The TRASH tag syncs across devices.");
    ASSERT_EQ(screen.tiles().size(), 2);
    TrashEntryTile* top = screen.tiles().front();
    EXPECT_EQ(top->row().entry.id, second);
    EXPECT_EQ(top->previewText(), "second");

    QTest::mouseClick(top->restoreButton(), Qt::LeftButton);
    EXPECT_EQ(notice(), "Entry restored.");
    // The tiles follow the store with a delay, so the count is waited for. The pointer top is not
    // used after the click, because its tile goes away with the row.
    ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 1; }));
    QTest::mouseClick(screen.tiles().front()->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen.state() == TrashScreen::State::empty; }));
    EXPECT_EQ(screen.messageText(), "No entries in the trash.");
    EXPECT_EQ(m_container.read(trashedEntryCountProvider)->state(), 0);
    // Both are back among the ordinary entries.
    int ordinary = 0;
    // The negated bool adds 1 for each entry without the trash tag.
    for (const auto& r : syncWait(repo().getAllEntriesWithTags())) ordinary += !TrashTag::isTrashed(r.tags);
    EXPECT_EQ(ordinary, 2);
}

// Both ways out of the trash take a row from the middle of a scrolled list.
enum class RemoveBy { restore, deletePermanently };
// Shared by PrintTo and the suite's name generator, so failure output and test names agree.
const char* removalName(RemoveBy by) { return by == RemoveBy::restore ? "restore" : "deletePermanently"; }
void PrintTo(RemoveBy by, std::ostream* os) { *os << removalName(by); }

class TrashPlaceTest : public TrashTest, public ::testing::WithParamInterface<RemoveBy> {};

TEST_P(TrashPlaceTest, RemovingARowKeepsTheListInPlaceWithItsNeighbourOnTop) {
    for (int i = 0; i < 60; ++i) trashed(QString("trashed %1").arg(i));
    auto& screen = open();
    ASSERT_EQ(screen.state(), TrashScreen::State::list);
    // The indices 30 and 31, the row's position and the scroll range below need the 60 rows built
    // and laid out.
    screen.finishBuilding();
    pumpEvents(10);
    auto* area = screen.findChild<QScrollArea*>("trashScroll");
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    TrashEntryTile* row = screen.tiles().at(30);
    // The id is kept rather than the tile, since the removal may replace tile widgets.
    const std::int64_t next = screen.tiles().at(31)->row().entry.id;
    // Scrolls 3 pixels past the row's top edge, so offset is -3. After the removal the neighbour
    // must sit at that same -3, which tells a kept position from one snapped to the row's edge.
    bar->setValue(row->y() + 3);
    ASSERT_GT(bar->value(), 0);
    const int offset = row->y() - bar->value();

    if (GetParam() == RemoveBy::restore) {
        QTest::mouseClick(row->restoreButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        ConfirmActionDialog* dialog = nullptr;
        // The dialog is looked for below the window because the screen gives no handle to it;
        // hidden dialogs do not count.
        waitUntil([&] {
            for (auto* d : screen.window()->findChildren<ConfirmActionDialog*>())
                if (d->isVisible()) dialog = d;
            return dialog != nullptr;
        });
        ASSERT_TRUE(dialog);
        dialog->confirmButton()->click();
    }
    ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 59; }));
    pumpEvents(10);
    TrashEntryTile* top = nullptr;
    // The topmost visible tile is the first whose bottom edge reaches the scroll position; this
    // relies on tiles() running from top to bottom.
    for (TrashEntryTile* t : screen.tiles())
        if (!top && t->geometry().bottom() >= bar->value()) top = t;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->row().entry.id, next) << "scroll bar at " << bar->value() << " of " << bar->maximum();
    EXPECT_EQ(top->y() - bar->value(), offset);
}

INSTANTIATE_TEST_SUITE_P(
    Trash, TrashPlaceTest, ::testing::Values(RemoveBy::restore, RemoveBy::deletePermanently),
    [](const auto& info) { return std::string(removalName(info.param)); });

TEST_F(TrashTest, PermanentDeleteAsksFirstAndCancellingDeletesNothing) {
    const auto id = trashed("doomed");
    auto& screen = open();
    ASSERT_EQ(screen.tiles().size(), 1);
    // Clicks delete and returns the visible dialog, or null if none appears, hence the ASSERT
    // after each call. The click has to return before the search starts, so this works only with a
    // dialog that does not block.
    auto ask = [&] {
        QTest::mouseClick(screen.tiles().front()->deleteButton(), Qt::LeftButton);
        ConfirmActionDialog* dialog = nullptr;
        waitUntil([&] {
            for (auto* d : screen.window()->findChildren<ConfirmActionDialog*>())
                if (d->isVisible()) dialog = d;
            return dialog != nullptr;
        });
        return dialog;
    };
    ConfirmActionDialog* dialog = ask();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Delete permanently?");
    dialog->cancelButton()->click();
    // Gives a wrongly queued deletion time to run; without it the next check could pass too early.
    pumpEvents(20);
    EXPECT_TRUE(syncWait(repo().getEntryWithTags(id)).has_value());

    dialog = ask();
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    // The banner is awaited first, as the sign that the deletion is through; the store is read
    // after it.
    EXPECT_EQ(notice(), "Entry permanently deleted.");
    EXPECT_FALSE(syncWait(repo().getEntryWithTags(id)).has_value());
    ASSERT_TRUE(waitUntil([&] { return screen.state() == TrashScreen::State::empty; }));
}

TEST_F(TrashTest, TappingARowOpensTheEntryOverTheTrash) {
    const auto id = trashed("open me");
    auto router = m_container.read(appRouterProvider);
    // Makes the trash the current location, so that the tap opens the entry on top of it.
    router->push("/trash");
    auto& screen = open();
    ASSERT_EQ(screen.tiles().size(), 1);
    auto* shell = screen.tiles().front()->findChild<TrashedEntryRowShell*>();
    ASSERT_TRUE(shell);
    // Sent to the row's shell, near its left end and at half height, away from the restore and
    // delete buttons.
    QTest::mouseClick(shell, Qt::LeftButton, {}, QPoint(60, shell->height() / 2));
    pumpEvents(50);
    EXPECT_EQ(router->location(), QStringLiteral("/entry?id=%1").arg(id));
}

} // namespace
