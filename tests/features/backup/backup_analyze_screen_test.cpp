/*
 * Runs the backup analysis screen on sound, damaged, unreadable and private backups and compares
 * the texts it shows. The harness turns bundles built in memory into encrypted files, opens the
 * screen through the router and waits for it to start. Decoding is asynchronous, so tests pump
 * events until a visible effect appears and then until the screen is no longer busy. The last test
 * uses the entry list alone, without a screen or a file.
 */
#include "backup_library_fixture.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_registry.h"
#include "core/backup/tarvo_file_codec.h"
#include "features/backup/presentation/backup_action_button.h"
#include "features/backup/presentation/backup_analysis_entry_list.h"
#include "features/backup/presentation/backup_analyze_screen.h"
#include "features/backup/presentation/backup_known_file_card.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/app_snack_bar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace backup_analyze_screen_test {

const QString kPassword = QStringLiteral("analysis password");

// Pumps events until the condition holds or the time is up, then asks once more, so a condition
// met during the last pump still counts. Running out of time only returns false; the caller has to
// assert the result.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

// Without a banner this is a null string, which Qt compares as equal to an empty one, so comparing
// with QString() means that nothing is being said.
QString notice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

// Passing a root makes the entry a revision of that entry. The content holds a blank line, so a
// preview such as "Note number 3 with a second paragraph" also shows that line breaks are folded
// into single spaces.
BackupEntry entry(std::int64_t id, std::int64_t updatedSeconds, std::optional<QString> uuid,
                  std::optional<std::int64_t> root = std::nullopt) {
    BackupEntry e;
    e.id = id;
    e.uuid = std::move(uuid);
    e.content = QStringLiteral("Note number %1\n\nwith a second paragraph").arg(id);
    e.createdAt = Instant::fromSeconds(updatedSeconds);
    e.updatedAt = Instant::fromSeconds(updatedSeconds);
    e.derivedFromEntryId = root;
    return e;
}

// The size is set independently of the data: attachment 1 below claims 1000 bytes but carries four
// characters. Size totals in the expectations therefore come from the recorded sizes, not from the
// embedded bytes.
BackupAttachment attachment(std::int64_t id, std::int64_t entryId, const QString& kind, std::int64_t size,
                            std::optional<QByteArray> data = std::nullopt) {
    BackupAttachment a;
    a.id = id;
    a.entryId = entryId;
    a.fileName = QStringLiteral("f%1").arg(id);
    a.relativePath = a.fileName;
    a.kind = kind;
    a.sizeBytes = size;
    a.dataBase64 = std::move(data);
    return a;
}

// A root with one revision and an entry in the trash; one entry has no uuid,
// which alone is no warning.
BackupBundle healthyBundle() {
    BackupBundle b;
    b.exportedAt = Instant::fromSeconds(1772356500);
    // Only blanks: the summary has to treat this as no version and print a dash.
    b.appVersion = QStringLiteral("  ");
    b.entries = {entry(1, 1772000000, "u-1"), entry(2, 1772100000, std::nullopt, 1),
                 entry(3, 1772200000, "u-3")};
    b.entries[0].title = QStringLiteral("  Groceries  ");
    b.tags = {{10, "WORK"}, {11, "TRASH"}, {12, "HOME"}};
    // Pairs of entry id and tag id. WORK is on entries 1 and 2, HOME on 1 and TRASH on 3.
    b.entryTags = {{1, 12}, {1, 10}, {2, 10}, {3, 11}};
    // 1,280 bytes: exactly 1.25 KB.
    b.attachments = {attachment(1, 1, "image", 1000, QByteArray("AAAA")), attachment(2, 1, "pdf", 280)};
    BackupEntryProof proof;
    proof.entryId = 1;
    // Two proofs for the same entry keep the two counts apart: the summary must say 2 proofs but 1
    // entry with proof metadata.
    b.entryProofs = {proof, proof};
    return b;
}

