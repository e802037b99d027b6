/*
 * Starts the root view on a container whose runners, maintenance hooks and share channel are
 * replaced by doubles, and checks what it does and when. The doubles write into one shared
 * Journal, so a test reads the order of events across all of them as a single text. Startup runs
 * on a shortened schedule, and nothing timed happens unless the test pumps the event loop. The
 * later tests use the same fixture for shares, theme, language and leaving pages. Overrides have
 * to be in the container before the app is built on it.
 */
#include "app/velkaris_app.h"
#include "core/debug/app_log_buffer.h"
#include "core/entry/entries_maintenance_hooks.h"
#include "core/l10n/app_translations.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/app_router.h"
#include "core/router/placeholder_page.h"
#include "core/router/screen_registry.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/backup/data/backup_auto_runner.h"
#include "features/email/data/email_auto_runner.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "features/sync/data/sync_auto_runner.h"
#include "support/scripted_share_channel.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// What happened, in order, with the milliseconds since the first frame.
struct Journal {
    QElapsedTimer clock;
    std::vector<std::pair<QString, qint64>> events;
    // Reading an unstarted QElapsedTimer gives no defined value, so events that arrive before
    // launch() starts the clock are stored with -1.
    void add(const QString& what) { events.emplace_back(what, clock.isValid() ? clock.elapsed() : -1); }
    QStringList names() const {
        QStringList out;
        for (const auto& e : events) out << e.first;
        return out;
    }
    std::string text() const { return names().join(", ").toStdString(); }
    // Gives the time of the first event with this name. A missing event and one from before the
    // clock started both give -1, so a lower-bound check fails for either.
    qint64 at(const QString& what) const {
        for (const auto& e : events) if (e.first == what) return e.second;
        return -1;
    }
};

// Journals the ticks of a runner whose tick returns nothing, without doing its work. Starting the
// timer still goes through Base, so the runner's own timer state stays real and can be asserted.
template <class Base>
struct RecordingRunner : Base {
    RecordingRunner(Journal& j, QString name) : journal(j), name(std::move(name)) {}
    void tick(bool force) override { journal.add(name + (force ? " forced" : " tick")); }
    void startForegroundTimer() override {
        Base::startForegroundTimer();
        journal.add(name + " timer");
    }
    // Only a reference, so the journal has to outlive each recorder.
    Journal& journal;
    QString name;
};

struct RecordingEmail : EmailAutoRunner {
    explicit RecordingEmail(Journal& j) : journal(j) {}
    // A QCoro task starts running when it is called, so the entry is in the journal before the
    // caller gets the task back. The empty optional reports no outcome.
    QCoro::Task<std::optional<EmailSyncOutcome>> tick(bool force) override {
        journal.add(force ? "email forced" : "email tick");
        co_return std::nullopt;
    }
    void startForegroundTimer() override {
        EmailAutoRunner::startForegroundTimer();
        journal.add("email timer");
    }
    Journal& journal;
};

struct RecordingSync : SyncAutoRunner {
    explicit RecordingSync(Journal& j) : journal(j) {}
    QCoro::Task<> tick(bool force) override {
        journal.add(force ? "sync forced" : "sync tick");
        co_return;
    }
    void startForegroundTimer() override {
        SyncAutoRunner::startForegroundTimer();
        journal.add("sync timer");
    }
    Journal& journal;
};

struct RecordingBackup : BackupAutoRunner {
    explicit RecordingBackup(Journal& j) : journal(j) {}
    // This tick has no force flag, so the first backup run appears as "backup tick" where the
    // other runners write "forced".
    QCoro::Task<> tick() override {
        journal.add("backup tick");
        co_return;
    }
    void startForegroundTimer() override {
        BackupAutoRunner::startForegroundTimer();
        journal.add("backup timer");
    }
    Journal& journal;
};

struct RecordingHooks : EntriesMaintenanceHooks {
    explicit RecordingHooks(Journal& j) : journal(j) {}
    void warmUp() override { journal.add("warm"); }
    QCoro::Task<> runOneTimeCleanup() override {
        journal.add("cleanup");
        // Thrown after the journal entry, so a failing run is still recorded as "cleanup". Inside
        // a coroutine the exception is kept in the task and reaches whoever awaits it.
        if (failCleanup) throw std::runtime_error("disk full");
        co_return;
    }
    QCoro::Task<> purgeExpiredTrash() override {
        journal.add("purge");
        co_return;
    }
    Journal& journal;
    bool failCleanup = false;
};

