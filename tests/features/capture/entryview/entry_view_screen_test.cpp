// The entry view screen: loading by route, revisions and modes, read counts,
// flings to the neighbours, private entries, editing, proving and removal.

#include "entry_view_fixture.h"

#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/tags/tag_utils.h"
#include "features/capture/presentation/attachment_box.h"
#include "core/attachments/attachment_service.h"
#include "features/capture/presentation/entry_details_section.h"
#include "features/capture/presentation/entry_dev_details_section.h"
#include "features/capture/presentation/entry_dev_row.h"
#include "features/capture/presentation/entry_json_content_block.h"
#include "features/capture/presentation/entry_private_locked_panel.h"
#include "features/capture/presentation/entry_share_history_section.h"
#include "features/capture/presentation/entry_view_banner.h"
#include "features/capture/presentation/entry_view_mode_control.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "features/todo/presentation/todo_checklist_row.h"
#include "features/todo/presentation/todo_entry_checklist.h"
#include "platform/share_sheet.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/markdown_content.h"
#include "shared/widgets/url_preview_card.h"
#include "support/https_test_server.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>

namespace velkaris::test {

namespace {

// Sends a mouse drag over `target` from `fromX` to `toX` in `ms` milliseconds
// with explicit time stamps, as a fling of that speed arrives.
void dragAcrossAt(QWidget* target, double fromX, double toX, double y, int ms) {
    // Only the horizontal position changes during the drag, so the vertical check of the fling
    // never interferes.
    const QPointF start(fromX, y);
    auto send = [target](QEvent::Type type, QPointF local, Qt::MouseButtons buttons, quint64 time) {
        const QPointF global = QPointF(target->mapToGlobal(QPoint(0, 0))) + local;
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        // The stamps, not the real time between the calls, set the speed, so a slow machine cannot
        // change the result of a test.
        e.setTimestamp(time);
        QApplication::sendEvent(target, &e);
    };
    // Only the differences between stamps matter for the speed; this is just a starting point.
    const quint64 base = 1'000'000;
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, base);
    // Half of the way at half of the time keeps the speed even: a drag from 400 to 375 in 100 ms
    // passes 387.5 at 50 ms.
    send(QEvent::MouseMove, QPointF((fromX + toX) / 2, y), Qt::LeftButton, base + quint64(ms / 2));
    send(QEvent::MouseMove, QPointF(toX, y), Qt::LeftButton, base + quint64(ms));
    // The release has the same stamp as the last move, so there is no rest before letting go that
    // would cancel the fling.
    send(QEvent::MouseButtonRelease, QPointF(toX, y), Qt::NoButton, base + quint64(ms));
}

void dragAcross(QWidget* target, double fromX, double toX, int ms) {
    dragAcrossAt(target, fromX, toX, 40, ms);
}

// A trackpad's sideways scroll: `steps` pixel steps of `dx` every 20 ms,
// between a begin and an end phase (or without phases when `phased` is off).
void swipeAcross(QWidget* target, double dx, int steps, bool phased) {
    // The closure below takes this by reference, so each event it sends carries the time the loop
    // has reached.
    quint64 time = 2'000'000;
    auto send = [target, &time](Qt::ScrollPhase phase, QPointF pixels) {
        const QPointF at(200, 40);
        // The pixel delta carries the distance that counts in the tests; the angle delta is set to
        // twice that amount. Steps are rounded to whole pixels.
        QWheelEvent e(at, QPointF(target->mapToGlobal(QPoint(0, 0))) + at, pixels.toPoint(),
                      pixels.toPoint() * 2, Qt::NoButton, Qt::NoModifier, phase, false);
        e.setTimestamp(time);
        QApplication::sendEvent(target, &e);
    };
    if (phased)
        send(Qt::ScrollBegin, {});
    for (int i = 0; i < steps; ++i) {
        // Time moves on before each step, so the first one arrives 20 ms after the begin phase. A
        // step of 6 px is then 300 px/s and one of 4 px is 200 px/s.
        time += 20;
        send(phased ? Qt::ScrollUpdate : Qt::NoScrollPhase, {dx, 0});
    }
    // Without phases no end event follows, so the receiver can only tell from a pause that the
    // swipe is over.
    if (phased)
        send(Qt::ScrollEnd, {});
}

// Answers every share as told after a short while (the user picking a
// target), and counts the sheets it opened.
class SlowShareSheet : public ShareSheet {
public:
    // Finishes at once and leaves the counters alone; only shareFiles is recorded.
    QCoro::Task<> shareFile(QString, QString, QString, QString) override { co_return; }
    QCoro::Task<ShareSheetAnswer> shareFiles(QString subject, QRect,
                                             std::vector<ShareSheetFile> files) override {
        // Counted before the wait, so a second sheet opened while the first is still up would show
        // in the number.
        ++opened;
        subjects << subject;
        fileCount = int(files.size());
        // Keeps the share running long enough for a second press to arrive during it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(80));
        co_return answer;
    }
    // Read only after the wait. A test replaces it to let the next share end differently.
    ShareSheetAnswer answer{ShareSheetStatus::success, QStringLiteral("Mail")};
    int opened = 0;
    int fileCount = 0;
    QStringList subjects;
};

} // namespace

