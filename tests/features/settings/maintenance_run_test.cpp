// The maintenance jobs as the run screen runs them: under the background
// task lock, with "Preparing…" until the job reports, its progress and its
// result lines, on a real database that has something to do for each job.

#include "features/home/home_data_fixture.h"

#include "core/attachments/attachment_storage.h"
#include "core/attachments/test_images.h"
#include "core/l10n/app_translations.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/ui_yield.h"
#include "features/settings/presentation/demo_import_dialog.h"
#include "features/settings/presentation/image_maintenance_preview_screen.h"
#include "features/settings/presentation/maintenance_actions.h"
#include "features/settings/presentation/maintenance_result_lines.h"
#include "features/settings/presentation/maintenance_run_screen.h"
#include "features/settings/presentation/maintenance_screen.h"
#include "features/sync/data/sync_preferences.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Result lines as one text, so that a failure prints them readably.
std::string shown(const QStringList& lines) { return lines.join(" | ").toStdString(); }

// A free function with the signal as a parameter, so that the coroutine's frame owns its copy
// while the job is suspended.
QCoro::Task<int> waitForRelease(CompletionSignal signal) {
    co_await signal;
    co_return 0;
}

// Runs maintenance jobs in their real screen on the fixture's database and storage folder. seed()
// prepares work, run() drives one job to its end, and linesOf() also checks for success, takes the
// result lines and closes the screen.
class MaintenanceRunTest : public HomeDataTest {
protected:
    void SetUp() override {
        HomeDataTest::SetUp();
        // uiYieldLimits() hands out a reference to shared state, so the old values are kept here
        // and put back in TearDown().
        m_savedLimits = uiYieldLimits();
        // With limits this short a job gives way to the event loop often, which run() needs to see
        // the label change between entries.
        uiYieldLimits() = UiYieldLimits{std::chrono::milliseconds(0), std::chrono::milliseconds(1),
                                        std::chrono::milliseconds(0), std::chrono::milliseconds(5)};
        m_host.resize(900, 700);
        m_host.show();
    }
    // Undoes what would leak into other tests through static state. The language matters most:
    // several tests switch to German, and the others compare English texts.
    void TearDown() override {
        uiYieldLimits() = m_savedLimits;
        AppSnackBar::hideCurrent();
        AppTranslations::apply("en");
    }