struct AnalyzeHarness {
    // Members are destroyed in reverse order, so the view goes first, then the router, and the
    // library with its container last. The screen is a plain pointer to a child of the view and
    // must not be used after it.
    BackupLibrary lib;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<RouterView> view = std::make_unique<RouterView>();
    BackupAnalyzeScreen* screen = nullptr;

    // Developer mode is set before a screen exists; without it the screen shows only a hint.
    explicit AnalyzeHarness(bool developer = true) {
        lib.container.read(developerModeActiveProvider)->setState(developer);
    }
    // The file is closed, and with that flushed, when the function returns, so the caller can read
    // the path at once.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = lib.dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Encrypts with kPassword throughout. A test that wants the password to fail types or
    // remembers a different one.
    QString writeBackup(const QString& name, const BackupBundle& bundle) {
        return writeFile(name, syncWait(BackupService::buildEncryptedFile(bundle, kPassword)));
    }
    void remember(const QString& password) {
        syncWait(lib.container.read(backupPasswordStorageProvider)->writePassword(password));
    }
    // Waiting for isStarted matters because the screen fills in the remembered password and prunes
    // the registry while starting. With a path, an analysis may still be running on return, so
    // callers wait for its result as well.
    BackupAnalyzeScreen* open(const std::optional<QString>& path = std::nullopt) {
        router = lib.container.read(appRouterProvider);
        router->attach(view.get());
        router->go(AppRoutes::backupAnalyze(path));
        view->resize(900, 700);
        view->show();
        screen = view->findChild<BackupAnalyzeScreen*>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->isStarted(); }));
        return screen;
    }
    // Returns at once when no work has begun. After a click, tests therefore first check for busy
    // or wait for some effect of the click.
    bool settled() {
        return waitUntil([&] { return !screen->isBusy(); });
    }
    // Key clicks add to the text already in the field, so it is cleared first; a remembered
    // password would otherwise end up in front of the typed one.
    void type(const QString& password) {
        screen->passwordField()->clear();
        QTest::keyClicks(screen->passwordField(), password);
    }
};

class BackupAnalyzeScreenTest : public ::testing::Test {
protected:
    // The banner is reached through static functions and can outlive a test, so it is hidden
    // before and after each one.
    void SetUp() override { AppSnackBar::hideCurrent(); }
    void TearDown() override { AppSnackBar::hideCurrent(); }
};

