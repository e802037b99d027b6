/*
 * Drives the capture screen through picking, removing, saving, trashing and deleting, and compares
 * what its widgets show with the database rows and stored files behind them. The tests share a
 * fixture that supplies the picker, the service container, the router and the current screen.
 * Actions that need no answer are run to their end at once. Those that open a dialog are started
 * and held as a task, the dialog is clicked, and only then is the task awaited.
 */
#include "capture_screen_fixture.h"

#include "core/tags/tag_utils.h"
#include "features/capture/presentation/attachment_box.h"
#include "core/attachments/attachment_service.h"

#include <QLabel>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

TEST_F(CaptureScreenTest, APickedImageShowsAtOnceAndIsStoredWithTheDraft) {
    CaptureScreen* screen = open();
    EXPECT_TRUE(screen->noFilesLine()->isVisibleTo(screen));
    const QString picture = makeFile(QStringLiteral("photo.png"));
    // The second answer carries bytes but no path. Two picked files therefore give one tile, which
    // pins down that an entry without a path is left out and does not spoil the rest.
    m_picker->answers.push_back({PickedFile{picture, QStringLiteral("photo.png"), {}},
                                 PickedFile{std::nullopt, QStringLiteral("no-path.txt"), QByteArray("x")}});
    run(screen->pickFiles());
    ASSERT_EQ(screen->attachmentTiles().size(), 1u);
    EXPECT_EQ(screen->attachmentTiles()[0]->fileName(), QStringLiteral("photo.png"));
    EXPECT_EQ(screen->attachmentTiles()[0]->shareButton(), nullptr); // pending: not shareable yet
    EXPECT_FALSE(screen->noFilesLine()->isVisibleTo(screen));

    // The flag gathers every poll, since the "no files" line could flash up while the pending tile
    // gives way to the stored one. A single check after the wait would miss that.
    bool emptyLineSeen = false;
    ASSERT_TRUE(waitUntil([&] {
        emptyLineSeen = emptyLineSeen || screen->noFilesLine()->isVisibleTo(screen);
        return !screen->existingAttachments().empty();
    }));
    EXPECT_FALSE(emptyLineSeen);
    EXPECT_TRUE(screen->pendingFiles().empty());
    ASSERT_EQ(all().size(), 1u);
    // Nothing was typed or saved here: picking the file alone created the entry, and its DRAFT tag
    // marks it as such.
    EXPECT_EQ(all()[0].tags, (QStringList{"DRAFT"}));
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
    ASSERT_EQ(screen->attachmentTiles().size(), 1u);
    EXPECT_NE(screen->attachmentTiles()[0]->shareButton(), nullptr);
}

TEST_F(CaptureScreenTest, ARemovedStoredAttachmentStaysRemovedAfterDiscardingChanges) {
    const std::int64_t id = add(QStringLiteral("with a file"), {"IDEA"});
    // The file is attached before the screen opens, so it is loaded as an existing attachment and
    // not as a pending one.
    syncWait(m_container.read(attachmentServiceProvider)
                 ->importAndAttach(id, QStringLiteral("a.txt"), makeFile(QStringLiteral("a.txt"))));
    CaptureScreen* screen = open(id);
    ASSERT_EQ(screen->attachmentTiles().size(), 1u);
    // Removal reaches the row and the file on disk at once, without a save. That is why discarding
    // later has nothing to bring back.
    run(screen->removeExisting(screen->existingAttachments()[0]));
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(screen->noFilesLine()->isVisibleTo(screen));
    EXPECT_FALSE(screen->isDraftMode()); // a removal is no change of the draft

    // The removal left the screen out of draft mode, so a real edit is needed to make leaving ask
    // for confirmation.
    screen->titleField()->setText(QStringLiteral("changed"));
    // The task stays unawaited until the dialog is answered; waiting for it before the click would
    // block on an answer that cannot come.
    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->destroyButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
    // Discarding drops the typed title, while the count above stays at 0: edits are undone, the
    // removal is not.
    EXPECT_EQ(entry(id).entry.title, std::nullopt);
}

TEST_F(CaptureScreenTest, WhileSavingAddIsDisabledAndNoRemoveControlShows) {
    CaptureArgs args;
    args.content = QStringLiteral("body");
    args.sharedFiles =
        std::vector<SharedAttachment>{{makeFile(QStringLiteral("b.txt")), QStringLiteral("b.txt")}};
    CaptureScreen* screen = open(std::nullopt, args);
    ASSERT_EQ(screen->attachmentTiles().size(), 1u);
    EXPECT_TRUE(screen->attachmentTiles()[0]->removeButton()->isVisibleTo(screen));
    // Holding the task keeps the save in flight, so the checks below see the screen in its busy
    // state.
    auto saving = screen->save();
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(screen->addFilesButton()->isEnabled());
    EXPECT_FALSE(screen->attachmentTiles()[0]->removeButton()->isVisibleTo(screen));
    // A chip may have no remove button at all, hence the null test before its visibility is read.
    for (CaptureTagChip* chip : screen->chips())
        EXPECT_FALSE(chip->removeButton() && chip->removeButton()->isVisibleTo(screen));
    syncWait(std::move(saving));
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
}