TEST_F(EntryViewTest, MissingIdsShowNotFoundWithoutTouchingTheStore) {
    // A store that fails every statement: touching it would show an error instead.
    auto broken = std::make_shared<DbWorker>(
        []() -> std::unique_ptr<SqlConnection> { throw std::runtime_error("store touched"); });
    // Replaces the working database from SetUp. It has to happen before the repository is first
    // read, so that the screens are built on the failing store.
    m_container.overrideWithValue(databaseProvider, broken);
    // An id that is not a number, no id at all and zero. All three have to end in the same
    // message.
    for (const QString& location :
         {QStringLiteral("/entry?id=abc"), QStringLiteral("/entry"), QStringLiteral("/entry?id=0")}) {
        // The location goes through the route table and the screen factory, because open() takes a
        // number and would pass over the reading of the id.
        const std::optional<RouteMatch> match = RouteTable::standard().match(location);
        ASSERT_TRUE(match.has_value());
        const ScreenFactory* factory = ScreenRegistry::instance().factory(match->name);
        ASSERT_NE(factory, nullptr);
        // The page has no parent, so the unique_ptr owns it and deletes it at the end of each
        // round.
        std::unique_ptr<QWidget> page((*factory)(*match, m_container));
        auto* screen = qobject_cast<EntryViewScreen*>(page.get());
        ASSERT_NE(screen, nullptr) << location.toStdString();
        // No events have been pumped since the page was created, so the screen has to decide this
        // while it is being built.
        EXPECT_FALSE(screen->isLoading());
        EXPECT_EQ(screen->messageText(), QStringLiteral("Entry not found.")) << location.toStdString();
        EXPECT_FALSE(screen->shareAction()->isVisibleTo(screen));
    }
    // The counter-check: an id that could exist does reach the store and shows its error, which
    // proves that the failing store would have been noticed above.
    EntryViewScreen* screen = open(12);
    EXPECT_TRUE(screen->messageText().startsWith(QStringLiteral("Error: ")))
        << screen->messageText().toStdString();
}

TEST_F(EntryViewTest, AnUnknownIdIsNotFound) {
    add(QStringLiteral("something"));
    EntryViewScreen* screen = open(999);
    EXPECT_EQ(screen->messageText(), QStringLiteral("Entry not found."));
    // A load that finds nothing must not leave a row in the view counts.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM entry_views")), 0);
}