TEST_F(BackupAnalyzeScreenTest, aPathWithARememberedPasswordIsAnalysedAtOnce) {
    AnalyzeHarness h;
    const QString path = h.writeBackup("mine.tarvo", healthyBundle());
    h.lib.container.read(backupRegistryProvider)->registerPath(path);
    h.remember(kPassword);
    h.open(path);
    ASSERT_TRUE(waitUntil([&] { return h.screen->analysis() != nullptr; }));
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.screen->analyzedPath(), path);
    EXPECT_EQ(notice(), QString());

    // Built with the same helper and in local time, so the expected text holds in any time zone.
    const QString exported =
        EntryDateLabels::usShortDateTime(Instant::fromSeconds(1772356500).toLocalDateTime());
    // Active and trash split the entries by tag: 1 and 2 against 3. Notes and revision copies
    // split them by parent: 1 and 3 against 2. The sizes 1000 + 280 make 1280 bytes, which is 1.25
    // KB and shows as 1.3. Only the first attachment carries data, so one counts as embedded.
    EXPECT_EQ(h.screen->summaryLines(), (QStringList{
                                            "File: mine.tarvo",
                                            "Exported " + exported,
                                            "Exported from Velkaris —",
                                            "Backup format version: 1",
                                            "2 active · 1 in trash · 3 total",
                                            "2 notes in the app · 1 internal revision copy",
                                            "3 tags",
                                            "2 attachments (1.3 KB)",
                                            "1 attachment includes embedded file bytes",
                                            "image: 1 · pdf: 1",
                                            "2 proofs",
                                            "1 entry with proof metadata",
                                            "1 root entry with revisions (max 1 per root)",
                                        }));
    // Only an entry without uuid: no integrity card.
    EXPECT_FALSE(h.screen->integrityCard()->isVisible());
    // The highest count comes first and equal counts go by name: HOME precedes TRASH although it
    // has the higher id and comes later in the bundle.
    EXPECT_EQ(h.screen->tagChipTexts(), (QStringList{"WORK (2)", "HOME (1)", "TRASH (1)"}));
    EXPECT_EQ(h.screen->entriesHeading()->text(), "Entries (3)");
    ASSERT_EQ(h.screen->knownBackupCards().size(), 1);
    EXPECT_EQ(h.screen->knownBackupCards()[0]->subtitle(), path);
    EXPECT_TRUE(h.screen->reloadButton()->isVisible());

    // Newest change first; a blank title falls back to the preview.
    BackupAnalysisEntryList* list = h.screen->entryList();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->titleLines(0), QStringList{"Note number 3 with a second paragraph"});
    // Entry 1 has the oldest change time and so comes last; its title was stored with blanks on
    // both sides and is shown trimmed.
    EXPECT_EQ(list->titleLines(2), QStringList{"Groceries"});
    const QString updated = EntryDateLabels::usShortDateTime(Instant::fromSeconds(1772000000).toLocalDateTime());
    EXPECT_EQ(list->subtitle(2), "ID 1 · updated " + updated + " · 2 attachments · 2 proofs");

    // A click on a card's head opens its details and makes the column taller.
    const int before = list->height();
    // Opening a card moves the cards below it but not its own top edge, so the same point hits the
    // head again for the closing click.
    const QRect card = list->cardRect(1);
    QTest::mouseClick(list, Qt::LeftButton, {}, card.topLeft() + QPoint(30, 15));
    EXPECT_TRUE(list->isExpanded(1));
    // Entry 2 has no uuid, so its details have no UUID line. Row 0 is still closed when its
    // details are read next: they do not depend on the card being open.
    EXPECT_EQ(list->details(1), (QStringList{"Revision of entry 1", "Tags: WORK",
                                             "Note number 2 with a second paragraph"}));
    EXPECT_EQ(list->details(0), (QStringList{"In trash", "UUID: u-3", "Tags: TRASH",
                                             "Note number 3 with a second paragraph"}));
    // The new height may arrive only with a later layout pass, hence the wait instead of a direct
    // comparison.
    EXPECT_TRUE(waitUntil([&] { return list->height() > before; }));
    QTest::mouseClick(list, Qt::LeftButton, {}, card.topLeft() + QPoint(30, 15));
    EXPECT_FALSE(list->isExpanded(1));

    // Reloading reads the file again; the analysis is dropped meanwhile.
    QSignalSpy decoded(h.screen, &BackupAnalyzeScreen::bundleDecoded);
    QTest::mouseClick(h.screen->reloadButton(), Qt::LeftButton);
    // Checked with no events pumped since the click, so the click handler itself must set the busy
    // state, disable the field and hide the old summary.
    EXPECT_TRUE(h.screen->isBusy());
    EXPECT_FALSE(h.screen->passwordField()->isEnabled());
    EXPECT_FALSE(h.screen->summaryCard()->isVisible());
    ASSERT_TRUE(h.settled());
    // The spy was created after the first analysis, so a count of 1 means the reload decoded the
    // file once.
    EXPECT_EQ(decoded.count(), 1);
    EXPECT_TRUE(h.screen->summaryCard()->isVisible());
}

TEST_F(BackupAnalyzeScreenTest, aPathWithoutAUsablePasswordAsksForOneAtOnce) {
    // No password at all, then one of seven characters, just below the minimum of eight. Both must
    // end in the same notice.
    for (const std::optional<QString>& remembered : {std::optional<QString>(), std::optional<QString>("1234567")}) {
        AppSnackBar::hideCurrent();
        AnalyzeHarness h;
        // The content is no backup, yet the notice expected is about the password: its length is
        // checked before the content can cause a complaint.
        const QString path = h.writeFile("any.tarvo", "not read");
        if (remembered)
            h.remember(*remembered);
        h.open(path);
        EXPECT_EQ(notice(), "Password must be at least 8 characters.");
        EXPECT_FALSE(h.screen->isBusy());
        EXPECT_EQ(h.screen->analysis(), nullptr);
        EXPECT_FALSE(h.screen->reloadButton()->isVisible());
    }
}