// Records the root view's pulls. Every pull is answered with a share that
// holds only a subject: it ends the pull at its first call, and the root view
// opens nothing for it.
struct RecordingShareChannel : test::ScriptedShareChannel {
    explicit RecordingShareChannel(Journal& j) : journal(j) {
        // The handler captures this, so the object must stay at one address; the fixture holds it
        // in a shared_ptr.
        onCall = [this] {
            journal.add("share query");
            answers.push_back(ChannelValue::fromMap({{"subject", "only a subject"}}));
        };
    }
    Journal& journal;
};

// Runs the event loop until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) test::pumpEvents(5);
    // Asks once more instead of returning false on timeout, so a condition met during the last
    // pump still counts.
    return done();
}

// Delays a hundredth of the real ones: same order, same ties.
StartupSchedule fastSchedule() {
    // Filled by position: sync 50, backup 100, email 150, proof 200, clean-up 20 and purge 150.
    // The email tick and the purge are the tie, and the first test expects the email tick to come
    // first.
    return {std::chrono::milliseconds(50), std::chrono::milliseconds(100), std::chrono::milliseconds(150),
            std::chrono::milliseconds(200), std::chrono::milliseconds(20), std::chrono::milliseconds(150)};
}

class VelkarisAppTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the recorders below that refer to it.
    Journal journal;
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>(journal);
    // Kept under its own type so that tests can ask for its timer and period; the container sees
    // only the runner interface.
    std::shared_ptr<RecordingRunner<ProofReconciliationAutoRunner>> proof;
    std::shared_ptr<RecordingShareChannel> shareChannel;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<VelkarisApp> app;

    void SetUp() override {
        container = std::make_unique<ProviderContainer>();
        container->overrideWithValue(sharedPreferencesProvider, prefs);
        container->overrideWithValue<PlatformBrightness>(platformBrightnessProvider,
                                                         std::make_shared<FixedPlatformBrightness>(false));
        container->overrideWithValue<EntriesMaintenanceHooks>(entriesMaintenanceHooksProvider, hooks);
        shareChannel = std::make_shared<RecordingShareChannel>(journal);
        container->overrideWithValue<ShareChannel>(shareChannelProvider, shareChannel);
        container->overrideWithValue<Clock>(clockProvider, clock);
        container->overrideWithValue<SyncAutoRunner>(syncAutoRunnerProvider,
                                                     std::make_shared<RecordingSync>(journal));
        container->overrideWithValue<BackupAutoRunner>(backupAutoRunnerProvider,
                                                       std::make_shared<RecordingBackup>(journal));
        container->overrideWithValue<EmailAutoRunner>(emailAutoRunnerProvider,
                                                      std::make_shared<RecordingEmail>(journal));
        proof = std::make_shared<RecordingRunner<ProofReconciliationAutoRunner>>(journal, "proof");
        container->overrideWithValue<ProofReconciliationAutoRunner>(proofReconciliationAutoRunnerProvider, proof);
    }
    void TearDown() override {
        // The app was built on a reference to the container, so it has to go first.
        app.reset();
        container.reset();
        // The language is set for the whole process and would otherwise carry over from a test
        // that switched it.
        AppTranslations::apply("en");
        // The gate's count also outlives the fixture. A test that stops between enter() and
        // leave() would hold back the clean-up in the tests after it.
        InteractiveWorkGate::leave();
        while (InteractiveWorkGate::activeCount() > 0) InteractiveWorkGate::leave();
    }

    // Returns before the first frame, since the event loop has not run yet; the first test relies
    // on that. To launch again, reset the app first, because the new one is built before the
    // assignment destroys the old one.
    void launch() {
        app = std::make_unique<VelkarisApp>(*container, fastSchedule());
        app->resize(400, 300);
        app->show();
        journal.clock.start();
    }
};

TEST_F(VelkarisAppTest, FirstTicksAndMaintenanceComeInOrderAfterTheFirstFrame) {
    launch();
    EXPECT_EQ(journal.text(), "share query") << "before the first frame only share intake runs";
    // The proof tick has the longest delay, 200 ms, so once it is recorded the other startup
    // events must be there too.
    ASSERT_TRUE(waitFor([this] { return journal.names().contains("proof forced"); }));
    ASSERT_TRUE(app->firstFrameDrawn());
    EXPECT_EQ(journal.text(), "share query, warm, sync timer, backup timer, email timer, proof timer, cleanup, "
                              "sync forced, backup tick, email forced, purge, proof forced");
    // Coarse timers may fire up to 5 % early, and the journal clock starts a moment after the app's.
    EXPECT_GE(journal.at("sync forced"), 45);
    // 200 ms less 5 % is 190, and 5 more allow for the later clock start. In the same way 50 ms
    // becomes 47.5 and then 45 for the sync tick.
    EXPECT_GE(journal.at("proof forced"), 185);
    EXPECT_TRUE(proof->hasForegroundTimer());
    EXPECT_EQ(proof->period(), std::chrono::seconds(60));
    EXPECT_EQ(app->pendingStartupTimers(), 0);

    // The clean-up ran as its own background job and is marked done.
    EXPECT_EQ(prefs->getBool("entries_cleanup_metadata_v1"), true);
    bool logged = false;
    for (const auto& e : AppLogBuffer::instance().entries()) {
        // Only the end of the line is compared, so whatever the log puts before the tag does not
        // matter.
        logged = logged || e.line.endsWith("[TaskLock] start entries-migration");
    }
    EXPECT_TRUE(logged);
}

