/*
 * Checks the runner of the automatic backups: when a run is due, what it leaves in the folder,
 * registry, preferences and log, and how it meets denied folders, other failures and old files.
 * Tests set the preferences, move the library's clock by hand and call tick, which decides by
 * itself whether to run. Two of them pass in their own export function to force errors. The log
 * buffer is shared by the whole process, so the fixture clears it before each test.
 */
#include "backup_library_fixture.h"

#include "core/debug/app_log_buffer.h"
#include "core/di/notifier.h"
#include "core/tasks/background_task_activity.h"
#include "features/backup/data/backup_auto_runner.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "core/backup/tarvo_file_codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace velkaris::test {
namespace {

const QString kPass = QStringLiteral("correct horse");

QStringList runnerLogLines() {
    QStringList out;
    for (const auto& e : AppLogBuffer::instance().entries())
        if (e.tag == QStringLiteral("BackupAutoRunner"))
            out << e.line;
    return out;
}

struct BackupAutoRunnerTest : ::testing::Test {
    // Has to stay before folder, whose initial value is a path inside the library's directory.
    BackupLibrary lib;
    QString folder = lib.dir.file("exports");

    BackupAutoRunnerTest() { AppLogBuffer::instance().clear(); }

    BackupPreferences& prefs() { return *lib.container.read(backupPreferencesProvider); }
    // A run needs an interval, a password and a folder. The flags leave out one of the last two,
    // so a test can show that each is required.
    void configure(bool password = true, bool exportFolder = true) {
        prefs().setAutoInterval(PeriodicInterval::days1);
        if (password)
            syncWait(lib.container.read(backupPasswordStorageProvider)->writePassword(kPass));
        if (exportFolder)
            prefs().setLastExportDirectory(folder);
    }
    // A folder that does not exist gives an empty list, so finding no files also covers a run that
    // never created it.
    QStringList autoFiles(const QString& dir) {
        return QDir(dir).entryList({BackupAutoRunner::kFilePrefix + "*"}, QDir::Files, QDir::Name);
    }
    // Events are processed after the tick so that anything it queued has been delivered before the
    // checks.
    void tick(BackupAutoRunner& runner) {
        syncWait(runner.tick());
        QCoreApplication::processEvents();
    }
};

TEST_F(BackupAutoRunnerTest, aDailyBackupIsDueAfterExactlyOneDayAndIsWrittenRegisteredAndRecorded) {
    lib.add("a note", {"WORK"});
    configure();
    const Instant lastRun = lib.clock->now();
    prefs().setLastAutoRun(lastRun);
    BackupAutoRunner runner(&lib.container);

    // 86,340 seconds, one minute short of the 86,400 of a whole day.
    lib.clock->advanceMillis((24 * 3600 - 60) * 1000LL); // 23 h 59 min
    tick(runner);
    EXPECT_TRUE(autoFiles(folder).isEmpty());
    // A tick that is not due must leave the stored time alone; moving it would push the next run
    // away with every tick.
    EXPECT_EQ(prefs().lastAutoRun(), lastRun);

    // Reaches the day exactly, so the comparison has to count equality as due.
    lib.clock->advanceMillis(60 * 1000LL); // 24 h
    const Instant now = lib.clock->now();
    tick(runner);
    // The name carries the local time of the run down to the minute. The clock stands still during
    // the tick, so the time read before it is the time of the run.
    const QString name = BackupAutoRunner::kFilePrefix +
                         now.toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")) + ".tarvo";
    EXPECT_EQ(autoFiles(folder), QStringList{name});
    const QString path = QDir(folder).filePath(name);
    EXPECT_EQ(lib.container.read(backupRegistryProvider)->paths(), QStringList{path});
    EXPECT_EQ(prefs().lastAutoRun(), now);
    EXPECT_EQ(prefs().lastSuccessfulBackupAt(), now);
    EXPECT_FALSE(lib.container.read(backgroundTaskActivityProvider)->state().autoBackupRunning);
    EXPECT_FALSE(runner.isRunning());
    // One line for the start and one for the end; the tick that was not due wrote none.
    EXPECT_EQ(runnerLogLines().size(), 2);
    EXPECT_TRUE(runnerLogLines().last().endsWith("Auto backup finished: " + path));

    // The restore reads what the run wrote.
    const auto preview = syncWait(lib.service().loadImportPreviewFromPath(kPass, path));
    EXPECT_EQ(preview.entryCounts().total(), 1);
}

TEST_F(BackupAutoRunnerTest, withoutARememberedPasswordOrAFolderTicksNeverRunNorStoreARunTime) {
    // First a folder without a password, then a password without a folder.
    for (const auto& [password, exportFolder] :
         std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}) {
        // Each case needs its own library, or the settings of the first would complete those of
        // the second.
        BackupLibrary fresh;
        fresh.add("a note");
        auto p = fresh.container.read(backupPreferencesProvider);
        p->setAutoInterval(PeriodicInterval::hours1);
        if (password)
            syncWait(fresh.container.read(backupPasswordStorageProvider)->writePassword(kPass));
        if (exportFolder)
            p->setLastExportDirectory(folder);
        BackupAutoRunner runner(&fresh.container);
        tick(runner);
        // Two hours against an interval of one: time passing does not make up for the missing
        // setting.
        fresh.clock->advanceMillis(7200 * 1000LL);
        tick(runner);
        // With no time stored, the first tick after the setup is complete can run at once instead
        // of waiting out an interval.
        EXPECT_EQ(p->lastAutoRun(), std::nullopt) << password << exportFolder;
        EXPECT_TRUE(autoFiles(folder).isEmpty());
    }
    // An interval of none never runs either.
    configure();
    // Password and folder are both set here, so only the interval can hold the run back.
    prefs().setAutoInterval(PeriodicInterval::none);
    BackupAutoRunner runner(&lib.container);
    tick(runner);
    EXPECT_EQ(prefs().lastAutoRun(), std::nullopt);
}