TEST_F(BackupAnalyzeScreenTest, filesThatDoNotOpenAreExplainedAndLeaveNoAnalysis) {
    AnalyzeHarness h;
    const QString good = h.writeBackup("good.tarvo", healthyBundle());
    // Encrypted correctly and with the right password, so decryption succeeds and only the content
    // is refused. That separates this case from the wrong password, which gets another notice.
    const QString sync = h.writeFile(
        "index.tarvo", syncWait(TarvoFileCodec::encode(R"({"format":"velkaris-sync-index"})", kPassword)));
    h.open();
    h.type(kPassword);
    // Gives the first failing case below an analysis to drop.
    syncWait(h.screen->analyzePath(good));
    ASSERT_NE(h.screen->analysis(), nullptr);

    const struct {
        QString path;
        QString password;
        QString notice;
    } cases[] = {
        {good, "wrong password", "Wrong password or corrupted backup file."},
        {sync, kPassword, "Not a valid Velkaris backup."},
        {h.lib.dir.file("gone.tarvo"), kPassword, "Error: "},
    };
    for (const auto& c : cases) {
        // Hides the notice of the case before, which could otherwise be taken for the new one.
        AppSnackBar::hideCurrent();
        h.type(c.password);
        syncWait(h.screen->analyzePath(c.path));
        // Only the start is compared, because the notice for the missing file goes on with the
        // text of the error.
        EXPECT_TRUE(notice().startsWith(c.notice)) << notice().toStdString();
        EXPECT_FALSE(h.screen->isBusy());
        EXPECT_EQ(h.screen->analysis(), nullptr);
        EXPECT_FALSE(h.screen->summaryCard()->isVisible());
        EXPECT_TRUE(h.screen->passwordField()->isEnabled());
    }
    // The last file analysed can still be reloaded.
    EXPECT_EQ(h.screen->analyzedPath(), good);
}

