/*
 * Follows a capture from opening to saving and checks both what is stored and where the user ends
 * up. A successful save writes the entry, tags and files and returns to the home route, where the
 * message appears; a refused or failed one stays on the capture route with the user's input. The
 * tests also cover a PIN that is refused, a load that fails, a draft write still under way, proven
 * entries and a failing proof. Where a save stops at a dialog, its task is started first and
 * waited for after the answer.
 */
#include "capture_screen_fixture.h"

#include "core/router/route_table.h"
#include "core/router/screen_registry.h"
#include "core/tags/tag_utils.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/entry_proof_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QTranslator>

using namespace velkaris;
using namespace velkaris::test;

TEST_F(CaptureScreenTest, ANewNoteIsSavedWithItsTagsAndTheHomeRouteSaysSo) {
    CaptureArgs args;
    // Blanks around a tag are cut, the empty part between the commas is dropped, and "idea" and
    // "Idea" become one tag in upper case. Two chips remain.
    args.tagsText = QStringLiteral(" idea, Idea, , work ");
    CaptureScreen* screen = open(std::nullopt, args);
    EXPECT_EQ(screen->titleBarText(), QStringLiteral("New"));
    EXPECT_TRUE(screen->isDraftMode());
    EXPECT_EQ(chipTags(), (QStringList{"IDEA", "WORK"}));
    EXPECT_EQ(screen->establishedTags(), (QStringList{"IDEA", "WORK"}));
    EXPECT_FALSE(screen->autoProveBox()->isVisibleTo(screen)); // proofs are not configured

    QTest::keyClicks(screen->titleField(), QStringLiteral("  Groceries "));
    typeBody(QStringLiteral("Milk and bread"));
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // A click gives no task to wait for, so the change of route serves as the sign that the save
    // has ended.
    ASSERT_TRUE(waitUntil([this] { return router().location() == QStringLiteral("/"); }));
    // The depth of 1 shows that the capture was not left below the home route, where going back
    // would lead to it again.
    EXPECT_EQ(router().depth(), 1);
    // The message can come up a moment after the route has changed, so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([this] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), QStringLiteral("Saved."));

    const EntryList entries = all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].entry.title, QStringLiteral("Groceries"));
    EXPECT_EQ(entries[0].entry.content.trimmed(), QStringLiteral("Milk and bread"));
    EXPECT_EQ(entries[0].tags, (QStringList{"IDEA", "WORK"}));
    EXPECT_EQ(entries[0].entry.metadata, QString());
}

TEST_F(CaptureScreenTest, ABlankBodyIsRefusedButTypedTagsBecomeChips) {
    CaptureScreen* screen = open();
    QTest::keyClicks(screen->titleField(), QStringLiteral("Only a title"));
    // "trash" is refused as a typed tag and disappears, while "foo" becomes a chip.
    screen->tagInput()->setText(QStringLiteral("trash, foo"));
    run(screen->save());
    EXPECT_EQ(notice(), QStringLiteral("Please enter content."));
    // The input was turned into chips although the save was refused, so the tags are taken over
    // before the body is checked.
    EXPECT_EQ(chipTags(), (QStringList{"FOO"}));
    EXPECT_TRUE(screen->tagInput()->text().isEmpty());
    EXPECT_TRUE(screen->tagsEditedByUser());
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));
    EXPECT_TRUE(all().empty());
}

TEST_F(CaptureScreenTest, SavingDropsDraftAndTurnsATodoNoteIntoTaskLines) {
    CaptureArgs args;
    args.tagsText = QStringLiteral("DRAFT, TODO");
    args.content = QStringLiteral("buy milk");
    CaptureScreen* screen = open(std::nullopt, args);
    // Unlike tags typed into the input, those passed in when opening may include "DRAFT".
    EXPECT_EQ(chipTags(), (QStringList{"DRAFT", "TODO"}));
    run(screen->save());
    const EntryList entries = all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tags, (QStringList{"TODO"}));
    EXPECT_EQ(entries[0].entry.content.trimmed(), QStringLiteral("- [ ] buy milk"));
}