TEST_F(EntryViewTest, ShowsAFormattedNoteAndCountsEveryLoad) {
    const std::int64_t id =
        add(QStringLiteral("# Plan\n\nSee https://example\\.org/a for **more**"), {"TRAVEL", "IDEAS"},
            QStringLiteral("  Lisbon  "), AddEntryOptions{.source = QStringLiteral("Shared from browser")});
    EntryViewScreen* screen = open(id);
    ASSERT_TRUE(screen->showsBody());
    EXPECT_EQ(screen->titleBarText(), QStringLiteral("Entry"));
    // The title was given with spaces around it and is shown without them.
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Lisbon"));
    // The count includes the load that is showing the entry, so the first opening already reads as
    // one.
    EXPECT_EQ(screen->readCountText(), QStringLiteral("Read once"));
    EXPECT_EQ(screen->contentKind(), EntryContentKind::markdown);
    auto* body = qobject_cast<MarkdownContent*>(screen->contentWidget());
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->toPlainText().contains(QStringLiteral("See https://example.org/a for more")));
    EXPECT_TRUE(screen->previewCard()->isVisibleTo(screen));
    // The source text holds no address, so the link comes from the body, with the stored escape
    // before the dot removed.
    EXPECT_EQ(screen->previewCard()->link(), QStringLiteral("https://example.org/a"));
    // There is neither a proof nor a revision, so there are no two versions to switch between.
    EXPECT_FALSE(screen->modeControl()->isVisibleTo(screen));
    EXPECT_FALSE(screen->editedBanner()->isVisibleTo(screen));
    EXPECT_FALSE(screen->lockedPanel()->isVisibleTo(screen));
    EXPECT_FALSE(screen->privateBadge()->isVisibleTo(screen));
    EXPECT_TRUE(screen->trashAction()->isVisibleTo(screen));
    EXPECT_EQ(screen->trashAction()->toolTip(), QStringLiteral("Move to trash"));
    EXPECT_TRUE(screen->proveAction()->isVisibleTo(screen));
    EXPECT_EQ(screen->proveAction()->toolTip(), QStringLiteral("Create proof"));
    EXPECT_TRUE(screen->detailsSection()->isVisibleTo(screen));
    EXPECT_FALSE(screen->detailsSection()->isExpanded());
    EXPECT_EQ(screen->detailsSection()->chipTags(), (QStringList{"TRAVEL", "IDEAS"}));
    EXPECT_TRUE(screen->shareHistory()->isVisibleTo(screen));
    EXPECT_EQ(screen->shareHistory()->emptyText(), QStringLiteral("No shares recorded yet."));
    ASSERT_NE(screen->proofPanel(), nullptr);
    // Hidden because this test leaves developer mode off.
    EXPECT_FALSE(screen->devSection()->isVisibleTo(screen));

    // Loading again on the same screen counts as another view, both in the label and in the stored
    // row.
    syncWait(screen->load());
    EXPECT_EQ(screen->readCountText(), QStringLiteral("Read 2 times"));
    EXPECT_EQ(count(QStringLiteral("SELECT view_count FROM entry_views WHERE entry_id = %1").arg(id)), 2);
    // The navigation list is read once per screen.
    EXPECT_EQ(screen->navigationListReads(), 1);
}

TEST_F(EntryViewTest, SystemEntriesShowJsonAndTodoEntriesTheirChecklist) {
    const std::int64_t system =
        add(QStringLiteral("{\"v\":1,\"topics\":[]}"), {"SYSTEM_TOPICS_SYNC", "TODO"});
    const std::int64_t broken = add(QStringLiteral("{oops"), {"SYSTEM_TOPICS_SYNC"});
    const std::int64_t todo = add(QStringLiteral("- [ ] milk\n- [x] bread"), {"TODO", "BIRTHDAY"});
    EntryViewScreen* screen = open(system);
    auto* json = qobject_cast<EntryJsonContentBlock*>(screen->contentWidget());
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->text(), QStringLiteral("{\n  \"v\": 1,\n  \"topics\": []\n}"));
    EXPECT_FALSE(json->isCompact());
    // The fixture tracks only the latest screen, so this one is deleted before m_screen is set to
    // the next.
    delete m_screen.data();
    screen = open(broken);
    json = qobject_cast<EntryJsonContentBlock*>(screen->contentWidget());
    ASSERT_NE(json, nullptr);
    // Content that does not parse is shown as it was stored, not as an error.
    EXPECT_EQ(json->text(), QStringLiteral("{oops"));
    delete m_screen.data();
    screen = open(todo);
    auto* checklist = qobject_cast<TodoEntryChecklist*>(screen->contentWidget());
    ASSERT_NE(checklist, nullptr);
    EXPECT_FALSE(checklist->isReadOnly());
    ASSERT_EQ(checklist->rows().size(), 2);
    // A tick writes the entry and the shown current entry follows.
    checklist->toggle(checklist->rows().first()->item());
    // toggle() returns before the write is finished, so the test waits for the bundle to change
    // before it asks the repository.
    ASSERT_TRUE(waitUntil([&] { return screen->bundle()->current.entry.content.startsWith("- [x] milk"); }));
    EXPECT_TRUE(
        syncWait(repo().getEntryWithTags(todo))->entry.content.startsWith(QStringLiteral("- [x] milk")));
}

