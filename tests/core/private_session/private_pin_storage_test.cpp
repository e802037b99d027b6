/*
 * Checks the storage of the private PIN: an encrypted record in a file, opened with a device key
 * that lives in a key store. Setting a PIN writes the record, verifying reads the record and then
 * the key, and clearing removes the record but leaves the key. Most tests share a fixture with a
 * fresh folder and an in-memory key store, and reach past the storage to alter the file or drop
 * the key. They show that verification answers false where it cannot succeed, and that a lost key
 * is not quietly replaced.
 */
#include "core/debug/app_log_buffer.h"
#include "core/security/aes_gcm.h"
#include "core/security/secure_random.h"
#include "core/private_session/desktop_file_private_pin_storage.h"
#include "platform/in_memory_key_store.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velkaris;
using test::syncWait;

namespace {

// The order of the members matters: pins is built from keys and dir, so both must be declared
// before it, and they also outlive it.
struct PinStore : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    DesktopFilePrivatePinStorage pins{keys, dir.path()};

    QByteArray record() {
        QFile f(pins.recordPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void replaceRecord(const QByteArray& bytes) {
        // The file is closed and flushed when f goes out of scope, so the new bytes are on disk
        // when the function returns.
        QFile f(pins.recordPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The log buffer is shared by the whole process and may hold lines from earlier tests, so
    // callers take the count before and after and compare the difference.
    int verifyFailedLines() {
        int n = 0;
        for (const auto& e : AppLogBuffer::instance().entries()) {
            n += e.line.startsWith(QStringLiteral("[PrivatePin] DBG verify failed: ")) ? 1 : 0;
        }
        return n;
    }
};

} // namespace

TEST_F(PinStore, APinIsSetVerifiedAndRemoved) {
    EXPECT_FALSE(syncWait(pins.hasPin()));
    syncWait(pins.setPin(QStringLiteral("1234")));
    EXPECT_TRUE(syncWait(pins.hasPin()));
    EXPECT_TRUE(syncWait(pins.verifyPin(QStringLiteral("1234"))));
    // One wrong PIN has the right length and the other begins with the right PIN, so neither the
    // length nor a matching start is enough.
    EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1235"))));
    EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("12345"))));

    syncWait(pins.clearPin());
    EXPECT_FALSE(syncWait(pins.hasPin()));
    EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1234"))));

    // The device key stays, so a new PIN is stored under the same key.
    const QByteArray key = *keys->read(QStringLiteral("private_pin"));
    syncWait(pins.setPin(QStringLiteral("9876")));
    EXPECT_TRUE(syncWait(pins.verifyPin(QStringLiteral("9876"))));
    EXPECT_EQ(*keys->read(QStringLiteral("private_pin")), key);
}

TEST_F(PinStore, PinsShorterThanFourCharactersAreRefused) {
    try {
        syncWait(pins.setPin(QStringLiteral("123")));
        FAIL();
    } catch (const PrivatePinArgumentError& e) {
        // The error carries the length, 3 for "123", and not the PIN itself.
        EXPECT_EQ(e.name(), QStringLiteral("pin.length"));
        EXPECT_EQ(e.message(), QStringLiteral("too short"));
        EXPECT_EQ(e.value(), 3);
    }
    EXPECT_FALSE(QFile::exists(pins.recordPath()));
}

TEST_F(PinStore, VerificationRunsOffTheInterfaceThread) {
    syncWait(pins.setPin(QStringLiteral("2468")));
    EXPECT_NE(keys->lastCallThread(), QThread::currentThread());
    // The count must rise during verifyPin. Otherwise the thread checked below could be the one
    // left over from setPin.
    const int calls = keys->callCount();
    EXPECT_TRUE(syncWait(pins.verifyPin(QStringLiteral("2468"))));
    EXPECT_GT(keys->callCount(), calls);
    EXPECT_NE(keys->lastCallThread(), QThread::currentThread());
}

