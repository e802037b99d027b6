/*
 * Drives a capture screen through the life of a draft: typed text is stored after a pause as an
 * entry tagged "DRAFT", and leaving, saving, switching application, closing the window or quitting
 * decides what becomes of it. The tests change the screen through its widgets or setters, then
 * compare the stored entries with what the screen reports. Leaving is an asynchronous task that
 * can stop at a dialog, so a test starts requestLeave(), finds the dialog, clicks a button and
 * only then waits for the task. Waiting first would block on an answer that nobody gives.
 */
#include "capture_screen_fixture.h"

#include "core/tags/tag_utils.h"
#include "core/tasks/interactive_work_gate.h"
#include "features/capture/data/capture_draft_session.h"

#include <QFile>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Waits for the pause after the last change and the write that follows.
void waitForDraftWrite() {
    // The extra 250 gives the write time to finish once the pause has run out. The count is passed
    // on as it is, so kDraftDelay has to be in the unit that pumpEvents() takes.
    pumpEvents(int(CaptureScreen::kDraftDelay.count()) + 250);
}

} // namespace

TEST_F(CaptureScreenTest, OneTypedCharacterBecomesADraftAfterThePause) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("x"));
    // This wait has to stay shorter than kDraftDelay, or the check for an empty store below would
    // fail.
    pumpEvents(400);
    EXPECT_TRUE(all().empty()); // still within the pause
    waitForDraftWrite();
    const EntryList entries = all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tags, (QStringList{"DRAFT"}));
    // The screen remembers the id of the entry it made. This is what lets a later write update
    // that entry instead of adding another one.
    EXPECT_EQ(screen->draftEntryId(), entries[0].entry.id);
    EXPECT_EQ(chipTags(), (QStringList{"DRAFT"}));
    EXPECT_EQ(screen->chips()[0]->kind(), CaptureTagChip::Kind::draft);
    EXPECT_TRUE(screen->draftLine()->isVisibleTo(screen));

    // More typing updates the same entry.
    typeBody(QStringLiteral("yz"));
    waitForDraftWrite();
    ASSERT_EQ(all().size(), 1u);
    // The new characters go behind the old ones, so "x" and then "yz" give "xyz". trimmed() leaves
    // out white space that the editor may put around the text.
    EXPECT_EQ(all()[0].entry.content.trimmed(), QStringLiteral("xyz"));
}

// The first write of a new note adds the "DRAFT" chip a moment after the
// first keystroke, when the pointer may already be on its way to a field
// further down: nothing below the tags may move then.
TEST_F(CaptureScreenTest, TheFirstDraftChipMovesNothingBelowTheTags) {
    CaptureScreen* screen = open();
    // Lets the first layout settle, so that the position taken next is a final one.
    pumpEvents(20);
    const auto* metadata = screen->findChild<QWidget*>(QStringLiteral("captureMetadata"));
    ASSERT_NE(metadata, nullptr);
    // Mapped into the screen's coordinates, so a move of a parent between the two widgets shows up
    // as well as a move of the widget itself.
    const int before = metadata->mapTo(screen, QPoint()).y();
    typeBody(QStringLiteral("x"));
    waitForDraftWrite();
    // Without the chip in place, an unchanged position would prove nothing.
    ASSERT_EQ(chipTags(), (QStringList{"DRAFT"}));
    pumpEvents(20);
    EXPECT_EQ(metadata->mapTo(screen, QPoint()).y(), before);
}

TEST_F(CaptureScreenTest, CursorMovesAloneWriteNothing) {
    // The entry is stored with "DRAFT" already, so the screen opens in draft mode, where a change
    // would lead to a write.
    const std::int64_t id = add(QStringLiteral("a draft body"), {"DRAFT"});
    CaptureScreen* screen = open(id);
    ASSERT_TRUE(screen->isDraftMode());
    const Instant before = entry(id).entry.updatedAt;
    // The test clock moves on so that a needless write would leave a different updatedAt. With the
    // clock standing still, such a write could go unnoticed.
    m_clock->advanceMillis(5000);
    QTextEdit* area = screen->contentEditor()->richEditor()->writingArea();
    area->setFocus();
    // Keys and a click move the cursor in both directions without changing a character.
    QTest::keyClick(area, Qt::Key_End);
    QTest::keyClick(area, Qt::Key_Home);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    waitForDraftWrite();
    EXPECT_EQ(entry(id).entry.updatedAt, before);
}

