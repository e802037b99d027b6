/*
 * Drives the sync screen through its own buttons and fields and checks the notices, labels, stored
 * state and entries that result. Installation couples one library with a routed screen, and
 * ScriptedInstallation replaces its transports, sign-in and media with ones that fail, wait or
 * answer as a test sets them. The replacements have to be in place before open() creates the
 * screen. Actions are asynchronous, so a test clicks, pumps events until the screen is no longer
 * busy and then reads the snack bar, which is shared by all installations in the process. The
 * progress dialog is also tested by itself, with hand-made progress values and scripted runs.
 */
#include "../backup/backup_library_fixture.h"
#include "in_memory_sync_transports.h"

#include "core/backup/tarvo_format_exception.h"
#include "core/l10n/app_translations.h"
#include "core/refresh/view_refresh_registry.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/data/lan_sync_transport.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/presentation/duplicate_review_dialog.h"
#include "features/sync/presentation/sync_screen_media.h"
#include "platform/google_sign_in_exception.h"
#include "shared/widgets/periodic_interval_dropdown.h"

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
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Pumps events instead of sleeping, because the awaited work needs this thread's event loop to go
// on. The condition is evaluated once more for the result, so one that becomes true during the
// last pump still counts; it must therefore tolerate repeated calls.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

// Returns the first visible match or null. Hidden windows are skipped, so a closed dialog that has
// not been deleted yet is not found. Asking for QDialog also finds classes derived from it.
template <class T> T* visibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// An empty string stands for no banner, which lets a test check that an action told the user
// nothing.
QString notice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

// One installation with its sync screen, opened through the router.
struct Installation {
    // Declared before the router and the view, so it is destroyed after them and its container
    // outlives the widgets.
    BackupLibrary lib;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    // Belongs to the view's widget tree; null until open() has run.
    SyncScreen* screen = nullptr;

    // The sync page is pushed on top of a settings page, so there is a page below it in the
    // router. Returning before the first load has finished would let a test read labels that do
    // not show the stored state yet. State prepared before this call is part of that first load.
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
    // Clears first, so a second call replaces the password instead of appending to it. Key clicks
    // take the path of real typing, including the signals a line edit sends for user edits alone.
    void type(const QString& password) {
        screen->passwordField()->clear();
        QTest::keyClicks(screen->passwordField(), password);
    }
    // The answer is set before the click because the stubbed dialog hands it back in place of a
    // user's choice. The label showing the path tells that the choice has arrived.
    void chooseFolder(const QString& path) {
        lib.dialogs->folderAnswer = path;
        QTest::mouseClick(screen->chooseFolderButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return screen->folderLabel()->text() == path; }));
    }
    // Presses "Sync now" and waits for the notice.
    QString syncNow() {
        // Without this, the notice of an earlier action would end the wait below before the new
        // run had started. The action must end with a notice: one that stays silent, such as a
        // cancelled sync, would let the wait run out and fail.
        AppSnackBar::hideCurrent();
        QTest::mouseClick(screen->syncFolderButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !screen->isBusy() && !notice().isEmpty(); }));
        return notice();
    }
    QStringList contents() { return lib.userContents(); }
};

// The banner is global and would otherwise carry over from one test to the next. The folder is new
// for each test and serves as the common sync folder of its installations.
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
    // Neither a password nor a folder is set here, so the notice shows which of the two is asked
    // for first.
    EXPECT_EQ(a.syncNow(), "Enter the sync password.");
    a.type("secret words");
    EXPECT_EQ(a.syncNow(), "Choose a sync folder first.");
    EXPECT_FALSE(a.screen->isBusy());
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
    // A cancelled folder choice changes nothing.
    a.lib.dialogs->folderAnswer.reset();
    QTest::mouseClick(a.screen->chooseFolderButton(), Qt::LeftButton);
    // Nothing signals that a choice was ignored, so a short pump gives a wrong change the time to
    // appear.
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
    // A run that ends before the indicator has turned passes too; otherwise a fast machine would
    // fail the test.
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy() || a.screen->busyIndicatorAngle() != before; }));
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy() && !notice().isEmpty(); }));
    EXPECT_EQ(notice(), "Already up to date."); // alone in the folder
    // The entries need three more runs to cross. The first run of a was alone and sent nothing, so
    // b finds a peer but nothing to import and pushes its own entry. Then a imports that one and
    // pushes its own, and the last run of b imports it with nothing left to push.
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
    // The screen is already open, so the section has to react to the change itself and not just
    // when it is built.
    a.lib.container.read(developerModeActiveProvider)->setState(true);
    EXPECT_TRUE(a.screen->maintenanceSection()->isVisible());
    // With the password given, the missing source is the one thing left to report, and it must be
    // reported before the question is asked.
    a.type("restore password");
    QTest::mouseClick(a.screen->restoreTile(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), "Configure a sync folder, connect Google Drive, or connect iCloud first.");
    EXPECT_FALSE(visibleTopLevel<ConfirmActionDialog>());

    a.chooseFolder(shared.path());
    a.syncNow();
    // The wait after the confirmation looks for a non-empty notice; the one left by the sync would
    // satisfy it at once.
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->restoreTile(), Qt::LeftButton);
    ConfirmActionDialog* question = nullptr;
    // The predicate also stores the dialog it finds. ASSERT leaves the test when there is none, so
    // the pointer is not null below.
    ASSERT_TRUE(waitFor([&] { return (question = visibleTopLevel<ConfirmActionDialog>()) != nullptr; }));
    EXPECT_EQ(question->objectName(), "syncRestoreQuestion");
    EXPECT_FALSE(question->confirmButton()->isFlat()) << "the action is a filled button";
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !a.screen->isBusy() && !notice().isEmpty(); }));
    // Alone in the folder, the device wrote no delta file: nothing to read.
    EXPECT_EQ(notice(), "No entries could be restored from sync storage.");
}

// The dialog over a bare widget, driven by a scripted run.
class CloudSyncDialogTest : public ::testing::Test {
protected:
    // The host has to be visible because runWithProgress refuses a hidden one, as
    // aHiddenScreenOpensNothing checks.
    void SetUp() override {
        host.resize(600, 500);
        host.show();
    }
    QWidget host;
};