TEST_F(EntryViewTest, ARevisionOpensItsRootWithModesAndBanners) {
    const std::int64_t root = add(QStringLiteral("- [ ] proven task"), {"TODO"});
    // A proven entry must not change, so the next call has to answer with the id of a new copy and
    // not with the root's own.
    prove(root);
    const std::int64_t revision = syncWait(repo().resolveEditEntryId(root));
    ASSERT_NE(revision, root);
    syncWait(
        repo().updateEntry(revision, QStringLiteral("- [ ] edited task"), std::nullopt, QString(), {"TODO"}));
    // Opened with the revision's id: the bundle still names the root, while the visible entry is
    // the revision.
    EntryViewScreen* screen = open(revision);
    ASSERT_TRUE(screen->bundle().has_value());
    EXPECT_EQ(screen->bundle()->rootEntryId, root);
    EXPECT_EQ(screen->visibleEntryId(), revision);
    // The view counts for the entry as lists and topics know it: its root.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM entry_views")), 1);
    // Together with the single row above, this shows that the view went to the root alone and that
    // the revision has no count of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT view_count FROM entry_views WHERE entry_id = %1").arg(root)), 1);
    EXPECT_TRUE(screen->modeControl()->isVisibleTo(screen));
    EXPECT_TRUE(screen->editedBanner()->isVisibleTo(screen));
    EXPECT_FALSE(screen->provenBanner()->isVisibleTo(screen));
    // Pending or confirmed proofs hide the prove action.
    EXPECT_FALSE(screen->proveAction()->isVisibleTo(screen));

    // The click starts a load, and settle() waits for it before the mode and the visible entry are
    // read.
    screen->modeControl()->provenButton()->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->mode(), EntryViewMode::proven);
    EXPECT_EQ(screen->visibleEntryId(), root);
    EXPECT_FALSE(screen->editedBanner()->isVisibleTo(screen));
    EXPECT_TRUE(screen->provenBanner()->isVisibleTo(screen));
    EXPECT_EQ(screen->provenBanner()->text(),
              QStringLiteral("Read-only snapshot of the proven entry. Verification by lumivex.stateless."));
    // The proven version is read-only, so the actions that would change, prove or remove it all
    // disappear.
    EXPECT_FALSE(screen->trashAction()->isVisibleTo(screen));
    EXPECT_FALSE(screen->proveAction()->isVisibleTo(screen));
    EXPECT_FALSE(screen->editAction()->isVisibleTo(screen));
    auto* checklist = qobject_cast<TodoEntryChecklist*>(screen->contentWidget());
    ASSERT_NE(checklist, nullptr);
    EXPECT_TRUE(checklist->isReadOnly());
    EXPECT_EQ(checklist->content(), QStringLiteral("- [ ] proven task"));
    // The callback of a read-only checklist changes nothing.
    screen->applyTodoContent(QStringLiteral("- [x] proven task"));
    // The call above was made in proven mode. It must neither tick the proven task nor write into
    // the edited copy.
    EXPECT_EQ(screen->bundle()->current.entry.content, QStringLiteral("- [ ] edited task"));

    // Developer rows: seven for the revision, with its proof fields on top.
    m_container.read(developerModeActiveProvider)->setState(true);
    // Returns to the current version, so the rows describe the revision and not the root.
    screen->modeControl()->currentButton()->click();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(screen->devSection()->isVisibleTo(screen));
    const auto rows = screen->devSection()->rows();
    // Only a lower bound, since the number of rows also depends on the proof; the row of interest
    // is therefore looked up by its label.
    ASSERT_GE(rows.size(), 7u);
    auto revisionOf = std::find_if(rows.begin(), rows.end(), [](EntryDevRow* row) {
        return row->label() == QStringLiteral("Revision of");
    });
    ASSERT_NE(revisionOf, rows.end());
    EXPECT_EQ((*revisionOf)->value(), QString::number(root));
    // The first row is the local id, so the clipboard has to hold the revision's id and not the
    // root's.
    rows[0]->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::number(revision));
    EXPECT_EQ(notice(), QStringLiteral("Copied to clipboard"));
}