TEST_F(VelkarisAppTest, CleanupRunsOnlyUntilItSucceeds) {
    hooks->failCleanup = true;
    launch();
    EXPECT_TRUE(waitFor([this] { return journal.names().contains("cleanup"); }));
    // The wait ends as soon as the hook has written its entry. These extra turns let the rest of
    // the job finish, so the absent mark is the result of the failure.
    test::pumpEvents(10);
    EXPECT_FALSE(prefs->contains("entries_cleanup_metadata_v1"));

    // Stands for an earlier start whose clean-up succeeded. The store is shared by both launches,
    // so the second app finds the mark.
    prefs->setBool("entries_cleanup_metadata_v1", true);
    app.reset();
    journal.events.clear();
    launch();
    // The clean-up is due at 20 ms and the sync tick at 50, so by now a clean-up would have been
    // recorded.
    ASSERT_TRUE(waitFor([this] { return journal.names().contains("sync forced"); }));
    EXPECT_FALSE(journal.names().contains("cleanup"));
}

TEST_F(VelkarisAppTest, AnOpenEditorHoldsTheCleanupButNotThePurge) {
    // Takes the place of an open editor: the clean-up waits while the gate's count is above zero.
    InteractiveWorkGate::enter();
    launch();
    ASSERT_TRUE(waitFor([this] { return journal.names().contains("purge"); }));
    // The purge was due at 150 ms and this adds 100, so the clean-up, due at 20, has been held for
    // far longer than its delay.
    test::pumpEvents(100);
    EXPECT_FALSE(journal.names().contains("cleanup"));
    InteractiveWorkGate::leave();
    EXPECT_TRUE(waitFor([this] { return journal.names().contains("cleanup"); }));
    EXPECT_EQ(prefs->getBool("entries_cleanup_metadata_v1"), true);
}

TEST_F(VelkarisAppTest, ClosingTheRootViewStopsWhatIsStillScheduled) {
    // As closing at 3 s: after the clean-up started, before any tick.
    StartupSchedule schedule = fastSchedule();
    // Moves the five later steps to 1000 ms and leaves the clean-up at 20. When the clean-up is
    // seen, exactly these five timers are still pending.
    schedule.syncTick = schedule.backupTick = schedule.emailTick = schedule.proofTick = schedule.trashPurge =
        std::chrono::milliseconds(1000);
    app = std::make_unique<VelkarisApp>(*container, schedule);
    app->show();
    ASSERT_TRUE(waitFor([this] { return journal.names().contains("cleanup"); }));
    EXPECT_EQ(app->pendingStartupTimers(), 5);
    app.reset();
    // The fixture still owns the runner, so its timer does not vanish with the app; closing the
    // root view has to stop it.
    EXPECT_FALSE(proof->hasForegroundTimer());
    // Longer than the 1000 ms delay, so a timer that survived the app would have fired by the end.
    test::pumpEvents(1200);
    for (const char* never : {"sync forced", "backup tick", "email forced", "proof forced", "purge"}) {
        EXPECT_FALSE(journal.names().contains(never)) << never;
    }
}

TEST_F(VelkarisAppTest, ReturningToTheForegroundChecksSharesAndTicksProofs) {
    app = std::make_unique<VelkarisApp>(*container, fastSchedule());
    // Drops what building the app may have recorded, so that only the state changes below count.
    journal.events.clear();
    app->applicationStateChanged(Qt::ApplicationActive); // the start itself
    app->applicationStateChanged(Qt::ApplicationInactive);
    app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(journal.text(), "share query") << "no runner held before the first frame";

    app->show();
    // Long enough for the first frame, after which the root view holds its runners, and far short
    // of the 200 ms proof tick.
    test::pumpEvents(20);
    journal.events.clear();
    // Both calls run without the event loop in between, so no scheduled startup event can slip
    // into the journal. The tick is a plain one, not a forced one.
    app->applicationStateChanged(Qt::ApplicationHidden);
    app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(journal.text(), "share query, proof tick");
}

