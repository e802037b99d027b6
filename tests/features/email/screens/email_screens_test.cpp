/*
 * Drives the email inbox, the email settings and the settings page as a user would, against a
 * local IMAP server, and checks notices, preferences, queue and entries afterwards. The screens
 * work asynchronously: a test starts an action through waitFor, which returns once the screen
 * reports the end, then reads the banner with notice. The banner is shared between screens, so it
 * has to be cleared before the next notice is expected. One group runs against a Dovecot server
 * and is skipped where that is not available.
 */
#include "../fetch/dovecot_fixture.h"
#include "../import/email_import_fixture.h"

#include "core/router/app_router.h"
#include "core/tasks/interactive_work_gate.h"
#include "features/capture/presentation/capture_screen.h"
#include "features/email/presentation/email_inbox_screen.h"
#include "features/email/presentation/email_settings_screen.h"
#include "features/email/presentation/pending_email_tile.h"
#include "features/settings/presentation/settings_screen.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace velkaris::test {
namespace {

// Gives the screens a shown parent window, which is also attached to AppSnackBar, and holds the
// helpers that wait for banners and finished actions.
class EmailScreensTest : public EmailImportFixture {
protected:
    void SetUp() override {
        EmailImportFixture::SetUp();
        m_window.resize(900, 800);
        m_window.show();
        AppSnackBar::navigatorKey.attach(&m_window);
    }
    void TearDown() override {
        AppSnackBar::hideCurrent();
        pumpEvents(5);
    }
    // Waits up to three seconds for a banner and returns an empty text if none comes, so a missing
    // notice fails the comparison. The banner stays up: without clearNotice a later call could
    // return the old text.
    QString notice() {
        waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }, 3000);
        auto* banner = AppSnackBar::currentBanner();
        return banner ? banner->message() : QString();
    }
    void clearNotice() {
        AppSnackBar::hideCurrent();
        pumpEvents(5);
    }
    // The spy is set up before the action runs, since a screen may report its end within the
    // action itself. A timeout after ten seconds leaves only this helper, not the test, because
    // the assertion returns from the function it stands in. The last pump delivers updates still
    // queued behind the signal.
    template <class Screen>
    void waitFor(Screen& screen, const std::function<void()>& action) {
        QSignalSpy done(&screen, &Screen::actionFinished);
        action();
        ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }, 10000));
        pumpEvents(5);
    }

    QWidget m_window;
};

TEST_F(EmailScreensTest, anEmptyInboxShowsOnlyItsText) {
    EmailInboxScreen screen(m_container, &m_window);
    screen.show();
    EXPECT_TRUE(screen.showsEmptyText());
    EXPECT_EQ(screen.emptyText(), "No emails waiting for import.");
    EXPECT_TRUE(screen.tiles().isEmpty());
    EXPECT_EQ(screen.refreshButton()->toolTip(), "Check inbox");
}

TEST_F(EmailScreensTest, cardsShowSubjectOrSenderAndACutPreview) {
    // 160 characters is the longest preview shown whole; the second body has 161, so it is cut to
    // 160 and gets an ellipsis. The first mail has no subject, so its heading falls back to the
    // sender.
    PendingEmailImport noSubject = pending("<a@x>", QString(), QString(160, QLatin1Char('a')));
    PendingEmailImport longOne = pending("<b@x>", "Long", QString(161, QLatin1Char('b')));
    setQueue({noSubject, longOne});
    EmailInboxScreen screen(m_container, &m_window);
    screen.show();
    const auto tiles = screen.tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->headingText(), "anna@example.org");
    EXPECT_EQ(tiles[0]->previewText(), QString(160, QLatin1Char('a')));
    EXPECT_EQ(tiles[1]->headingText(), "Long");
    EXPECT_EQ(tiles[1]->previewText(), QString(160, QLatin1Char('b')) + QChar(0x2026));
}