TEST_F(EntryViewTest, FlingsStepThroughTheListOrderWithoutWrapping) {
    const std::int64_t oldest = add(QStringLiteral("oldest"));
    const std::int64_t middle = add(QStringLiteral("middle"));
    const std::int64_t newest = add(QStringLiteral("newest"));
    // The system entry is the newest of all, yet it must be missing from the list checked below.
    const std::int64_t system = add(QStringLiteral("{}"), {"SYSTEM_TOPICS_SYNC"});
    EntryViewScreen* screen = open(newest);
    EXPECT_EQ(screen->navigationList(), (std::vector<std::int64_t>{newest, middle, oldest}));
    // Used for every drag in this test, which works because the screen changes its entry in place
    // and keeps the same scroll area.
    QWidget* surface = screen->bodyScroll()->viewport();

    dragAcross(surface, 400, 375.1, 100); // 249 px/s
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), newest);
    dragAcross(surface, 400, 375, 100); // 250 px/s to the left: the next entry
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), middle);
    EXPECT_EQ(screen->readCountText(), QStringLiteral("Read once"));
    // Hands the speed over directly, without mouse events, since the drag above has already
    // covered the path from the events to the step.
    screen->handleHorizontalDragEnd(-900);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), oldest);
    screen->handleHorizontalDragEnd(-900); // the last one: nothing
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), oldest);
    dragAcross(surface, 300, 400, 100); // to the right: back
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), middle);
    // Stepping back to an entry loads it again, so its count rises to two.
    EXPECT_EQ(screen->readCountText(), QStringLiteral("Read 2 times"));
    screen->handleHorizontalDragEnd(250);
    // A speed of exactly 250 to the right is enough and leads from the middle entry back to the
    // newest.
    ASSERT_TRUE(settle());
    screen->handleHorizontalDragEnd(250); // the first one: nothing
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), newest);
    // All the steps above used the list read at the first load; changing the entry does not read
    // it again.
    EXPECT_EQ(screen->navigationListReads(), 1);

    // A trackpad swipe: 6 px every 20 ms is 300 px/s; 4 px is 200 px/s.
    swipeAcross(surface, -4, 8, true);
    ASSERT_TRUE(settle());
    // 4 px every 20 ms is 200 px/s and stays below the limit of 250, so the entry does not change.
    EXPECT_EQ(screen->currentEntryId(), newest);
    swipeAcross(surface, -6, 8, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), middle);
    swipeAcross(surface, 6, 8, false); // without phases the pause ends it
    // settle() would return at once here, because the load starts only after the pause has been
    // noticed. The test waits for the new entry itself.
    ASSERT_TRUE(waitUntil([&] { return screen->currentEntryId() == newest; }));

    // Opened from outside the list, an entry has no neighbours.
    delete m_screen.data();
    screen = open(system);
    // The entry opens normally, but its id is not in the list, so a fast fling finds no position
    // to step from.
    screen->handleHorizontalDragEnd(-900);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), system);
}

// Selecting words with a quick drag across the text is no swipe; the same
// drag on the body beside the text still is.
TEST_F(EntryViewTest, ADragThatSelectsTextNeverOpensTheNextEntry) {
    // Gives the fling a neighbour to go to; without it the entry would stay in place for the wrong
    // reason.
    const std::int64_t older = add(QStringLiteral("older"));
    const std::int64_t shown = add(QStringLiteral("Some words to select across quickly, long enough for the drag."));
    EntryViewScreen* screen = open(shown);
    auto* text = qobject_cast<QTextEdit*>(screen->contentWidget());
    ASSERT_NE(text, nullptr);
    QWidget* area = text->viewport();
    // Finds where the first words are drawn, so the drag runs over real text whatever the font or
    // the margins are.
    const QRect firstLine = text->cursorRect(text->document()->find(QStringLiteral("Some")));
    // 240 px in 100 ms is far above the limit, so only the selection of text can keep the entry in
    // place.
    dragAcrossAt(area, 300, 60, firstLine.center().y(), 100); // 2400 px/s to the left
    ASSERT_TRUE(settle());
    EXPECT_TRUE(text->textCursor().hasSelection());
    EXPECT_EQ(screen->currentEntryId(), shown);

    // The counter-check: a fast drag to the left beside the text does open the older entry.
    dragAcross(screen->bodyScroll()->viewport(), 400, 100, 100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->currentEntryId(), older);
}

// Opening an entry reads its first link's page for the preview, and nothing
// else that is a page: the preview picture's address is asked for a picture
// and left unread when it answers with a page. A locked entry reads nothing.
TEST_F(EntryViewTest, OpeningReadsOnePageAndALockedEntryNone) {
    HttpsTestServer server;
    server.start();
    QByteArray page = R"(<html><head><meta property="og:title" content="T">)"
                      R"(<meta property="og:image" content="PICTURE"></head></html>)";
    // The address of the server is known only once it runs, so the page is written with a marker
    // that is replaced here.
    page.replace("PICTURE", server.urlFor(QStringLiteral("/tracker")).toUtf8());
    server.route("/article", TestRoute::page(page));
    server.route("/secret", TestRoute::page(page));
    TestRoute tracker = TestRoute::page("<html><body>seen</body></html>");
    // Far more than the socket buffers and a slow abort on a busy machine
    // account for, so a page read whole shows plainly.
    tracker.totalLength = 64LL * 1024 * 1024;
    server.route("/tracker", tracker);

    const std::int64_t locked =
        add(QStringLiteral("hidden ") + server.urlFor(QStringLiteral("/secret")), {"PRIVATE"});
    EntryViewScreen* screen = open(locked);
    ASSERT_TRUE(screen->isLocked());
    // Time for a request to arrive if one was sent by mistake; checking at once would prove
    // nothing.
    pumpEvents(300);
    EXPECT_TRUE(server.requests.isEmpty());
    delete m_screen.data();

    const std::int64_t plain = add(QStringLiteral("see ") + server.urlFor(QStringLiteral("/article")));
    screen = open(plain);
    auto* card = screen->findChild<UrlPreviewCard*>(QStringLiteral("entryPreviewCard"));
    ASSERT_NE(card, nullptr);
    // Both conditions are needed: the picture address must have been asked, and the card must have
    // finished dealing with the answer.
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading() && server.requestsFor("/tracker") == 1; }));
    // Leaves time for a repeated request or further reading before the numbers are checked.
    pumpEvents(300);
    EXPECT_EQ(server.requestsFor("/article"), 1);
    EXPECT_EQ(server.requestsFor("/secret"), 0);
    // The page is announced as 64 MiB. Staying below a quarter of that shows that the reading was
    // broken off, with room for what the buffers had already taken.
    EXPECT_LT(server.bytesSent, 16LL * 1024 * 1024); // the page behind the picture address was not read
    EXPECT_FALSE(card->hasImage());
}