TEST_F(VelkarisAppTest, SharedFilesOpenTheEditor) {
    std::optional<CaptureArgs> opened;
    // The registry is shared by the whole process and this builder refers to a local variable, so
    // it has to be unregistered before the test ends.
    ScreenRegistry::instance().registerScreen("capture", [&opened](const RouteMatch& m, ProviderContainer&) {
        opened = m.captureArgs;
        return new QLabel;
    });
    launch();

    SharePayload files;
    files.files = {{"/tmp/a.pdf", "a.pdf"}, {"/tmp/b.png", "b.png"}};
    app->openCaptureFromShare(files);
    test::pumpEvents(10);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(app->router().location(), "/capture");
    // Without any text, the file names joined by a comma become the content.
    EXPECT_EQ(opened->content, "a.pdf, b.png");
    EXPECT_EQ(opened->tagsText, "GETEILT");
    EXPECT_EQ(opened->sharedFiles->size(), 2u);
    EXPECT_EQ(opened->skipLinkEnrichment, false);
    EXPECT_FALSE(opened->emailMessageId.has_value());

    // Cleared before each share, or the previous arguments would pass for the new ones.
    opened.reset();
    SharePayload textAndFile;
    // Text takes precedence over file names and loses its outer spaces: "  a note  " arrives as "a
    // note", with the file still attached.
    textAndFile.text = QStringLiteral("  a note  ");
    textAndFile.files = {{"/tmp/c.pdf", "c.pdf"}};
    app->openCaptureFromShare(textAndFile);
    test::pumpEvents(10);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->content, "a note");
    EXPECT_EQ(opened->sharedFiles->size(), 1u);

    opened.reset();
    SharePayload blank;
    // Spaces alone count as no text, and with no files either there is nothing to open.
    blank.text = QStringLiteral("   ");
    app->openCaptureFromShare(blank);
    test::pumpEvents(10);
    EXPECT_FALSE(opened.has_value());
    ScreenRegistry::instance().unregisterScreen("capture");
}

TEST_F(VelkarisAppTest, APushedShareOpensTheEditorOnce) {
    int opens = 0;
    std::optional<CaptureArgs> opened;
    ScreenRegistry::instance().registerScreen("capture", [&](const RouteMatch& m, ProviderContainer&) {
        ++opens;
        opened = m.captureArgs;
        return new QLabel;
    });
    launch();
    test::pumpEvents(10);
    const ChannelValue share = ChannelValue::fromMap({
        {"text", "Worth reading"},
        {"subject", "Article"},
        {"referringAppLabel", "Reader"},
        {"streams", ChannelValue::fromList({"https://example.org/read"})},
        {"files", ChannelValue::fromList({ChannelValue::fromMap({{"path", "/tmp/shared/pic.png"}})})},
    });
    shareChannel->push("onShare", share);
    // The same share again, before the event loop has had a turn; it must not open a second
    // editor.
    shareChannel->push("onShare", share);
    test::pumpEvents(30);
    EXPECT_EQ(opens, 1);
    ASSERT_TRUE(opened.has_value());
    // The stream address follows the text on a line of its own and also becomes the source. The
    // subject serves twice, as the title and in the metadata.
    EXPECT_EQ(opened->content, "Worth reading\nhttps://example.org/read");
    EXPECT_EQ(opened->metadata, "Quell-App: Reader\nBetreff: Article");
    EXPECT_EQ(opened->source, "https://example.org/read");
    EXPECT_EQ(opened->title, "Article");
    EXPECT_EQ(opened->tagsText, "GETEILT");
    // The pushed map gives only a path, so the attachment's name comes from its last part.
    EXPECT_EQ(opened->sharedFiles, (std::vector<SharedAttachment>{{"/tmp/shared/pic.png", "pic.png"}}));
    ScreenRegistry::instance().unregisterScreen("capture");
}