    AttachmentStorage& storage() { return *m_container.read(attachmentStorageProvider); }
    // Puts a file into the attachment folder without any database row. The name is returned
    // unchanged and is also the relative path that attach() expects.
    QString writeStored(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(storage().folderPath());
        QFile file(storage().resolve(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Old enough that the sweep may take it.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // setFileTime() needs an open file. The time is set after the first close because writing
        // the bytes would bring it back to now, and the second open uses ReadWrite because
        // WriteOnly alone would empty the file.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
        return name;
    }
    // The file has to be written before this call, since its size is read from disk and would be 0
    // for a missing file. The clock moves on by a second each time, so attachments made in a row
    // do not share a time taken from it.
    void attach(std::int64_t entry, const QString& name, const QString& path, const QString& mime, const QString& kind) {
        m_clock->advanceMillis(1000);
        syncWait(repo().insertAttachment(entry, name, kind, mime, path, QFileInfo(storage().resolve(path)).size()));
    }

    // Something for every job to do.
    void seed() {
        // The metadata block is what the entries clean-up cuts off, leaving "Hello". No other
        // entry here has one, so exactly one is updated.
        add(QStringLiteral("Hello\n── Metadata ──\nurl=x"), {"NOTE"});
        const auto photo = add("holiday");
        const auto proven = add("proven");
        // Each fork adds a row of its own, so three added entries and two copies make the 5
        // entries that the first clean-up scans.
        syncWait(repo().forkRevisionFromRoot(proven));
        syncWait(repo().forkRevisionFromRoot(proven)); // the first copy is now stale
        // The longer side, 1600, is above the 1200 that the first test allows after optimizing, so
        // this picture has to be rewritten.
        writeStored("a.png", test::encoded(test::photoLike(1600, 1000), "PNG"));
        writeStored("b.pdf", "pdf");
        // No row refers to this file, so the attachment clean-up deletes it, and its 2048 bytes
        // are the 2.0 KB reported as reclaimed.
        writeStored("stray.bin", QByteArray(2048, 'x'));
        attach(photo, "Photo.png", "a.png", "image/png", "image");
        attach(photo, "notes.pdf", "b.pdf", "application/pdf", "document");
        // A second row of the same file, as a re-sync leaves it.
        sql([photo](SqlConnection& c) {
            // Copies the row directly in SQL, with the same relative_path. That makes three
            // attachment rows for two files, and removing the extra row must leave b.pdf on disk,
            // as the other row still needs it.
            return c.execute("INSERT INTO attachments (entry_id, file_name, relative_path, mime_type, kind, size_bytes, "
                             "created_at) SELECT entry_id, file_name, relative_path, mime_type, kind, size_bytes, "
                             "created_at FROM attachments WHERE relative_path = 'b.pdf'",
                             {});
        });
    }

    // Runs `kind` in its screen until it has ended; the running labels seen on the way.
    MaintenanceRunScreen* run(MaintenanceJobKind kind, QStringList* labels = nullptr) {
        // The screen deletes itself when it closes, so the returned pointer is good only until
        // then: callers read progress() first and click OK afterwards.
        auto* screen = new MaintenanceRunScreen(kind, m_container, &m_host);
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->open();
        // The first label is taken before start(), so the list is never empty and begins with what
        // the user sees before the job reports.
        QStringList seen{screen->runningLabelText()};
        screen->start();
        waitUntil([&] {
            // A label is added only when it differs from the last one and the job is still
            // running, so the text of the finished screen does not get in.
            if (seen.last() != screen->runningLabelText() && screen->progress().phase == MaintenanceRunPhase::running)
                seen << screen->runningLabelText();
            return screen->progress().phase != MaintenanceRunPhase::running;
        });
        if (labels) *labels = seen;
        return screen;
    }
    QStringList linesOf(MaintenanceJobKind kind) {
        auto* screen = run(kind);
        EXPECT_EQ(screen->progress().phase, MaintenanceRunPhase::complete) << screen->progress().error.value_or("").toStdString();
        // The lines are copied because the click on OK closes the screen, which then deletes
        // itself. The event rounds after the click let that happen before the next job starts.
        const QStringList lines = screen->progress().lines;
        screen->okButton()->click();
        pumpEvents(5);
        return lines;
    }

    QWidget m_host;
    UiYieldLimits m_savedLimits;
};

// Runs the four jobs twice in the same order. Each count depends on what the jobs before it have
// changed, so moving a job means working out the expected numbers again.
TEST_F(MaintenanceRunTest, EachJobReportsItsWorkAndASecondRunFindsNothingLeft) {
    seed();
    QStringList labels;
    auto* screen = run(MaintenanceJobKind::entriesCleanup, &labels);
    EXPECT_EQ(labels.first(), "Preparing…");
    // The labels are sampled while the job runs, so which entries show is up
    // to the machine's pace; one of them must.
    const QRegularExpression checking(QStringLiteral("^Checking entry [1-5] of 5…$"));
    EXPECT_FALSE(labels.filter(checking).isEmpty()) << labels.join(" / ").toStdString();
    // Five scanned are the three added entries and the two revision copies; the one updated is the
    // entry with the metadata block.
    EXPECT_EQ(shown(screen->progress().lines), shown(QStringList{"Entries scanned: 5", "Entries updated: 1"}));
    EXPECT_EQ(screen->progress().done, 5);
    screen->okButton()->click();

    // Three rows scanned, of which one is the copied PDF row; the stray file is the one without a
    // row.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::attachmentCleanup)), shown(QStringList{"Attachment rows scanned: 3", "Duplicate rows removed: 1", "Unreferenced files deleted: 1",
                           "Disk space reclaimed: 2.0 KB"}));
    const QStringList imageLines = linesOf(MaintenanceJobKind::imageOptimize);
    EXPECT_EQ(shown(imageLines.mid(0, 3)),
              shown(QStringList{"Entries scanned: 1", "Image files scanned: 1", "Image files updated: 1"}));
    // The sizes depend on the image encoder, so the fourth line is checked only by its beginning.
    // The count is asserted first because the line is then read by index.
    ASSERT_EQ(imageLines.size(), 4) << shown(imageLines);
    EXPECT_TRUE(imageLines[3].startsWith("Size of updated images: ")) << shown(imageLines);
    // Of the two copies the first is stale and goes, while the latest one stays.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::revisionCompaction)), shown(QStringList{"Revision rows scanned: 2", "Stale revision copies removed: 1",
                           "Orphan revision rows removed: 0", "Latest revision copies kept: 1"}));

    // Every picture can still be shown.
    for (const auto& a : syncWait(repo().listAllImageAttachments())) {
        // The paths come from a fresh query, so this opens the files the rows name after the
        // optimization, whatever the job did to the names.
        QImageReader reader(storage().resolve(a.relativePath));
        EXPECT_TRUE(reader.canRead()) << a.relativePath.toStdString();
        EXPECT_LE(std::max(reader.size().width(), reader.size().height()), 1200);
    }

    // Nothing left to do.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::entriesCleanup)), shown(QStringList{"Entries scanned: 4", "Entries updated: 0"}));
    // Three rows less the duplicate leave two. With nothing deleted, the lines about files and
    // disk space are left out altogether, while the duplicate count is shown even when it is 0.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::attachmentCleanup)), shown(QStringList{"Attachment rows scanned: 2", "Duplicate rows removed: 0"}));
    // The picture now counts as already optimal, and that line takes the place of the one about
    // sizes.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::imageOptimize)), shown(QStringList{"Entries scanned: 1", "Image files scanned: 1", "Image files updated: 0", "Already optimal: 1"}));
    // One copy is left after the first compaction, which is also why the entries clean-up found 4
    // entries this time and not 5.
    EXPECT_EQ(shown(linesOf(MaintenanceJobKind::revisionCompaction)), shown(QStringList{"Revision rows scanned: 1", "Stale revision copies removed: 0",
                           "Orphan revision rows removed: 0", "Latest revision copies kept: 1"}));
}