TEST_F(BackupAnalyzeScreenTest, choosingAFileOrAKnownBackup) {
    AnalyzeHarness h;
    BackupBundle broken = healthyBundle();
    broken.entries.push_back(entry(7, 1772300000, "u-3", 99)); // orphan, duplicate uuid
    broken.attachments.push_back(attachment(3, 42, "image", 1));
    const QString brokenPath = h.writeBackup("broken.tarvo", broken);
    const QString known = h.writeBackup("known.tarvo", healthyBundle());
    h.lib.container.read(backupRegistryProvider)->registerPath(known);
    // This path is registered but no such file is ever written.
    h.lib.container.read(backupRegistryProvider)->registerPath(h.lib.dir.file("vanished.tarvo"));
    h.remember(kPassword);
    h.open();
    EXPECT_EQ(h.screen->passwordField()->text(), kPassword);
    // The vanished file was pruned from the registry on start.
    ASSERT_EQ(h.screen->knownBackupCards().size(), 1);
    EXPECT_EQ(h.lib.container.read(backupRegistryProvider)->paths(), QStringList{known});

    // Cancelled: nothing happens. A file picked as bytes without a path is
    // analysed from them and cannot be reloaded; bytes that are no backup are
    // refused and the analysis shown stays.
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    // A cancelled dialog changes nothing on the screen, so the call counter is the only sign that
    // the click was handled.
    ASSERT_TRUE(waitUntil([&] { return h.lib.dialogs->openCalls == 1; }));
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(h.screen->analysis(), nullptr);
    h.lib.dialogs->openAnswer = PickedFile{std::nullopt, "picked.tarvo",
                                           syncWait(BackupService::buildEncryptedFile(healthyBundle(), kPassword))};
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    // The analysis was null until here, so its appearance marks the end of the decoding.
    ASSERT_TRUE(waitUntil([&] { return h.screen->analysis() != nullptr; }));
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.screen->summaryLines().front(), "File: picked.tarvo");
    EXPECT_EQ(h.screen->analyzedPath(), std::nullopt);
    EXPECT_FALSE(h.screen->reloadButton()->isVisible());
    h.lib.dialogs->openAnswer = PickedFile{std::nullopt, "picked.tarvo", QByteArray("bytes")};
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    // The earlier analysis is still there, so waiting for one would prove nothing; the notice is
    // what changes.
    ASSERT_TRUE(waitUntil([&] { return notice() == "Wrong password or corrupted backup file."; }));
    ASSERT_TRUE(h.settled());
    // Differs from a file that fails by path, which clears the analysis.
    EXPECT_NE(h.screen->analysis(), nullptr);

    h.lib.dialogs->openAnswer = PickedFile{brokenPath, "broken.tarvo", {}};
    QTest::mouseClick(h.screen->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.screen->analysis() != nullptr; }));
    ASSERT_TRUE(h.settled());
    EXPECT_TRUE(h.screen->integrityCard()->isVisible());
    // The parent 99 and the entry 42 do not exist, and u-3 is used twice. The entry without a uuid
    // comes from the healthy bundle: alone it keeps the card hidden, but once the card is shown it
    // is listed too.
    EXPECT_EQ(h.screen->integrityLines(),
              (QStringList{"1 revision row references a missing parent entry",
                           "1 attachment references a missing entry", "1 duplicate UUID value",
                           "1 entry without UUID"}));

    QTest::mouseClick(h.screen->knownBackupCards()[0], Qt::LeftButton);
    // An analysis of the broken file is already present, so the wait is for the path to change and
    // the work to end.
    ASSERT_TRUE(waitUntil([&] { return h.screen->analyzedPath() == known && !h.screen->isBusy(); }));
    EXPECT_EQ(h.screen->summaryLines().front(), "File: known.tarvo");
    EXPECT_FALSE(h.screen->integrityCard()->isVisible());
}

TEST_F(BackupAnalyzeScreenTest, outsideDeveloperModeOnlyAHintShows) {
    AnalyzeHarness h(false);
    // Created directly, not through the harness's open, so h.screen stays null here and the
    // harness functions that use it must not be called.
    BackupAnalyzeScreen screen(h.lib.container, std::nullopt);
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.isStarted(); }));
    EXPECT_TRUE(screen.developerHint()->isVisible());
    EXPECT_EQ(screen.developerHint()->text(), "Enable developer mode to view this screen.");
    EXPECT_FALSE(screen.chooseButton()->isVisible());
    // The screen listens to the provider: hint and button must swap at once, with no reload and no
    // events pumped in between.
    h.lib.container.read(developerModeActiveProvider)->setState(true);
    EXPECT_FALSE(screen.developerHint()->isVisible());
    EXPECT_TRUE(screen.chooseButton()->isVisible());
}