TEST_F(BackupAutoRunnerTest, anEmptyLibraryEndsSilentlyAndTheNextRunWaitsAWholeInterval) {
    configure();
    BackupAutoRunner runner(&lib.container);
    const Instant now = lib.clock->now();
    // No earlier run is stored, which counts as due.
    tick(runner);
    EXPECT_TRUE(autoFiles(folder).isEmpty());
    // The run time is stored although nothing was written, while the time of the last successful
    // backup stays empty.
    EXPECT_EQ(prefs().lastAutoRun(), now);
    EXPECT_EQ(prefs().lastSuccessfulBackupAt(), std::nullopt);
    EXPECT_EQ(runnerLogLines().size(), 1);
    EXPECT_TRUE(runnerLogLines().first().endsWith("Auto backup started"));
    EXPECT_FALSE(lib.container.read(backgroundTaskActivityProvider)->state().autoBackupRunning);

    lib.add("now there is a note");
    // One hour into a daily interval: the new note has to wait for the next due run.
    lib.clock->advanceMillis(3600 * 1000LL);
    tick(runner);
    EXPECT_TRUE(autoFiles(folder).isEmpty());
}

TEST_F(BackupAutoRunnerTest, aDeniedFolderFallsBackToThePrivateFolderWhichTheSettingThenFollows) {
    lib.add("a note");
    configure();
    QStringList tried;
    // Refuses the configured folder and passes every other one on to the real export, so the
    // fallback file is really written.
    BackupAutoRunner::Exporter exporter = [&](QString directory, QString fileName, bool includeTrashed,
                                              BackupAutoRunner::ProgressCallback onProgress,
                                              QString password) -> QCoro::Task<QString> {
        tried << directory;
        // The lambda has no co_await or co_return and so is no coroutine: the exception leaves the
        // call itself, before a task exists. The runner must catch it there as well as while
        // awaiting.
        if (directory == folder)
            throw std::system_error(EACCES, std::generic_category(), "open");
        auto exporting = lib.service().exportToPath(directory, fileName, includeTrashed,
                                                    std::move(onProgress), std::move(password));
        return exporting;
    };
    BackupAutoRunner runner(&lib.container, exporter);
    tick(runner);
    const QString fallback = QDir(lib.dirs.applicationSupport()).filePath("auto-backups");
    EXPECT_EQ(tried, (QStringList{folder, fallback}));
    EXPECT_EQ(autoFiles(fallback).size(), 1);
    // The setting now names the fallback, so later runs go there directly and do not try the
    // denied folder first.
    EXPECT_EQ(prefs().lastExportDirectory(), fallback);
    const QStringList logs = runnerLogLines();
    // Start, switch and finish: the change of folder is one run, not two.
    ASSERT_EQ(logs.size(), 3);
    EXPECT_TRUE(logs[1].endsWith(
        QStringLiteral("No write access to \"%1\"; switching auto-backup to \"%2\".").arg(folder, fallback)))
        << logs[1].toStdString();
    EXPECT_EQ(lib.container.read(backupRegistryProvider)->paths().size(), 1);
}