TEST_F(CloudSyncDialogTest, timelineFollowsThePhasesAndBarsShowOnlyForSeveralChunksOrFiles) {
    // Gives the position of the last active step, or -1 when none is active, so a timeline without
    // an active step cannot pass for step 0.
    const auto active = [](const CloudSyncProgress& p) {
        const auto steps = CloudSyncTimeline::stepsForProgress(p);
        int at = -1;
        for (int i = 0; i < steps.size(); ++i)
            if (steps[i].status() == ProcessStepStatus::active)
                at = i;
        return at;
    };
    // The leading true marks a run that writes just its index: the plan line then says that the
    // upload waits for a peer index instead of giving an upload count.
    const CloudSyncProgress planned = CloudSyncProgress::planned(true, 0, 0, {}, 0, {});
    EXPECT_EQ(active(CloudSyncProgress::planning()), 0);
    EXPECT_EQ(active(CloudSyncProgress::finalizing(planned)), 5);
    EXPECT_EQ(CloudSyncTimeline::stepsForProgress(CloudSyncProgress::finalizing(planned))[4].status(),
              ProcessStepStatus::done);

    CloudSyncProgressDialog dialog({}, &host);
    dialog.showProgress(CloudSyncProgress::finalizing(planned));
    EXPECT_EQ(dialog.planLine()->text(), "0 to download, 0 peer(s) — upload waits for peer index");
    // The numbers return in the plan line checked at the end of the loop: 2 peers, 3 files to
    // download and 40 entries to upload. They differ so that a mix-up would show.
    const CloudSyncProgress base = CloudSyncProgress::planned(false, 2, 3, {}, 40, {});
    struct Case {
        CloudSyncProgress progress;
        bool pushBar;
        bool pullBar;
        QString line;
    };
    // One chunk shows no bar, while one of three does. pulling(1, 4, 3, base) means file 1 of 3
    // with 4 entries imported so far. The same dialog shows all the cases in turn, so the push bar
    // of the second has to disappear again for the third.
    for (const Case& c : std::vector<Case>{
             {base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = 0, .pushTotalChunks = 1}), false,
              false, ""},
             {base.copyWith(CloudSyncPhase::pushing, {.pushCompletedChunks = 1, .pushTotalChunks = 3}), true,
              false, "Uploading… 1 of 3"},
             {CloudSyncProgress::pulling(1, 4, 3, base), false, true, "Downloading… 1 of 3"},
         }) {
        dialog.showProgress(c.progress);
        // The dialog itself is not shown in this test, so isVisible() would be false for its
        // children in any case. isVisibleTo() tells whether they would appear along with the
        // dialog.
        EXPECT_EQ(dialog.pushBar()->isVisibleTo(&dialog), c.pushBar);
        EXPECT_EQ(dialog.pullBar()->isVisibleTo(&dialog), c.pullBar);
        if (c.pushBar) {
            EXPECT_EQ(dialog.pushLine()->text(), c.line);
        }
        if (c.pullBar) {
            EXPECT_EQ(dialog.pullLine()->text(), c.line);
            EXPECT_EQ(dialog.importedLine()->text(), "4 entries imported");
        }
        // The plan line stays the same through the push and pull reports, because those are built
        // from base and carry its plan with them.
        EXPECT_EQ(dialog.planLine()->text(), "3 to download, 40 to upload, 2 peer(s)");
    }
}

// German steps wrap, and the English plan line of an index-only run takes
// two lines; with the plan line and both bars the content is far taller than
// at the start, and the dialog grows to show all of it.
TEST_F(CloudSyncDialogTest, theDialogGrowsToShowEveryLine) {
    for (const char* language : {"de", "en"}) {
        AppTranslations::apply(language);
        CloudSyncProgressDialog dialog({}, &host);
        dialog.show();
        const CloudSyncProgress base = CloudSyncProgress::planned(true, 2, 3, {}, 0, {});
        for (const CloudSyncProgress& p :
             {base, CloudSyncProgress::finalizing(base), CloudSyncProgress::pulling(1, 4, 3, base)}) {
            dialog.showProgress(p);
            // Layout and resizing follow through posted events, so the measurements below would be
            // premature without this.
            pumpEvents(30);
            auto* scroll = dialog.findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                << language << ": " << dialog.planLine()->text().toStdString();
            // A hidden scroll bar alone could also come from a policy that switches it off. The
            // content fitting the viewport and a scroll range of 0 show that nothing is cut off.
            EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height()) << language;
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << language;
        }
    }
    // The language applies to the whole process, and this fixture has no TearDown that sets it
    // back.
    AppTranslations::apply("en");
}

TEST_F(CloudSyncDialogTest, cancelClosesAtOnceAndALateReportChangesNothing) {
    // Receives the callback handed to the run, so the test can still call it after the dialog has
    // closed and after the run has ended.
    CloudSyncProgressDialog::ProgressCallback report;
    // The run holds a copy of this signal, and completing the one here has to release that copy.
    // It keeps the run going after Cancel until the test lets it end.
    const CompletionSignal finish;
    // A coroutine lambda keeps its captures in the function object and not in the coroutine frame,
    // so the object that was called must live until its task has ended.
    CloudSyncProgressDialog::Run run =
        [&report, finish](CloudSyncProgressDialog::ProgressCallback onProgress,
                          std::shared_ptr<CloudSyncSessionController> session) -> QCoro::Task<SyncRunResult> {
        report = onProgress;
        // Two waits stand for work that does not stop at once: Cancel ends the first, but the run
        // goes on until finish is completed. The dialog must not wait for the second.
        co_await session->waitForAbort();
        co_await finish;
        throw SyncException(QStringLiteral("cancelled"));
    };
    auto running = CloudSyncProgressDialog::runWithProgress(&host, run);
    CloudSyncProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = visibleTopLevel<CloudSyncProgressDialog>()) != nullptr; }));
    // Neither Escape nor the window manager's close button dismisses it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    QCloseEvent windowClose;
    // Sent to the window handle and not to the widget, which is the way a close request of the
    // window system arrives.
    QApplication::sendEvent(dialog->windowHandle(), &windowClose);
    pumpEvents(20);
    ASSERT_EQ(visibleTopLevel<CloudSyncProgressDialog>(), dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The run is still held by finish here, so the dialog can disappear within the 500 ms only if
    // closing does not depend on the run's end.
    EXPECT_TRUE(waitFor([] { return visibleTopLevel<CloudSyncProgressDialog>() == nullptr; }, 500));
    report(CloudSyncProgress::planning(1, 2)); // after the close: ignored
    finish.complete();
    try {
        // The run's own exception has to come out of the task with its code intact, although the
        // dialog is long gone. Returning normally would be wrong, hence the explicit failure after
        // it.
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
    // The run would succeed if it were started, so the exception can come only from the refusal of
    // the hidden widget. It appears when the task is awaited.
    EXPECT_THROW(syncWait(CloudSyncProgressDialog::runWithProgress(&hidden, run)), std::logic_error);
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
}

// ---------------------------------------------------------------- scripted media

template <class E> std::exception_ptr failing(E e) {
    // The template keeps the concrete exception type, so handlers that tell the types apart still
    // match after rethrowing. One pointer can be rethrown repeatedly, which the tables use for
    // both languages and, for Wi-Fi, for both buttons.
    return std::make_exception_ptr(std::move(e));
}

// The folder as it is, except that its index listing can be made to fail
// or to wait.
struct ScriptedFolder : FolderSyncTransport {
    ScriptedFolder() : FolderSyncTransport(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta")) {}
    // Read on each listing, so a test can set or clear it between runs without building a new
    // installation.
    std::exception_ptr failure;
    bool stall = false;
    CompletionSignal release;
    // The wait comes before the failure, so a stalled listing can still fail once it is released.
    // The path is taken by value because the coroutine may be suspended for longer than a caller's
    // argument lives. A rethrown exception is kept in the task and reaches whoever awaits it.
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString path) override {
        if (stall)
            co_await release;
        if (failure)
            std::rethrow_exception(failure);
        auto listed = co_await FolderSyncTransport::listIndices(path);
        co_return listed;
    }
};

// Keeps the Drive files in memory. The listing of the indexes is where a set failure strikes, so
// an error arises inside a run that has already begun.
struct ScriptedDrive : InMemoryGDriveSyncTransport {
    std::exception_ptr failure;
    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) override {
        if (failure)
            std::rethrow_exception(failure);
        auto listed = co_await InMemoryGDriveSyncTransport::listIndices(folderId);
        co_return listed;
    }
};

