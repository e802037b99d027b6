#include "../backup/backup_library_fixture.h"

#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/domain/sync_exception.h"
#include "features/sync/presentation/cloud_sync_progress_dialog.h"
#include "features/sync/presentation/cloud_sync_timeline.h"
#include "features/sync/presentation/sync_screen.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/process_timeline.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

template <class T> T* visibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

QString notice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

// One installation with its sync screen, opened through the router.
struct Installation {
    BackupLibrary lib;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    SyncScreen* screen = nullptr;

    SyncScreen* open() {
        router = lib.container.read(appRouterProvider);
        router->attach(view.get());
        router->go("/settings/backup-analyze");
        router->push("/settings/sync");
        view->resize(900, 700);
        view->show();
        screen = view->findChild<SyncScreen*>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitFor([&] { return screen->loadCount() >= 1; }));
        return screen;
    }
    void type(const QString& password) {
        screen->passwordField()->clear();
        QTest::keyClicks(screen->passwordField(), password);
    }
    void chooseFolder(const QString& path) {
        lib.dialogs->folderAnswer = path;
        QTest::mouseClick(screen->chooseFolderButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return screen->folderLabel()->text() == path; }));
    }
    // Presses "Sync now" and waits for the notice.
    QString syncNow() {
        AppSnackBar::hideCurrent();
        QTest::mouseClick(screen->syncFolderButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !screen->isBusy() && !notice().isEmpty(); }));
        return notice();
    }
    QStringList contents() {
        QStringList out;
        for (const auto& e : syncWait(lib.entries().getAllEntriesWithTags()))
            if (!e.entry.content.startsWith(QLatin1Char('{'))) // the hidden topics entry
                out << e.entry.content;
        out.sort();
        return out;
    }
};

class SyncScreenTest : public ::testing::Test {
protected:
    void SetUp() override { AppSnackBar::hideCurrent(); }
    void TearDown() override { AppSnackBar::hideCurrent(); }
    TempDir shared;
};

TEST_F(SyncScreenTest, folderSyncAsksForThePasswordFirstAndThenForAFolder) {
    Installation a;
    a.open();
    EXPECT_EQ(a.screen->lastPushLabel()->text(), "Last push: Never");
    EXPECT_TRUE(a.screen->lastActivity()->isVisible());
    EXPECT_EQ(a.syncNow(), "Enter the sync password.");
    a.type("secret words");
    EXPECT_EQ(a.syncNow(), "Choose a sync folder first.");
    EXPECT_FALSE(a.screen->isBusy());
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
    // A cancelled folder choice changes nothing.
    a.lib.dialogs->folderAnswer.reset();
    QTest::mouseClick(a.screen->chooseFolderButton(), Qt::LeftButton);
    pumpEvents(50);
    EXPECT_EQ(a.screen->folderLabel()->text(), "No folder selected");
    EXPECT_FALSE(syncWait(a.lib.container.read(syncRepositoryProvider)->getOrCreateState()).syncFolderPath);
}

TEST_F(SyncScreenTest, twoInstallationsSeeEachOthersEntriesAfterSyncNowOnBoth) {
    Installation a, b;
    a.lib.add("Written on the desk");
    b.lib.add("Written on the laptop");
    for (Installation* i : {&a, &b}) {
        i->open();
        i->type("one shared password");
        i->chooseFolder(shared.path());
    }
    // While the run works, the indicator on "Sync now" turns: the interface
    // thread is free.
    QTest::mouseClick(a.screen->syncFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return a.screen->isBusy(); }));
    const double before = a.screen->busyIndicatorAngle();
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy() || a.screen->busyIndicatorAngle() != before; }));
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy() && !notice().isEmpty(); }));
    EXPECT_EQ(notice(), "Already up to date."); // alone in the folder
    EXPECT_EQ(b.syncNow(), "Pushed 1 entry · 0 imported · 0 duplicates skipped");
    EXPECT_EQ(a.syncNow(), "Pushed 1 entry · 1 imported · 0 duplicates skipped");
    EXPECT_EQ(b.syncNow(), "Pushed 0 entries · 1 imported · 0 duplicates skipped");
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(a.contents().size(), 2);
    EXPECT_NE(b.screen->lastPushLabel()->text(), "Last push: Never");
    EXPECT_NE(b.screen->lastPullLabel()->text(), "Last pull: Never");
    // The ticked box remembered the password.
    EXPECT_EQ(syncWait(a.lib.container.read(backupPasswordStorageProvider)->readPassword()),
              std::optional<QString>("one shared password"));

    // A third installation with another password cannot read the others'
    // indexes: it stays alone and receives nothing.
    Installation c;
    c.lib.add("Third device");
    c.open();
    c.type("another password");
    c.chooseFolder(shared.path());
    EXPECT_EQ(c.syncNow(), "Already up to date.");
    EXPECT_EQ(c.contents(), QStringList{"Third device"});
}