TEST_F(EntryViewTest, ALockedPrivateEntryShowsOnlyItsPanels) {
    const std::int64_t id = add(QStringLiteral("secret words"), {"PRIVATE"}, QStringLiteral("Hidden"));
    EntryViewScreen* screen = open(id);
    EXPECT_TRUE(screen->isLocked());
    // Opening a locked entry shows none of its content, so it does not count as read.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM entry_views")), 0);
    EXPECT_TRUE(screen->privateBadge()->isVisibleTo(screen));
    EXPECT_TRUE(screen->lockedPanel()->isVisibleTo(screen));
    EXPECT_EQ(screen->lockedPanel()->heading(), QStringLiteral("Private entry"));
    EXPECT_FALSE(screen->titleLabel()->isVisibleTo(screen));
    // The content widget may be missing altogether while the entry is locked, so it is checked
    // before it is asked.
    EXPECT_FALSE(screen->contentWidget() && screen->contentWidget()->isVisibleTo(screen));
    EXPECT_FALSE(screen->readCountRow()->isVisibleTo(screen));
    EXPECT_FALSE(screen->detailsSection()->isVisibleTo(screen));
    EXPECT_FALSE(screen->shareHistory()->isVisibleTo(screen));
    ASSERT_NE(screen->proofPanel(), nullptr);
    // The proof panel stays visible while the entry is locked; the title, body, details and share
    // history do not.
    EXPECT_TRUE(screen->proofPanel()->isVisibleTo(screen));
    // Locked: the prove action shows and explains itself.
    EXPECT_TRUE(screen->proveAction()->isVisibleTo(screen));

    // Edit asks for the PIN first; a cancelled PIN ends it quietly.
    auto editing = screen->openEdit();
    auto* dialog = modal<PrivatePinDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    // Only now can the edit end. The location below shows that the editor was never opened.
    syncWait(std::move(editing));
    EXPECT_EQ(router().location(), QStringLiteral("/entry?id=%1").arg(id));

    // Unlocking shows the entry and records the view.
    screen->lockedPanel()->unlockButton()->click();
    dialog = modal<PrivatePinDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->pinField()->setText(QStringLiteral("4821"));
    dialog->mainButton()->click();
    // The view is recorded after the unlocking, so both are awaited; checking the lock alone could
    // read the count too early.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLocked() && screen->readCountText() == "Read once"; }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(screen->lockedPanel()->isVisibleTo(screen));
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Hidden"));
    EXPECT_TRUE(screen->privateBadge()->isVisibleTo(screen));
}