// The iCloud counterpart, with the same single point of failure; its listing takes no folder
// because the base class needs none.
struct ScriptedICloud : InMemoryICloudSyncTransport {
    std::exception_ptr failure;
    QCoro::Task<std::vector<SyncIndexFile>> listIndices() override {
        if (failure)
            std::rethrow_exception(failure);
        auto listed = co_await InMemoryICloudSyncTransport::listIndices();
        co_return listed;
    }
};

// Signs in without a browser or network. Signing in and out does not touch usable, so a test sets
// by hand whether the stored session still works.
struct ScriptedAuth : GDriveAuthService {
    QString email = QStringLiteral("me@example.org");
    bool usable = true;
    std::exception_ptr signInFailure;
    int signOuts = 0;
    QCoro::Task<QString> signIn() override {
        if (signInFailure)
            std::rethrow_exception(signInFailure);
        co_return email;
    }
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_return;
    }
    QCoro::Task<bool> hasUsableSession() override { co_return usable; }
};

// A scan that returns the code the test holds up, and the plain progress
// dialog, counted.
struct ScriptedMedia : SyncScreenMedia {
    bool configured = true;
    // Left empty, it stands for a user who leaves the scan page without a code.
    std::optional<LanQrPayload> scanned;
    int dialogsOpened = 0;
    int dialogsClosed = 0;
    std::optional<LanQrPayload> shownCode;
    // The cancel callback of the dialog opened last; calling it acts as that dialog's Cancel. Each
    // opening replaces it, so a test must wait for the new dialog before using it.
    std::function<void()> cancel;
    QCoro::Task<bool> isGDriveConfigured() override { co_return configured; }
    QCoro::Task<std::optional<LanQrPayload>> scanPairingCode(QWidget*) override {
        std::optional<LanQrPayload> code = scanned;
        co_return code;
    }
    QDialog* openLanProgress(QWidget* context, std::shared_ptr<LanSyncProgressHolder> progress,
                             std::optional<LanQrPayload> payload, bool host, std::function<void()> onCancel) override {
        // Counted and recorded before the base class builds the real dialog, so the screen still
        // works with a genuine one.
        ++dialogsOpened;
        cancel = onCancel;
        shownCode = payload;
        QDialog* dialog = SyncScreenMedia::openLanProgress(context, progress, payload, host, onCancel);
        // Counts each finished signal, not just whether the dialog is gone, so a dialog that is
        // finished twice shows up as a difference from dialogsOpened. The dialog is the context
        // object, which ends the connection with it.
        QObject::connect(dialog, &QDialog::finished, dialog, [this] { ++dialogsClosed; });
        return dialog;
    }
};

// A Wi-Fi peer that answers with what the test sets: a failure, a session
// result, or (client) a wait until the session is cancelled.
struct ScriptedLan : LanSyncTransport {
    // Applies to the client and to the host alike, so one table row can be tried with both
    // buttons.
    std::exception_ptr failure;
    LanSyncSessionResult result;
    bool waitForCancel = false;
    std::shared_ptr<LanHostHandle> host;
    QCoro::Task<LanSyncSessionResult> connectClient(Callbacks, LanQrPayload,
                                                    std::shared_ptr<LanSyncSessionController> controller) override {
        // Checked before the failure: such a session ends through its controller and reports the
        // code "cancelled", which the screen answers without a notice.
        if (waitForCancel) {
            co_await controller->waitForAbort();
            throw LanSyncException(QStringLiteral("cancelled"));
        }
        if (failure)
            std::rethrow_exception(failure);
        LanSyncSessionResult answer = result;
        co_return answer;
    }
    QCoro::Task<std::shared_ptr<LanHostHandle>> startHost(Callbacks) override {
        if (failure)
            std::rethrow_exception(failure);
        // A code to be shown and nothing more: no server is started for this address, and the
        // session ends when the test completes the handle.
        LanQrPayload code{QStringLiteral("127.0.0.1"), 40123, QStringLiteral("s"), QStringLiteral("secret"),
                          QStringLiteral("peer"), QStringLiteral("Desk"), Instant::fromSeconds(1900000000)};
        // Kept so that the test can end the session in the peer's place by calling complete() on
        // the same handle the screen waits for.
        host = std::make_shared<LanHostHandle>(code);
        // A copy: co_return would move the member out.
        std::shared_ptr<LanHostHandle> started = host;
        co_return started;
    }
};

// An installation whose media are all scripted; the folder, Drive and
// iCloud are set up before the screen opens when asked.
struct ScriptedInstallation : Installation {
    // The container is given these same objects, not copies, so a test can change their behaviour
    // through the members after the screen has opened.
    std::shared_ptr<ScriptedFolder> folder = std::make_shared<ScriptedFolder>();
    std::shared_ptr<ScriptedDrive> drive = std::make_shared<ScriptedDrive>();
    std::shared_ptr<ScriptedICloud> icloud = std::make_shared<ScriptedICloud>();
    std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
    std::shared_ptr<ScriptedMedia> media = std::make_shared<ScriptedMedia>();
    std::shared_ptr<ScriptedLan> lan = std::make_shared<ScriptedLan>();