// Covers the two states of a job that has been started but has to wait: it must not touch any data
// before it gets the lock, and its screen must not close before it has ended.
TEST_F(MaintenanceRunTest, AJobWaitsForTheLockShowingPreparingAndCannotBeLeftWhileRunning) {
    add(QStringLiteral("Hello\n── Metadata ──\nurl=x"));
    const auto lock = m_container.read(backgroundTaskLockProvider);
    const CompletionSignal release;
    std::function<QCoro::Task<int>()> other = [release] { return waitForRelease(release); };
    // Started before the screen, so that this job takes the lock and the clean-up has to queue
    // behind it.
    auto holding = lock->run<int>(QStringLiteral("backup-merge"), std::move(other));
    pumpEvents(5);

    auto* screen = new MaintenanceRunScreen(MaintenanceJobKind::entriesCleanup, m_container, &m_host);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // The screen deletes itself on close, and unlike the raw pointer a QPointer turns null then,
    // so the visibility checks can be made after reject().
    QPointer<MaintenanceRunScreen> alive(screen);
    screen->open();
    screen->start();
    pumpEvents(50);
    EXPECT_EQ(screen->runningLabelText(), "Preparing…");
    // The holder is still the other job, so the screen's label means waiting for the lock and not
    // a slow start.
    EXPECT_EQ(lock->holder()->name, "backup-merge");
    EXPECT_TRUE(syncWait(repo().getAllEntriesWithTags())[0].entry.content.contains("Metadata"))
        << "the clean-up must not touch rows while another job holds the lock";
    // reject() is what Escape calls on a dialog. While the job is running it must have no effect,
    // even though the job has not got the lock yet.
    screen->reject();
    EXPECT_TRUE(alive && alive->isVisible()) << "a running job's screen stays";

    release.complete();
    syncWait(std::move(holding));
    ASSERT_TRUE(waitUntil([&] { return screen->progress().phase == MaintenanceRunPhase::complete; }));
    EXPECT_EQ(syncWait(repo().getAllEntriesWithTags())[0].entry.content, "Hello");
    // The same call as before now closes the screen, because the job is complete. From here on
    // only the guarded pointer is used.
    screen->reject();
    pumpEvents(5);
    EXPECT_FALSE(alive && alive->isVisible());
}