TEST_F(BackupAutoRunnerTest, otherFailuresAndAFailingFallbackAreLoggedAndTheTickEndsNormally) {
    lib.add("a note");
    const QString fallback = QDir(lib.dirs.applicationSupport()).filePath("auto-backups");
    // The first case is an error that has nothing to do with permissions, so no other folder is
    // tried. In the second the folder is already the fallback, and trying it again would fail the
    // same way. Both therefore expect a single export.
    for (const auto& [inFallback, failure, exports] : std::vector<std::tuple<bool, std::exception_ptr, int>>{
             {false, std::make_exception_ptr(std::runtime_error("disk full")), 1},
             {true, std::make_exception_ptr(std::system_error(EACCES, std::generic_category())), 1},
         }) {
        AppLogBuffer::instance().clear();
        configure();
        // A run time at the epoch makes every pass due, whatever time the pass before has stored.
        prefs().setLastAutoRun(Instant::fromSeconds(0));
        if (inFallback)
            prefs().setLastExportDirectory(fallback);
        int calls = 0;
        // The copy named failure is needed because a structured binding could not be captured
        // directly before C++20. The body ends in a rethrow, which never returns, so no return
        // statement is needed.
        BackupAutoRunner::Exporter exporter = [&, failure = failure](QString, QString, bool,
                                                                     BackupAutoRunner::ProgressCallback,
                                                                     QString) -> QCoro::Task<QString> {
            ++calls;
            std::rethrow_exception(failure);
        };
        BackupAutoRunner runner(&lib.container, exporter);
        tick(runner);
        EXPECT_EQ(calls, exports);
        ASSERT_GE(runnerLogLines().size(), 2);
        EXPECT_TRUE(runnerLogLines()[1].contains("Auto backup failed"));
        EXPECT_FALSE(runner.isRunning());
        EXPECT_EQ(prefs().lastSuccessfulBackupAt(), std::nullopt);
    }
}

// A collection that has outgrown what a backup file can hold must not push
// the good older automatic backups out of the folder.
TEST_F(BackupAutoRunnerTest, aBackupTooLargeToReadBackKeepsTheOlderAutomaticFiles) {
    lib.add("a note that no longer fits");
    configure();
    QDir().mkpath(folder);
    // Two files are as many as pruning keeps. Had the failed run counted as a new file, the one of
    // 02-27 would be gone.
    const QStringList older{BackupAutoRunner::kFilePrefix + "2026-02-27-1000.tarvo",
                            BackupAutoRunner::kFilePrefix + "2026-02-28-1000.tarvo"};
    for (const QString& name : older) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older backup");
    }
    // The limit is static and applies to the whole process. It is put back right after the tick,
    // before the checks, where a failing ASSERT would leave the test early.
    const std::uint64_t before = TarvoFileCodec::maxPayloadBytes();
    TarvoFileCodec::setMaxPayloadBytes(64);
    BackupAutoRunner runner(&lib.container);
    tick(runner);
    TarvoFileCodec::setMaxPayloadBytes(before);
    // The exact comparison covers both sides: no older file was removed and no partial new one was
    // left under an automatic name.
    EXPECT_EQ(autoFiles(folder), older);
    EXPECT_EQ(prefs().lastSuccessfulBackupAt(), std::nullopt);
    EXPECT_TRUE(lib.container.read(backupRegistryProvider)->paths().isEmpty());
    ASSERT_GE(runnerLogLines().size(), 2);
    EXPECT_TRUE(runnerLogLines()[1].contains("Auto backup failed"));
}