    // With `realWifi` the Wi-Fi sessions go through the real transport on
    // loopback.
    explicit ScriptedInstallation(bool realWifi = false) {
        // Done in the constructor because the overrides must come before anything reads the
        // providers, and open() does that. With the real Wi-Fi transport, lan stays out of use.
        auto& c = lib.container;
        if (!realWifi)
            c.overrideWithValue<LanSyncTransport>(lanSyncTransportProvider, lan);
        c.overrideWithValue<FolderSyncTransport>(folderSyncTransportProvider, folder);
        c.overrideWithValue<GDriveSyncTransport>(gdriveSyncTransportProvider, drive);
        c.overrideWithValue<ICloudSyncTransport>(icloudSyncTransportProvider, icloud);
        c.overrideWithValue<GDriveAuthService>(gdriveAuthServiceProvider, auth);
        c.overrideWithValue<SyncScreenMedia>(syncScreenMediaProvider, media);
    }
    // Writes to the repository directly and past the screen. Call it before open(), whose first
    // load picks it up; later changes need loadState() as well.
    void connectAll(const QString& folderPath) {
        auto repo = lib.container.read(syncRepositoryProvider);
        syncWait(repo->setSyncFolderPath(folderPath));
        syncWait(repo->setGDriveState(QStringLiteral("me@example.org"), QStringLiteral("folder")));
        syncWait(repo->setICloudState(true));
    }
    // Nothing remembered reads as an empty string, which matches the empty "before" and "after"
    // values in the password table.
    QString remembered() {
        return syncWait(lib.container.read(backupPasswordStorageProvider)->readPassword()).value_or(QString());
    }
    // Presses the button and waits until the action has ended.
    QString press(QAbstractButton* button) {
        AppSnackBar::hideCurrent();
        QTest::mouseClick(button, Qt::LeftButton);
        // The action starts after a read of the remembered password: it has
        // begun once it is busy or has told something (an action that does
        // neither, like leaving the scan page, lets the wait run out).
        waitFor([&] { return screen->isBusy() || !notice().isEmpty(); }, 2000);
        // Busy has to be over here even if the wait above ran out. The pump afterwards handles
        // events still queued by the end of the action before the notice is read.
        EXPECT_TRUE(waitFor([&] { return !screen->isBusy(); }));
        pumpEvents(20);
        return notice();
    }
    // The folder case leaves the switch and uses the return below it, so each path returns a
    // button. Without a default label, a compiler can point out a medium added later.
    QPushButton* syncButton(SyncScreen::Medium medium) {
        switch (medium) {
        case SyncScreen::Medium::gdrive:
            return screen->syncGDriveButton();
        case SyncScreen::Medium::icloud:
            return screen->syncICloudButton();
        case SyncScreen::Medium::folder:
            break;
        }
        return screen->syncFolderButton();
    }
};

class SyncScreenActionsTest : public SyncScreenTest {
protected:
    // Set back here and not at the end of the tests, because a failed ASSERT leaves a test early
    // and the next one would then start in German.
    void TearDown() override {
        AppTranslations::apply("en");
        SyncScreenTest::TearDown();
    }
};

// Every row of the failure tables, in both languages, through the screen's
// own buttons: the failure comes from the medium the run reads.
TEST_F(SyncScreenActionsTest, eachCloudSyncFailureShowsItsMessageInEnglishAndGerman) {
    using M = SyncScreen::Medium;
    // An empty text in both languages means that the failure must not produce a notice at all.
    struct Row {
        M medium;
        std::exception_ptr failure;
        QString english;
        QString german;
    };
    const QString wrongEn = "Wrong password or corrupted sync file.";
    const QString wrongDe = "Falsches Passwort oder beschädigte Sync-Datei.";
    const QString noDriveEn = "Connect Google Drive first.";
    const QString noDriveDe = "Bitte zuerst Google Drive verbinden.";
    // Wi‑Fi is written with a non-breaking hyphen here. The comparison is exact, so retyping it
    // with an ordinary hyphen would make the row fail.
    const QString unreachableEn =
        "Google Drive is unreachable (DNS/network). Check Wi‑Fi, VPN, and Private DNS, then try again.";
    const QString unreachableDe =
        "Google Drive ist nicht erreichbar (DNS/Netzwerk). Prüfe WLAN, VPN und Privates DNS, dann erneut versuchen.";
    const auto code = [](const char* c) { return failing(SyncException(QString::fromLatin1(c))); };
    // The same failure is worded by the medium it meets. no_folder has its own sentence for the
    // folder sync but appears as "Error: no_folder" for Drive and iCloud. A runtime error that
    // begins with "Failed host lookup" counts as unreachable for Drive, while iCloud shows its
    // text as it is.
    const std::vector<Row> rows{
        {M::folder, failing(TarvoFormatException("Invalid password or corrupted backup file")), wrongEn, wrongDe},
        {M::folder, code("cancelled"), "", ""},
        {M::folder, code("invalid_format"), wrongEn, wrongDe},
        {M::folder, code("no_folder"), "Choose a sync folder first.", "Bitte zuerst einen Sync-Ordner wählen."},
        {M::folder, code("no_gdrive"), "Error: no_gdrive", "Fehler: no_gdrive"},
        {M::folder, code("no_icloud"), "Error: no_icloud", "Fehler: no_icloud"},
        {M::folder, code("network_unavailable"), "Error: network_unavailable", "Fehler: network_unavailable"},
        {M::folder, code("icloud_file_pending"), "Error: icloud_file_pending", "Fehler: icloud_file_pending"},
        {M::folder, failing(GDriveAuthException("not_signed_in")), "Error: not_signed_in", "Fehler: not_signed_in"},
        {M::folder, failing(std::runtime_error("disk full")), "Error: disk full", "Fehler: disk full"},
        {M::gdrive, failing(TarvoFormatException("Invalid password or corrupted backup file")), wrongEn, wrongDe},
        {M::gdrive, code("cancelled"), "", ""},
        {M::gdrive, code("invalid_format"), wrongEn, wrongDe},
        {M::gdrive, code("no_folder"), "Error: no_folder", "Fehler: no_folder"},
        {M::gdrive, code("no_gdrive"), noDriveEn, noDriveDe},
        {M::gdrive, code("network_unavailable"), unreachableEn, unreachableDe},
        {M::gdrive, code("icloud_unavailable"), "Error: icloud_unavailable", "Fehler: icloud_unavailable"},
        {M::gdrive, code("transport_timeout"), "Error: transport_timeout", "Fehler: transport_timeout"},
        {M::gdrive, failing(GDriveAuthException("not_signed_in")), noDriveEn, noDriveDe},
        {M::gdrive, failing(GDriveAuthException("token_revoked")), "Error: token_revoked", "Fehler: token_revoked"},
        {M::gdrive, failing(std::runtime_error("Failed host lookup: www.googleapis.com")), unreachableEn,
         unreachableDe},
        {M::gdrive, failing(std::runtime_error("quota exceeded")), "Error: quota exceeded",
         "Fehler: quota exceeded"},
        {M::icloud, failing(TarvoFormatException("Invalid password or corrupted backup file")), wrongEn, wrongDe},
        {M::icloud, code("cancelled"), "", ""},
        {M::icloud, code("invalid_format"), wrongEn, wrongDe},
        {M::icloud, code("no_folder"), "Error: no_folder", "Fehler: no_folder"},
        {M::icloud, code("no_gdrive"), "Error: no_gdrive", "Fehler: no_gdrive"},
        {M::icloud, code("no_icloud"), "Connect iCloud first.", "Bitte zuerst iCloud verbinden."},
        {M::icloud, code("network_unavailable"), "Error: network_unavailable", "Fehler: network_unavailable"},
        {M::icloud, code("icloud_unavailable"),
         "iCloud is unavailable. Sign in to iCloud in Settings and enable iCloud Drive.",
         "iCloud ist nicht verfügbar. Melde dich in den Einstellungen bei iCloud an und aktiviere iCloud Drive."},
        {M::icloud, code("icloud_setup_failed"),
         "Could not prepare iCloud sync storage. Check that the iCloud container is enabled in Xcode and try "
         "again.",
         "iCloud-Sync-Speicher konnte nicht vorbereitet werden. Prüfe, ob der iCloud-Container in Xcode aktiviert "
         "ist, und versuche es erneut."},
        {M::icloud, code("icloud_file_pending"),
         "iCloud is still downloading sync files on this device. Wait a moment and try again.",
         "iCloud lädt die Sync-Dateien auf diesem Gerät noch herunter. Kurz warten und erneut versuchen."},
        {M::icloud, failing(GDriveAuthException("not_signed_in")), "Error: not_signed_in", "Fehler: not_signed_in"},
        {M::icloud, failing(std::runtime_error("Failed host lookup: x")), "Error: Failed host lookup: x",
         "Fehler: Failed host lookup: x"},
    };
    // One installation goes through all rows in both languages, so each press also shows that the
    // failure before it left the screen usable.
    ScriptedInstallation a;
    a.connectAll(shared.path());
    a.open();
    a.type("pw");
    for (const bool german : {false, true}) {
        // Changed while the screen is open, so the message has to be translated when it is shown
        // and not when the screen is built.
        AppTranslations::apply(german ? "de" : "en");
        for (const Row& row : rows) {
            // All three are cleared because the previous row may have set another medium's
            // failure. The conditional expression below then names one of the three members, and
            // the assignment goes to that member itself.
            a.folder->failure = a.drive->failure = a.icloud->failure = nullptr;
            (row.medium == M::folder ? a.folder->failure
             : row.medium == M::gdrive ? a.drive->failure
                                       : a.icloud->failure) = row.failure;
            const QString shown = a.press(a.syncButton(row.medium));
            EXPECT_EQ(shown, german ? row.german : row.english)
                << "medium " << int(row.medium) << ", row for " << (german ? row.german : row.english).toStdString();
            // A failed or cancelled run must also take its progress dialog away; otherwise it
            // would cover the screen for the next row.
            EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
        }
    }
}