// Private entries of a backup stay behind the PIN as in the entry lists: the
// private label in place of title and preview, only the private tag. A note
// made private in its newest revision hides its older copies too.
TEST_F(BackupAnalyzeScreenTest, lockedPrivateEntriesShowOnlyThePrivateLabelUntilUnlocked) {
    BackupBundle b;
    b.exportedAt = Instant::fromSeconds(1772356500);
    b.entries = {entry(1, 1772000000, "u-1"), entry(2, 1772100000, "u-2"), entry(3, 1772200000, "u-3", 2),
                 entry(4, 1772300000, "u-4")};
    b.entries[0].title = QStringLiteral("Diagnosis");
    b.entries[1].title = QStringLiteral("Letter draft");
    b.tags = {{10, "HEALTH"}, {11, "PRIVATE"}, {12, "WORK"}};
    // 1 private; 2 became private in its revision 3; 4 is open.
    b.entryTags = {{1, 10}, {1, 11}, {2, 12}, {3, 12}, {3, 11}, {4, 12}};
    AnalyzeHarness h;
    const QString path = h.writeBackup("private.tarvo", b);
    h.remember(kPassword);
    h.open(path);
    ASSERT_TRUE(waitUntil([&] { return h.screen->analysis() != nullptr; }));
    ASSERT_TRUE(h.settled());

    // Rows newest first: 4, 3, 2, 1.
    BackupAnalysisEntryList* list = h.screen->entryList();
    ASSERT_EQ(list->rowCount(), 4);
    const QStringList open{"Note number 4 with a second paragraph"};
    EXPECT_EQ(list->titleLines(0), open);
    // Row 2 is entry 2, which carries only WORK itself. It is locked because its newest revision,
    // entry 3, is private.
    for (const int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(list->isLocked(row));
        EXPECT_EQ(list->titleLines(row), QStringList{"Private entry"});
    }
    // HEALTH is left out, as it would tell something about the note; the uuid and the private tag
    // may show.
    EXPECT_EQ(list->details(3), (QStringList{"UUID: u-1", "Tags: PRIVATE", "Private entry"}));
    // Entry 2 has no private tag of its own and its WORK tag is hidden, so the whole tag line
    // disappears.
    EXPECT_EQ(list->details(2), (QStringList{"UUID: u-2", "Private entry"}));
    EXPECT_EQ(list->details(1), (QStringList{"Revision of entry 2", "UUID: u-3", "Tags: PRIVATE", "Private entry"}));

    // Unlocking and locking act on the analysis already loaded: the texts change at once, without
    // reading the file again.
    h.lib.container.read(privateSessionUnlockedProvider)->unlock();
    EXPECT_FALSE(list->isLocked(3));
    EXPECT_EQ(list->titleLines(3), QStringList{"Diagnosis"});
    EXPECT_EQ(list->titleLines(2), QStringList{"Letter draft"});
    EXPECT_EQ(list->details(3),
              (QStringList{"UUID: u-1", "Tags: HEALTH, PRIVATE", "Note number 1 with a second paragraph"}));
    h.lib.container.read(privateSessionUnlockedProvider)->lock();
    EXPECT_EQ(list->titleLines(3), QStringList{"Private entry"});
}

// The list keeps the card places of the last two widths it was asked about;
// opening a card must move the cards below it at both.
TEST(BackupAnalysisEntryListTest, cardPlacesFollowTheWidthAndOpenCardsAtEveryWidthKept) {
    BackupAnalysisEntryList list;
    list.setAnalysis(std::make_shared<const BackupBundleAnalysis>(
        BackupBundleAnalysis::fromBundle(healthyBundle(), QStringLiteral("x.tarvo"))));
    // Asks for the height at the new width before resizing, as a layout would. Switching between
    // 700 and 900 fills both of the kept widths.
    const auto sizeTo = [&](int width) { list.resize(width, list.heightForWidth(width)); };
    sizeTo(700);
    const QRect narrow = list.cardRect(2);
    sizeTo(900);
    const QRect wide = list.cardRect(2);
    EXPECT_EQ(wide.width(), 900);
    sizeTo(700);
    // Back at an earlier width, the place must be the one computed for 700, not one left over from
    // 900.
    EXPECT_EQ(list.cardRect(2), narrow);
    sizeTo(900);
    EXPECT_EQ(list.cardRect(2), wide);

    // Opened at one width, first looked at in the other.
    list.setExpanded(0, true);
    sizeTo(700);
    EXPECT_GT(list.cardRect(2).top(), narrow.top());
    sizeTo(900);
    EXPECT_GT(list.cardRect(2).top(), wide.top());
    // Finding a row by position has to agree with the moved cards, or a click would open the wrong
    // one.
    EXPECT_EQ(list.rowAt(list.cardRect(2).center().y()), 2);
    list.setExpanded(0, false);
    sizeTo(700);
    // Closing must bring back exactly the first place, so no extra height may remain in what was
    // kept.
    EXPECT_EQ(list.cardRect(2), narrow);
}

} // namespace backup_analyze_screen_test
} // namespace velkaris::test