TEST_F(EntryViewTest, EditForksAProvenRootOnceAndReloadsOnReturn) {
    const std::int64_t plain = add(QStringLiteral("plain"));
    const std::int64_t root = add(QStringLiteral("proven"));
    prove(root);

    EntryViewScreen* screen = open(plain);
    auto editing = screen->openEdit();
    // openEdit() continues until the editor is closed, so the test watches the location and leaves
    // the task pending.
    ASSERT_TRUE(waitUntil([&] { return router().location() != QStringLiteral("/entry?id=%1").arg(plain); }));
    EXPECT_EQ(router().location(), QStringLiteral("/capture?id=%1").arg(plain));
    EXPECT_EQ(notice(), QString());
    // Closes the editor. That lets the pending task go on and reload the entry, which then counts
    // as a second view.
    router().pop();
    syncWait(std::move(editing));
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->readCountText(), QStringLiteral("Read 2 times"));
    delete m_screen.data();
    // The pop above removed the editor; this one removes the entry's own route, so the next open()
    // again starts over the home route.
    router().pop();

    screen = open(root);
    editing = screen->openEdit();
    ASSERT_TRUE(waitUntil([&] { return router().location().startsWith(QStringLiteral("/capture")); }));
    // The copy exists by now, so asking again returns the same id and makes no second one. The
    // location below has to name it.
    const std::int64_t copy = syncWait(repo().resolveEditEntryId(root));
    EXPECT_NE(copy, root);
    EXPECT_EQ(router().location(), QStringLiteral("/capture?id=%1").arg(copy));
    EXPECT_EQ(notice(), QStringLiteral("An editable copy was created. The proven original stays unchanged."));
    // Takes the notice away, so that the later check for an empty notice can only see a new one.
    AppSnackBar::hideCurrent();
    router().pop();
    syncWait(std::move(editing));
    ASSERT_TRUE(settle());
    // Back from editing: the copy shows, with the mode control.
    EXPECT_TRUE(screen->bundle()->hasRevision);
    EXPECT_TRUE(screen->modeControl()->isVisibleTo(screen));

    // The second edit opens the existing copy and creates none, so no notice appears.
    editing = screen->openEdit();
    ASSERT_TRUE(waitUntil([&] { return router().location().startsWith(QStringLiteral("/capture")); }));
    EXPECT_EQ(router().location(), QStringLiteral("/capture?id=%1").arg(copy));
    EXPECT_EQ(notice(), QString());
    router().pop();
    syncWait(std::move(editing));
}

TEST_F(EntryViewTest, MoveToTrashAndDeleteAskActAndLeave) {
    // Must survive to the end, which shows that the removal touches only the entry that is shown.
    const std::int64_t keep = add(QStringLiteral("keep"));
    const std::int64_t id = add(QStringLiteral("to trash"));
    EntryViewScreen* screen = open(id);
    // Declined: nothing happens.
    screen->trashAction()->click();
    auto* dialog = modal<ConfirmActionDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    // Gives a write made in spite of the cancel time to happen before the tags are read.
    pumpEvents(20);
    EXPECT_FALSE(TrashTag::isTrashed(syncWait(repo().getEntryWithTags(id))->tags));

    screen->trashAction()->click();
    dialog = modal<ConfirmActionDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Move to trash"));
    dialog->confirmButton()->click();
    // The screen leaves for the home route by itself after the move, and the notice stays readable
    // there because it does not belong to the screen.
    ASSERT_TRUE(waitUntil([&] { return router().location() == QStringLiteral("/"); }));
    EXPECT_EQ(notice(), QStringLiteral("Entry moved to trash."));
    EXPECT_TRUE(TrashTag::isTrashed(syncWait(repo().getEntryWithTags(id))->tags));

    // From the trash: delete for good.
    delete m_screen.data();
    // The entry can still be opened from the trash, and there the same action deletes instead of
    // moving.
    screen = open(id);
    EXPECT_EQ(screen->trashAction()->toolTip(), QStringLiteral("Delete permanently"));
    screen->trashAction()->click();
    dialog = modal<ConfirmActionDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router().location() == QStringLiteral("/"); }));
    EXPECT_EQ(notice(), QStringLiteral("Entry deleted."));
    // The entry is really gone, not merely tagged as it was after the first step.
    EXPECT_FALSE(syncWait(repo().getEntryWithTags(id)).has_value());
    EXPECT_TRUE(syncWait(repo().getEntryWithTags(keep)).has_value());
}

TEST_F(EntryViewTest, ProveWithoutConfigurationExplainsItself) {
    const std::int64_t id = add(QStringLiteral("text"));
    EntryViewScreen* screen = open(id);
    screen->proveAction()->click();
    ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty(); }));
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Proof is not available"))) << notice().toStdString();
    // Nothing was registered, so the proof panel must not have been told to refresh.
    EXPECT_EQ(screen->proofRefreshKey(), 0);
}