TEST_F(MaintenanceRunTest, FailureAndOptionalLines) {
    // A failure shows its text and lets the page close again.
    MaintenanceRunScreen screen(MaintenanceJobKind::imageOptimize, m_container, &m_host);
    // Feeds a failed state straight into the screen, so the error text and the OK button can be
    // checked without making a job fail.
    screen.emitProgress({MaintenanceRunPhase::failed, 0, 0, {}, QStringLiteral("disk full")});
    EXPECT_EQ(screen.findChild<QLabel*>("maintenanceError")->text(), "Error: disk full");
    EXPECT_TRUE(screen.okButton()->isVisibleTo(&screen));

    // Three rows share two files, and this difference brings in the line about attachment rows,
    // which was missing in the first test where both counts were 1. The zero for already optimal
    // files gives no line. 3072 to 1024 bytes reads as 3.0 KB to 1.0 KB, with 2.0 KB saved.
    ImageMaintenanceResult shared{.entriesScanned = 2, .imageRows = 3, .imageFilesScanned = 2, .filesUpdated = 1,
                                  .filesAlreadyOptimal = 0, .filesFailed = 1, .bytesBefore = 3072, .bytesAfter = 1024};
    EXPECT_EQ(shown(MaintenanceResultLines::of(shared)), shown(QStringList{"Entries scanned: 2", "Image files scanned: 2", "Attachment rows in database: 3",
                           "Image files updated: 1", "Size of updated images: 3.0 KB → 1.0 KB (2.0 KB saved)", "Failed: 1"}));
    // Orphan files have a count and a line of their own, apart from the unreferenced files of the
    // first test. No freed bytes are set, so there is no line about disk space.
    AttachmentCleanupResult orphans{.attachmentRowsScanned = 4, .duplicateRowsRemoved = 2, .orphanFilesDeleted = 1};
    EXPECT_EQ(shown(MaintenanceResultLines::of(orphans)), shown(QStringList{"Attachment rows scanned: 4", "Duplicate rows removed: 2", "Orphan files deleted: 1"}));

    AppTranslations::apply("de");
    EXPECT_EQ(shown(MaintenanceResultLines::of(AttachmentCleanupResult{.attachmentRowsScanned = 3})), shown(QStringList{"Anhangszeilen geprüft: 3", "Doppelte Zeilen entfernt: 0"}));
    // With a total of 0 the label is the preparing text in the current language, not a count of 0
    // out of 0.
    EXPECT_EQ(MaintenanceRunScreen::runningLabel(MaintenanceJobKind::revisionCompaction, 0, 0), "Wird vorbereitet…");
}