TEST_F(CaptureScreenTest, LeavingANewDraftAsksAndKeepOrDeleteActAccordingly) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("keep me"));
    waitForDraftWrite();
    // The task is kept in a variable because it cannot finish before the dialog is answered. It is
    // moved into syncWait() after the click.
    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Leave without saving?"));
    EXPECT_EQ(dialog->destroyButton()->text(), QStringLiteral("Delete draft"));
    QTest::mouseClick(dialog->keepEditingButton(), Qt::LeftButton);
    // Choosing to go on editing ends the task too, only without a change of route.
    syncWait(std::move(leaving));
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));

    // A new request brings up a new dialog, so the pointer from the first round must be fetched
    // again before use.
    leaving = screen->requestLeave();
    dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->keepButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    EXPECT_EQ(notice(), QStringLiteral("Kept as draft."));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all()[0].tags, (QStringList{"DRAFT"}));
}

TEST_F(CaptureScreenTest, TagsOnlyInTheInputAreKeptWhenTheDraftIsKept) {
    CaptureScreen* screen = open();
    // Only the text of the input is set. No chip is made and the body stays empty, so the tag
    // exists nowhere but in this field when leaving starts.
    screen->tagInput()->setText(QStringLiteral("idea"));
    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->keepButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    ASSERT_EQ(all().size(), 1u);
    // The typed "idea" is stored in upper case and stands before "DRAFT".
    EXPECT_EQ(all()[0].tags, (QStringList{"IDEA", "DRAFT"}));
}