TEST_F(VelkarisAppTest, ThemeAndLanguageSwitchLive) {
    launch();
    test::pumpEvents(10);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#FCFAF5"));
    ASSERT_TRUE(app->firstFrameDrawn());
    EXPECT_EQ(app->findChild<QLabel*>("themeFade"), nullptr) << "the first theme is not animated";
    // Waits until the switch is complete, so the palette can be checked right after it.
    test::syncWait(container->read(themeModeProvider)->setThemeMode(ThemeMode::dark));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#0C0D0F"));
    EXPECT_EQ(app->surfaceColor(), QColor("#0C0D0F"));
    // The old look lies over the new one and fades out.
    QPointer<QLabel> fade = app->findChild<QLabel*>("themeFade");
    // The QPointer turns null when the label is deleted, which the loop further down takes as the
    // end of the fade.
    ASSERT_TRUE(fade);
    // A point of the home page's surface, below the narrow layout's tab bar.
    EXPECT_EQ(fade->pixmap().toImage().pixelColor(5, 100), QColor("#FCFAF5"));
    // The label covers the window while it fades, so clicks have to pass through it to the page.
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Choosing the mode that is already shown changes nothing.
    test::syncWait(container->read(themeModeProvider)->setThemeMode(ThemeMode::dark));
    EXPECT_EQ(app->findChildren<QLabel*>("themeFade").size(), 1);
    // At most 100 rounds of 20 ms, about two seconds, and it stops as soon as the label is gone.
    for (int i = 0; i < 100 && fade; ++i) test::pumpEvents(20);
    EXPECT_FALSE(fade) << "gone once the fade ended";

    // An open page follows the language.
    app->router().push(QStringLiteral("/no/such/page"));
    test::syncWait(container->read(localeProvider)->setLocale(QStringLiteral("de")));
    test::pumpEvents(10);
    // This pointer is used again after the switch back to English, so the open page must change
    // its texts in place and not be rebuilt.
    auto* page = app->router().currentPage()->findChild<PlaceholderPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>("placeholderTitle")->text(), "Seite nicht gefunden");
    test::syncWait(container->read(localeProvider)->setLocale(QStringLiteral("en")));
    test::pumpEvents(10);
    EXPECT_EQ(page->findChild<QLabel*>("placeholderTitle")->text(), "Page not found");
    // The palette belongs to the QApplication and outlives this app, so later tests need the light
    // one back.
    test::syncWait(container->read(themeModeProvider)->setThemeMode(ThemeMode::light));
}

TEST_F(VelkarisAppTest, EveryRoutedPageCanBeLeftByItsBackControlEscOrTheMouseBackButton) {
    launch();
    test::pumpEvents(10);
    ASSERT_EQ(app->router().depth(), 1);
    const QString home = app->router().location();
    enum class Way { backControl, escape, altLeft, mouseBack };
    // Pages without a screen yet, a location nobody routes, and built screens.
    const QStringList locations{"/settings/help", "/settings/about", "/settings/privacy", "/no/such/page",
                                "/settings", "/trash"};
    for (const QString& location : locations) {
        // Six locations times four ways make 24 rounds. Each starts from the first page at depth
        // 1, pushes to 2 and has to come back to 1.
        for (Way way : {Way::backControl, Way::escape, Way::altLeft, Way::mouseBack}) {
            SCOPED_TRACE(location.toStdString() + " way " + std::to_string(int(way)));
            app->router().push(location);
            test::pumpEvents(10);
            ASSERT_EQ(app->router().depth(), 2);
            QWidget* page = app->router().currentPage();
            // The search also returns hidden buttons, so the marker property alone is not enough;
            // the button must be visible as well.
            QAbstractButton* back = nullptr;
            for (auto* button : page->findChildren<QAbstractButton*>())
                if (button->property("topBarBack").toBool() && button->isVisible()) back = button;
            ASSERT_NE(back, nullptr) << "every page has a visible back control in its top bar";
            switch (way) {
            case Way::backControl: back->click(); break;
            // Esc goes to the focusable button and Alt+Left to the page itself, so the keys are
            // tried both from a child and from the page.
            case Way::escape: QTest::keyClick(back, Qt::Key_Escape); break;
            case Way::altLeft: QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); break;
            case Way::mouseBack: QTest::mouseClick(page, Qt::BackButton); break;
            }
            test::pumpEvents(10);
            EXPECT_EQ(app->router().depth(), 1);
            EXPECT_EQ(app->router().location(), home);
        }
    }
    // Typing in a field stays typing; Esc, which a field does not use, goes
    // back; on the first page it leads nowhere.
    app->router().push(QStringLiteral("/settings/help"));
    test::pumpEvents(10);
    // The page owns the field. Once Esc has left the page the field must not be used, which is why
    // its text is checked before that.
    auto* field = new QLineEdit(app->router().currentPage());
    field->show();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(app->router().depth(), 2);
    EXPECT_EQ(field->text(), "a");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(app->router().depth(), 1);
    // At depth 1 there is no page to return to, so the key must leave the first page in place.
    QTest::keyClick(app->router().currentPage(), Qt::Key_Escape);
    EXPECT_EQ(app->router().depth(), 1);
}

} // namespace
} // namespace velkaris