TEST_F(MaintenanceRunTest, BundledDemoImportTurnsAutoSyncOffAndSaysSo) {
    auto prefs = m_container.read(syncPreferencesProvider);
    // Automatic sync has to be on at first, otherwise finding it off after the import would prove
    // nothing.
    prefs->setGdriveAutoInterval(PeriodicInterval::hours1);
    auto task = MaintenanceActions::runLoadBundledDemoData(&m_host, m_container);
    DemoImportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = m_host.findChild<DemoImportDialog*>()) != nullptr; }));
    // The tag box is on by default and is left so, which is why each imported entry must carry the
    // DEMO tag below.
    EXPECT_TRUE(dialog->demoTagBox()->isChecked());
    dialog->findChild<QPushButton*>("demoImport")->click();
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "Demo import: 10 created, 0 skipped. Auto-sync was turned off.");
    EXPECT_EQ(prefs->gdriveAutoInterval(), PeriodicInterval::none);
    const auto entries = syncWait(repo().getAllEntriesWithTags());
    ASSERT_EQ(entries.size(), 10u);
    for (const auto& e : entries) EXPECT_TRUE(e.tags.contains("DEMO"));
    // The first import is run to its end before a second one is started on the same host.
    syncWait(std::move(task));

    // A cancelled dialog leaves automatic sync alone.
    prefs->setGdriveAutoInterval(PeriodicInterval::hours1);
    AppSnackBar::hideCurrent();
    auto cancelled = MaintenanceActions::runLoadBundledDemoData(&m_host, m_container);
    // The first dialog may still be a child of the host, so the search takes a visible one and
    // does not settle for the first match. The comma expression stores the pointer and returns
    // true in one step.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : m_host.findChildren<DemoImportDialog*>())
            if (d->isVisible()) return (dialog = d), true;
        return false;
    }));
    dialog->findChild<QPushButton*>("demoCancel")->click();
    syncWait(std::move(cancelled));
    // Turning sync off belongs to the import itself, not to opening the dialog, so a cancelled run
    // leaves the interval as it was set.
    EXPECT_EQ(prefs->gdriveAutoInterval(), PeriodicInterval::hours1);
}

// Without any revision copies the action ends with a banner and never asks; with some, it shows
// the preview's counts and waits for an answer.
TEST_F(MaintenanceRunTest, RevisionCompactionAsksWithThePreviewOrSaysThereIsNothing) {
    auto nothing = MaintenanceActions::runRevisionCompaction(&m_host, m_container);
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "No redundant revision copies found.");
    syncWait(std::move(nothing));

    const auto root = add("proven");
    // Three copies of one entry: the latest is kept, so the question speaks of 2 stale rows from 1
    // entry, with up to 3 copies on one entry.
    for (int i = 0; i < 3; ++i) syncWait(repo().forkRevisionFromRoot(root));
    auto asking = MaintenanceActions::runRevisionCompaction(&m_host, m_container);
    ConfirmActionDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = m_host.findChild<ConfirmActionDialog*>("revisionCompactionQuestion")); }));
    EXPECT_EQ(question->textLabel()->text(),
              "This will delete 2 stale revision rows from 1 entries (up to 3 copies on one entry). Orphan revisions "
              "without a parent: 0. Proven root entries and the latest revision copy are kept.");
    EXPECT_FALSE(question->confirmButton()->isFlat()) << "the action is a filled button";
    question->cancelButton()->click();
    syncWait(std::move(asking));
    // Computes the preview again from the database; the same 2 rows are still there to delete, so
    // cancelling has changed nothing.
    EXPECT_EQ(syncWait(repo().previewRevisionCompaction()).revisionRowsToDelete, 2) << "cancel starts nothing";
}

TEST_F(MaintenanceRunTest, TheScreenListsEveryTileAndGermanTexts) {
    // The language is set before the screen is built, so that its labels are created with German
    // texts.
    AppTranslations::apply("de");
    MaintenanceScreen screen(m_container);
    for (const char* name : {"maintenanceCleanupEntries", "maintenanceReviewDuplicates", "maintenanceCompactRevisions",
                             "maintenanceBundledDemo", "maintenanceDemoCsv", "maintenanceAttachmentCleanup",
                             "maintenanceOptimizeImages", "maintenanceVerifyProof"})
        EXPECT_TRUE(screen.findChild<QWidget*>(name)) << name;
    EXPECT_TRUE(screen.findChild<QLabel*>("maintenanceIntro")->text().startsWith("Zentrale Entwickler-Werkzeuge"));
}

} // namespace