TEST_F(SyncScreenActionsTest, eachWifiFailureShowsItsMessageInEnglishAndGerman) {
    struct Row {
        std::exception_ptr failure;
        QString english;
        QString german;
    };
    const auto lan = [](const char* c) { return failing(LanSyncException(QString::fromLatin1(c))); };
    // A lost connection reads the same whether a LanSyncException or a LanSocketException reports
    // "closed". A logic_error gets the mild wording for the "already completed" text, while "other
    // state" is shown as a plain error. Codes without a sentence of their own, such as
    // auth_failed, follow "Error: ".
    const std::vector<Row> rows{
        {lan("pairing_failed"), "Pairing failed. Generate a new QR code and try again.",
         "Kopplung fehlgeschlagen. Neuen QR-Code erzeugen und erneut versuchen."},
        {lan("session_expired"), "QR code expired. Generate a new one.",
         "QR-Code abgelaufen. Bitte einen neuen erzeugen."},
        {lan("connect_timeout"), "Could not reach the other device (timeout). Same Wi‑Fi network?",
         "Anderes Gerät nicht erreichbar (Zeitüberschreitung). Gleiches WLAN?"},
        {lan("connect_failed"), "Could not connect to the other device. Check Wi‑Fi and firewall.",
         "Verbindung fehlgeschlagen. WLAN und Firewall prüfen."},
        {lan("closed"), "Connection lost during sync. Stay on this screen and try again.",
         "Verbindung während des Syncs abgebrochen. Erneut versuchen."},
        {lan("cancelled"), "", ""},
        {lan("auth_failed"), "Error: auth_failed", "Fehler: auth_failed"},
        {failing(TarvoFormatException("Invalid password or corrupted backup file")),
         "Wrong password or corrupted sync file.", "Falsches Passwort oder beschädigte Sync-Datei."},
        {failing(SyncException("invalid_format")), "Wrong password or corrupted sync file.",
         "Falsches Passwort oder beschädigte Sync-Datei."},
        {failing(SyncException("timeout")), "Error: timeout", "Fehler: timeout"},
        {failing(std::logic_error("Bad state: Future already completed")),
         "Sync finished with a minor error. Check that all entries arrived, then sync again if needed.",
         "Sync mit kleiner Störung beendet. Prüfen Sie die Einträge und synchronisieren Sie bei Bedarf erneut."},
        {failing(std::logic_error("other state")), "Error: other state", "Fehler: other state"},
        {failing(std::runtime_error("boom")), "Error: boom", "Fehler: boom"},
        {failing(LanSocketException("closed")), "Connection lost during sync. Stay on this screen and try again.",
         "Verbindung während des Syncs abgebrochen. Erneut versuchen."},
        {failing(LanSocketException("expected_file_meta")), "Error: expected_file_meta",
         "Fehler: expected_file_meta"},
    };
    ScriptedInstallation a;
    a.open();
    a.type("pw");
    // The scripted transport ignores the payload, so an empty one will do. What counts is that a
    // code is present; without it, the scan button would start nothing.
    a.media->scanned = LanQrPayload{};
    for (const bool german : {false, true}) {
        AppTranslations::apply(german ? "de" : "en");
        for (const Row& row : rows) {
            a.lan->failure = row.failure;
            // The client fails inside its dialog, the host before it shows one.
            for (QPushButton* button : {a.screen->lanScanButton(), a.screen->lanHostButton()}) {
                const int opened = a.media->dialogsOpened;
                EXPECT_EQ(a.press(button), german ? row.german : row.english);
                // Totals are compared because they hold for both buttons: a scan adds one to each,
                // and a host that fails to start adds nothing to either.
                EXPECT_EQ(a.media->dialogsClosed, a.media->dialogsOpened);
                if (button == a.screen->lanHostButton()) {
                    EXPECT_EQ(a.media->dialogsOpened, opened);
                }
            }
        }
    }
}
// A typo must not replace a working remembered password: the typed one is
// stored only when the run gets through, never after it failed on the
// password; with nothing remembered, any outcome but a password failure
// stores it.
TEST_F(SyncScreenActionsTest, aTypedPasswordIsRememberedOnlyWhenTheRunDoesNotFailOnIt) {
    // What is remembered before the run, how the run ends and what must be remembered afterwards.
    // A null failure is a run that succeeds.
    struct Row {
        QString before;
        std::exception_ptr failure;
        QString after;
    };
    const auto wrong = [] { return failing(TarvoFormatException("Invalid password or corrupted backup file")); };
    const std::vector<Row> rows{
        {"good", wrong(), "good"},
        {"good", failing(SyncException("invalid_format")), "good"},
        {"good", failing(std::runtime_error("disk full")), "good"},
        {"good", nullptr, "typed"},
        {"", wrong(), ""},
        {"", failing(SyncException("invalid_format")), ""},
        {"", failing(std::runtime_error("disk full")), "typed"},
        {"", nullptr, "typed"},
    };
    for (const Row& row : rows) {
        // Built anew for each row because a row may replace the remembered password, and the next
        // must start from its own.
        ScriptedInstallation a;
        if (!row.before.isEmpty())
            syncWait(a.lib.container.read(backupPasswordStorageProvider)->persistRememberChoice(row.before, true));
        a.connectAll(shared.path());
        a.open();
        a.type("typed");
        // Set after opening and just before the press, so nothing but the sync run meets the
        // failure.
        a.folder->failure = row.failure;
        a.press(a.screen->syncFolderButton());
        EXPECT_EQ(a.remembered(), row.after) << "remembered " << row.before.toStdString();
    }
    // The same rule for the restore and a Wi-Fi session.
    ScriptedInstallation b;
    syncWait(b.lib.container.read(backupPasswordStorageProvider)->persistRememberChoice("good", true));
    b.connectAll(shared.path());
    b.lib.container.read(developerModeActiveProvider)->setState(true);
    b.open();
    b.type("typed");
    b.media->scanned = LanQrPayload{};
    b.lan->failure = failing(SyncException("invalid_format"));
    EXPECT_EQ(b.press(b.screen->lanScanButton()), "Wrong password or corrupted sync file.");
    EXPECT_EQ(b.remembered(), "good");
    // The default session result has no entries in either direction, which the screen reports as
    // up to date. That is a success, so the typed password now replaces "good".
    b.lan->failure = nullptr;
    EXPECT_EQ(b.press(b.screen->lanScanButton()), "Already up to date.");
    EXPECT_EQ(b.remembered(), "typed");
}