TEST_F(PinStore, TheRecordIsOwnerOnlyJsonInItsFixedLayout) {
    syncWait(pins.setPin(QStringLiteral("1234")));
    const QByteArray first = record();
    EXPECT_TRUE(first.startsWith("{\"nonce\":\""));
    // ordered_json keeps the members in file order, which plain json would sort by name, so the
    // check on the names also covers their order.
    const auto json = nlohmann::ordered_json::parse(first.toStdString());
    std::vector<std::string> names;
    for (const auto& [k, v] : json.items())
        names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"nonce", "mac", "cipher"}));
    // Base64 makes 4 characters of every 3 bytes and pads the rest: a 12-byte nonce gives 16 and a
    // 16-byte mac gives 24. The 96 characters of the cipher stand for 72 bytes, the length of the
    // verifier text checked in the PinRecord test, since GCM does not change the length.
    EXPECT_EQ(json["nonce"].get<std::string>().size(), 16u);
    EXPECT_EQ(json["mac"].get<std::string>().size(), 24u);
    EXPECT_EQ(json["cipher"].get<std::string>().size(), 96u);
    // Qt reports the owner's rights a second time as those of the current user, so both pairs are
    // expected; group and others have none.
    EXPECT_EQ(QFileInfo(pins.recordPath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // The same PIN again: new salt and nonce, and it still verifies.
    syncWait(pins.setPin(QStringLiteral("1234")));
    EXPECT_NE(record(), first);
    EXPECT_TRUE(syncWait(pins.verifyPin(QStringLiteral("1234"))));
}

TEST_F(PinStore, VerifyingWithoutARecordMakesNoKey) {
    EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1234"))));
    // The record is looked for first, and without one the key store is not asked at all.
    EXPECT_EQ(keys->callCount(), 0);
}

TEST_F(PinStore, AnAlteredRecordFailsWithOneLogLine) {
    syncWait(pins.setPin(QStringLiteral("1234")));
    const auto original = nlohmann::ordered_json::parse(record().toStdString());
    for (const char* member : {"cipher", "nonce", "mac"}) {
        // Each round starts from the untouched record, so only one member is wrong at a time.
        auto altered = original;
        QByteArray bytes =
            QByteArray::fromBase64(QByteArray::fromStdString(altered[member].get<std::string>()));
        // Flipping one bit keeps the length and the Base64 valid, so the record still parses and
        // fails only when it is decrypted and authenticated.
        bytes[0] = static_cast<char>(bytes[0] ^ 0x01);
        altered[member] = bytes.toBase64().toStdString();
        replaceRecord(QByteArray::fromStdString(altered.dump()));
        const int before = verifyFailedLines();
        EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1234")))) << member;
        EXPECT_EQ(verifyFailedLines() - before, 1) << member;
    }
    // An empty file, text that is not JSON, and JSON with a number for the nonce and the other
    // members missing: each must give false and not a parse error.
    for (const QByteArray& junk : {QByteArray(), QByteArray("not json"), QByteArray("{\"nonce\":1}")}) {
        replaceRecord(junk);
        EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1234"))));
    }
}

TEST(PinRecord, OnlyAWellFormedVersionOneVerifierMatches) {
    const QByteArray salt = SecureRandom::bytes(16);
    const QString good = DesktopFilePrivatePinStorage::encodePinRecord(QStringLiteral("1234"), salt);
    // The form is "v1.", the salt, a dot and the hash: 3 + 24 + 1 + 44 = 72, with 16 bytes of salt
    // and 32 of hash in Base64.
    EXPECT_EQ(good.size(), 72);
    EXPECT_TRUE(DesktopFilePrivatePinStorage::verifyPinRecord(good, QStringLiteral("1234")));

    // Base64 has no dot in its alphabet, so splitting at dots gives exactly the three parts.
    const QStringList parts = good.split(QLatin1Char('.'));
    const QByteArray hash = QByteArray::fromBase64(parts[2].toLatin1());
    const QString saltText = parts[1];
    // The last three keep the version and salt right and spoil only the hash: 31 bytes, 33 bytes,
    // and text that is not Base64.
    for (const QString& bad :
         {parts[0] + "." + parts[1],         // two parts
          good + ".extra",                   // four parts
          "v2." + saltText + "." + parts[2], // unknown version
          "v1." + saltText + "." + QString::fromLatin1(hash.left(31).toBase64()),
          "v1." + saltText + "." + QString::fromLatin1((hash + "x").toBase64()), "v1." + saltText + ".***"}) {
        EXPECT_FALSE(DesktopFilePrivatePinStorage::verifyPinRecord(bad, QStringLiteral("1234")))
            << bad.toStdString();
    }
}

TEST_F(PinStore, AnEarlierInstallationsKeyFileMovesIntoTheKeyStore) {
    // Records written under a key that an earlier installation kept as "pin.key".
    syncWait(pins.setPin(QStringLiteral("5555")));
    const QByteArray oldKey = *keys->read(QStringLiteral("private_pin"));
    QFile keyFile(dir.file(QStringLiteral("private_pin/pin.key")));
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(oldKey);
    // Closing flushes the key to disk before the second storage looks for it.
    keyFile.close();

    // This key store starts empty, so the record can be opened only with the key from the file. A
    // single verification is enough to move that key over unchanged and delete the file.
    auto fresh = std::make_shared<InMemoryKeyStore>();
    DesktopFilePrivatePinStorage upgraded(fresh, dir.path());
    EXPECT_TRUE(syncWait(upgraded.verifyPin(QStringLiteral("5555"))));
    EXPECT_EQ(fresh->read(QStringLiteral("private_pin")), oldKey);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("private_pin/pin.key"))));
}