namespace {

// Builds a preview row from its three counts, in the order pictures, stored files, attachment
// rows. Without a title and first line, the label has to fall back to the entry's id.
ImageMaintenanceEntryPreview imageRow(std::int64_t id, int images, int files, int rows, std::optional<QString> title = {},
                                      QString firstLine = {}) {
    ImageMaintenanceEntryPreview r;
    r.rootEntryId = id;
    r.title = std::move(title);
    r.firstLine = std::move(firstLine);
    r.logicalImageCount = images;
    r.storedFileCount = files;
    r.attachmentRowCount = rows;
    return r;
}

// The label is the trimmed title, then the first line, then "Entry #" with the id. The subtitle is
// short only when all three counts are equal: 3, 3, 3 reads "3 image files", while 2, 3, 3 spells
// out each count, although files and rows agree.
TEST_F(MaintenanceRunTest, ImagePreviewCountsLabelsAndWarning) {
    using Screen = ImageMaintenancePreviewScreen;
    struct {
        ImageMaintenanceEntryPreview row;
        const char* label;
        const char* subtitle;
    } cases[] = {
        {imageRow(4, 1, 1, 2, QStringLiteral(" Scan ")), "Scan", "1 image · 1 files · 2 DB rows"},
        {imageRow(5, 3, 3, 3, {}, QStringLiteral("Holiday photos")), "Holiday photos", "3 image files"},
        {imageRow(6, 1, 1, 1), "Entry #6", "1 image file"},
        {imageRow(7, 2, 3, 3), "Entry #7", "2 images · 3 files · 3 DB rows"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Screen::entryLabel(c.row), c.label);
        EXPECT_EQ(Screen::entrySubtitle(c.row), c.subtitle);
    }
    // The totals are sums over both rows: 1 + 3 pictures and 2 + 3 attachment rows. The first row
    // has two attachment rows for one file, and this brings up the warning; the second row alone,
    // with equal counts, does not.
    Screen shared(ImageMaintenancePreviewTotals{{cases[0].row, cases[1].row}}, m_container, &m_host);
    EXPECT_EQ(shared.summaryText(), "2 entries · 4 images · 5 attachment rows");
    EXPECT_TRUE(shared.showsDuplicateWarning());
    Screen clean(ImageMaintenancePreviewTotals{{cases[1].row}}, m_container, &m_host);
    EXPECT_FALSE(clean.showsDuplicateWarning());

    AppTranslations::apply("de");
    // The subtitle is put together on each call, so the same rows give German text once the
    // language has changed.
    EXPECT_EQ(Screen::entrySubtitle(cases[0].row), "1 Bild · 1 Dateien · 2 DB-Zeilen");
    EXPECT_EQ(Screen::entrySubtitle(cases[2].row), "1 Bilddatei");
}

// Follows the action from preview to result. The job starts only after the preview's button is
// clicked, so the preview's counts describe the data before any change.
TEST_F(MaintenanceRunTest, ImageOptimizationGoesThroughItsPreview) {
    const auto entry = add("photo");
    writeStored("p.png", test::encoded(test::photoLike(1600, 1000), "PNG"));
    attach(entry, "P.png", "p.png", "image/png", "image");
    auto action = MaintenanceActions::runImageAttachmentOptimization(&m_host, m_container);
    ImageMaintenancePreviewScreen* preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = m_host.findChild<ImageMaintenancePreviewScreen*>()) != nullptr; }));
    EXPECT_EQ(preview->summaryText(), "1 entries · 1 images · 1 attachment rows");
    preview->optimizeButton()->click();
    MaintenanceRunScreen* run = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The run screen does not exist before the click has been handled, so it is looked up
        // again in each round and checked for null before its phase is read.
        run = m_host.findChild<MaintenanceRunScreen*>();
        return run && run->progress().phase == MaintenanceRunPhase::complete;
    }));
    // value() returns an empty string when there is no third line, so a short result fails the
    // comparison and does not read past the end.
    EXPECT_EQ(run->progress().lines.value(2), "Image files updated: 1");
    run->okButton()->click();
    // The action is finished here, while the host and the container it was given still exist.
    syncWait(std::move(action));
}

} // namespace