TEST_F(SyncScreenActionsTest, googleDriveConnectsChoosesADailyScheduleSyncsAndDisconnects) {
    ScriptedInstallation a;
    a.lib.add("On the desk");
    // Set before opening because the first load decides whether the not-configured line is shown.
    a.media->configured = false;
    a.open();
    // Not configured: the card says so, Connect explains it and stays put.
    EXPECT_TRUE(a.screen->gdriveNotConfiguredLabel()->isVisible());
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");
    EXPECT_TRUE(a.screen->gdriveConnectButton()->isEnabled());
    EXPECT_FALSE(a.screen->syncGDriveButton()->isEnabled());
    EXPECT_FALSE(a.screen->gdriveInterval()->comboBox()->isEnabled());
    // A plain click, since the information dialog brings neither a busy state nor a notice, and
    // the start wait in press() would run out.
    QTest::mouseClick(a.screen->gdriveConnectButton(), Qt::LeftButton);
    QDialog* info = nullptr;
    ASSERT_TRUE(waitFor([&] { return (info = visibleTopLevel<QDialog>()) != nullptr; }));
    EXPECT_EQ(info->windowTitle(), "Google Drive sync is not configured in this build.");
    EXPECT_FALSE(a.screen->isBusy());
    info->findChild<QPushButton*>("syncInfoBack")->click();
    EXPECT_TRUE(waitFor([] { return visibleTopLevel<QDialog>() == nullptr; }));
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");

    // Configured: a cancelled sign-in leaves the account as it was but the
    // not-configured line hidden.
    a.media->configured = true;
    // The media already report a configuration here, so this message can only come from the code
    // of the failed sign-in.
    a.auth->signInFailure = failing(GDriveAuthException("not_configured"));
    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "Google Drive sync is not configured in this build.");
    EXPECT_FALSE(a.screen->gdriveNotConfiguredLabel()->isVisible());
    // Another exception type with the spelling "canceled" has to lead to the cancelled notice and
    // must not appear as an error text.
    a.auth->signInFailure = failing(GoogleSignInException("canceled"));
    EXPECT_EQ(a.press(a.screen->gdriveConnectButton()), "Google sign-in was cancelled.");
    a.auth->signInFailure = nullptr;
    a.press(a.screen->gdriveConnectButton());
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "me@example.org");
    EXPECT_EQ(a.screen->gdriveConnectButton()->text(), "Disconnect");
    ASSERT_TRUE(a.screen->gdriveInterval()->comboBox()->isEnabled());
    EXPECT_TRUE(a.screen->syncGDriveButton()->isEnabled());

    a.screen->gdriveInterval()->comboBox()->setCurrentIndex(2);
    // Setting the index in code does not emit activated, which a combo box sends for a user's
    // choice, so the signal is emitted by hand. Entry 2 is the daily interval.
    Q_EMIT a.screen->gdriveInterval()->comboBox()->activated(2);
    EXPECT_EQ(a.lib.container.read(syncPreferencesProvider)->gdriveAutoInterval(), PeriodicInterval::days1);
    // Checks the raw stored text besides the parsed value, because the text is what a later start
    // has to read back.
    EXPECT_EQ(a.lib.prefs->getString(SyncPreferences::kGdriveAutoInterval), std::optional<QString>("1d"));

    a.type("drive password");
    EXPECT_EQ(a.press(a.screen->syncGDriveButton()), "Already up to date.");
    // A stored authorisation that needs the user again: no dialog at all.
    a.auth->usable = false;
    EXPECT_EQ(a.press(a.screen->syncGDriveButton()), "Google sign-in expired. Tap Connect to sign in again.");
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());

    // The same button now reads "Disconnect", so this press signs out. The label, the sync button
    // and the stored account all have to follow.
    a.press(a.screen->gdriveConnectButton());
    EXPECT_EQ(a.auth->signOuts, 1);
    EXPECT_EQ(a.screen->gdriveAccountLabel()->text(), "Not connected");
    EXPECT_FALSE(a.screen->syncGDriveButton()->isEnabled());
    EXPECT_FALSE(syncWait(a.lib.container.read(syncRepositoryProvider)->getOrCreateState()).gdriveAccountEmail);
}