TEST_F(CaptureScreenTest, ATrashedEntryKeepsItsTrashTimeThroughEditAndSave) {
    // Three days in the past. The banner below shows 27 days left, so an entry has 30 days in the
    // trash.
    const Instant trashedAt = Instant::fromSeconds(m_clock->now().seconds() - 3 * 86400);
    AddEntryOptions options;
    options.metadata = TrashTag::stampTrashedAt(QStringLiteral("from: web"), trashedAt);
    const std::int64_t id = add(QStringLiteral("old note"), {"IDEA", "TRASH"}, std::nullopt, options);
    CaptureScreen* screen = open(id);
    EXPECT_EQ(screen->titleBarText(), QStringLiteral("Edit entry"));
    // The field shows the metadata without the trash time, so the user cannot change the time by
    // editing the text.
    EXPECT_EQ(screen->metadataField()->toPlainText(), QStringLiteral("from: web"));
    ASSERT_TRUE(screen->trashBanner()->isVisibleTo(screen));
    EXPECT_EQ(screen->trashBannerText()->text(),
              QStringLiteral("In trash · 27 days until permanent deletion"));
    const std::vector<CaptureTagChip*> chips = screen->chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[1]->kind(), CaptureTagChip::Kind::trash);
    // The trash chip has no button to remove it, so the tag cannot be dropped by way of the chips.
    EXPECT_EQ(chips[1]->removeButton(), nullptr);

    // The clock moves on so that a trash time stamped anew by the save would differ from the old
    // one.
    m_clock->advanceMillis(5000);
    screen->metadataField()->setPlainText(QStringLiteral("from: web\nsecond"));
    run(screen->save());
    const EntryWithTags saved = entry(id);
    // The save puts the original time back in front, on a line of its own, followed by the edited
    // text of the field.
    EXPECT_EQ(saved.entry.metadata,
              QStringLiteral("trashedAt=") + trashedAt.toIsoUtc() + QStringLiteral("\nfrom: web\nsecond"));
    EXPECT_EQ(saved.tags, (QStringList{"IDEA", "TRASH"}));
}

TEST_F(CaptureScreenTest, APrivateEntryWritesNothingWhenThePinIsRefused) {
    CaptureArgs args;
    args.tagsText = QStringLiteral("PRIVATE");
    args.content = QStringLiteral("secret");
    CaptureScreen* screen = open(std::nullopt, args);
    // The save stops at the PIN dialog, so its task is kept and waited for only after the dialog
    // is answered.
    auto saving = screen->save();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget()); }));
    auto* pin = qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget());
    QTest::mouseClick(pin->cancelButton(), Qt::LeftButton);
    syncWait(std::move(saving));
    // The PIN is asked before the first write, so cancelling leaves the store empty. The screen
    // must also be out of its saving state, or the second attempt could not start.
    EXPECT_TRUE(all().empty());
    EXPECT_TRUE(screen->isDraftMode());
    EXPECT_FALSE(screen->isSaving());
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));

    // With the right PIN the entry is saved.
    saving = screen->save();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget()); }));
    // The second save opens a dialog of its own, so the pointer has to be fetched again.
    pin = qobject_cast<PrivatePinDialog*>(QApplication::activeModalWidget());
    QTest::keyClicks(pin->pinField(), QStringLiteral("4821"));
    QTest::mouseClick(pin->mainButton(), Qt::LeftButton);
    syncWait(std::move(saving));
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all()[0].tags, (QStringList{"PRIVATE"}));
}

