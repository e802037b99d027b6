/*
 * Checks how a running background sync or backup is told to the user, from the bare text up to the
 * home screen. A table of activity states is turned into English and German text without a
 * container, while the fixture tests push a state into the activity notifier, deliver the change
 * and then look at the label, the cancel dialog or the whole screen. Both kinds start from the
 * same helper, whose percentages 12 and 45 come back in the expected strings. Stopping a sync runs
 * from a click on the label through the dialog to the session, and back by way of the activity
 * state to the label.
 */
#include "home_data_fixture.h"

#include "core/l10n/app_translations.h"
#include "features/home/presentation/background_task_status_label.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/sync_cancel_dialog.h"
#include "features/sync/data/sync_auto_runner.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Both percentages are filled in whatever the flags say, so a text that showed a part not running
// would stand out: with only the backup on, 12 must not appear.
BackgroundTaskActivity activity(bool sync, bool backup) {
    BackgroundTaskActivity a;
    a.autoSyncRunning = sync;
    a.autoBackupRunning = backup;
    a.syncProgressPercent = 12;
    a.backupProgressPercent = 45;
    return a;
}

struct StatusCase {
    const char* name;
    BackgroundTaskActivity activity;
    const char* english;
    const char* german;
};
// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages in place of the raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

StatusCase make(const char* name, BackgroundTaskActivity a, const char* en, const char* de) { return {name, a, en, de}; }

// The cases build on one another: a, s and b are changed in place, and make takes its activity by
// value, so a pushed case keeps the state of that moment. Moving or dropping an assignment can
// change the later cases that share the variable.
std::vector<StatusCase> statusCases() {
    std::vector<StatusCase> out;
    auto a = activity(true, true);
    a.syncPhase = CloudSyncPhase::pulling;
    // Listing goes before the phase name: with this flag the pulling phase reads as listing remote
    // files, and once it is cleared the same phase reads as pull.
    a.syncPullListingRemote = true;
    a.backupPhase = BackupPhase::encrypting;
    out.push_back(make("bothListing", a, "Sync 12% · Listing remote files… · Backup 45% · encrypt",
                       "Sync 12 % · Remote-Dateien werden geladen… · Backup 45 % · Verschl."));
    a.syncPullListingRemote = false;
    out.push_back(make("bothPulling", a, "Sync 12% · pull · Backup 45% · encrypt",
                       "Sync 12 % · Laden · Backup 45 % · Verschl."));
    a.syncPlanReady = true;
    a.syncPlanIndexOnly = true;
    a.backupPhase = BackupPhase::finalizing;
    out.push_back(make("bothIndexOnly", a, "Sync 12% · index · Backup 45% · finish",
                       "Sync 12 % · Index · Backup 45 % · Aufräumen"));
    a.syncPlanIndexOnly = false;
    // With the index-only flag off, a ready plan shows its counts in place of the phase, so 3 and
    // 1 read as ↓3 ↑1 although the phase is still pulling.
    a.syncPlanPull = 3;
    a.syncPlanPush = 1;
    a.backupPhase = BackupPhase::writing;
    out.push_back(make("bothPlanned", a, "Sync 12% · ↓3 ↑1 · Backup 45% · save", "Sync 12 % · ↓3 ↑1 · Backup 45 % · Speichern"));

    auto s = activity(true, false);
    s.syncProgressPercent = 40;
    s.syncPhase = CloudSyncPhase::encrypting;
    out.push_back(make("syncPhase", s, "Auto-sync 40% · encrypt", "Auto-Sync 40 % · Verschl."));
    s.syncPhase = CloudSyncPhase::finalizing;
    out.push_back(make("syncFinalizing", s, "Auto-sync 40% · index", "Auto-Sync 40 % · Index"));
    s.syncPhase = CloudSyncPhase::planning;
    out.push_back(make("syncPlanning", s, "Auto-sync 40% · plan", "Auto-Sync 40 % · Plan"));
    s.syncPhase = CloudSyncPhase::collecting;
    out.push_back(make("syncCollecting", s, "Auto-sync 40% · pack", "Auto-Sync 40 % · Packen"));
    s.syncPhase = CloudSyncPhase::pushing;
    out.push_back(make("syncPushing", s, "Auto-sync 40% · push", "Auto-Sync 40 % · Hochladen"));
    s.syncPlanReady = true;
    s.syncPlanIndexOnly = true;
    // The 5 must not show up: an index-only plan is named as such before its counts are looked at.
    s.syncPlanPull = 5;
    out.push_back(make("syncIndexOnly", s, "Auto-sync 40% · index only", "Auto-Sync 40 % · nur Index"));
    s.syncPlanIndexOnly = false;
    s.syncPlanPull = 3;
    s.syncPlanPush = 1;
    out.push_back(make("syncPlanned", s, "Auto-sync 40% · ↓3 ↑1", "Auto-Sync 40 % · ↓3 ↑1"));
    // A ready plan with nothing in it prints ↓0 ↑0 and does not fall back to the phase, which is
    // still pushing.
    s.syncPlanPull = 0;
    s.syncPlanPush = 0;
    out.push_back(make("syncNothingPlanned", s, "Auto-sync 40% · ↓0 ↑0", "Auto-Sync 40 % · ↓0 ↑0"));

    auto b = activity(false, true);
    b.backupPhase = BackupPhase::collecting;
    out.push_back(make("backupOnly", b, "Auto-backup 45% · pack", "Auto-Backup 45 % · Packen"));
    out.push_back(make("idle", BackgroundTaskActivity{}, "", ""));
    return out;
}

