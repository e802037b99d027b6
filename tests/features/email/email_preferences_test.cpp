/*
 * Checks how mail import settings are kept in a preference store and how the mailbox password is
 * kept in an encrypted file. The first fixture wraps one store in EmailPreferences, so a test can
 * write through either side and look at the other, including the raw text stored. The second pairs
 * a key store with a temporary directory: the key lies in the one, the sealed password in the
 * other, and reading needs both. Asynchronous calls are run to their end with syncWait before
 * anything is checked.
 */
#include "features/email/data/desktop_file_email_password_storage.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_preferences.h"
#include "platform/file_key_store.h"
#include "platform/in_memory_key_store.h"

#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

class EmailPreferencesTest : public ::testing::Test {
protected:
    // Has to stay above prefs: members are initialised in the order they are declared, and prefs
    // takes this pointer.
    std::shared_ptr<PreferenceStore> store = std::make_shared<PreferenceStore>();
    EmailPreferences prefs{store};
};

TEST_F(EmailPreferencesTest, aFreshInstallationReadsTheDefaults) {
    EXPECT_FALSE(prefs.enabled());
    EXPECT_FALSE(prefs.autoImport());
    EXPECT_EQ(prefs.imapPort(), 993);
    EXPECT_TRUE(prefs.imapUseSsl());
    EXPECT_EQ(prefs.imapHost(), QString());
    EXPECT_EQ(prefs.imapUsername(), QString());
    EXPECT_TRUE(prefs.whitelist().isEmpty());
    EXPECT_FALSE(prefs.isConfigured());
    EXPECT_TRUE(prefs.processedMessageIds().isEmpty());
    EXPECT_EQ(prefs.lastSync(), std::nullopt);
}

TEST_F(EmailPreferencesTest, whitelistIsParsedFromTheTextAsTyped) {
    const QString typed = QStringLiteral("Anna@Example.org; \n Bob@Mail.DE,,plainword");
    prefs.setWhitelistText(typed);
    EXPECT_EQ(store->getString(EmailPreferences::kWhitelist), typed);
    // Semicolons, line breaks and commas separate entries. Each is trimmed and lower-cased, the
    // empty one between the two commas is dropped, and so is "plainword", which has no @. The
    // stored text keeps its typed form.
    EXPECT_EQ(prefs.whitelist(), (QStringList{"anna@example.org", "bob@mail.de"}));
    // Two addresses separated only by a blank stay one entry; duplicates stay.
    EXPECT_EQ(EmailPreferences::parseWhitelist("a@x.org b@y.org\na@x.org\na@x.org"),
              (QStringList{"a@x.org b@y.org", "a@x.org", "a@x.org"}));
}

TEST_F(EmailPreferencesTest, configuredNeedsTrimmedHostUserAndAWhitelist) {
    struct Case {
        const char* host;
        const char* user;
        const char* whitelist;
        bool configured;
    };
    // All three settings are written on each pass because the store carries over from one case to
    // the next. The last case fails although its whitelist is not blank: "nobody" is no address,
    // so the parsed list is empty.
    for (const Case c : {Case{"imap.example.org", "me", "a@x.org", true}, Case{" imap.example.org ", "me", "a@x.org", true},
                         Case{"   ", "me", "a@x.org", false}, Case{"imap.example.org", " ", "a@x.org", false},
                         Case{"imap.example.org", "me", "   ", false}, Case{"imap.example.org", "me", "nobody", false}}) {
        SCOPED_TRACE(std::string(c.host) + "|" + c.user + "|" + c.whitelist);
        prefs.setImapHost(c.host);
        prefs.setImapUsername(c.user);
        prefs.setWhitelistText(c.whitelist);
        EXPECT_EQ(prefs.isConfigured(), c.configured);
    }
}

TEST_F(EmailPreferencesTest, malformedStoredValuesReadAsEmptyDefaults) {
    // "{}" and the quoted text are valid JSON but not arrays, so they read as empty just like the
    // broken ones.
    for (const char* stored : {"{}", "not json", "[", "\"text\""}) {
        SCOPED_TRACE(stored);
        store->setString(EmailPreferences::kProcessedIds, stored);
        EXPECT_TRUE(prefs.processedMessageIds().isEmpty());
    }
    store->setString(EmailPreferences::kLastSync, "yesterday");
    EXPECT_EQ(prefs.lastSync(), std::nullopt);
    store->setInt(EmailPreferences::kLastSync, 5); // wrong kind of value
    EXPECT_EQ(prefs.lastSync(), std::nullopt);
    // The port is expected as an integer; the text "143" is not converted, and the default 993
    // comes back.
    store->setString(EmailPreferences::kImapPort, "143");
    EXPECT_EQ(prefs.imapPort(), 993);
}