TEST_F(SyncScreenActionsTest, iCloudWithoutThePlatformSaysSoAndConnectReportsIt) {
    ScriptedInstallation a;
    a.open();
    EXPECT_TRUE(a.screen->icloudUnavailableLabel()->isVisible());
    EXPECT_FALSE(a.screen->syncICloudButton()->isEnabled());
    EXPECT_FALSE(a.screen->icloudInterval()->comboBox()->isEnabled());
    EXPECT_EQ(a.press(a.screen->icloudConnectButton()),
              "iCloud is unavailable. Sign in to iCloud in Settings and enable iCloud Drive.");
    EXPECT_EQ(a.screen->icloudAccountLabel()->text(), "Not connected");
    // Enabled elsewhere: the card offers the schedule, the sync and Disconnect.
    syncWait(a.lib.container.read(syncRepositoryProvider)->setICloudState(true));
    // The repository was changed past the screen, so the screen is told to load again before its
    // labels are read.
    syncWait(a.screen->loadState());
    EXPECT_EQ(a.screen->icloudAccountLabel()->text(), "Connected");
    EXPECT_TRUE(a.screen->syncICloudButton()->isEnabled());
    a.screen->icloudInterval()->comboBox()->setCurrentIndex(1);
    // As with Drive, the index set in code needs the signal of a user's choice; entry 1 is the
    // hourly interval.
    Q_EMIT a.screen->icloudInterval()->comboBox()->activated(1);
    EXPECT_EQ(a.lib.container.read(syncPreferencesProvider)->icloudAutoInterval(), PeriodicInterval::hours1);
    a.press(a.screen->icloudConnectButton());
    EXPECT_EQ(a.screen->icloudAccountLabel()->text(), "Not connected");
    EXPECT_FALSE(syncWait(a.lib.container.read(syncRepositoryProvider)->getOrCreateState()).icloudSyncEnabled);
}

TEST_F(SyncScreenActionsTest, cancellingAFolderSyncClosesAtOnceWithoutANoticeAndFreesTheControls) {
    ScriptedInstallation a;
    a.connectAll(shared.path());
    a.open();
    a.type("pw");
    // Holds the run inside its index listing, so the dialog stays open for as long as the checks
    // need.
    a.folder->stall = true;
    QTest::mouseClick(a.screen->syncFolderButton(), Qt::LeftButton);
    CloudSyncProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = visibleTopLevel<CloudSyncProgressDialog>()) != nullptr; }));
    // Every control but the password's eye waits, the back button too.
    EXPECT_TRUE(a.screen->isBusy());
    // The restore tile belongs in the list although developer mode is off and its section hidden:
    // isEnabled() does not depend on visibility.
    for (QWidget* w : std::initializer_list<QWidget*>{
             a.screen->passwordField(), a.screen->rememberBox(), a.screen->lanHostButton(),
             a.screen->lanScanButton(), a.screen->gdriveConnectButton(), a.screen->syncGDriveButton(),
             a.screen->icloudConnectButton(), a.screen->syncICloudButton(), a.screen->chooseFolderButton(),
             a.screen->syncFolderButton(), a.screen->gdriveHelpButton(), a.screen->restoreTile()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Checked without pumping events, so the dialog has to close within the click itself.
    EXPECT_FALSE(visibleTopLevel<CloudSyncProgressDialog>());
    // The listing is still stalled at this point. The controls must come back without waiting for
    // the abandoned transport call.
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
    pumpEvents(50);
    EXPECT_EQ(notice(), "");
    EXPECT_TRUE(a.screen->syncFolderButton()->isEnabled());
    EXPECT_TRUE(a.screen->passwordField()->isEnabled());
    // Lets the suspended listing run to its end instead of leaving its coroutine waiting when the
    // test finishes.
    a.folder->release.complete();
}

TEST_F(SyncScreenActionsTest, wifiSessionsEndWithTheResultAndTheirDialogClosesExactlyOnce) {
    ScriptedInstallation a;
    a.open();
    a.type("pw");
    // Leaving the scan page starts nothing.
    EXPECT_EQ(a.press(a.screen->lanScanButton()), "");
    // No code has been set yet, so the scan ends empty-handed before a progress dialog is due.
    EXPECT_EQ(a.media->dialogsOpened, 0);

    a.media->scanned = LanQrPayload{};
    // Three entries in one file are set, and the notice says 3: it counts entries and not files.
    a.lan->result.outboundEntryCount = 3;
    a.lan->result.sentFileCount = 1;
    EXPECT_EQ(a.press(a.screen->lanScanButton()).toStdString(),
              "Pushed 3 entries · 0 imported · 0 duplicates skipped");
    EXPECT_EQ(a.media->dialogsOpened, 1);
    EXPECT_EQ(a.media->dialogsClosed, 1);

    // The client cancels while connecting: no notice, controls back.
    a.lan->waitForCancel = true;
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->lanScanButton(), Qt::LeftButton);
    // Waits for the second dialog because the cancel callback is replaced when it opens; the one
    // from the first session has ended.
    ASSERT_TRUE(waitFor([&] { return a.media->dialogsOpened == 2; }));
    a.media->cancel();
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(a.media->dialogsClosed, 2);
    a.lan->waitForCancel = false;

    // The host shows its code and waits; the peer's session ends it.
    a.lan->result = {};
    QTest::mouseClick(a.screen->lanHostButton(), Qt::LeftButton);
    // The dialog opens after startHost() has returned, so from here on lan->host is set and can be
    // completed.
    ASSERT_TRUE(waitFor([&] { return a.media->dialogsOpened == 3; }));
    EXPECT_TRUE(a.screen->isBusy());
    // Ends the session as the peer would, with an empty result, which the screen reports as up to
    // date.
    a.lan->host->complete({});
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
    EXPECT_EQ(notice(), "Already up to date.");
    EXPECT_EQ(a.media->dialogsClosed, 3);

    // The host's Cancel while it waits for the peer.
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->lanHostButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return a.media->dialogsOpened == 4; }));
    a.media->cancel();
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
    // The absence of a notice can be judged only after a late one has had the chance to appear.
    pumpEvents(50);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(a.media->dialogsClosed, 4);
    EXPECT_TRUE(a.screen->lanHostButton()->isEnabled());
}