TEST_F(EntryViewTest, AttachmentsShowAsTilesOfTheVisibleEntry) {
    const std::int64_t id = add(QStringLiteral("with files"));
    const QString file = m_dir.path() + QStringLiteral("/notes.txt");
    {
        // The inner block closes the file, which writes out its buffer. Without it the import
        // could read an empty file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    std::shared_ptr<AttachmentService> attachments = m_container.read(attachmentServiceProvider);
    // The service comes from the same container as the screen, so the import lands in the database
    // and the folder that the screen reads.
    syncWait(attachments->importAndAttach(id, QStringLiteral("notes.txt"), file));
    EntryViewScreen* screen = open(id);
    ASSERT_EQ(screen->attachmentTiles().size(), 1u);
    EXPECT_EQ(screen->attachmentTiles()[0]->fileName(), QStringLiteral("notes.txt"));
    // Viewing offers sharing but no removal, so this button does not exist at all, rather than
    // being hidden.
    EXPECT_EQ(screen->attachmentTiles()[0]->removeButton(), nullptr);
    EXPECT_NE(screen->attachmentTiles()[0]->shareButton(), nullptr);
    EXPECT_EQ(screen->attachmentsHeading()->text(), QStringLiteral("ATTACHMENTS"));
    // The map leads from the id of an attachment to its path on disk, and the file must really be
    // there.
    EXPECT_TRUE(QFile::exists(screen->attachmentFiles().value(screen->attachments()[0].id)));
}

TEST_F(EntryViewTest, ShareOpensOneSheetCopiesTheTextAndGrowsTheHistory) {
    auto sheet = std::make_shared<SlowShareSheet>();
    // Has to be replaced before the screen is opened, so that the first share already meets this
    // sheet.
    m_container.overrideWithValue<ShareSheet>(shareSheetProvider, sheet);
    const std::int64_t id = add(QStringLiteral("Body text"), {"IDEA"}, QStringLiteral("Shared note"));
    EntryViewScreen* screen = open(id);
    EXPECT_FALSE(screen->shareHistory()->isExpanded());
    screen->shareAction()->click();
    screen->shareAction()->click(); // a second quick press starts nothing
    // The share ends with a reload that brings in the new record, so both states are awaited
    // before the history is read.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSharing() && !screen->isLoading(); }));
    EXPECT_EQ(sheet->opened, 1);
    EXPECT_EQ(sheet->subjects, QStringList{QStringLiteral("Shared note")});
    // Title, body and tags are separated by blank lines, in this order.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Shared note\n\nBody text\n\nTags: IDEA"));
    EXPECT_EQ(notice(), QStringLiteral(
                            "Text copied — paste in Slack or Mail with ⌘V if the share target stays empty."));
    ASSERT_EQ(screen->shareRecords().size(), 1u);
    EXPECT_EQ(screen->shareRecords()[0].destination, QStringLiteral("Mail"));
    // The section was folded before; a new record opens it so that the user sees what was added.
    EXPECT_TRUE(screen->shareHistory()->isExpanded());
    ASSERT_EQ(screen->shareHistory()->recordTexts().size(), 1);
    EXPECT_TRUE(screen->shareHistory()->recordTexts()[0].startsWith(QStringLiteral("Mail · ")));

    // Dismissed: nothing logged, the text still copied.
    sheet->answer = {ShareSheetStatus::dismissed, QString()};
    // Emptied first, so the text found below can only come from the second share.
    QGuiApplication::clipboard()->clear();
    syncWait(screen->shareEntry());
    EXPECT_EQ(sheet->opened, 2);
    // Still the one record from before, because a dismissed sheet names no app to log.
    EXPECT_EQ(screen->shareRecords().size(), 1u);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(EntryShareHistorySectionTest, RecordsReadAsTheAppWhenAndFiles) {
    EntryShareHistorySection section;
    section.setRecords({});
    EXPECT_EQ(section.closingNote(),
              QStringLiteral("Velkaris logs the app you chose in the share sheet. The recipient (person or "
                             "channel) is not available from the system."));
    // The date and time are local, so the labels below show 15:04 in whatever zone the test runs.
    const Instant when = Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(15, 4)));
    // Each record holds the app, the number of files and the time. The three cases are an unnamed
    // app without files, one file and several.
    section.setRecords({{QStringLiteral("unknown"), 0, when},
                        {QStringLiteral("Mail"), 1, when},
                        {QStringLiteral("Slack"), 3, when}});
    const QString at =
        EntryShareHistorySection::sharedAtLabel(QLocale(QLocale::English, QLocale::UnitedStates), when);
    // Only the beginning is compared, since the space before the PM mark can differ between
    // versions of the locale data.
    EXPECT_TRUE(at.startsWith(QStringLiteral("Mar 5, 2025 3:04"))) << at.toStdString();
    const QString de =
        EntryShareHistorySection::sharedAtLabel(QLocale(QLocale::German, QLocale::Germany), when);
    EXPECT_EQ(de, QStringLiteral("5. März 2025 15:04"));
    const QStringList texts = section.recordTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Unknown app · ")));
    // The line about attachments is left out for zero files, so no line break may remain.
    EXPECT_FALSE(texts[0].contains('\n'));
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("\n1 attachment")));
    EXPECT_TRUE(texts[2].endsWith(QStringLiteral("\n3 attachments")));
}

} // namespace velkaris::test
