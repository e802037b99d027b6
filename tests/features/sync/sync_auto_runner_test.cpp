/*
 * Drives SyncAutoRunner ticks against in-memory Drive and iCloud transports and checks the outcome
 * through four channels: stored last-run times, the log buffer, the background status and the
 * published session. The fixture swaps the runner's collaborators into a ProviderContainer, so a
 * test scripts a condition on a double, calls tick and then reads those channels. Time has two
 * independent sources: the device clock decides whether a schedule is due, and ManualTimers
 * decides when a run reaches its limit. The log buffer, yield limits, idle scheduler and
 * interactive gate are process-wide, so the fixture resets them around each test.
 */
#include "core/debug/app_log_buffer.h"
#include "core/files/app_directories.h"
#include "core/network/network_exceptions.h"
#include "core/settings/preference_store.h"
#include "core/tasks/background_task_activity.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/backup_password_storage.h"
#include "core/backup/tarvo_format_exception.h"
#include "features/home/data/home_storage_providers.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/merge_bundle_mutex.h"
#include "features/sync/data/sync_auto_runner.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/domain/sync_exception.h"
#include "platform/icloud_document_storage.h"
#include "sync_device_fixture.h"

#include <QElapsedTimer>

namespace velkaris::test {
namespace {

using namespace std::chrono_literals;

const QString kAccount = QStringLiteral("me@example.org");
const QString kDriveFolder = QStringLiteral("drive-folder");

// Drive and iCloud whose index listing fails with a chosen error.
struct FailingDrive : InMemoryGDriveSyncTransport {
    // Null lets the listing pass through to the in-memory transport. The throw happens inside the
    // coroutine body, so the caller meets it when it awaits the task, as it would a real transport
    // error, not at the call itself.
    std::exception_ptr failure;
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) override {
        if (failure)
            std::rethrow_exception(failure);
        auto files = co_await InMemoryGDriveSyncTransport::listIndices(folderId);
        co_return files;
    }
};

// The iCloud twin of the Drive double; its listing takes no folder id, otherwise the null and
// throw rules are the same.
struct FailingICloud : InMemoryICloudSyncTransport {
    std::exception_ptr failure;
    QCoro::Task<std::vector<SyncIndexFile>> listIndices() override {
        if (failure)
            std::rethrow_exception(failure);
        auto files = co_await InMemoryICloudSyncTransport::listIndices();
        co_return files;
    }
};

// Answers the runner's question whether Drive can be used without a fresh sign-in. A set failure
// wins over usable, so a test that sets one must clear it before it expects a normal answer again.
struct ScriptedDriveAuth : GDriveAuthService {
    bool usable = true;
    std::exception_ptr failure;
    int asked = 0;
    QCoro::Task<QString> signIn() override { co_return kAccount; }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<bool> hasUsableSession() override {
        ++asked;
        if (failure)
            std::rethrow_exception(failure);
        co_return usable;
    }
};

struct ScriptedICloudStorage : ICloudDocumentStorage {
    // Three answers are possible: true, false, and nullopt for a platform that gives no answer.
    // The tests expect the last two to stop an iCloud run in the same way.
    std::optional<bool> answer = true;
    QCoro::Task<std::optional<bool>> isAvailable() override {
        std::optional<bool> a = answer;
        co_return a;
    }
};

// The remembered password, with a count of the key-store reads.
struct CountingPasswords : BackupPasswordStorage {
    std::optional<QString> stored = kSyncPassword;
    // Counts attempts, including those that find no password, so an unchanged count proves that a
    // tick ended before it reached the key store.
    int reads = 0;
    QCoro::Task<std::optional<QString>> readPassword() override {
        ++reads;
        std::optional<QString> p = stored;
        co_return p;
    }
    QCoro::Task<> writePassword(QString password) override {
        stored = password;
        co_return;
    }
    QCoro::Task<> clearPassword() override {
        stored.reset();
        co_return;
    }
};

// The runner's main lines ("[SyncAutoRunner] WRN …"), without the error
// lines under them.
QStringList runnerLines(const QString& tag = SyncAutoRunner::kLogTag) {
    // Works on whatever the buffer holds since its last clear, so a test that wants one tick's
    // lines clears the buffer just before that tick.
    QStringList out;
    // The head is cut off before the test for a leading space: a main line goes on with its level,
    // such as INF, while a line with a further space right there belongs to the error text and is
    // dropped.
    const QString head = QLatin1Char('[') + tag + QStringLiteral("] ");
    for (const auto& e : AppLogBuffer::instance().entries())
        if (e.tag == tag && !e.line.mid(head.size()).startsWith(QLatin1Char(' ')))
            out << e.line;
    return out;
}

// Matches the end of a line under any tag, so callers need not know the level or prefix in front
// of the text they look for.
bool logged(const QString& ending) {
    for (const auto& e : AppLogBuffer::instance().entries())
        if (e.line.endsWith(ending))
            return true;
    return false;
}

// Generous: a job encrypts and merges for real, and on a loaded machine that
// has taken over ten seconds where it usually takes one.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    // Measures real time, unlike the runner's manual timers, since the encryption and merging it
    // waits for take real time. The condition is asked once more after the loop, so work finished
    // by the last pump still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(2);
    return done();
}

// The cases' set-up reaches into the fixture, so its members are public.
QCoro::Task<int> waitForSignal(CompletionSignal signal) {
    // The signal comes in by value, so the coroutine frame owns its own copy and does not depend
    // on the caller's variable. The returned 0 carries no meaning; it merely fits the job type
    // run<int> expects.
    co_await signal;
    co_return 0;
}

