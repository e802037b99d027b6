/*
 * Runs the desktop password storage against a temporary directory and checks what ends up on disk,
 * in the key store and in the log. The password file is sealed with a key that the key store holds
 * under "backup", so a read needs both to match; several tests change one side and expect no
 * password and a warning. Log checks see only lines with the storage's tag that are newer than the
 * mark taken in SetUp. The storage's calls are asynchronous, and syncWait finishes each before the
 * next check.
 */
#include "core/debug/app_log_buffer.h"
#include "core/backup/desktop_file_backup_password_storage.h"
#include "platform/file_key_store.h"
#include "platform/in_memory_key_store.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

const QString kWarning = QStringLiteral("read: desktop decrypt failed (device key mismatch?)");

// Lines the storage logged since the fixture began.
class BackupPasswordStorageTest : public ::testing::Test {
protected:
    // The log buffer is shared by the whole process and may still hold lines of earlier tests, so
    // this marks the next sequence number: after a last line numbered 41, lines from 42 on count.
    // Calling it again within a test moves the mark forward.
    void SetUp() override {
        const auto log = AppLogBuffer::instance().entries();
        m_firstSequence = log.empty() ? 0 : log.back().sequence + 1;
    }
    QStringList logged() const {
        QStringList lines;
        for (const auto& e : AppLogBuffer::instance().entries()) {
            if (e.sequence >= m_firstSequence && e.tag == "BackupPassword")
                lines.append(e.line);
        }
        return lines;
    }
    bool loggedLine(const QString& text) const {
        const QStringList lines = logged();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    }
    QString passwordFile() const { return dir.file("backup/password.enc"); }
    // Creates the directory first because a test may call this before a password was ever written.
    // The file is flushed and closed when f goes out of scope, so a read that follows sees the
    // bytes.
    void writeRaw(const QByteArray& bytes) {
        QDir().mkpath(dir.file("backup"));
        QFile f(passwordFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    std::optional<QString> read() { return syncWait(storage->readPassword()); }

    // Members are initialised in the order of declaration, and storage takes both dir and keys, so
    // it has to come after them.
    TempDir dir;
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<DesktopFileBackupPasswordStorage> storage =
        std::make_shared<DesktopFileBackupPasswordStorage>(keys, dir.path());
    std::int64_t m_firstSequence = 0;
};

TEST_F(BackupPasswordStorageTest, roundTripsClearsAndKeepsTheKeyForTheNextWrite) {
    EXPECT_FALSE(syncWait(storage->hasPassword()));
    EXPECT_TRUE(loggedLine("read: none stored (desktop)"));

    syncWait(storage->writePassword(QStringLiteral("Grüße, 密码 🔐")));
    EXPECT_TRUE(loggedLine("write: password saved (desktop)"));
    EXPECT_EQ(read(), QStringLiteral("Grüße, 密码 🔐"));
    EXPECT_TRUE(loggedLine("read: password loaded (desktop)"));
    // Nonce, ciphertext and tag: the text takes 20 bytes in UTF-8, so the file has 12 + 20 + 16 =
    // 48 bytes.
    EXPECT_EQ(QFile(passwordFile()).size(), 12 + QByteArray("Grüße, 密码 🔐").size() + 16);
    EXPECT_EQ(QFile(passwordFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    const auto key = keys->read("backup");
    syncWait(storage->clearPassword());
    EXPECT_FALSE(QFile::exists(passwordFile()));
    EXPECT_TRUE(loggedLine("clear: password removed (desktop)"));
    EXPECT_EQ(read(), std::nullopt);
    syncWait(storage->clearPassword()); // clearing nothing is fine
    syncWait(storage->writePassword("again"));
    // Clearing removes the file alone; the second write finds the same key and uses it again.
    EXPECT_EQ(keys->read("backup"), key);
    EXPECT_EQ(read(), QStringLiteral("again"));

    // An empty password seals to nonce and tag alone: it reads as none, and
    // is no password either way.
    syncWait(storage->writePassword(QString()));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(syncWait(storage->hasPassword()));
}

TEST_F(BackupPasswordStorageTest, rememberChoiceWritesOnlyANonEmptyPasswordWhenOn) {
    syncWait(storage->writePassword("earlier"));
    // Switching the choice off neither stores the given password nor clears the one already there.
    syncWait(storage->persistRememberChoice("other", false));
    EXPECT_EQ(read(), QStringLiteral("earlier"));
    syncWait(storage->persistRememberChoice(QString(), true));
    EXPECT_EQ(read(), QStringLiteral("earlier"));
    syncWait(storage->persistRememberChoice("chosen", true));
    EXPECT_EQ(read(), QStringLiteral("chosen"));
}

TEST_F(BackupPasswordStorageTest, shortAndForeignFilesReadAsNone) {
    // 28 bytes hold no ciphertext: none, silently, and no key is made for it.
    writeRaw(QByteArray(28, 'x'));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(loggedLine(kWarning));
    EXPECT_EQ(keys->read("backup"), std::nullopt);
    // 29 bytes are decrypted, fail the tag check and warn; nothing is deleted.
    writeRaw(QByteArray(29, 'x'));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(loggedLine(kWarning));
    EXPECT_TRUE(QFile::exists(passwordFile()));
}

TEST_F(BackupPasswordStorageTest, aLostDeviceKeyIsReplacedAndTheNextWriteSucceeds) {
    struct Case {
        const char* name;
        bool fileStore;
    };
    for (const Case c : {Case{"secret service", false}, Case{"device.key fallback", true}}) {
        SCOPED_TRACE(c.name);
        TempDir support;
        std::shared_ptr<KeyStore> store =
            c.fileStore ? std::shared_ptr<KeyStore>(std::make_shared<FileKeyStore>(support.path()))
                        : std::shared_ptr<KeyStore>(std::make_shared<InMemoryKeyStore>());
        // Each case needs its own directory and store, so the fixture's storage is not used here;
        // the log helpers still are.
        DesktopFileBackupPasswordStorage own(store, support.path());
        syncWait(own.writePassword("secret"));
        if (c.fileStore) {
            ASSERT_TRUE(QFile::exists(support.file("backup/device.key")));
            ASSERT_TRUE(QFile::remove(support.file("backup/device.key")));
        } else {
            store->remove("backup");
        }
        SetUp(); // only this case's lines
        // The read finds no key, makes a new one and fails to open the old file with it, which
        // gives the same warning as a mismatched key.
        EXPECT_EQ(syncWait(own.readPassword()), std::nullopt);
        EXPECT_TRUE(loggedLine(kWarning));
        EXPECT_TRUE(store->read("backup").has_value()); // a new key was made
        syncWait(own.writePassword("renewed"));
        EXPECT_EQ(syncWait(own.readPassword()), QStringLiteral("renewed"));
    }
}

TEST_F(BackupPasswordStorageTest, anotherDeviceKeyMakesTheReadWarn) {
    syncWait(storage->writePassword("secret"));
    // The replacement has a valid key length, so the read fails at the tag check and not because
    // the key is unusable.
    keys->write("backup", QByteArray(32, '\x07'));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(loggedLine(kWarning));
    syncWait(storage->writePassword("secret"));
    EXPECT_EQ(read(), QStringLiteral("secret"));
}

} // namespace
} // namespace velkaris::test