TEST_F(SyncScreenActionsTest, theDeveloperSectionOpensTheDuplicateReview) {
    ScriptedInstallation a;
    // Both entries get the same words, tag and creation time, which makes them a pair of
    // duplicates for the review to offer.
    AddEntryOptions sameSecond;
    sameSecond.createdAt = a.lib.clock->now().plusSeconds(10);
    for (int i = 0; i < 2; ++i)
        syncWait(a.lib.entries().addEntry(QStringLiteral("Same words"), {QStringLiteral("A")}, std::nullopt, sameSecond));
    a.lib.container.read(developerModeActiveProvider)->setState(true);
    a.open();
    QTest::mouseClick(a.screen->reviewDuplicatesTile(), Qt::LeftButton);
    DuplicateReviewDialog* review = nullptr;
    ASSERT_TRUE(waitFor([&] { return (review = visibleTopLevel<DuplicateReviewDialog>()) != nullptr; }));
    // The open review counts as a running action, so the screen's other actions wait until it is
    // closed.
    EXPECT_TRUE(a.screen->isBusy());
    review->reject();
    EXPECT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
}
// Counts how often the home views are told to compute again.
int homeRefreshes = 0;
// Registered by an object at namespace scope, before any test runs. The container passed in is
// ignored, so refreshes of all installations add to the same number.
const ViewRefreshRegistry::Discarding kCountHomeRefreshes{RefreshedViews::home,
                                                           [](ProviderContainer&) { ++homeRefreshes; }};

TEST_F(SyncScreenActionsTest, aSyncARestoreAndAMergeStartedHereRefreshTheHomeViews) {
    ScriptedInstallation a;
    AddEntryOptions sameSecond;
    sameSecond.createdAt = a.lib.clock->now().plusSeconds(10);
    for (int i = 0; i < 2; ++i)
        syncWait(a.lib.entries().addEntry(QStringLiteral("Twice"), {QStringLiteral("A")}, std::nullopt, sameSecond));
    a.connectAll(shared.path());
    a.lib.container.read(developerModeActiveProvider)->setState(true);
    a.open();
    a.type("pw");
    // Each part below reads the counter first and expects exactly one more, so an action that
    // refreshed twice would fail just like one that did not refresh.
    int before = homeRefreshes;
    a.folder->failure = failing(std::runtime_error("disk full"));
    a.press(a.screen->syncFolderButton());
    EXPECT_EQ(homeRefreshes, before) << "a failed run changed nothing";
    a.folder->failure = nullptr;
    a.press(a.screen->syncFolderButton());
    EXPECT_EQ(homeRefreshes, before + 1);

    before = homeRefreshes;
    // The sync above left its notice, which would end the wait for the restore too early.
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->restoreTile(), Qt::LeftButton);
    ConfirmActionDialog* question = nullptr;
    ASSERT_TRUE(waitFor([&] { return (question = visibleTopLevel<ConfirmActionDialog>()) != nullptr; }));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !a.screen->isBusy() && !notice().isEmpty(); }));
    EXPECT_EQ(homeRefreshes, before + 1);

    before = homeRefreshes;
    QTest::mouseClick(a.screen->reviewDuplicatesTile(), Qt::LeftButton);
    DuplicateReviewDialog* review = nullptr;
    ASSERT_TRUE(waitFor([&] { return (review = visibleTopLevel<DuplicateReviewDialog>()) != nullptr; }));
    review->mergeButton()->click();
    ASSERT_TRUE(waitFor([&] {
        // Skips a restore question that might still be visible, going by its object name, so that
        // the click below confirms the merge.
        question = visibleTopLevel<ConfirmActionDialog>();
        return question != nullptr && question->objectName() != "syncRestoreQuestion";
    }));
    question->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !a.screen->isBusy(); }));
    // The two entries added at the start form one pair: one is kept and the other is counted as
    // merged.
    EXPECT_EQ(notice(), "1 duplicate entries merged.");
    EXPECT_EQ(homeRefreshes, before + 1);
}
TEST_F(SyncScreenActionsTest, twoInstallationsExchangeTheirEntriesOverWifiThroughTheirScreens) {
    // With true, both keep the real Wi-Fi transport and exchange data over loopback, while the
    // scan and the progress dialogs remain scripted.
    ScriptedInstallation a(true), b(true);
    a.lib.add("Written on the desk");
    b.lib.add("Written on the laptop");
    a.open();
    b.open();
    a.type("one password");
    b.type("one password");
    AppSnackBar::hideCurrent();
    QTest::mouseClick(a.screen->lanHostButton(), Qt::LeftButton);
    // The code is recorded when the host's dialog opens, by which time the host has been started.
    ASSERT_TRUE(waitFor([&] { return a.media->shownCode.has_value(); }));
    EXPECT_EQ(a.media->shownCode->host, "127.0.0.1");
    // Handing the code across takes the place of the camera: the client receives the payload the
    // host displays.
    b.media->scanned = a.media->shownCode;
    QTest::mouseClick(b.screen->lanScanButton(), Qt::LeftButton);
    // The dialog count keeps the wait from ending before the client has begun. The longer limit
    // allows for two real sessions working at once.
    ASSERT_TRUE(waitFor(
        [&] { return b.media->dialogsOpened == 1 && !a.screen->isBusy() && !b.screen->isBusy(); }, 60000));
    EXPECT_EQ(a.contents(), b.contents());
    // Both screens write to the one snack bar, so the notice checked below may come from either
    // side, and its pattern has to fit both.
    EXPECT_EQ(a.contents().size(), 2);
    // Besides the note, a side may carry its hidden topics entry, depending on
    // whether its derivation has run by then; the counts say so in either form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^Pushed [12] entr(y|ies) · [12] imported · [01] duplicates? skipped$"))
                    .match(notice())
                    .hasMatch())
        << notice().toStdString();
    // Both sides must have received something, not just the one that scanned, and each must have
    // opened and closed exactly one dialog.
    for (ScriptedInstallation* side : {&a, &b}) {
        EXPECT_EQ(side->media->dialogsOpened, 1);
        EXPECT_EQ(side->media->dialogsClosed, 1);
        EXPECT_NE(side->screen->lastPullLabel()->text(), "Last pull: Never");
    }
}
} // namespace
} // namespace velkaris::test