class SyncAutoRunnerTest : public SyncGroupTest {
public:
    SyncAutoRunnerTest() {
        // The base fixture's transports are replaced before the first device is asked for, so
        // device a and the peers created later meet in the same in-memory clouds, and a failure
        // set here reaches a's sync.
        m_drive = drive = std::make_shared<FailingDrive>();
        m_icloud = icloud = std::make_shared<FailingICloud>();
        a = &device("a");
        // A copy of the process-wide limits, taken before the next line changes them; the
        // destructor writes it back so that later tests start from the old values.
        m_savedLimits = uiYieldLimits();
        uiYieldLimits().settle = 1ms;
        AppLogBuffer::instance().clear();
        // The runner gets its collaborators through the container, so the overrides go in before
        // the runner is built. prefs() reads from the same container, which is how a schedule set
        // by a test becomes visible to the runner.
        container.overrideWithValue(sharedPreferencesProvider, store);
        container.overrideWithValue<Clock>(clockProvider, a->clock);
        container.overrideWithValue(syncRepositoryProvider, a->state);
        container.overrideWithValue(syncServiceProvider, a->sync);
        container.overrideWithValue<BackupPasswordStorage>(backupPasswordStorageProvider, passwords);
        container.overrideWithValue<GDriveAuthService>(gdriveAuthServiceProvider, auth);
        container.overrideWithValue<ICloudDocumentStorage>(icloudDocumentStorageProvider, storage);
        container.overrideWithValue(appDirectoriesProvider,
                                    std::make_shared<AppDirectories>(AppDirectories::under(a->dir.path())));
        // The run limit sleeps on runnerTimers, so it passes when a test advances those timers.
        // Moving a->clock does not bring a time-out nearer, and advancing the timers does not make
        // a schedule due.
        runner = std::make_shared<SyncAutoRunner>(&container, runnerTimers.sleeper());
    }
    ~SyncAutoRunnerTest() override {
        uiYieldLimits() = m_savedLimits;
        // A test's scheduler may capture its local variables by reference, and these are gone by
        // now, so it must not stay installed.
        setIdleScheduler(nullptr);
        // A test that ends between enter and leave would keep the gate closed for the tests after
        // it, so the count is brought back to zero here.
        while (InteractiveWorkGate::activeCount() > 0)
            InteractiveWorkGate::leave();
    }