TEST_F(CaptureScreenTest, DeletingADraftRemovesTheEntryAndItsFiles) {
    const QString file = m_dir.file(QStringLiteral("notes.txt"));
    // The file has to exist on disk, because storing the draft copies it into the attachments
    // folder.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("attached words");
    out.close();
    CaptureArgs args;
    args.sharedFiles = std::vector<SharedAttachment>{{file, QStringLiteral("notes.txt")}};
    CaptureScreen* screen = open(std::nullopt, args);
    // Writes without waiting for the pause. No text was typed, so the waiting file alone makes
    // this draft worth storing.
    run(screen->persistDraftNow()); // worth keeping: a file waits
    ASSERT_EQ(count("SELECT count(*) FROM attachments"), 1);
    // One row and one stored file are confirmed before the deletion, so that finding neither
    // afterwards really shows that both were removed.
    const QString stored = m_dirs.documents() + QStringLiteral("/attachments");
    ASSERT_EQ(QDir(stored).entryList(QDir::Files).size(), 1);

    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->destroyButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
    EXPECT_TRUE(QDir(stored).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(router().location(), QStringLiteral("/"));
}

TEST_F(CaptureScreenTest, AReopenedDraftContinuesAndSavingRemovesDraft) {
    const std::int64_t id = add(QStringLiteral("half done"), {"IDEA", "DRAFT"});
    CaptureScreen* screen = open(id);
    EXPECT_TRUE(screen->isDraftMode());
    // An entry opened by id that carries "DRAFT" is a draft to go on with, not a saved entry being
    // edited. The two states lead to different questions on leaving: delete the draft, or discard
    // the changes.
    EXPECT_FALSE(screen->isEditingSavedEntry());
    EXPECT_EQ(screen->draftEntryId(), id);
    typeBody(QStringLiteral(" and more"));
    waitForDraftWrite();
    EXPECT_EQ(entry(id).entry.content.trimmed(), QStringLiteral("half done and more"));
    run(screen->save());
    EXPECT_EQ(all().size(), 1u);
    // Saving takes off "DRAFT" alone: the id, the single entry and the other tag stay.
    EXPECT_EQ(entry(id).tags, (QStringList{"IDEA"}));
}

TEST_F(CaptureScreenTest, AGlanceAtASavedEntryIsNoEdit) {
    // Written elsewhere in a form the editor spells its own way.
    const QString body = QStringLiteral("* one\n* two\n\nA *word* and 1. not a list");
    const std::int64_t id = add(body, {"IDEA"}, QStringLiteral("Title"));
    const Instant before = entry(id).entry.updatedAt;
    CaptureScreen* screen = open(id);
    EXPECT_TRUE(screen->isEditingSavedEntry());
    QTextEdit* area = screen->contentEditor()->richEditor()->writingArea();
    area->setFocus();
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    waitForDraftWrite();
    // Opening and clicking must not count as a change even though the editor may spell this
    // markdown differently. A plain comparison of the stored text with the editor's text would
    // turn the entry into a draft here.
    EXPECT_FALSE(screen->isDraftMode());
    EXPECT_FALSE(screen->hasUnsavedEditChanges());
    EXPECT_EQ(entry(id).entry.updatedAt, before);

    // Leaving without a change leaves at once.
    run(screen->requestLeave());
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    // The stored text is compared character by character, to show that the editor's spelling did
    // not replace it.
    EXPECT_EQ(entry(id).entry.content, body);
}

TEST_F(CaptureScreenTest, DiscardingChangesToASavedEntryWritesTheStoredVersionBack) {
    // One day (86400 seconds) before the test clock's present, so a trash time stamped anew during
    // the test would differ from it.
    const Instant trashedAt = Instant::fromSeconds(m_clock->now().seconds() - 86400);
    AddEntryOptions options;
    options.metadata = TrashTag::stampTrashedAt(QStringLiteral("line"), trashedAt);
    options.source = QStringLiteral("web");
    const std::int64_t id =
        add(QStringLiteral("stored body"), {"IDEA", "TRASH"}, QStringLiteral("Old"), options);
    // Holds the metadata with the trash time inside, for an exact comparison after the changes are
    // discarded.
    const QString storedMetadata = entry(id).entry.metadata;
    CaptureScreen* screen = open(id);
    screen->titleField()->setText(QStringLiteral("New title"));
    // The title change turns on draft mode and the "DRAFT" chip at once, before anything is
    // written.
    EXPECT_TRUE(screen->isDraftMode());
    EXPECT_EQ(chipTags(), (QStringList{"IDEA", "TRASH", "DRAFT"}));
    waitForDraftWrite();
    // The draft is written into the saved entry's own row, so from here on the old title is no
    // longer in that row. Discarding therefore has to write the old version back, not just drop
    // what is in the editor.
    EXPECT_EQ(entry(id).entry.title, QStringLiteral("New title"));
    EXPECT_TRUE(entry(id).tags.contains(QStringLiteral("DRAFT")));
    EXPECT_EQ(TrashTag::trashedAt(entry(id).entry.metadata), trashedAt); // kept while a draft

    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Discard unsaved changes?"));
    EXPECT_EQ(dialog->destroyButton()->text(), QStringLiteral("Discard changes"));
    QTest::mouseClick(dialog->destroyButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    // Every part that a draft write could have touched is checked: title, body, source, metadata
    // with its trash time, and tags.
    const EntryWithTags reverted = entry(id);
    EXPECT_EQ(reverted.entry.title, QStringLiteral("Old"));
    EXPECT_EQ(reverted.entry.content, QStringLiteral("stored body"));
    EXPECT_EQ(reverted.entry.source, QStringLiteral("web"));
    EXPECT_EQ(reverted.entry.metadata, storedMetadata);
    EXPECT_EQ(reverted.tags, (QStringList{"IDEA", "TRASH"}));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
}

TEST_F(CaptureScreenTest, TheBackArrowRunsTheLeaveHandling) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("text"));
    // The click starts the leave handling inside the screen, so the test holds no task to wait for
    // and pumps events instead after the answer.
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->keepEditingButton(), Qt::LeftButton);
    pumpEvents(20);
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));
    EXPECT_EQ(all().size(), 1u); // the draft was written before the question
}