TEST_F(EmailPreferencesTest, processedIdsKeepOrderAndTextForms) {
    prefs.setProcessedMessageIds(OrderedStringSet{"<b@x>", "<a@x>"});
    // Stored as a JSON array in insertion order: <b@x> stays ahead of <a@x> instead of being
    // sorted.
    EXPECT_EQ(store->getString(EmailPreferences::kProcessedIds), QStringLiteral("[\"<b@x>\",\"<a@x>\"]"));
    EXPECT_EQ(prefs.processedMessageIds().toList(), (QStringList{"<b@x>", "<a@x>"}));
    // Reading is lenient about the elements: the number 42 becomes the text "42", and the second
    // <a@x> is dropped, which leaves two entries.
    store->setString(EmailPreferences::kProcessedIds, "[\"<a@x>\", 42, \"<a@x>\"]");
    EXPECT_EQ(prefs.processedMessageIds().toList(), (QStringList{"<a@x>", "42"}));
}

TEST_F(EmailPreferencesTest, thePasswordBelongsToTheAccountItWasSavedFor) {
    // The blanks are deliberate: the stored host still has to match the account below, whose host
    // has none.
    prefs.setImapHost(" imap.example.org ");
    prefs.setImapPort(993);
    prefs.setImapUsername("me");
    const ImapAccount saved{"imap.example.org", 993, "me"};
    // Nothing recorded yet: the password was saved for the account as it stands.
    EXPECT_TRUE(prefs.passwordBelongsTo(saved));
    // Host names compare without regard to case. User names do not, as "Me" shows further down.
    EXPECT_TRUE(prefs.passwordBelongsTo(ImapAccount{"IMAP.example.org", 993, "me"}));
    // The account changes without a new password: the password stays behind.
    prefs.keepPasswordWithStoredAccount();
    // The host may change only after keepPasswordWithStoredAccount, which records the account as
    // stored at that moment. In the other order the password would be tied to the new host.
    prefs.setImapHost("imap.exmaple.org");
    // Each of these differs from the saved account in one part: host, port, or the case of the
    // user name. One difference is enough to withhold the password.
    for (const ImapAccount& other : {ImapAccount{"imap.exmaple.org", 993, "me"}, ImapAccount{"imap.example.org", 143, "me"},
                                     ImapAccount{"imap.example.org", 993, "Me"}}) {
        SCOPED_TRACE(other.identity().toStdString());
        EXPECT_FALSE(prefs.passwordBelongsTo(other));
    }
    EXPECT_FALSE(prefs.passwordBelongsTo(prefs.imapAccount()));
    EXPECT_TRUE(prefs.passwordBelongsTo(saved));
    // Consent to an unencrypted login holds for its one account only.
    EXPECT_FALSE(prefs.plaintextLoginAllowedFor(saved));
    prefs.setPlaintextLoginAllowed(saved, true);
    EXPECT_TRUE(prefs.plaintextLoginAllowedFor(saved));
    EXPECT_FALSE(prefs.plaintextLoginAllowedFor(ImapAccount{"imap.exmaple.org", 993, "me"}));
    prefs.setPlaintextLoginAllowed(saved, false);
    EXPECT_FALSE(prefs.plaintextLoginAllowedFor(saved));
}

TEST_F(EmailPreferencesTest, lastSyncIsStoredAsUtcIsoText) {
    // Whole milliseconds give three decimals, .123, while the microsecond value further down gives
    // six, .123456, so no precision is lost in the text.
    prefs.setLastSync(Instant::fromMillis(1709287200123));
    EXPECT_EQ(store->getString(EmailPreferences::kLastSync), QStringLiteral("2024-03-01T10:00:00.123Z"));
    EXPECT_EQ(prefs.lastSync(), Instant::fromMillis(1709287200123));
    prefs.setLastSync(Instant::fromMicros(1709287200123456));
    EXPECT_EQ(store->getString(EmailPreferences::kLastSync), QStringLiteral("2024-03-01T10:00:00.123456Z"));
}