    SyncPreferences& prefs() { return *container.read(syncPreferencesProvider); }
    BackgroundTaskActivity activity() { return container.read(backgroundTaskActivityProvider)->state(); }
    // The session of the run in progress, or null between runs. Tests that need it after the run
    // must keep the returned pointer, because the runner takes the published one back.
    std::shared_ptr<CloudSyncSessionController> published() {
        return container.read(backgroundSyncSessionProvider)->state();
    }
    static void connectDrive(SyncTestDevice& d) { syncWait(d.state->setGDriveState(kAccount, kDriveFolder)); }
    static void connectICloud(SyncTestDevice& d) { syncWait(d.state->setICloudState(true)); }
    // Waits for the whole round, both media included, and then lets queued events run, so that the
    // checks after it see their effects too.
    void tick(bool force = false) {
        syncWait(runner->tick(force));
        QCoreApplication::processEvents();
    }
    // Reads the device's own database and not the sync result, so it shows what a merge has really
    // written, even while a run is still suspended.
    int countWithPrefix(SyncTestDevice& d, const QString& prefix) {
        int n = 0;
        for (const auto& e : syncWait(d.entries->getAllEntriesWithTags()))
            n += e.entry.content.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // A peer that pushes `count` new entries over Drive or iCloud, after `a`
    // has published its index there (without a peer index nothing is pushed).
    void peerPushes(const QString& name, bool overDrive, const QString& prefix, int count) {
        // Device a syncs before the peer has added anything, so it publishes its index without
        // pulling the new entries. They are still waiting in the cloud when the test's own tick
        // runs.
        SyncTestDevice& peer = device(name);
        const auto session = std::make_shared<CloudSyncSessionController>();
        if (overDrive) {
            connectDrive(*a);
            connectDrive(peer);
            syncWait(a->sync->syncGDriveNow({}, kSyncPassword, session));
        } else {
            connectICloud(*a);
            connectICloud(peer);
            syncWait(a->sync->syncICloudNow({}, kSyncPassword, session));
        }
        // Numbering starts at 1: a prefix "drive note " with count 3 gives "drive note 1" to
        // "drive note 3", which countWithPrefix later finds by the shared prefix.
        for (int i = 1; i <= count; ++i)
            peer.add(prefix + QString::number(i));
        const SyncRunResult pushed =
            overDrive ? syncWait(peer.sync->syncGDriveNow({}, kSyncPassword, session))
                      : syncWait(peer.sync->syncICloudNow({}, kSyncPassword, session));
        // The pull counts expected by the tests rest on this number. A failing assert in a helper
        // leaves the helper and not the test body, which runs on and is reported as failed.
        ASSERT_EQ(pushed.pushedEntries, count);
        // Drops the lines of these set-up syncs, so that later log checks see what the runner's
        // tick wrote.
        AppLogBuffer::instance().clear();
    }

    std::shared_ptr<FailingDrive> drive;
    std::shared_ptr<FailingICloud> icloud;
    SyncTestDevice* a = nullptr;
    ProviderContainer container;
    std::shared_ptr<PreferenceStore> store = std::make_shared<PreferenceStore>();
    std::shared_ptr<CountingPasswords> passwords = std::make_shared<CountingPasswords>();
    std::shared_ptr<ScriptedDriveAuth> auth = std::make_shared<ScriptedDriveAuth>();
    std::shared_ptr<ScriptedICloudStorage> storage = std::make_shared<ScriptedICloudStorage>();
    ManualTimers runnerTimers;
    // Holds a plain pointer to container, so it is declared after it: members are destroyed in
    // reverse order, and the runner goes first.
    std::shared_ptr<SyncAutoRunner> runner;

private:
    UiYieldLimits m_savedLimits;
};

// ---- Preferences ----

TEST_F(SyncAutoRunnerTest, preferencesReadKnownSchedulesOnlyAndSwitchOffOnlyWhatWasOn) {
    // Texts are matched exactly: "1d" is daily, but "1D" differs in case and "1w" is no known
    // schedule, so both read as none, just like an absent key.
    const std::vector<std::pair<std::optional<QString>, PeriodicInterval>> reads{
        {std::nullopt, PeriodicInterval::none},        {QStringLiteral("none"), PeriodicInterval::none},
        {QStringLiteral("1h"), PeriodicInterval::hours1}, {QStringLiteral("1d"), PeriodicInterval::days1},
        {QStringLiteral("1m"), PeriodicInterval::months1}, {QStringLiteral("1w"), PeriodicInterval::none},
        {QStringLiteral("1D"), PeriodicInterval::none}};
    for (const auto& [text, interval] : reads) {
        // Removing the key first makes the nullopt row a true absence and keeps one row's text
        // from reaching the next.
        store->remove(SyncPreferences::kIcloudAutoInterval);
        if (text)
            store->setString(SyncPreferences::kIcloudAutoInterval, *text);
        EXPECT_EQ(prefs().icloudAutoInterval(), interval) << text.value_or("(absent)").toStdString();
    }
    store->setInt(SyncPreferences::kGdriveAutoInterval, 3600);
    EXPECT_EQ(prefs().gdriveAutoInterval(), PeriodicInterval::none) << "a number is no schedule";
    prefs().setGdriveAutoInterval(PeriodicInterval::months1);
    EXPECT_EQ(store->getString(SyncPreferences::kGdriveAutoInterval), "1m");

    // Last runs keep whole milliseconds, rounded down (also before 1970).
    EXPECT_EQ(prefs().gdriveLastAutoRun(), std::nullopt);
    // 1'700'000'000'123'999 µs loses its last 999 µs and is stored as 1'700'000'000'123 ms. The
    // second value, -1'500 µs, is -1.5 ms and becomes -2; cutting towards zero would give -1.
    prefs().setGdriveLastAutoRun(Instant::fromMicros(1'700'000'000'123'999));
    prefs().setIcloudLastAutoRun(Instant::fromMicros(-1'500));
    EXPECT_EQ(store->getInt(SyncPreferences::kGdriveLastAutoRun), 1'700'000'000'123);
    EXPECT_EQ(prefs().gdriveLastAutoRun(), Instant::fromMillis(1'700'000'000'123));
    EXPECT_EQ(store->getInt(SyncPreferences::kIcloudLastAutoRun), -2);

    // Drive on, iCloud off: only the Drive key is written.
    store->clear();
    prefs().setGdriveAutoInterval(PeriodicInterval::days1);
    // The result says whether anything was switched off. The absent iCloud key already counts as
    // off, so it is not created; after the second clear nothing is on, the call returns false and
    // the store stays empty.
    EXPECT_TRUE(prefs().disableAllAutoSync());
    EXPECT_EQ(store->keys(), QStringList{SyncPreferences::kGdriveAutoInterval});
    EXPECT_EQ(store->getString(SyncPreferences::kGdriveAutoInterval), "none");
    store->clear();
    EXPECT_FALSE(prefs().disableAllAutoSync());
    EXPECT_TRUE(store->keys().isEmpty());

    // All four sync keys get a text, even the last-run keys that normally hold integers, since
    // clearAll must remove them whatever their type. The backup key belongs to another feature and
    // has to survive.
    for (const QString& key : {SyncPreferences::kGdriveAutoInterval, SyncPreferences::kGdriveLastAutoRun,
                               SyncPreferences::kIcloudAutoInterval, SyncPreferences::kIcloudLastAutoRun})
        store->setString(key, QStringLiteral("x"));
    store->setBool(QStringLiteral("backup_auto_interval"), true);
    prefs().clearAll();
    EXPECT_EQ(store->keys(), QStringList{QStringLiteral("backup_auto_interval")});
}

// ---- When a tick runs ----

struct DueCase {
    const char* name;
    PeriodicInterval interval;
    std::optional<std::int64_t> lastRunMinutesAgo; // negative: in the future
    // Forcing skips the test of elapsed time but not the switch: the last row is forced with its
    // schedule off and must not run.
    bool force;
    bool runs;
};

// The boundary is inclusive: with an hourly schedule 59 minutes are too few and 60 are enough. For
// the monthly schedule 30 days suffice. The rows share one device, so preferences and log are
// cleared before each.
TEST_F(SyncAutoRunnerTest, aTickRunsOnlyWhenTheScheduleIsDueUnlessForced) {
    connectDrive(*a);
    const std::vector<DueCase> cases{
        {"hourly, never run", PeriodicInterval::hours1, std::nullopt, false, true},
        {"hourly, 59 min ago", PeriodicInterval::hours1, 59, false, false},
        {"hourly, 60 min ago", PeriodicInterval::hours1, 60, false, true},
        {"hourly, 59 min ago, forced", PeriodicInterval::hours1, 59, true, true},
        {"hourly, clock set back", PeriodicInterval::hours1, -1, false, false},
        {"daily, 23 h 59 min ago", PeriodicInterval::days1, 24 * 60 - 1, false, false},
        {"monthly, 30 days ago", PeriodicInterval::months1, 30 * 24 * 60, false, true},
        {"off, forced", PeriodicInterval::none, std::nullopt, true, false},
    };
    for (const DueCase& c : cases) {
        store->clear();
        AppLogBuffer::instance().clear();
        prefs().setGdriveAutoInterval(c.interval);
        // Taken before the tick and compared for equality afterwards, which works because the test
        // clock moves when a test moves it and not during the tick.
        const Instant now = a->clock->now();
        // The sign is turned round: 59 minutes ago gives now - 3'540'000 ms, and -1 gives now +
        // 60'000 ms, a last run one minute in the future.
        if (c.lastRunMinutesAgo)
            prefs().setGdriveLastAutoRun(now.plusMillis(-*c.lastRunMinutesAgo * 60'000));
        // Read back through the preferences, so it is nullopt for a row without a last run, and
        // the later check covers both "unchanged" and "still absent".
        const auto lastBefore = prefs().gdriveLastAutoRun();
        const int readsBefore = passwords->reads;
        tick(c.force);
        if (c.runs) {
            EXPECT_EQ(prefs().gdriveLastAutoRun(), now) << c.name;
            EXPECT_EQ(runnerLines(), (QStringList{"[SyncAutoRunner] INF GDrive auto sync started",
                                                  "[SyncAutoRunner] INF GDrive auto sync finished: push=0 pull=0"}))
                << c.name;
        } else {
            EXPECT_EQ(prefs().gdriveLastAutoRun(), lastBefore) << c.name;
            EXPECT_TRUE(runnerLines().isEmpty()) << c.name;
            EXPECT_EQ(passwords->reads, readsBefore) << c.name << ": the key store is read only when due";
        }
    }

    // The clock set back: due one hour after the stored (future) time.
    store->clear();
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    // The stored time lies 30 minutes ahead. At future + 59 min the tick must leave it alone; at
    // future + 60 min, 90 minutes after the starting time, it runs and replaces it with the
    // current time.
    const Instant future = a->clock->now().plusMillis(30 * 60'000);
    prefs().setGdriveLastAutoRun(future);
    a->clock->set(future.plusMillis(59 * 60'000));
    tick();
    EXPECT_EQ(prefs().gdriveLastAutoRun(), future);
    a->clock->set(future.plusMillis(60 * 60'000));
    tick();
    EXPECT_EQ(prefs().gdriveLastAutoRun(), a->clock->now());
}

TEST_F(SyncAutoRunnerTest, anOpenEditorSkipsTheRoundAndTheForcedTickIsNotRepeated) {
    connectDrive(*a);
    prefs().setGdriveAutoInterval(PeriodicInterval::days1);
    // Ten minutes into a daily schedule nothing is due, so the force flag alone could start a run.
    // The plain tick after the gate opens must therefore do nothing; a run there would mean that
    // the skipped force had been remembered.
    const Instant lastRun = a->clock->now().plusMillis(-10 * 60'000);
    prefs().setGdriveLastAutoRun(lastRun);
    InteractiveWorkGate::enter();
    tick(true);
    InteractiveWorkGate::leave();
    EXPECT_FALSE(runner->isRunning());
    EXPECT_EQ(passwords->reads, 0);
    // Looks at the whole buffer and not just the runner's tag: a round skipped for the editor
    // leaves no trace at all.
    EXPECT_TRUE(AppLogBuffer::instance().entries().empty());
    tick();
    EXPECT_EQ(prefs().gdriveLastAutoRun(), lastRun);
    EXPECT_EQ(passwords->reads, 0);
}

struct QuietCase {
    const char* name;
    // Applied after the loop has restored working doubles with neither medium connected, so a case
    // connects the medium it is about and spoils one condition.
    std::function<void(SyncAutoRunnerTest&)> arrange;
    QStringList lines;
    // True where the runner gets as far as resetting the status: the leftover 33 percent then
    // reads 0. In the other cases the tick ends earlier and the 33 must still stand.
    bool statusTouched;
};

TEST_F(SyncAutoRunnerTest, missingPreconditionsEndTheTickBeforeAnyRun) {
    const std::vector<QuietCase> cases{
        {"Drive not connected", [](SyncAutoRunnerTest&) {}, {}, false},
        {"no remembered password",
         [](SyncAutoRunnerTest& t) {
             connectDrive(*t.a);
             t.passwords->stored.reset();
         },
         {},
         false},
        {"empty remembered password",
         [](SyncAutoRunnerTest& t) {
             connectDrive(*t.a);
             t.passwords->stored = QString();
         },
         {},
         false},
        {"no usable Drive session",
         [](SyncAutoRunnerTest& t) {
             connectDrive(*t.a);
             t.auth->usable = false;
         },
         {"[SyncAutoRunner] INF GDrive auto sync skipped: no session"},
         true},
        {"iCloud unavailable",
         [](SyncAutoRunnerTest& t) {
             connectICloud(*t.a);
             t.storage->answer = false;
         },
         {},
         false},
        {"iCloud gives no answer",
         [](SyncAutoRunnerTest& t) {
             connectICloud(*t.a);
             t.storage->answer = std::nullopt;
         },
         {},
         false},
    };
    for (const QuietCase& c : cases) {
        // Earlier cases leave a medium connected, so both are disconnected first; otherwise a
        // leftover Drive connection could start a run in an iCloud case.
        syncWait(a->state->clearGDriveState());
        syncWait(a->state->clearICloudState());
        passwords->stored = kSyncPassword;
        auth->usable = true;
        storage->answer = true;
        prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
        prefs().setIcloudAutoInterval(PeriodicInterval::hours1);
        c.arrange(*this);
        // A leftover figure shows whether the tick cleared the status.
        BackgroundTaskActivityChanges leftover;
        leftover.syncProgressPercent = 33;
        const auto notifier = container.read(backgroundTaskActivityProvider);
        // The state is changed by a copy in which just the percentage is replaced, so the other
        // status fields keep their values.
        notifier->setState(notifier->state().copyWith(leftover));
        AppLogBuffer::instance().clear();
        // Forced, so that elapsed time cannot be what stops the tick: the broken condition has to
        // do it.
        tick(true);
        EXPECT_EQ(runnerLines(), c.lines) << c.name;
        EXPECT_EQ(prefs().gdriveLastAutoRun(), std::nullopt) << c.name;
        EXPECT_EQ(prefs().icloudLastAutoRun(), std::nullopt) << c.name;
        EXPECT_EQ(activity().syncProgressPercent, c.statusTouched ? 0 : 33) << c.name;
        // Together with the absent last-run times this shows that no sync job was started for
        // either medium.
        EXPECT_FALSE(logged("start gdrive-sync") || logged("start icloud-sync")) << c.name;
    }
}

// ---- Runs ----

TEST_F(SyncAutoRunnerTest, aQuietRunRecordsTheTickTimeAndOnlyDriveSaysSo) {
    connectDrive(*a);
    connectICloud(*a);
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    prefs().setIcloudAutoInterval(PeriodicInterval::days1);
    // Reading the provider brings it into existence in the container. A reload would discard it,
    // so exists() later tells whether the runner touched the home views.
    container.read(databaseFileSizeProvider);
    std::vector<std::shared_ptr<CloudSyncSessionController>> sessions;
    const auto sessionNotifier = container.read(backgroundSyncSessionProvider);
    // Owns the connection below. It is declared after the vector and so destroyed before it, which
    // ends the connection while the vector is still there to be written to.
    QObject context;
    QObject::connect(sessionNotifier.get(), &NotifierBase::changed, &context,
                     [&] { sessions.push_back(sessionNotifier->state()); });
    // The tick starts at once and takes the time for Drive before it first suspends, so the 90
    // seconds added while it is under way do not count for Drive. iCloud takes its time when its
    // turn comes, after the advance, and gets the later value.
    const Instant tickTime = a->clock->now();
    // The run's own time passes; the tick's time is what counts.
    auto round = runner->tick();
    a->clock->advanceMillis(90'000);
    syncWait(std::move(round));
    QCoreApplication::processEvents();

    EXPECT_EQ(prefs().gdriveLastAutoRun(), tickTime);
    EXPECT_EQ(prefs().icloudLastAutoRun(), a->clock->now()) << "iCloud's tick came later";
    EXPECT_EQ(runnerLines(), (QStringList{"[SyncAutoRunner] INF GDrive auto sync started",
                                          "[SyncAutoRunner] INF GDrive auto sync finished: push=0 pull=0",
                                          "[SyncAutoRunner] INF iCloud auto sync started"}));
    // With nothing pushed or pulled iCloud leaves out its summary line, whereas Drive reports
    // push=0 pull=0.
    EXPECT_TRUE(runnerLines(QStringLiteral("iCloud")).filter("Auto sync:").isEmpty());
    EXPECT_TRUE(logged("start gdrive-sync") && logged("start icloud-sync"));
    EXPECT_TRUE(container.exists(databaseFileSizeProvider)) << "nothing changed: the home views stay";
    // Each run published its own session and took it back cancelled.
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_TRUE(sessions[0] && sessions[2] && sessions[0] != sessions[2]);
    EXPECT_TRUE(!sessions[1] && !sessions[3]);
    EXPECT_TRUE(sessions[0]->isCancelled() && sessions[2]->isCancelled());
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
    EXPECT_FALSE(runner->isRunning());
}

TEST_F(SyncAutoRunnerTest, pulledEntriesShowOnTheStatusAndReloadTheHomeViews) {
    // The two peers use different clouds, so b is visible over Drive alone and c over iCloud
    // alone. That keeps the counts of the two runs apart.
    peerPushes("b", true, QStringLiteral("drive note "), 3);
    peerPushes("c", false, QStringLiteral("icloud note "), 2);
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    prefs().setIcloudAutoInterval(PeriodicInterval::hours1);
    container.read(databaseFileSizeProvider);
    std::vector<BackgroundTaskActivity> seen;
    const auto notifier = container.read(backgroundTaskActivityProvider);
    QObject context;
    QObject::connect(notifier.get(), &NotifierBase::changed, &context, [&] { seen.push_back(notifier->state()); });
    tick();

    EXPECT_EQ(countWithPrefix(*a, "drive note "), 3);
    EXPECT_EQ(countWithPrefix(*a, "icloud note "), 2);
    EXPECT_TRUE(runnerLines().contains("[SyncAutoRunner] INF GDrive auto sync finished: push=0 pull=3"));
    // Drive runs first and brings in three entries which iCloud does not have yet, so the iCloud
    // run of the same tick pushes those 3 while it imports c's 2.
    EXPECT_EQ(runnerLines(QStringLiteral("iCloud")).filter("Auto sync:"),
              QStringList{"[iCloud] INF Auto sync: pushed 3, imported 2"});
    EXPECT_FALSE(container.exists(databaseFileSizeProvider)) << "the home views reload";

    ASSERT_FALSE(seen.empty());
    // The first change already carries the running flag, the percentage and the phase together, so
    // a viewer does not see a running sync without its progress.
    EXPECT_TRUE(seen.front().autoSyncRunning);
    EXPECT_EQ(seen.front().syncProgressPercent, 4);
    EXPECT_EQ(seen.front().syncPhase, CloudSyncPhase::planning);
    // Asking for 3 pulled entries picks out Drive's plan; iCloud's plan in the same tick has 2.
    const auto planned = std::find_if(seen.begin(), seen.end(), [](const BackgroundTaskActivity& s) {
        return s.syncPlanReady && s.syncPlanPull == 3;
    });
    ASSERT_NE(planned, seen.end()) << "the Drive plan reached the status";
    EXPECT_TRUE(planned->autoSyncRunning);
    EXPECT_EQ(planned->syncPlanPeers, 1);
    EXPECT_EQ(planned->syncPlanPullEntries.size(), 3u);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const BackgroundTaskActivity& s) {
        return s.autoSyncRunning && s.syncPhase == CloudSyncPhase::pulling;
    }));
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
}

// ---- Failures ----

struct FailureCase {
    const char* name;
    SyncAutoRunner::Medium medium;
    // Builds the exception when the case runs, not when the table is set up.
    std::function<std::exception_ptr()> failure;
    QStringList lines; // after "… auto sync started"
    // The error comes from the question about the Drive session and not from the index listing.
    // That question is asked before the started line is logged, so the expected lines lack it.
    bool fromSignIn = false;
};

// The arguments are captured by value, so the returned function can be called long after the table
// row was written. E is built from them at the call.
template <class E, class... Args> std::function<std::exception_ptr()> failing(Args... args) {
    return [=] { return std::make_exception_ptr(E(args...)); };
}

// Drive sorts errors more finely than iCloud. A SocketException is a skipped run with a warning on
// Drive but a plain failure on iCloud, and network_unavailable is a skip on Drive but a transport
// error on iCloud. A wrong password adds no line from the runner on either medium.
TEST_F(SyncAutoRunnerTest, failuresAreLoggedByKindAndTheMediumStaysDue) {
    using M = SyncAutoRunner::Medium;
    // Shared by two rows, because Drive reports a raw socket error and a sync failure with the
    // code network_unavailable in the same words.
    const QString netSkip = QStringLiteral(
        "[SyncAutoRunner] WRN GDrive auto sync skipped: DNS/network unavailable (www.googleapis.com not reachable)");
    const std::vector<FailureCase> cases{
        {"Drive: wrong password", M::gdrive, failing<TarvoFormatException>(std::string("wrong_password")), {}},
        {"Drive: sign-in", M::gdrive, failing<GDriveAuthException>(QStringLiteral("not_signed_in")),
         {"[SyncAutoRunner] INF GDrive auto sync skipped: auth error"}},
        {"Drive: sign-in while asking for the session", M::gdrive,
         failing<GDriveAuthException>(QStringLiteral("not_configured")),
         {"[SyncAutoRunner] INF GDrive auto sync skipped: auth error"}, true},
        {"Drive: transport time-out", M::gdrive, failing<SyncException>(QStringLiteral("transport_timeout")),
         {"[SyncAutoRunner] WRN GDrive auto sync timed out: transport_timeout"}},
        {"Drive: network", M::gdrive, failing<SocketException>(QStringLiteral("host not found")), {netSkip}},
        {"Drive: network, as a sync failure", M::gdrive,
         failing<SyncException>(QStringLiteral("network_unavailable")), {netSkip}},
        {"Drive: other sync failure", M::gdrive, failing<SyncException>(QStringLiteral("invalid_format")),
         {"[SyncAutoRunner] WRN GDrive auto sync transport error: invalid_format"}},
        {"Drive: anything else", M::gdrive, failing<std::runtime_error>(std::string("disk full")),
         {"[SyncAutoRunner] ERR GDrive auto sync failed"}},
        {"iCloud: wrong password", M::icloud, failing<TarvoFormatException>(std::string("bad tag")), {}},
        {"iCloud: sign-in", M::icloud, failing<GDriveAuthException>(QStringLiteral("not_signed_in")),
         {"[SyncAutoRunner] ERR iCloud auto sync failed"}},
        {"iCloud: time-out", M::icloud, failing<SyncException>(QStringLiteral("timeout")),
         {"[SyncAutoRunner] WRN iCloud auto sync timed out: timeout"}},
        {"iCloud: network as a sync failure", M::icloud,
         failing<SyncException>(QStringLiteral("network_unavailable")),
         {"[SyncAutoRunner] WRN iCloud auto sync transport error: network_unavailable"}},
        {"iCloud: pending file", M::icloud, failing<SyncException>(QStringLiteral("icloud_file_pending")),
         {"[SyncAutoRunner] WRN iCloud auto sync transport error: icloud_file_pending"}},
        {"iCloud: network", M::icloud, failing<SocketException>(QStringLiteral("host not found")),
         {"[SyncAutoRunner] ERR iCloud auto sync failed"}},
        {"iCloud: anything else", M::icloud, failing<std::runtime_error>(std::string("disk full")),
         {"[SyncAutoRunner] ERR iCloud auto sync failed"}},
    };
    connectDrive(*a);
    connectICloud(*a);
    for (const FailureCase& c : cases) {
        const bool onDrive = c.medium == M::gdrive;
        // Each case ends with a successful run that records its time; without clearing it, the
        // next case on that medium would not be due.
        store->clear();
        // The other medium is switched off although it stays connected, so its lines cannot mix
        // with the expected ones.
        prefs().setGdriveAutoInterval(onDrive ? PeriodicInterval::hours1 : PeriodicInterval::none);
        prefs().setIcloudAutoInterval(onDrive ? PeriodicInterval::none : PeriodicInterval::hours1);
        // All three are reset and then one is set: the conditional expression below yields the
        // chosen member itself, so the assignment writes straight into it.
        drive->failure = nullptr;
        icloud->failure = nullptr;
        auth->failure = nullptr;
        (c.fromSignIn ? auth->failure : onDrive ? drive->failure : icloud->failure) = c.failure();
        AppLogBuffer::instance().clear();
        tick();
        QStringList expected = c.lines;
        if (!c.fromSignIn)
            expected.prepend(onDrive ? "[SyncAutoRunner] INF GDrive auto sync started"
                                     : "[SyncAutoRunner] INF iCloud auto sync started");
        EXPECT_EQ(runnerLines(), expected) << c.name;
        // No last run is recorded after a failure. This is what lets the tick one minute later run
        // although the schedule is hourly.
        EXPECT_EQ(onDrive ? prefs().gdriveLastAutoRun() : prefs().icloudLastAutoRun(), std::nullopt) << c.name;
        EXPECT_EQ(activity(), BackgroundTaskActivity{}) << c.name;
        EXPECT_EQ(published(), nullptr) << c.name;

        // The next minute's tick finds the medium still due.
        drive->failure = nullptr;
        icloud->failure = nullptr;
        auth->failure = nullptr;
        a->clock->advanceMillis(60'000);
        tick();
        EXPECT_EQ(onDrive ? prefs().gdriveLastAutoRun() : prefs().icloudLastAutoRun(), a->clock->now())
            << c.name;
    }
}

// ---- Cancel and time-out ----

TEST_F(SyncAutoRunnerTest, cancelFromTheStatusClearsItAtOnceAndTheRunEndsCancelled) {
    // Nothing running: only the status is cleared.
    BackgroundTaskActivityChanges shown;
    // Fakes a status left on display without a session behind it. Cancelling then has nothing to
    // stop and writes no log line, but must still empty the status.
    shown.autoSyncRunning = true;
    shown.syncProgressPercent = 40;
    const auto notifier = container.read(backgroundTaskActivityProvider);
    notifier->setState(notifier->state().copyWith(shown));
    runner->cancelActiveAutoSync();
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
    EXPECT_TRUE(runnerLines().isEmpty());

    connectDrive(*a);
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    // Holds the run inside its index listing until stallRelease completes, which gives the test a
    // fixed point at which to cancel.
    drive->stallIndexListing = true;
    auto round = runner->tick();
    // Waits for both, since the cancel needs the published session to stop the run, and a status
    // already shown to prove that it is cleared.
    ASSERT_TRUE(waitUntil([&] { return published() && activity().autoSyncRunning; }));
    // Kept here because the runner withdraws the published session when the run ends.
    const auto session = published();
    runner->cancelActiveAutoSync();
    EXPECT_TRUE(session->isCancelled());
    EXPECT_FALSE(activity().autoSyncRunning) << "cleared at once, before the run has ended";
    // Returns while the listing is still stalled, so a cancelled run does not wait for the
    // transport to answer.
    syncWait(std::move(round));
    QCoreApplication::processEvents();
    EXPECT_EQ(runnerLines(), (QStringList{"[SyncAutoRunner] INF GDrive auto sync started",
                                          "[SyncAutoRunner] INF Auto sync cancel requested",
                                          "[SyncAutoRunner] INF GDrive auto sync cancelled"}));
    // A cancelled run is not recorded, so the medium stays due for a later tick.
    EXPECT_EQ(prefs().gdriveLastAutoRun(), std::nullopt);
    EXPECT_EQ(published(), nullptr);
    EXPECT_EQ(activity(), BackgroundTaskActivity{});

    // The stalled listing ends later; nothing of it reaches the status.
    drive->stallRelease.complete();
    pumpEvents(50);
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
}

TEST_F(SyncAutoRunnerTest, aRunPastTwentyFiveMinutesOfItsJobEndsTimedOut) {
    connectDrive(*a);
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    // Another job holds the lock: the limit starts with the sync's own job.
    const auto lock = container.read(backgroundTaskLockProvider);
    // Can be const and copied into the lambda because the copies share one state: completing this
    // one wakes the coroutine that holds another.
    const CompletionSignal otherJobDone;
    std::function<QCoro::Task<int>()> other = [otherJobDone] { return waitForSignal(otherJobDone); };
    // Takes the lock before the tick starts, so the sync job has to queue behind it.
    auto holding = lock->run<int>(QStringLiteral("auto-backup"), std::move(other));
    drive->stallIndexListing = true;
    auto round = runner->tick();
    pumpEvents(20);
    // A full limit passes while the sync is still waiting for the lock. If the waiting time
    // counted, the run would already have timed out here and the status below would not show it
    // running.
    runnerTimers.advance(SyncAutoRunner::kRunLimit);
    otherJobDone.complete();
    syncWait(std::move(holding));
    ASSERT_TRUE(waitUntil([&] { return activity().autoSyncRunning; }));

    // Brings the job to one millisecond short of its limit, where it must still run; the next
    // single millisecond ends it. The two steps pin the limit to the exact value.
    runnerTimers.advance(SyncAutoRunner::kRunLimit - 1ms);
    pumpEvents(20);
    EXPECT_TRUE(runner->isRunning());
    runnerTimers.advance(1ms);
    syncWait(std::move(round));
    QCoreApplication::processEvents();
    // The time-out leaves two warnings: one when the limit is reached, and one when the run ends
    // with the sync failure code timeout.
    EXPECT_EQ(runnerLines(), (QStringList{"[SyncAutoRunner] INF GDrive auto sync started",
                                          "[SyncAutoRunner] WRN GDrive auto sync timed out after 25 min",
                                          "[SyncAutoRunner] WRN GDrive auto sync timed out: timeout"}));
    EXPECT_EQ(prefs().gdriveLastAutoRun(), std::nullopt);
    EXPECT_EQ(published(), nullptr);
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
    EXPECT_EQ(lock->holder(), std::nullopt) << "the lock is free while the old run winds down";

    // Stalling is switched off before the held listing is released, so a further listing would not
    // get stuck. What the old run still does must not show on the status.
    drive->stallIndexListing = false;
    drive->stallRelease.complete();
    pumpEvents(50);
    EXPECT_EQ(activity(), BackgroundTaskActivity{});
}

// After a time-out the lock goes to the next job at once, while the old run's
// merge may still be between two of its pauses. The old merge stops at its
// next pause, and the next job's merge waits on the merge lock until it has:
// the two never write side by side.
TEST_F(SyncAutoRunnerTest, aJobAfterATimeOutNeverMergesBesideTheOldRun) {
    // Forty entries make the Drive merge long enough to pause before it is done, which the check
    // for fewer than 40 merged entries confirms below.
    peerPushes("b", true, QStringLiteral("drive note "), 40);
    peerPushes("c", false, QStringLiteral("icloud note "), 4);
    prefs().setGdriveAutoInterval(PeriodicInterval::hours1);
    prefs().setIcloudAutoInterval(PeriodicInterval::hours1);
    // Idle slots arrive at once, except one the test holds back: the old
    // merge's next pause.
    uiYieldLimits().idleWait = 60s;
    // Stays false until the merge lock is taken, so that pauses in the earlier stages of the run
    // are let through.
    bool holdNext = false;
    std::function<void()> held;
    setIdleScheduler([&](std::function<void()> fn) {
        // The first callback after holdNext is set is kept. held is not emptied afterwards, so
        // later callbacks, the iCloud merge's among them, go straight through even while the old
        // merge is parked.
        if (holdNext && !held) {
            held = std::move(fn);
            return;
        }
        // Posted to the event loop and not called directly, so the code that asked for the slot
        // returns before it is resumed.
        QTimer::singleShot(0, qApp, std::move(fn));
    });

    auto round = runner->tick();
    ASSERT_TRUE(waitUntil([] { return MergeBundleMutex::instance().isLocked(); }));
    holdNext = true;
    ASSERT_TRUE(waitUntil([&] { return bool(held); })) << "the Drive merge reached a pause";
    // Taken while the merge is parked at its pause. The count must be the same after the old merge
    // is let go, or it wrote on after its time-out.
    const int mergedBeforeTimeOut = countWithPrefix(*a, "drive note ");
    EXPECT_LT(mergedBeforeTimeOut, 40);

    // Ends the Drive run for the runner, though its merge is still parked and keeps the merge
    // lock. The task lock is free at this point, so the iCloud job can start and get as far as its
    // own merge.
    runnerTimers.advance(SyncAutoRunner::kRunLimit);
    ASSERT_TRUE(waitUntil([] { return MergeBundleMutex::instance().waiting() == 1; }))
        << "the iCloud job has reached its merge";
    EXPECT_TRUE(logged("GDrive auto sync timed out after 25 min"));
    EXPECT_TRUE(logged("start icloud-sync"));
    EXPECT_EQ(countWithPrefix(*a, "icloud note "), 0) << "the new merge waits for the old one";

    // Resumes the old merge, which finds its run ended, stops and gives up the merge lock; the
    // waiting iCloud merge can then go on.
    held();
    // The round covers both media, so it ends after the iCloud run has finished.
    syncWait(std::move(round));
    EXPECT_EQ(countWithPrefix(*a, "drive note "), mergedBeforeTimeOut) << "the old merge stopped at that pause";
    EXPECT_EQ(countWithPrefix(*a, "icloud note "), 4);
    // Drive timed out and stays due, while iCloud finished in the same round and is recorded: one
    // medium's failure does not cost the other its run.
    EXPECT_EQ(prefs().gdriveLastAutoRun(), std::nullopt);
    EXPECT_EQ(prefs().icloudLastAutoRun(), a->clock->now());
    EXPECT_FALSE(MergeBundleMutex::instance().isLocked());
}

} // namespace
} // namespace velkaris::test