TEST_F(CaptureScreenTest, AFailedSaveKeepsTheAddedEntrySoTheNextSaveUpdatesIt) {
    // Only the path is made here. The file does not exist yet, which makes the first save fail at
    // the attachment, after the entry has been added.
    const QString file = m_dir.file(QStringLiteral("later.txt"));
    CaptureArgs args;
    args.content = QStringLiteral("with a file");
    args.sharedFiles = std::vector<SharedAttachment>{{file, QStringLiteral("later.txt")}};
    args.emailMessageId = QStringLiteral("<m1@example>");
    CaptureScreen* screen = open(std::nullopt, args);
    run(screen->save());
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(router().location(), QStringLiteral("/capture"));
    EXPECT_TRUE(screen->isDraftMode()); // leaving still asks
    EXPECT_TRUE(m_email->dismissed.isEmpty());
    // The entry from the failed save is still there. The screen has to remember it, or the next
    // save would add a second one.
    ASSERT_EQ(count("SELECT count(*) FROM entries"), 1);

    // Creating the file removes the cause of the failure, so the same save can now go through.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("now it exists");
    out.close();
    run(screen->save());
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    EXPECT_EQ(count("SELECT count(*) FROM entries"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
    EXPECT_EQ(all()[0].tags, QStringList());
    // The message is marked as done only after a complete save. After the failed one the list was
    // still empty, so the mail would not have been lost.
    EXPECT_EQ(m_email->dismissed, (QStringList{"<m1@example>"}));
}

// Save pressed while the draft write waits for the database: the save waits
// for it and finishes that same entry, so neither a second entry nor a second
// copy of a shared file appears.
TEST_F(CaptureScreenTest, SaveDuringADraftWriteFinishesThatSameEntry) {
    CaptureArgs args;
    args.sharedFiles = std::vector<SharedAttachment>{{makeFile(QStringLiteral("race.txt")), QStringLiteral("race.txt")}};
    CaptureScreen* screen = open(std::nullopt, args);
    typeBody(QStringLiteral("race note"));
    // Holds the database worker so the draft write is still under way when
    // Save is pressed.
    m_worker->submit([](SqlConnection&) { QThread::msleep(300); }, [](std::exception_ptr) {});
    // The draft write is started but not waited for. It queues behind the sleeping job, and Save
    // runs into it.
    auto drafting = screen->persistDraftNow();
    run(screen->save());
    // The draft's task is waited for too, so that no write is still open when the store is
    // checked.
    syncWait(std::move(drafting));
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    const EntryList entries = all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].entry.content.trimmed(), QStringLiteral("race note"));
    EXPECT_EQ(entries[0].tags, QStringList());
    // Both the row and the file on disk are counted, because a second copy could show up in either
    // place.
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
    EXPECT_EQ(storedFiles().size(), 1);
}