TEST_F(CaptureScreenTest, TrashRestoreAndDeletePermanently) {
    const std::int64_t id = add(QStringLiteral("to be trashed"), {"IDEA"});
    CaptureScreen* screen = open(id);
    EXPECT_TRUE(screen->moveToTrashButton()->isVisibleTo(screen));
    EXPECT_FALSE(screen->restoreButton()->isVisibleTo(screen));

    // Cancelling asks again next time and changes nothing.
    auto trashing = screen->moveToTrash();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Move to trash?"));
    QTest::mouseClick(dialog->keepEditingButton(), Qt::LeftButton);
    syncWait(std::move(trashing));
    EXPECT_FALSE(TrashTag::isTrashed(entry(id).tags));

    trashing = screen->moveToTrash();
    dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->destroyButton(), Qt::LeftButton);
    syncWait(std::move(trashing));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([this] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), QStringLiteral("Entry moved to trash."));
    EXPECT_TRUE(TrashTag::isTrashed(entry(id).tags));
    // The old screen is destroyed so that the next open starts from stored data. The notice is
    // cleared too, or a later wait for a non-empty notice could end on the old text.
    delete m_screen.data();
    AppSnackBar::hideCurrent();

    screen = open(id);
    EXPECT_EQ(screen->trashBannerText()->text(),
              QStringLiteral("In trash · 30 days until permanent deletion"));
    EXPECT_TRUE(screen->restoreButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->deletePermanentlyButton()->isVisibleTo(screen));
    EXPECT_FALSE(screen->moveToTrashButton()->isVisibleTo(screen));
    // Restoring asks nothing, so it can run to its end without a click, and the route stays on the
    // entry.
    run(screen->restoreFromTrash());
    EXPECT_EQ(notice(), QStringLiteral("Entry restored."));
    EXPECT_EQ(router().location(), QStringLiteral("/capture?id=%1").arg(id));
    EXPECT_FALSE(TrashTag::isTrashed(entry(id).tags));
    EXPECT_EQ(chipTags(), (QStringList{"IDEA"}));
    EXPECT_FALSE(screen->trashBanner()->isVisibleTo(screen));
    EXPECT_TRUE(screen->moveToTrashButton()->isVisibleTo(screen));
    EXPECT_FALSE(screen->isSaving());
    delete m_screen.data();
    AppSnackBar::hideCurrent();

    // Trashing through the repository skips the dialog already covered above. The attachment gives
    // the permanent deletion a file to remove; without it the final check on stored files would
    // prove nothing.
    syncWait(repo().moveToTrash(id));
    syncWait(m_container.read(attachmentServiceProvider)
                 ->importAndAttach(id, QStringLiteral("c.txt"), makeFile(QStringLiteral("c.txt"))));
    screen = open(id);
    auto deleting = screen->deletePermanently();
    dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->destroyButton()->text(), QStringLiteral("Delete"));
    QTest::mouseClick(dialog->destroyButton(), Qt::LeftButton);
    syncWait(std::move(deleting));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([this] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), QStringLiteral("Entry deleted."));
    EXPECT_TRUE(all().empty());
    EXPECT_TRUE(storedFiles().isEmpty());
}

// A notice shown while the capture screen is open lies below its top bar:
// the screen's own back control (which asks before leaving) stays in reach.
TEST_F(CaptureScreenTest, ANoticeLeavesTheTopBarFree) {
    CaptureScreen* screen = open();
    auto* back = screen->findChild<QToolButton*>(QStringLiteral("captureBack"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isVisible());
    AppSnackBar::showGlobal(QStringLiteral("Error: offline"));
    TopNoticeBanner* banner = AppSnackBar::currentBanner();
    ASSERT_NE(banner, nullptr);
    // The banner slides in, so its geometry is read only after the slide has had time to finish,
    // with a margin of 100.
    pumpEvents(TopNoticeBanner::kSlideDuration.count() + 100);
    // A widget's geometry is relative to its parent, so the button is mapped into the banner's
    // parent before the two are compared.
    const QRect backArea(back->mapTo(banner->parentWidget(), QPoint(0, 0)), back->size());
    EXPECT_FALSE(banner->geometry().intersects(backArea));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A button at y 8 with
    // height 40 ends at 47, so a banner at 48 passes and one at 47 fails.
    EXPECT_GT(banner->y(), backArea.bottom());
    AppSnackBar::hideCurrent();
}