class StatusTextTest : public ::testing::TestWithParam<StatusCase> {
protected:
    // The test body ends in German, and the static textFor reads a language shared by the whole
    // process, so tests run later would get German texts without this.
    void TearDown() override { AppTranslations::apply("en"); }
};

TEST_P(StatusTextTest, ReadsTheStateInBothLanguages) {
    EXPECT_EQ(BackgroundTaskStatusLabel::textFor(GetParam().activity), QString::fromUtf8(GetParam().english));
    AppTranslations::apply("de");
    EXPECT_EQ(BackgroundTaskStatusLabel::textFor(GetParam().activity), QString::fromUtf8(GetParam().german));
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Status, StatusTextTest, ::testing::ValuesIn(statusCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class StatusLabelTest : public HomeDataTest {
protected:
    void SetUp() override {
        // The base has to run first: it puts the overrides into the container, and the reads below
        // already resolve against them.
        HomeDataTest::SetUp();
        m_activity = m_container.read(backgroundTaskActivityProvider);
        m_session = m_container.read(backgroundSyncSessionProvider);
    }
    // Delivers the change at once, so a test can look at the label on its next line without
    // turning the event loop.
    void set(const BackgroundTaskActivity& a) {
        m_activity->setState(a);
        m_container.flushListeners();
    }
    // The click hands nothing back, so the dialog is looked for among the children of the label's
    // window. Only a visible one counts, since a dialog dismissed earlier may still be a child.
    // Gives null if none shows up within waitUntil's five seconds, which callers have to check.
    SyncCancelDialog* openDialog(BackgroundTaskStatusLabel& label) {
        QTest::mouseClick(label.button(), Qt::LeftButton);
        SyncCancelDialog* d = nullptr;
        waitUntil([&] {
            for (auto* x : label.window()->findChildren<SyncCancelDialog*>())
                if (x->isVisible()) d = x;
            return d != nullptr;
        });
        return d;
    }
    std::shared_ptr<BackgroundTaskActivityNotifier> m_activity;
    std::shared_ptr<BackgroundSyncSessionNotifier> m_session;
};

TEST_F(StatusLabelTest, HiddenWhenIdlePlainForABackupAndAButtonOnlyWhileSyncing) {
    QWidget host;
    auto* label = new BackgroundTaskStatusLabel(m_container, true, Qt::AlignRight, &host);
    host.show();
    EXPECT_FALSE(label->isVisible());
    set(activity(false, true));
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(label->isTappable());
    // No phase was set here; a default backup phase reads pack, like the collecting phase in the
    // table.
    EXPECT_EQ(label->text(), "Auto-backup 45% · pack");
    set(activity(true, true));
    ASSERT_TRUE(label->isTappable());
    EXPECT_EQ(label->button()->accessibleName(), "Cancel sync?");
    set(BackgroundTaskActivity{});
    EXPECT_FALSE(label->isVisible());
}

TEST_F(StatusLabelTest, FoldOfPlannedEntriesOnlyWithAReadyPlanThatListsSome) {
    auto a = activity(true, false);
    SyncCancelDialog notReady(a, nullptr);
    EXPECT_FALSE(notReady.foldButton());
    a.syncPlanReady = true;
    SyncCancelDialog empty(a, nullptr);
    EXPECT_FALSE(empty.foldButton());
    // The last field tells whether the first one is a real title. With false the line reads as a
    // remote entry of unknown title, followed by the shortened id.
    a.syncPlanPushEntries = {{"Groceries", "abcdef0123456789", true}, {"abcdef01…", "abcdef0123456789ff", false}};
    SyncCancelDialog uploads(a, nullptr);
    ASSERT_TRUE(uploads.foldButton());
    EXPECT_FALSE(uploads.isUnfolded());
    // Folded, the dialog reports no lines at all; the click then gives a heading with the count,
    // followed by a line for each entry.
    EXPECT_TRUE(uploads.plannedLines().isEmpty());
    uploads.foldButton()->click();
    EXPECT_EQ(uploads.plannedLines(),
              (QStringList{"Upload (2)", "Groceries", QString::fromUtf8("Remote entry (title unknown) · abcdef01…")}));
}

TEST_F(StatusLabelTest, StopSyncCancelsTheSessionAndClearsTheSyncPartWhileDismissingChangesNothing) {
    auto session = std::make_shared<CloudSyncSessionController>();
    m_session->setState(session);
    QWidget host;
    host.resize(400, 100);
    auto* label = new BackgroundTaskStatusLabel(m_container, false, Qt::AlignRight, &host);
    host.show();
    auto a = activity(true, true);
    a.syncPlanReady = true;
    a.syncPlanPull = 2;
    set(a);

    SyncCancelDialog* d = openDialog(*label);
    ASSERT_TRUE(d);
    d->reject(); // a tap outside the buttons
    // Gives a stop set off by mistake the time to arrive before the checks look for it.
    pumpEvents(20);
    EXPECT_FALSE(session->isCancelled());
    EXPECT_TRUE(m_activity->state().autoSyncRunning);

    d = openDialog(*label);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->confirmButton()->text(), "Stop sync");
    d->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return session->isCancelled(); }));
    EXPECT_FALSE(m_activity->state().autoSyncRunning);
    EXPECT_EQ(m_activity->state().syncPlanPull, 0);
    EXPECT_TRUE(m_activity->state().autoBackupRunning) << "the backup part stays";
    // The state was changed by the stop itself and not through set, so the label hears of it only
    // after this flush.
    m_container.flushListeners();
    EXPECT_EQ(label->text(), "Auto-backup 45% · pack");

    // Without a session any more, stopping still clears the sync part.
    m_session->setState(nullptr);
    set(activity(true, false));
    m_container.read(syncAutoRunnerProvider)->cancelActiveAutoSync();
    EXPECT_FALSE(m_activity->state().autoSyncRunning);
}

TEST_F(StatusLabelTest, SidebarShowsTheDenseLabelAndTheNarrowLayoutTheFloatingOne) {
    set(activity(true, false));
    HomeScreen screen(m_container);
    screen.resize(1200, 800);
    screen.show();
    pumpEvents(0);
    auto labels = screen.findChildren<BackgroundTaskStatusLabel*>();
    BackgroundTaskStatusLabel* dense = nullptr;
    BackgroundTaskStatusLabel* floating = nullptr;
    // Sorted by what each label says of itself, so the order in which findChildren returns them
    // does not matter.
    for (auto* l : labels) (l->isDense() ? dense : floating) = l;
    ASSERT_TRUE(dense && floating);
    EXPECT_TRUE(dense->isVisible());
    EXPECT_FALSE(floating->isVisible());
    screen.resize(800, 700);
    pumpEvents(0);
    EXPECT_FALSE(dense->isVisible());
    EXPECT_TRUE(floating->isVisible());
    // The narrow layout's bottom bar is 64 high, so on a screen 700 high the floating label has to
    // end at 636 or above.
    EXPECT_LE(floating->geometry().bottom(), screen.height() - 64);
}

} // namespace
