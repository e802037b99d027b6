/*
 * Checks how the database key is generated, stored and found again. The key is text sealed in a
 * file in a temporary folder, and the device key that opens it lies in an in-memory key store. A
 * second storage over the same folder and store plays a later start; one with a new store plays
 * another device.
 */
#include "core/database/database_key_storage.h"
#include "core/security/aes_gcm.h"
#include "platform/in_memory_key_store.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

struct DatabaseKey : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<InMemoryKeyStore> store = std::make_shared<InMemoryKeyStore>();
    DesktopFileDatabaseKeyStorage keys{store, dir.path()};
};

} // namespace

TEST_F(DatabaseKey, GeneratedKeysAre64LowerCaseHexDigitsAndDiffer) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString a = generateDatabaseKeyHex();
    EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, generateDatabaseKeyHex());
}

TEST_F(DatabaseKey, FirstStartStoresA92ByteKeyFileThatLaterStartsRead) {
    EXPECT_FALSE(loadDatabaseKeyHex(keys));
    const QString key = createDatabaseKeyHex(keys);
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("database"))).isDir());
    // A nonce of 12 bytes, the 64 digits of the key and a tag of 16 make 92.
    EXPECT_EQ(QFileInfo(keys.keyFilePath()).size(), 92);
    EXPECT_EQ(store->read(QStringLiteral("database"))->size(), 32);

    DesktopFileDatabaseKeyStorage nextStart(store, dir.path());
    EXPECT_EQ(loadDatabaseKeyHex(nextStart), key);
}

TEST_F(DatabaseKey, OnlyKeysOfAtLeast64CharactersAreUsable) {
    // The write itself succeeds; it is loading that turns down a key of 63 characters. The 70
    // letters Z below pass although they aren't hex digits, so only the length counts.
    keys.writeKeyHex(QString(63, QLatin1Char('a')));
    EXPECT_FALSE(loadDatabaseKeyHex(keys));
    const QString seventy(70, QLatin1Char('Z'));
    keys.writeKeyHex(seventy);
    EXPECT_EQ(loadDatabaseKeyHex(keys), seventy);
}

TEST_F(DatabaseKey, AKeyFileUnderAnotherDeviceKeyReadsAsAbsent) {
    createDatabaseKeyHex(keys);
    // The new key store has no device key, so the file can't be opened and reads as absent.
    DesktopFileDatabaseKeyStorage otherDevice(std::make_shared<InMemoryKeyStore>(), dir.path());
    EXPECT_FALSE(otherDevice.readKeyHex());
}

TEST_F(DatabaseKey, AnEarlierInstallationsDeviceKeyFileMovesIntoTheKeyStore) {
    const QByteArray legacy(32, '\x5a');
    QDir().mkpath(dir.file(QStringLiteral("database")));
    const QString key(64, QLatin1Char('c'));
    QFile enc(keys.keyFilePath());
    ASSERT_TRUE(enc.open(QIODevice::WriteOnly));
    // Sealed under the legacy key, so it opens only if the storage takes that key from device.key.
    enc.write(AesGcm::join(AesGcm::seal(legacy, key.toUtf8())));
    enc.close();
    QFile dev(dir.file(QStringLiteral("database/device.key")));
    ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
    dev.write(legacy);
    dev.close();

    EXPECT_EQ(loadDatabaseKeyHex(keys), key);
    EXPECT_EQ(store->read(QStringLiteral("database")), legacy);
    // The move is complete only when the plain device key is gone from the disk.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("database/device.key"))));
}