TEST_F(BackupAutoRunnerTest, theActivityMovesThroughEveryPhaseAndEndsCleared) {
    lib.add("a note");
    configure();
    auto activity = lib.container.read(backgroundTaskActivityProvider);
    std::vector<int> percents;
    QObject context;
    listenTo(activity.get(), &context, [&] {
        // Recorded only while a backup is running, so the final reset to 0 does not enter the
        // list.
        if (activity->state().autoBackupRunning)
            percents.push_back(activity->state().backupProgressPercent);
    });
    BackupAutoRunner runner(&lib.container);
    tick(runner);
    // An exact match, so each phase must be announced once and in this order; a repeated notice
    // would add a value.
    EXPECT_EQ(percents, (std::vector<int>{15, 45, 75, 92}));
    EXPECT_FALSE(activity->state().autoBackupRunning);
    EXPECT_EQ(activity->state().backupProgressPercent, 0);
}

TEST(BackupAutoRunnerPrune, keepsTheTwoNewestAutomaticFilesAndEveryOtherFile) {
    TempDir dir;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1772356500);
    // Ages below belong to these names by index. By name the newest two would be 0500 and 0400; by
    // modification time they are 0200 at 1 minute and 0500 at 5 minutes, and those must stay.
    const QStringList names{
        "velkaris-backup-auto-2026-03-01-0100.tarvo", "velkaris-backup-auto-2026-03-01-0200.TARVO",
        "velkaris-backup-auto-2026-03-01-0300.tarvo", "velkaris-backup-auto-2026-03-01-0400.tarvo",
        "velkaris-backup-auto-2026-03-01-0500.tarvo", "velkaris-backup-2026-03-01.tarvo",
        "velkaris-backup-2026-02-01.tarvo",           "velkaris-backup-auto-notes.txt"};
    // Modification times: 0200 (capitals) newest, then 0500, then the rest.
    const std::vector<int> ageMinutes{50, 1, 40, 30, 5, 100, 200, 300};
    for (int i = 0; i < names.size(); ++i) {
        QFile f(dir.file(names[i]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a later flush would stamp the file again
        // Qt can set the time only on an open file, so this happens before the file goes out of
        // scope.
        ASSERT_TRUE(f.setFileTime(base.addSecs(-60 * ageMinutes[i]), QFileDevice::FileModificationTime));
    }
    // A folder whose name fits the pattern completely: pruning may count and remove only files.
    QDir().mkpath(dir.file("velkaris-backup-auto-sub.tarvo"));

    BackupAutoRunner::pruneAutoBackups(dir.path());
    // The two manual backups and the text file are older than every automatic file and still stay,
    // so age matters only among names with both the prefix and the ending, in capitals or not.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
              (QStringList{"velkaris-backup-2026-02-01.tarvo", "velkaris-backup-2026-03-01.tarvo",
                           "velkaris-backup-auto-2026-03-01-0200.TARVO",
                           "velkaris-backup-auto-2026-03-01-0500.tarvo", "velkaris-backup-auto-notes.txt"})
                  .join(' ')
                  .toStdString());
    EXPECT_TRUE(QDir(dir.file("velkaris-backup-auto-sub.tarvo")).exists());
    BackupAutoRunner::pruneAutoBackups(dir.file("missing")); // no folder: nothing happens
}

TEST(BackupAutoRunnerPermission, permissionFailuresAreToldByCodeOrText) {
    // Both permission codes count, while ENOSPC shows that a system error alone is not enough.
    // Other exceptions are judged by their text, found anywhere in the message and in any case.
    // The thrown int has neither code nor text and must come out as not denied, without escaping.
    for (const auto& [error, denied] : std::vector<std::pair<std::exception_ptr, bool>>{
             {std::make_exception_ptr(std::system_error(EACCES, std::generic_category())), true},
             {std::make_exception_ptr(std::system_error(EPERM, std::generic_category())), true},
             {std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())), false},
             {std::make_exception_ptr(std::runtime_error("Cannot write /x: Permission denied")), true},
             {std::make_exception_ptr(std::runtime_error("OPERATION NOT PERMITTED")), true},
             {std::make_exception_ptr(std::runtime_error("disk full")), false},
             {std::make_exception_ptr(42), false},
         })
        EXPECT_EQ(BackupAutoRunner::isPermissionDenied(error), denied);
}

} // namespace
} // namespace velkaris::test