TEST_F(CaptureScreenTest, TheFlushStoresTheOpenDraftAndOnlyTheOwnerClearsIt) {
    CaptureScreen* first = open();
    typeBody(QStringLiteral("shared over"));
    ASSERT_TRUE(CaptureDraftSession::hasActiveFlusher());
    // Stores the typing without waiting for the pause, through the session and without naming the
    // screen.
    syncWait(CaptureDraftSession::flushIfNeeded());
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all()[0].entry.content.trimmed(), QStringLiteral("shared over"));

    // While editors are open, background jobs wait; each one counts.
    const int gate = InteractiveWorkGate::activeCount();
    EXPECT_GE(gate, 1);
    // A newer screen takes the slot; the older one closing leaves it there.
    QPointer<CaptureScreen> older = first;
    // Made directly instead of with open(), so that two screens exist at the same time. The window
    // is its parent.
    auto* newer = new CaptureScreen(m_container, std::nullopt, CaptureArgs{}, &m_window);
    // The older screen may clear the slot only while the slot is still its own. If it cleared it
    // regardless, the newer screen's typing would no longer be reached by a flush.
    delete older.data();
    EXPECT_TRUE(CaptureDraftSession::hasActiveFlusher());
    delete newer;
    EXPECT_FALSE(CaptureDraftSession::hasActiveFlusher());
    // Each screen takes one count and gives it back when it is deleted. With a gate of 1, the
    // second screen makes it 2 and the two deletions lead through 1 to 0, which is gate - 1.
    EXPECT_EQ(InteractiveWorkGate::activeCount(), gate - 1);
}

TEST_F(CaptureScreenTest, GoingToAnotherApplicationWritesTheDraftAtOnce) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("quick"));
    // The signal is sent by hand, since a test cannot really switch to another application.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // The limit of 300 lies below the 400 after which the first test still finds nothing stored,
    // so an entry that appears in time cannot come from the ordinary pause.
    ASSERT_TRUE(waitUntil([this] { return all().size() == 1; }, 300));
    EXPECT_TRUE(screen->draftEntryId().has_value());
}

// Closing the window ends the run: the typing that waits for its pause is
// written at once, and the end of the run waits for that write before the
// editor goes.
TEST_F(CaptureScreenTest, ClosingTheWindowWritesTheDraftAtOnce) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("closing now"));
    m_window.close();
    // The same short limit as for switching applications: the pause would not have run out yet, so
    // the write must come from the closing.
    ASSERT_TRUE(waitUntil([this] { return all().size() == 1; }, 300));
    EXPECT_EQ(all()[0].entry.content.trimmed(), QStringLiteral("closing now"));
    EXPECT_TRUE(screen->draftEntryId().has_value());
}

TEST_F(CaptureScreenTest, TheEndOfTheRunStoresTheTypingBeforeTheEditorGoes) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("typed just before quitting"));
    // Blocks until the typing is stored or five seconds have passed. True means that it was stored
    // in time.
    EXPECT_TRUE(CaptureDraftSession::flushBeforeQuit(std::chrono::seconds(5)));
    delete screen; // as the end of the run removes the window's contents
    // Read after the screen is gone, so the text can only come from the database.
    const EntryList entries = all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].entry.content.trimmed(), QStringLiteral("typed just before quitting"));
    EXPECT_EQ(entries[0].tags, (QStringList{"DRAFT"}));
}

// "Kept as draft." only for a draft that was stored; after a failed write the
// screen stays with the text.
TEST_F(CaptureScreenTest, KeepingADraftWhoseWriteFailedSaysSoAndStays) {
    CaptureScreen* screen = open();
    typeBody(QStringLiteral("not stored"));
    // Renaming a column makes each statement that names it fail, which stands for a failed write.
    // The change runs on the database worker, the same one that serves the store, and is waited
    // for, so it is in force before the next step.
    auto rename = [this](const char* from, const char* to) {
        const QString sql = QStringLiteral("ALTER TABLE entries RENAME COLUMN %1 TO %2")
                                .arg(QLatin1String(from), QLatin1String(to));
        syncWait(m_worker->run([sql](SqlConnection& c) { c.exec(sql); }));
    };
    rename("metadata", "metadata_gone");
    auto leaving = screen->requestLeave();
    CaptureLeaveDialog* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->keepButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    // The column gets its name back before all() is called, because reading the entries needs it
    // as well.
    rename("metadata_gone", "metadata");
    EXPECT_EQ(notice(), QStringLiteral("The draft could not be kept."));
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));
    // The failed write left no half-made entry behind.
    EXPECT_TRUE(all().empty());

    // Once a write succeeds, keeping works again.
    leaving = screen->requestLeave();
    // The text is still in the editor, so this second round stores it without more typing.
    dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->keepButton(), Qt::LeftButton);
    syncWait(std::move(leaving));
    EXPECT_EQ(notice(), QStringLiteral("Kept as draft."));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    ASSERT_EQ(all().size(), 1u);
}