TEST_F(SyncScreenTest, restoreIsForDevelopersAndNeedsASource) {
    Installation a;
    a.lib.add("Kept in the folder");
    a.open();
    EXPECT_FALSE(a.screen->maintenanceSection()->isVisible());
    a.lib.container.read(developerModeActiveProvider)->setState(true);
    EXPECT_TRUE(a.screen->maintenanceSection()->isVisible());
    a.type("restore password");
    QTest::mouseClick(a.screen->restoreTile(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), "Configure a sync folder, connect Google Drive, or connect iCloud first.");
    EXPECT_FALSE(visibleTopLevel<ConfirmActionDialog>());

    a.chooseFolder(shared.path());
    a.syncNow();
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->restoreTile(), Qt::LeftButton);
    ConfirmActionDialog* question = nullptr;
    ASSERT_TRUE(waitFor([&] { return (question = visibleTopLevel<ConfirmActionDialog>()) != nullptr; }));
    EXPECT_EQ(question->objectName(), "syncRestoreQuestion");
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !a.screen->isBusy() && !notice().isEmpty(); }));
    // Alone in the folder, the device wrote no delta file: nothing to read.
    EXPECT_EQ(notice(), "No entries could be restored from sync storage.");
}

// The dialog over a bare widget, driven by a scripted run.
class CloudSyncDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(600, 500);
        host.show();
    }
    QWidget host;
};

TEST_F(CloudSyncDialogTest, timelineFollowsThePhasesAndBarsShowOnlyForSeveralChunksOrFiles) {
    const auto active = [](const CloudSyncProgress& p) {
        const auto steps = CloudSyncTimeline::stepsForProgress(p);
        int at = -1;
        for (int i = 0; i < steps.size(); ++i)
            if (steps[i].status() == ProcessStepStatus::active)
                at = i;
        return at;
    };
    const CloudSyncProgress planned = CloudSyncProgress::planned(true, 0, 0, {}, 0, {});
    EXPECT_EQ(active(CloudSyncProgress::planning()), 0);
    EXPECT_EQ(active(CloudSyncProgress::finalizing(planned)), 5);
    EXPECT_EQ(CloudSyncTimeline::stepsForProgress(CloudSyncProgress::finalizing(planned))[4].status(),
              ProcessStepStatus::done);

    CloudSyncProgressDialog dialog({}, &host);
    dialog.showProgress(CloudSyncProgress::finalizing(planned));
    EXPECT_EQ(dialog.planLine()->text(), "0 to download, 0 peer(s) — upload waits for peer index");
    const CloudSyncProgress base = CloudSyncProgress::planned(false, 2, 3, {}, 40, {});
    struct Case {
        CloudSyncProgress progress;
        bool pushBar;
        bool pullBar;
        QString line;
    };
    for (const Case& c : std::vector<Case>{
             {base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = 0, .pushTotalChunks = 1}), false,
              false, ""},
             {base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = 1, .pushTotalChunks = 3}), true,
              false, "Uploading… 1 of 3"},
             {CloudSyncProgress::pulling(1, 4, 3, base), false, true, "Downloading… 1 of 3"},
         }) {
        dialog.showProgress(c.progress);
        EXPECT_EQ(dialog.pushBar()->isVisibleTo(&dialog), c.pushBar);
        EXPECT_EQ(dialog.pullBar()->isVisibleTo(&dialog), c.pullBar);
        if (c.pushBar) {
            EXPECT_EQ(dialog.pushLine()->text(), c.line);
        }
        if (c.pullBar) {
            EXPECT_EQ(dialog.pullLine()->text(), c.line);
            EXPECT_EQ(dialog.importedLine()->text(), "4 entries imported");
        }
        EXPECT_EQ(dialog.planLine()->text(), "3 to download, 40 to upload, 2 peer(s)");
    }
}

TEST_F(CloudSyncDialogTest, cancelClosesAtOnceAndALateReportChangesNothing) {
    CloudSyncProgressDialog::ProgressCallback report;
    const CompletionSignal finish;
    CloudSyncProgressDialog::Run run =
        [&report, finish](CloudSyncProgressDialog::ProgressCallback onProgress,
                          std::shared_ptr<CloudSyncSessionController> session) -> QCoro::Task<SyncRunResult> {
        report = onProgress;
        co_await session->waitForAbort();
        co_await finish;
        throw SyncException(QStringLiteral("cancelled"));
    };
    auto running = CloudSyncProgressDialog::runWithProgress(&host, run);
    CloudSyncProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = visibleTopLevel<CloudSyncProgressDialog>()) != nullptr; }));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return visibleTopLevel<CloudSyncProgressDialog>() == nullptr; }, 500));
    report(CloudSyncProgress::planning(1, 2)); // after the close: ignored
    finish.complete();
    try {
        syncWait(std::move(running));
        ADD_FAILURE() << "no failure";
    } catch (const SyncException& e) {
        EXPECT_EQ(e.code(), "cancelled");
    }
    report(CloudSyncProgress::planning(1, 2)); // after the end: ignored
}

TEST_F(CloudSyncDialogTest, aHiddenScreenOpensNothing) {
    QWidget hidden;
    CloudSyncProgressDialog::Run run =
        [](CloudSyncProgressDialog::ProgressCallback,
           std::shared_ptr<CloudSyncSessionController>) -> QCoro::Task<SyncRunResult> {
        co_return SyncRunResult{};
    };
    EXPECT_THROW(syncWait(CloudSyncProgressDialog::runWithProgress(&hidden, run)), std::logic_error);
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
}

} // namespace
} // namespace velkaris::test