TEST_F(EmailScreensTest, checkInboxQueuesCardsAndTellsWhatHappened) {
    EmailInboxScreen screen(m_container, &m_window);
    screen.show();
    // Switched off: nothing at all is shown.
    waitFor(screen, [&] { screen.checkInbox(); });
    // Looked up directly, because notice would wait three seconds for a banner that must not come.
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);

    configure(/*withPassword=*/false);
    waitFor(screen, [&] { screen.checkInbox(); });
    EXPECT_EQ(notice(), "Missing IMAP password");
    clearNotice();

    syncWait(passwords().writePassword(QString::fromUtf8(m_server.password)));
    addMail("<1@x>", "One", "First");
    addMail("<2@x>", "Two", "Second");
    addMail("<3@x>", "Three", "Third");
    // This sender is not on the whitelist, so four mails on the server give three in the queue.
    addMail("<4@x>", "Foreign", "Fourth", "eve@elsewhere.example");
    waitFor(screen, [&] { QTest::mouseClick(screen.refreshButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "3 new email(s) queued");
    ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 3; }));
    clearNotice();

    // Automatic import with the server's verdict: entries and no notice.
    prefs().setAutoImport(true);
    // Marks the first four as seen so that only the fifth, which carries the authentication
    // header, is new to the next check. It becomes the single entry counted below.
    for (auto& m : m_server.inbox)
        m.seen = true; // read elsewhere meanwhile
    addMail("<5@x>", "Five", "Fifth", "anna@example.org", authenticatedHeader());
    waitFor(screen, [&] { screen.checkInbox(); });
    EXPECT_EQ(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 1u);
}

TEST_F(EmailScreensTest, createAndDismissRemoveTheirCards) {
    setQueue({pending("<c@x>", "Create me", "Body"), pending("<d@x>", "Drop me", "Body")});
    EmailInboxScreen screen(m_container, &m_window);
    screen.show();
    ASSERT_EQ(screen.tiles().size(), 2);
    waitFor(screen, [&] { QTest::mouseClick(screen.tiles()[0]->createButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "Entry created from email");
    ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 1; }));
    waitFor(screen, [&] { QTest::mouseClick(screen.tiles()[0]->dismissButton(), Qt::LeftButton); });
    ASSERT_TRUE(waitUntil([&] { return screen.showsEmptyText(); }));
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 1u);
    // Creating and dismissing both put the id on the processed list, in the order of the answers;
    // only creating makes an entry.
    EXPECT_EQ(prefs().processedMessageIds().toList(), (QStringList{"<c@x>", "<d@x>"}));
}

TEST_F(EmailScreensTest, editFirstOpensTheCaptureScreenAndItsSaveRemovesTheCard) {
    setQueue({pending("<e@x>", QString(), "Please review the budget")});
    RouterView view(&m_window);
    view.resize(900, 700);
    view.show();
    AppRouter& router = *m_container.read(appRouterProvider);
    router.attach(&view);
    router.go(QStringLiteral("/email/inbox"));
    // The router's page may wrap the screen or be the screen. findChild looks only at descendants,
    // so the page itself is tried with a cast, which gives null for any other type.
    auto* inbox = qobject_cast<EmailInboxScreen*>(router.currentPage()->findChild<EmailInboxScreen*>()
                                                      ? router.currentPage()->findChild<EmailInboxScreen*>()
                                                      : router.currentPage());
    ASSERT_NE(inbox, nullptr);
    ASSERT_EQ(inbox->tiles().size(), 1);

    // Back from the editor leaves the card.
    QTest::mouseClick(inbox->tiles()[0]->editButton(), Qt::LeftButton);
    EXPECT_EQ(router.location(), "/capture");
    router.pop();
    EXPECT_EQ(router.location(), "/email/inbox");
    EXPECT_EQ(queued().size(), 1u);

    QTest::mouseClick(inbox->tiles()[0]->editButton(), Qt::LeftButton);
    QWidget* page = router.currentPage();
    auto* capture = page->findChild<CaptureScreen*>() ? page->findChild<CaptureScreen*>()
                                                      : qobject_cast<CaptureScreen*>(page);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !capture->isLoading(); }));
    syncWait(capture->save());
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(prefs().processedMessageIds().contains("<e@x>"));
    const EntryList all = syncWait(entries().getAllEntriesWithTags());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].entry.source, "email: anna@example.org");
    EXPECT_EQ(all[0].tags.value(0), "EMAIL");
    // The mail had an empty subject, so the entry is left without a title rather than given an
    // empty one.
    EXPECT_FALSE(all[0].entry.title.has_value());
}