TEST(PinStoreProvider, GivesTheFileStoreOverTheInjectedKeyStore) {
    test::TempDir dir;
    ProviderContainer container;
    auto keys = std::make_shared<InMemoryKeyStore>();
    // The override has to hold the interface type, hence the cast. Both overrides are set before
    // the provider is read, so that the storage is built from them.
    container.overrideWithValue(keyStoreProvider, std::static_pointer_cast<KeyStore>(keys));
    container.overrideWithValue(appDirectoriesProvider,
                                std::make_shared<AppDirectories>(AppDirectories::under(dir.path())));
    auto pins = container.read(privatePinStorageProvider);
    syncWait(pins->setPin(QStringLiteral("4321")));
    EXPECT_TRUE(syncWait(pins->verifyPin(QStringLiteral("4321"))));
    EXPECT_TRUE(keys->read(QStringLiteral("private_pin")).has_value());
    // AppDirectories puts the storage under "support", so the record lies one folder deeper than
    // in the fixture, which passes its folder directly.
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("support/private_pin/pin.enc"))));
}

TEST_F(PinStore, VerifyingNeverFailsAndNeverMakesAKeyForARecordItCannotOpen) {
    syncWait(pins.setPin(QStringLiteral("1234")));
    const QByteArray stored = record();
    keys->remove(QStringLiteral("private_pin"));

    // The key is gone: the record can never verify, and a new key would
    // only lock it away for good.
    int before = verifyFailedLines();
    EXPECT_FALSE(syncWait(pins.verifyPin(QStringLiteral("1234"))));
    EXPECT_EQ(verifyFailedLines() - before, 1);
    EXPECT_FALSE(keys->read(QStringLiteral("private_pin")).has_value());
    // Setting a PIN is refused too while a record is there whose key is missing, and the old
    // record stays byte for byte.
    EXPECT_THROW(syncWait(pins.setPin(QStringLiteral("5678"))), std::exception);
    EXPECT_EQ(record(), stored);
    // Removing the PIN is the way out.
    syncWait(pins.clearPin());
    // With no record left to lock away, a new key may be made.
    syncWait(pins.setPin(QStringLiteral("5678")));
    EXPECT_TRUE(syncWait(pins.verifyPin(QStringLiteral("5678"))));

    // A folder that cannot be made (a file stands in its way) is no failure.
    test::TempDir other;
    // A plain file takes the name of the storage folder, so nothing can be created beneath it.
    // Verification still answers false and logs one line.
    QFile blocker(other.file(QStringLiteral("support")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopFilePrivatePinStorage nowhere(keys, other.file(QStringLiteral("support")));
    before = verifyFailedLines();
    EXPECT_FALSE(syncWait(nowhere.verifyPin(QStringLiteral("1234"))));
    EXPECT_EQ(verifyFailedLines() - before, 1);
}