TEST_F(EmailPreferencesTest, notifiersWriteThrough) {
    ProviderContainer container;
    // Puts the fixture's store behind the providers, so what a notifier writes can be read back
    // through prefs.
    container.overrideWithValue(sharedPreferencesProvider, store);
    auto enabled = container.read(emailImportEnabledProvider);
    EXPECT_FALSE(enabled->state());
    syncWait(enabled->setEnabled(true));
    EXPECT_TRUE(prefs.enabled());
    syncWait(container.read(emailAutoImportProvider)->setAutoImport(true));
    EXPECT_TRUE(prefs.autoImport());

}

class EmailPasswordStorageTest : public ::testing::Test {
protected:
    QString passwordFile() const { return dir.file("email/password.enc"); }
    std::optional<QString> read() { return syncWait(storage->readPassword()); }

    TempDir dir;
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    // Built from keys and dir, so it is declared after both. Destruction runs the other way round,
    // and the directory outlives the storage.
    std::shared_ptr<DesktopFileEmailPasswordStorage> storage =
        std::make_shared<DesktopFileEmailPasswordStorage>(keys, dir.path());
};

TEST_F(EmailPasswordStorageTest, roundTripsAndSealsNonceCiphertextAndTag) {
    EXPECT_EQ(read(), std::nullopt);
    const QString password = QStringLiteral("pässwörd 🔑");
    syncWait(storage->writePassword(password));
    EXPECT_EQ(read(), password);
    QFile file(passwordFile());
    // 12 bytes of nonce, the ciphertext, which is as long as the UTF-8 text, and 16 bytes of tag.
    // Here the password takes 15 bytes, two for each umlaut and four for the emoji, so the file
    // has 43.
    EXPECT_EQ(file.size(), 12 + password.toUtf8().size() + 16);
    EXPECT_EQ(file.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(password.toUtf8()));

    // An empty password seals to 28 bytes and reads back as none.
    syncWait(storage->writePassword(QString()));
    EXPECT_EQ(QFile(passwordFile()).size(), 28);
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(EmailPasswordStorageTest, aFlippedByteReadsAsNone) {
    syncWait(storage->writePassword("secret"));
    QFile file(passwordFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Offset 14 lies past the 12 nonce bytes, in the third byte of the ciphertext. XOR with 1
    // changes the byte whatever its value, so the tag no longer matches.
    bytes[14] = char(bytes[14] ^ 0x01);
    // readAll left the position at the end; without going back, the changed bytes would be
    // appended. The length is the same, so they replace the old content completely.
    file.seek(0);
    file.write(bytes);
    // Flushes the change to disk before the storage opens the file itself.
    file.close();
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(EmailPasswordStorageTest, aLostDeviceKeyGivesNoneAndANewKey) {
    for (const bool fileStore : {false, true}) {
        SCOPED_TRACE(fileStore ? "device.key fallback" : "key store");
        // A fresh directory for each pass, so that neither the password file nor a device key from
        // the first store reaches the second.
        TempDir support;
        std::shared_ptr<KeyStore> store =
            fileStore ? std::shared_ptr<KeyStore>(std::make_shared<FileKeyStore>(support.path()))
                      : std::shared_ptr<KeyStore>(std::make_shared<InMemoryKeyStore>());
        DesktopFileEmailPasswordStorage own(store, support.path());
        syncWait(own.writePassword("secret"));
        const auto firstKey = store->read("email");
        ASSERT_TRUE(firstKey.has_value());
        if (fileStore) {
            ASSERT_TRUE(QFile::remove(support.file("email/device.key")));
        } else {
            store->remove("email");
        }
        EXPECT_EQ(syncWait(own.readPassword()), std::nullopt);
        // Checked before the next write: the new key has to be there once the read has failed. The
        // old password cannot be recovered, but the next one is sealed and read as usual.
        const auto secondKey = store->read("email");
        ASSERT_TRUE(secondKey.has_value());
        EXPECT_NE(secondKey, firstKey);
        syncWait(own.writePassword("renewed"));
        EXPECT_EQ(syncWait(own.readPassword()), QStringLiteral("renewed"));
    }
}

} // namespace
} // namespace velkaris::test