TEST_F(EmailScreensTest, settingsOpenWithTheStoredValuesAndSaveAsTyped) {
    {
        // The inner scope ends this screen before a password is stored, so its checks see the
        // defaults of an untouched account.
        EmailSettingsScreen fresh(m_container, &m_window);
        EXPECT_EQ(fresh.portField()->text(), "993");
        EXPECT_TRUE(fresh.sslSwitch()->isChecked());
        EXPECT_FALSE(fresh.autoImportSwitch()->isChecked());
        EXPECT_TRUE(fresh.passwordField()->text().isEmpty());
        EXPECT_EQ(fresh.passwordField()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(fresh.lastCheckedText().isEmpty());
    }
    syncWait(passwords().writePassword("stored secret"));
    EmailSettingsScreen screen(m_container, &m_window);
    screen.show();
    screen.serverField()->setText(QStringLiteral("  imap.example.org "));
    // Not a number, so it does not reach the preferences: the port stays 993. The spaces around
    // host and user name are trimmed on saving.
    screen.portField()->setText(QStringLiteral("99x"));
    screen.userField()->setText(QStringLiteral(" me "));
    // Mixes comma, semicolon and line break as separators, upper and lower case, and one entry
    // that is no address. The preference keeps this text exactly as typed; a reopened screen shows
    // the parsed list, lower-cased, one address per line and without the last entry.
    const QString typed = QStringLiteral("Anna@Example.org, bob@MAIL.de;carol@x.org\nnot-an-address");
    screen.whitelistField()->setPlainText(typed);
    screen.autoImportSwitch()->setChecked(true);
    // Typed and cleared again: the stored password stays, but it was saved
    // for another account (none), so it is asked for again.
    QTest::keyClicks(screen.passwordField(), "x");
    // Key clicks raise textEdited as real typing does, which setText would not. The field ends
    // empty, and an empty field must not erase the stored password.
    screen.passwordField()->clear();
    waitFor(screen, [&] { QTest::mouseClick(screen.saveButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "Email settings saved. Enter the password again: the saved one belongs to another server or "
                        "user.");
    EXPECT_EQ(prefs().imapHost(), "imap.example.org");
    EXPECT_EQ(prefs().imapPort(), 993);
    EXPECT_EQ(prefs().imapUsername(), "me");
    EXPECT_EQ(m_store->getString(EmailPreferences::kWhitelist), typed);
    EXPECT_TRUE(prefs().autoImport());
    EXPECT_EQ(syncWait(passwords().readPassword()), QStringLiteral("stored secret"));

    EmailSettingsScreen reopened(m_container, &m_window);
    EXPECT_EQ(reopened.whitelistField()->toPlainText(), "anna@example.org\nbob@mail.de\ncarol@x.org");
    QTest::keyClicks(reopened.passwordField(), "new secret");
    waitFor(reopened, [&] { [[maybe_unused]] auto t = reopened.save(); });
    EXPECT_EQ(syncWait(passwords().readPassword()), QStringLiteral("new secret"));
}

TEST_F(EmailScreensTest, testingUsesTheStoredPasswordOnlyForTheStoredAccount) {
    configure();
    addMail("<t@x>", "Test", "Body");
    EmailSettingsScreen screen(m_container, &m_window);
    screen.show();
    // Only the set of preference keys is compared afterwards: a connection test must not add any,
    // queue a mail or set the time of the last check.
    const auto before = m_store->keys();
    waitFor(screen, [&] { QTest::mouseClick(screen.testButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), QStringLiteral("Connection OK — 1 whitelisted unseen message(s)"));
    clearNotice();
    EXPECT_EQ(m_store->keys(), before);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(prefs().lastSync(), std::nullopt);

    // Another host typed in: the stored password is not sent there.
    const int connections = m_server.connections;
    screen.serverField()->setText(QStringLiteral("localhost"));
    waitFor(screen, [&] { [[maybe_unused]] auto t = screen.testConnection(); });
    EXPECT_EQ(notice(), "Enter the IMAP password to test the connection");
    EXPECT_EQ(m_server.connections, connections);
    clearNotice();

    // With the original host back, the stored password applies again, and the emptied whitelist is
    // what stops the test.
    screen.serverField()->setText(QStringLiteral("127.0.0.1"));
    screen.whitelistField()->setPlainText(QString());
    waitFor(screen, [&] { [[maybe_unused]] auto t = screen.testConnection(); });
    EXPECT_EQ(notice(), "Whitelist is empty");
}

TEST_F(EmailScreensTest, checkNowSavesThenReportsTheCheck) {
    EmailSettingsScreen screen(m_container, &m_window);
    screen.show();
    // E-mail import switched off on the settings page.
    waitFor(screen, [&] { QTest::mouseClick(screen.checkButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "Configure host, username, whitelist, and password first");
    clearNotice();

    configure();
    addMail("<1@x>", "One", "First");
    addMail("<2@x>", "Two", "Second", "anna@example.org", authenticatedHeader());
    // A second screen is opened because the fields take the stored values when a screen is built,
    // and configure came after the first one.
    EmailSettingsScreen configured(m_container, &m_window);
    configured.show();
    // The check saves this switch first. Mail 2 carries the authentication header and is imported
    // at once; mail 1 lacks it and is queued, hence one of each.
    configured.autoImportSwitch()->setChecked(true);
    waitFor(configured, [&] { [[maybe_unused]] auto t = configured.syncNow(); });
    EXPECT_EQ(notice(), QStringLiteral("Imported 1 · queued 1"));
    EXPECT_FALSE(configured.lastCheckedText().isEmpty());
    clearNotice();
    for (auto& m : m_server.inbox)
        m.seen = true; // read elsewhere
    waitFor(configured, [&] { [[maybe_unused]] auto t = configured.syncNow(); });
    EXPECT_EQ(notice(), "No new whitelisted emails");
}

TEST_F(EmailScreensTest, aCardTakesOneAnswerAndAnImportedMailMakesNoSecondEntry) {
    configure();
    setQueue({pending("<twice@x>", "Twice", "Body"), pending("<late@x>", "Late", "Body")});
    EmailInboxScreen screen(m_container, &m_window);
    screen.show();
    ASSERT_EQ(screen.tiles().size(), 2);
    // An editor is open: the job waits, and the card takes no second press.
    InteractiveWorkGate::enter();
    // Entering the gate holds back the job, so the card can be looked at between the press and its
    // effect. The enter needs its leave further down, or the job would go on waiting.
    PendingEmailTile* card = screen.tiles()[0];
    QTest::mouseClick(card->createButton(), Qt::LeftButton);
    pumpEvents(50);
    EXPECT_FALSE(card->createButton()->isEnabled());
    EXPECT_FALSE(card->dismissButton()->isEnabled());
    // A disabled button ignores the click, so a single entry results once the gate opens.
    QTest::mouseClick(card->createButton(), Qt::LeftButton);
    InteractiveWorkGate::leave();
    ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 1; }));
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 1u);

    // Imported meanwhile by a check: accepting the stale card makes no entry.
    clearNotice();
    // Copied while the card exists, since the card is gone when the record is used again in the
    // last check.
    const PendingEmailImport late = screen.tiles()[0]->record();
    // Stands for a check that imported the mail: the id is already processed while its card is
    // still shown.
    prefs().setProcessedMessageIds(OrderedStringSet{"<twice@x>", "<late@x>"});
    waitFor(screen, [&] { QTest::mouseClick(screen.tiles()[0]->createButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "This email was already imported");
    EXPECT_EQ(syncWait(entries().getAllEntriesWithTags()).size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return screen.showsEmptyText(); }));
    EXPECT_EQ(syncWait(service().acceptPending(late)), std::nullopt);
}

TEST_F(EmailScreensTest, withoutTlsTheScreenWarnsBeforeThePasswordIsSent) {
    configure();
    ImapTestServer plain; // offers no encryption
    plain.start();
    plain.inbox.append({testMail("<p@x>", "anna@example.org", "Plain", "Body"), false});
    EmailSettingsScreen screen(m_container, &m_window);
    screen.show();
    EXPECT_TRUE(screen.plaintextWarning()->isHidden());
    screen.sslSwitch()->setChecked(false);
    EXPECT_FALSE(screen.plaintextWarning()->isHidden());
    EXPECT_TRUE(screen.plaintextWarning()->text().contains("would receive your password unencrypted"));
    EXPECT_FALSE(screen.plaintextConsent()->isChecked());
    screen.portField()->setText(QString::number(plain.serverPort()));
    // The password is typed because the other port makes this another account, for which the
    // stored one would not be used.
    QTest::keyClicks(screen.passwordField(), QString::fromUtf8(m_server.password));
    waitFor(screen, [&] { [[maybe_unused]] auto t = screen.testConnection(); });
    EXPECT_EQ(notice(), "This server offers no encryption. Your password was not sent.");
    // The list gets an element for a login, so empty means that none was tried; after consent it
    // holds a single false, for one unencrypted login.
    EXPECT_TRUE(plain.loginsEncrypted.isEmpty());
    clearNotice();
    // Agreed and saved: the check logs in, for this account only.
    screen.plaintextConsent()->setChecked(true);
    waitFor(screen, [&] { [[maybe_unused]] auto t = screen.syncNow(); });
    EXPECT_EQ(notice(), QStringLiteral("Imported 0 · queued 1"));
    EXPECT_EQ(plain.loginsEncrypted, QList<bool>{false});
    EXPECT_TRUE(prefs().plaintextLoginAllowedFor(prefs().imapAccount()));
}

class EmailSettingsDovecotTest : public EmailScreensTest {
protected:
    // The skip comes before the base set-up, which is then left out. googletest passes over the
    // test body but still calls TearDown, so that has to work without a finished SetUp. Dovecot
    // starts last because it needs m_cert, which the base fixture provides.
    void SetUp() override {
        if (!DovecotFixture::available()) GTEST_SKIP() << DovecotFixture::unavailableReason().toStdString();
        EmailScreensTest::SetUp();
        ASSERT_TRUE(dovecot.start(m_cert));
    }
    DovecotFixture dovecot;
};

TEST_F(EmailSettingsDovecotTest, aChangedAccountNeedsThePasswordTypedAgain) {
    ASSERT_TRUE(dovecot.deliver(testMail("<d@x>", "anna@example.org", "Real", "From the real server")));
    prefs().setEnabled(true);
    EmailSettingsScreen screen(m_container, &m_window);
    screen.show();
    screen.serverField()->setText(QStringLiteral("127.0.0.1"));
    screen.portField()->setText(QString::number(dovecot.imapsPort));
    screen.userField()->setText(QString::fromUtf8(DovecotFixture::kUser));
    screen.whitelistField()->setPlainText(QStringLiteral("anna@example.org"));
    QTest::keyClicks(screen.passwordField(), QString::fromUtf8(DovecotFixture::kPassword));
    // Saves the typed values before checking, which ties the password to this host, port and user.
    waitFor(screen, [&] { [[maybe_unused]] auto t = screen.syncNow(); });
    EXPECT_EQ(notice(), QStringLiteral("Imported 0 · queued 1"));
    clearNotice();

    // A mistyped port, saved with the password field left empty.
    EmailSettingsScreen later(m_container, &m_window);
    later.show();
    // Only the port differs, and it belongs to the fixture's own server, so a password sent to the
    // wrong place would be recorded there.
    later.portField()->setText(QString::number(m_server.serverPort()));
    waitFor(later, [&] { QTest::mouseClick(later.saveButton(), Qt::LeftButton); });
    EXPECT_EQ(notice(), "Email settings saved. Enter the password again: the saved one belongs to another server or "
                        "user.");
    clearNotice();
    waitFor(later, [&] { [[maybe_unused]] auto t = later.syncNow(); });
    EXPECT_EQ(notice(), "Missing IMAP password");
    clearNotice();
    waitFor(later, [&] { [[maybe_unused]] auto t = later.testConnection(); });
    EXPECT_EQ(notice(), "Enter the IMAP password to test the connection");
    // The other server never saw the password, nor even a connection.
    EXPECT_EQ(m_server.connections, 0);
    EXPECT_TRUE(m_server.literals.isEmpty());

    // Back to the real server: its password still belongs to it.
    clearNotice();
    later.portField()->setText(QString::number(dovecot.imapsPort));
    // The first mail is known by now, so a second one is needed for the check to queue something.
    // No password is typed: the login works because the account is the saved one again.
    ASSERT_TRUE(dovecot.deliver(testMail("<e@x>", "anna@example.org", "Again", "Second mail")));
    waitFor(later, [&] { [[maybe_unused]] auto t = later.syncNow(); });
    EXPECT_EQ(notice(), QStringLiteral("Imported 0 · queued 1"));
}

TEST_F(EmailScreensTest, theSettingsPageSwitchesImportAndLeadsToItsConfiguration) {
    RouterView view(&m_window);
    view.resize(900, 700);
    view.show();
    AppRouter& router = *m_container.read(appRouterProvider);
    router.attach(&view);
    router.go(QStringLiteral("/settings"));
    QWidget* page = router.currentPage();
    auto* settings = page->findChild<SettingsScreen*>() ? page->findChild<SettingsScreen*>()
                                                        : qobject_cast<SettingsScreen*>(page);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->emailImportSwitch()->isChecked());
    // The configuration row exists only while the import is on, so null is the expected answer
    // here.
    EXPECT_EQ(settings->emailConfigurationRow(), nullptr);

    settings->emailImportSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return settings->emailConfigurationRow() != nullptr; }));
    EXPECT_TRUE(settings->emailImportSwitch()->isChecked());
    EXPECT_TRUE(prefs().enabled());
    EXPECT_EQ(settings->emailConfigurationSubtitle(), "Configure IMAP account and whitelist");

    setQueue({pending("<1@x>", "A", "a"), pending("<2@x>", "B", "b"), pending("<3@x>", "C", "c")});
    // Makes the provider read the queue again; the subtitle then turns from the general hint to
    // the number of waiting mails, here 3.
    m_container.invalidate(pendingEmailImportsProvider);
    ASSERT_TRUE(waitUntil([&] { return settings->emailConfigurationSubtitle() == "3 email(s) waiting for import"; }));

    pumpEvents(20); // the rebuilt rows are laid out
    // The click goes to the middle of the row, so the row needs its final geometry first.
    QTest::mouseClick(settings->emailConfigurationRow(), Qt::LeftButton);
    EXPECT_EQ(router.location(), "/settings/email");
    EXPECT_NE(qobject_cast<EmailSettingsScreen*>(router.currentPage()), nullptr);
    router.pop();
    EXPECT_EQ(router.location(), "/settings");
}

} // namespace
} // namespace velkaris::test