// A load that fails is no missing entry: the stored entry may be whole, so
// the screen shows the error and nothing a save could write over it with.
TEST_F(CaptureScreenTest, AFailedLoadShowsTheErrorAndNeverWritesOverTheEntry) {
    const std::int64_t id = add(QStringLiteral("stored body"), {"PRIVATE", "IDEA"}, QStringLiteral("Kept"));
    auto rename = [this](const char* from, const char* to) {
        const QString sql = QStringLiteral("ALTER TABLE entries RENAME COLUMN %1 TO %2")
                                .arg(QLatin1String(from), QLatin1String(to));
        syncWait(m_worker->run([sql](SqlConnection& c) { c.exec(sql); }));
    };
    // The column is missing only while the screen opens, so the load fails although the entry
    // itself is whole. It is back before entry() reads the row below.
    rename("metadata", "metadata_gone");
    CaptureScreen* screen = open(id);
    rename("metadata_gone", "metadata");

    ASSERT_TRUE(screen->loadError().has_value());
    EXPECT_FALSE(screen->showsLoadingPage());
    auto* message = screen->findChild<QLabel*>(QStringLiteral("captureLoadError"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisibleTo(screen));
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Error: ")));
    // The fields and actions are hidden, so the user cannot start from an empty form that looks
    // like the entry.
    EXPECT_FALSE(screen->titleField()->isVisibleTo(screen));
    EXPECT_FALSE(screen->saveAction()->isVisibleTo(screen));
    EXPECT_FALSE(screen->shareAction()->isVisibleTo(screen));

    // Goes round the hidden widgets and calls the actions directly: save() and moveToTrash() must
    // refuse by themselves and not rely on being out of sight.
    screen->titleField()->setText(QStringLiteral("replaced"));
    run(screen->save());
    run(screen->moveToTrash());
    const EntryWithTags stored = entry(id);
    EXPECT_EQ(stored.entry.title, QStringLiteral("Kept"));
    EXPECT_EQ(stored.entry.content, QStringLiteral("stored body"));
    EXPECT_EQ(stored.tags, (QStringList{"PRIVATE", "IDEA"}));

    // Leaving asks nothing: there is nothing of the user's to keep.
    run(screen->requestLeave());
    // run() answers no dialog, so reaching the home route shows that none was in the way.
    EXPECT_EQ(router().location(), QStringLiteral("/"));
}

TEST_F(CaptureScreenTest, AQueryIdThatIsNoNumberOpensANewEmptyCapture) {
    // Takes the real way from route to screen, through the route table and the registered factory,
    // because the id is read from the query there. open() would be given an id that is already a
    // number.
    const auto match = RouteTable::standard().match(QStringLiteral("/capture?id=abc"));
    ASSERT_TRUE(match.has_value());
    const ScreenFactory* factory = ScreenRegistry::instance().factory(QStringLiteral("capture"));
    ASSERT_NE(factory, nullptr);
    // Stored in the fixture's own pointer, as the screen was not made by open().
    m_screen = qobject_cast<CaptureScreen*>((*factory)(*match, m_container));
    ASSERT_NE(m_screen, nullptr);
    EXPECT_FALSE(m_screen->isEditMode());
    // Without a usable id there is nothing to load, so the screen is ready at once.
    EXPECT_FALSE(m_screen->isLoading());
    EXPECT_EQ(m_screen->titleBarText(), QStringLiteral("New"));
    EXPECT_TRUE(m_screen->contentController()->text().trimmed().isEmpty());
}

TEST_F(CaptureScreenTest, AProvenRootOpensAnEditableCopyWithoutTheProofPanel) {
    const std::int64_t root = add(QStringLiteral("proven text"), {"IDEA"});
    m_worker->run([root](SqlConnection& c) {
        // The row is written directly into the table. Its status "confirmed" is what makes the
        // entry a proven one.
        c.execute(
            "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
            "created_at) VALUES (?, 'h', 'b', '', 'confirmed', 1)",
            {root});
    });
    CaptureScreen* screen = open(root);
    ASSERT_TRUE(screen->resolvedEntryId().has_value());
    // The screen works on a new entry with the same text, so edits and saves do not reach the
    // proven root.
    EXPECT_NE(*screen->resolvedEntryId(), root);
    EXPECT_EQ(notice(), QStringLiteral("An editable copy was created. The proven original stays unchanged."));
    EXPECT_EQ(screen->proofPanel(), nullptr);
    EXPECT_EQ(screen->contentController()->text().trimmed(), QStringLiteral("proven text"));

    // The root itself, not proven: the panel shows its state.
    const std::int64_t plain = add(QStringLiteral("plain"));
    // The first screen and its message are removed, so that the empty notice at the end speaks for
    // the second screen alone.
    delete m_screen.data();
    AppSnackBar::hideCurrent();
    screen = open(plain);
    ASSERT_NE(screen->proofPanel(), nullptr);
    // The panel loads its state by itself, so its texts are checked only after that.
    ASSERT_TRUE(waitUntil([&] { return !screen->proofPanel()->isLoading(); }));
    EXPECT_EQ(screen->proofPanel()->statusTitle(), QStringLiteral("Can be proven"));
    EXPECT_TRUE(
        screen->proofPanel()->hintText().startsWith(QStringLiteral("Proof is not available in this build")));
    EXPECT_TRUE(notice().isEmpty());
}

TEST_F(CaptureScreenTest, ExtractedTagsAreOutlinedSuggestionsWithTheLegend) {
    // An older entry gives the store a known "KUBERNETES" tag before the extraction runs.
    add(QStringLiteral("older"), {"KUBERNETES"});
    CaptureArgs args;
    args.content =
        QStringLiteral("Kubernetes cluster upgrade: the kubernetes cluster needs new nodes. Cluster "
                       "nodes and kubernetes upgrade notes.");
    args.tagsText = QStringLiteral("WORK");
    CaptureScreen* screen = open(std::nullopt, args);
    // The legend explains the difference between two kinds of chip, so it stays hidden while there
    // are only established ones.
    EXPECT_FALSE(screen->legend()->isVisibleTo(screen));
    run(screen->extractTags());
    ASSERT_FALSE(screen->suggestedTags().isEmpty());
    EXPECT_TRUE(screen->legend()->isVisibleTo(screen));
    EXPECT_EQ(screen->legend()->text(), QStringLiteral("Filled = existing · outlined = suggested"));
    EXPECT_TRUE(screen->suggestedTags().contains(QStringLiteral("KUBERNETES")));
    // Suggestions made by the screen do not count as an edit by the user. If they did, later
    // enrichment would leave the tags alone.
    EXPECT_FALSE(screen->tagsEditedByUser());
    for (CaptureTagChip* chip : screen->chips()) {
        // "WORK" came with the arguments and is established; each other chip must be a suggestion.
        // The tag is printed on failure to show which chip broke the rule.
        EXPECT_EQ(chip->kind(), chip->tag() == QStringLiteral("WORK") ? CaptureTagChip::Kind::established
                                                                      : CaptureTagChip::Kind::suggested)
            << chip->tag().toStdString();
    }
    EXPECT_FALSE(screen->progressLine()->isVisibleTo(screen));
}

TEST_F(CaptureScreenTest, TheSourceFieldOffersToOpenItsLink) {
    CaptureScreen* screen = open();
    EXPECT_FALSE(screen->openLinkButton()->isVisibleTo(screen));
    // The link is found in the middle of other text, so the field does not have to hold a link
    // alone. Text without one hides the button again.
    screen->sourceField()->setText(QStringLiteral("see https://example.org/a for more"));
    EXPECT_TRUE(screen->openLinkButton()->isVisibleTo(screen));
    screen->sourceField()->setText(QStringLiteral("Shared from browser"));
    EXPECT_FALSE(screen->openLinkButton()->isVisibleTo(screen));
}

TEST_F(CaptureScreenTest, ALanguageSwitchResetsEveryText) {
    CaptureScreen* screen = open();
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/capture_de.qm")));
    // Installing a translator makes Qt send language change events to the widgets. The events are
    // pumped so that the screen can set its texts again.
    QCoreApplication::installTranslator(&german);
    pumpEvents(20);
    EXPECT_EQ(screen->titleBarText(), QStringLiteral("Neu"));
    EXPECT_EQ(screen->titleField()->placeholderText(), QStringLiteral("Kurzer Titel"));
    EXPECT_EQ(screen->contentEditor()->richEditor()->writingArea()->placeholderText(),
              QStringLiteral("Notiz oder geteilter Text"));
    EXPECT_EQ(screen->sourceField()->placeholderText(),
              QStringLiteral("z. B. URL oder „Geteilt aus Browser“"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(screen->noFilesLine()->text(), QStringLiteral("Noch keine Dateien angehängt."));
    // Taken out before the translator goes out of scope, which also gives later tests the English
    // texts back and shows that the switch works in both directions.
    QCoreApplication::removeTranslator(&german);
    pumpEvents(20);
    EXPECT_EQ(screen->titleBarText(), QStringLiteral("New"));
    EXPECT_EQ(screen->contentEditor()->richEditor()->writingArea()->placeholderText(),
              QStringLiteral("Note or shared text"));
}

namespace {

// Proving is configured, but every registration fails.
class FailingProofService : public velkaris::ProofService {
public:
    using velkaris::ProofService::ProofService;
    // The box for proving after a save is shown only when proving is configured.
    bool isConfigured() const override { return true; }
    // The body has no co_await or co_return, so it is an ordinary function: the exception is
    // thrown by the call itself, before a task exists to carry it. The caller has to catch it
    // there as well.
    QCoro::Task<std::optional<velkaris::ProofRecord>> proveEntry(velkaris::EntryWithTags, std::function<void(velkaris::ProveStep)>) override {
        throw std::runtime_error("database is locked");
    }
};

} // namespace

TEST_F(CaptureScreenTest, AFailedAutoProofAfterTheSaveNeverLeavesTheScreenBusy) {
    // The override has to be in place before the screen opens, because the screen's box depends on
    // whether proving is configured.
    m_container.overrideWithValue<ProofService>(proofServiceProvider, std::make_shared<FailingProofService>(m_worker));
    CaptureScreen* screen = open();
    ASSERT_TRUE(screen->autoProveBox()->isVisibleTo(screen));
    screen->autoProveBox()->setChecked(true);
    typeBody(QStringLiteral("to be proven"));
    // A successful save leaves the route, which may delete the screen. The QPointer then becomes
    // null, and the check below accepts either a screen that is gone or one that is no longer
    // saving.
    QPointer<CaptureScreen> watched(screen);
    run(screen->save());
    EXPECT_TRUE(!watched || !watched->isSaving());
    ASSERT_TRUE(waitUntil([this] { return !notice().isEmpty(); }));
    // The entry was stored before the proof was tried, so the message reports both outcomes, with
    // the text of the exception at the end.
    EXPECT_EQ(notice(), QStringLiteral("Saved, but proof could not be created: database is locked"));
    EXPECT_EQ(all().size(), 1u);
}
