/*
 * Builds the surroundings of an inbox check and gives tests short ways to arrange and inspect
 * them. SetUp replaces providers in the container with the test's own objects, and the accessors
 * read the services from that same container, so both sides work on the same data. A test usually
 * calls configure, puts mails on the server with addMail or in the queue with setQueue, runs a
 * task through syncWait, and then looks at the queue, the preferences, the entries or the log.
 */
#pragma once

// A provider container over a real database, in-memory preferences and key
// store, a fixed clock and the loopback IMAP server over TLS: what inbox
// checks, the runner and the e-mail screens need.

#include "core/database/app_database.h"
#include "core/debug/app_log_buffer.h"
#include "core/database/database_provider.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/email/data/email_auto_runner.h"
#include "features/email/data/email_imap_service.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_import_service.h"
#include "features/email/data/email_password_storage.h"
#include "features/email/data/email_preferences.h"
#include "features/email/data/pending_email_store.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "shared/utils/clock.h"

#include "../fetch/email_fetch_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velkaris::test {

// What the receiving server adds above its own Received line.
inline QByteArray authenticatedHeader() {
    // The order counts: the same verdict below the Received line may come from the sender and does
    // not lead to automatic import.
    return "Authentication-Results: mx.example.net; dkim=pass header.d=example.org; dmarc=pass "
           "header.from=example.org\r\n"
           "Received: from mail.example.org by mx.example.net; Fri, 01 Mar 2024 10:00:01 +0100\r\n";
}

class EmailImportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dirs = AppDirectories::under(m_dir.path());
        // Both directories must exist before the database is opened, as SQLite creates a missing
        // file but not its folder.
        QDir().mkpath(m_dirs.documents());
        QDir().mkpath(m_dirs.applicationSupport());
        const QString path = m_dirs.documents() + QStringLiteral("/velkaris.db");
        // The worker gets a function that opens the connection, so path is captured by value and
        // does not depend on SetUp still running.
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_container.overrideWithValue(sharedPreferencesProvider, m_store);
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(databaseProvider, m_worker);
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
        m_container.overrideWithValue<KeyStore>(keyStoreProvider, std::make_shared<InMemoryKeyStore>());
        // The service trusts the certificate that m_server was built with, so the TLS handshake
        // between the two can succeed.
        m_container.overrideWithValue(emailImapServiceProvider,
                                      std::make_shared<EmailImapService>(trustingOnly(m_cert), shortImapLimits()));
        m_server.start();
        // The log buffer is shared by the whole process. Keeping the next sequence number lets
        // logged skip lines of earlier tests: if the last entry is 41, only entries from 42 on
        // count.
        const auto log = AppLogBuffer::instance().entries();
        m_firstLog = log.empty() ? 0 : log.back().sequence + 1;
    }

    // Import switched on, the server's account, Anna whitelisted, the password stored.
    void configure(bool withPassword = true) {
        prefs().setEnabled(true);
        // Checks connect in spite of the blanks around the address, so they are stripped before it
        // is used.
        prefs().setImapHost(QStringLiteral(" 127.0.0.1 "));
        prefs().setImapPort(m_server.serverPort());
        prefs().setImapUseSsl(true);
        prefs().setImapUsername(QString::fromUtf8(m_server.user));
        prefs().setWhitelistText(QStringLiteral("anna@example.org"));
        if (withPassword) {
            syncWait(passwords().writePassword(QString::fromUtf8(m_server.password)));
            // Read after the server settings are in place, since it ties the stored password to
            // that account. A test that changes the settings later has to store both again.
            prefs().setPasswordAccount(prefs().imapAccount());
        }
    }
    // Only puts the mail on the server; it reaches the queue or the entries when a check runs.
    void addMail(const QByteArray& id, const QByteArray& subject, const QByteArray& body,
                 const QByteArray& from = "Anna <anna@example.org>", const QByteArray& extra = {}) {
        m_server.inbox.append({testMail(id, from, subject, body, extra), false});
    }
    // Leaves rawBody unset, so the given content is not replaced by a fresh parse of a raw body.
    static PendingEmailImport pending(const QString& id, const QString& subject, const QString& content) {
        PendingEmailImport p;
        p.messageId = id;
        p.fromAddress = QStringLiteral("anna@example.org");
        p.subject = subject;
        p.content = content;
        p.source = QStringLiteral("email: anna@example.org");
        p.receivedAt = Instant::fromSeconds(1700000000);
        return p;
    }
    QStringList pendingIds() {
        QStringList ids;
        for (const auto& p : queued())
            ids << p.messageId;
        return ids;
    }
    // The queue, read as a check reads it.
    const std::vector<PendingEmailImport>& queued() {
        // The reference points into the store, so copy a record that has to outlast a later change
        // to the queue.
        syncWait(queue().load());
        return queue().records();
    }
    void setQueue(std::vector<PendingEmailImport> records) {
        syncWait(queue().load());
        // Swaps the whole queue and does not add to it, so records a test still needs have to be
        // passed again.
        queue().replace(std::move(records));
    }
    PendingEmailStore& queue() { return *m_container.read(pendingEmailStoreProvider); }
    bool logged(const QString& tag, const QString& text) const {
        for (const auto& e : AppLogBuffer::instance().entries()) {
            // The tag must match exactly, while the text may stand anywhere in the line.
            if (e.sequence >= m_firstLog && e.tag == tag && e.line.contains(text)) return true;
        }
        return false;
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        // Events are pumped between the checks so that work on this thread can go on. The
        // condition runs many times and should have no side effects.
        while (!done() && t.elapsed() < ms)
            pumpEvents(5);
        // Asked once more after the deadline, so a condition met during the last pump still
        // counts.
        return done();
    }

    // The container keeps the object alive behind the returned reference. Do not hold one across
    // an invalidate, which makes the next read build a new object.
    EmailPreferences& prefs() { return *m_container.read(emailPreferencesProvider); }
    EmailPasswordStorage& passwords() { return *m_container.read(emailPasswordStorageProvider); }
    EmailImportService& service() { return *m_container.read(emailImportServiceProvider); }
    EmailAutoRunner& runner() { return *m_container.read(emailAutoRunnerProvider); }
    EntriesRepository& entries() { return *m_container.read(entriesRepositoryProvider); }

    // Members are destroyed in reverse order, which matters here: the container lets go of its
    // services first, then the server goes before the certificate it points to, and the temporary
    // directory goes last, after the worker using its database file.
    TempDir m_dir;
    AppDirectories m_dirs = AppDirectories::under(QString());
    std::shared_ptr<PreferenceStore> m_store = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::fromSeconds(1750000000));
    std::shared_ptr<DbWorker> m_worker;
    TestCertificate m_cert = TestCertificate::generate();
    ImapTestServer m_server{&m_cert};
    std::int64_t m_firstLog = 0;
    ProviderContainer m_container;
};

} // namespace velkaris::test
