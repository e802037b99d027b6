/*
 * Tests the AES-GCM helper and the storage that seals small secrets with it. A secret is encrypted
 * under one 32-byte device key, which is kept in a key store, and lands in a file with its nonce
 * and tag. The tests look at both sides directly, reading or planting raw files and changing the
 * store behind the storage's back. Throughout, a file that cannot be decrypted reads as absent,
 * while a failing store or a stored key of the wrong length raises an exception.
 */
#include "core/security/aes_gcm.h"
#include "core/security/device_key_storage.h"
#include "platform/in_memory_key_store.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Goes round the storage so that a test can plant damaged or foreign bytes. It returns void
// because ASSERT_TRUE needs that, and a failure there leaves only this helper, not the calling
// test.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The store is shared with the storage so that tests can inspect, remove or break the key. dir and
// store must stay above storage, whose initialiser uses them.
struct Fixture : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<InMemoryKeyStore> store = std::make_shared<InMemoryKeyStore>();
    DeviceKeyStorage storage{store, dir.path(), QStringLiteral("backup")};
    // "backup" is both the folder under the temporary directory and the name of the key's entry in
    // the store.
    QString file(const QString& name) { return dir.file(QStringLiteral("backup/") + name); }
};

} // namespace

TEST(AesGcm, RoundTripsAndRejectsEveryAlteredPart) {
    const QByteArray key(32, '\x11');
    const AesGcm::Sealed sealed = AesGcm::seal(key, QByteArrayLiteral("secret text"));
    EXPECT_EQ(sealed.nonce.size(), 12);
    EXPECT_EQ(sealed.tag.size(), 16);
    // GCM does not pad, so the ciphertext is as long as the 11 characters of the text.
    EXPECT_EQ(sealed.ciphertext.size(), 11);
    EXPECT_EQ(AesGcm::open(key, sealed.nonce, sealed.ciphertext, sealed.tag),
              QByteArrayLiteral("secret text"));
    EXPECT_FALSE(AesGcm::open(QByteArray(32, '\x12'), sealed.nonce, sealed.ciphertext, sealed.tag));

    const QByteArray joined = AesGcm::join(sealed);
    // The joined form has 12 + 11 + 16 = 39 bytes, and one bit is flipped in each in turn.
    // Splitting still succeeds, since the length is unchanged; opening has to notice the change.
    for (int i = 0; i < joined.size(); ++i) {
        QByteArray bad = joined;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        const auto parts = AesGcm::split(bad);
        ASSERT_TRUE(parts);
        EXPECT_FALSE(AesGcm::open(key, parts->nonce, parts->ciphertext, parts->tag)) << "flipped byte " << i;
    }
    // AES itself also knows 16-byte keys, but this helper takes only 32 bytes and throws instead
    // of quietly using a weaker variant.
    EXPECT_THROW(AesGcm::seal(QByteArray(16, 'k'), "x"), std::invalid_argument);
}

// OpenSSL takes an int per call, so large data goes through in pieces: the
// pieces must give the very bytes and tag of one call, and open again.
TEST(AesGcm, InPiecesEqualsOneCall) {
    const QByteArray key(32, '\x21');
    // A fixed nonce makes the runs comparable; with a fresh one, ciphertext and tag would differ
    // every time.
    const QByteArray nonce(12, '\x05');
    QByteArray data(1000, Qt::Uninitialized);
    // Neighbouring bytes differ, so pieces that were swapped or repeated would show in the result.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const AesGcm::Sealed whole = AesGcm::sealWithNonce(key, nonce, data);
    // The piece size is one setting for the whole class, so it is put back at the end for the
    // tests that follow.
    const qsizetype before = AesGcm::maxUpdateBytes();
    // A piece of 7 gives 142 full pieces and 6 bytes over, with breaks inside the 16-byte cipher
    // blocks; 999 leaves a single byte, and 1000 fits exactly.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(999), qsizetype(1000)}) {
        SCOPED_TRACE(piece);
        AesGcm::setMaxUpdateBytes(piece);
        const AesGcm::Sealed pieces = AesGcm::sealWithNonce(key, nonce, data);
        EXPECT_EQ(pieces.ciphertext, whole.ciphertext);
        EXPECT_EQ(pieces.tag, whole.tag);
        EXPECT_EQ(AesGcm::open(key, nonce, whole.ciphertext, whole.tag), data);
        QByteArray changed = whole.ciphertext;
        // With pieces of 7, byte 500 lies in the 72nd, well away from both ends, so a change in a
        // middle piece must also reach the tag.
        changed[500] = char(changed[500] ^ 1);
        EXPECT_EQ(AesGcm::open(key, nonce, changed, whole.tag), std::nullopt);
    }
    AesGcm::setMaxUpdateBytes(before);
}

TEST_F(Fixture, FirstUseMakesOneDeviceKeyAndOwnerOnlyFiles) {
    storage.writeSecret(QStringLiteral("password.enc"), QStringLiteral("hunter2"));
    const auto key = store->read(QStringLiteral("backup"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32);
    EXPECT_EQ(storage.deviceKey(), *key);

    // In Qt's permission flags, 0x0077 covers read, write and execute for group and others; none
    // of them may be set.
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("backup"))).permissions() & 0x0077, 0);
    const QFileInfo info(file(QStringLiteral("password.enc")));
    // Nonce, the seven characters of "hunter2" and tag: 35 bytes, with no header.
    EXPECT_EQ(info.size(), 12 + 7 + 16);
    // On Unix, Qt reports the current user's rights beside the owner's, so both pairs are
    // expected.
    EXPECT_EQ(info.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(Fixture, TwoWritesOfOneSecretDifferButReadBackAlike) {
    storage.writeSecret(QStringLiteral("a.enc"), QStringLiteral("same secret"));
    storage.writeSecret(QStringLiteral("b.enc"), QStringLiteral("same secret"));
    const QByteArray a = readAll(file(QStringLiteral("a.enc")));
    const QByteArray b = readAll(file(QStringLiteral("b.enc")));
    // Each write needs a fresh nonce, because GCM loses its protection when a nonce is used twice
    // under one key.
    EXPECT_NE(a.left(12), b.left(12));
    EXPECT_NE(a.mid(12), b.mid(12));
    EXPECT_EQ(storage.readSecret(QStringLiteral("a.enc")), QStringLiteral("same secret"));
    EXPECT_EQ(storage.readSecret(QStringLiteral("b.enc")), QStringLiteral("same secret"));
}

TEST_F(Fixture, ShortDamagedOrForeignFilesReadAsAbsent) {
    // Called for its effect: writeRaw needs the folder to be there, and QFile does not create one.
    storage.dir();
    EXPECT_FALSE(storage.readEncrypted(QStringLiteral("missing.enc")));

    // 28 bytes are just nonce and tag (12 + 16) with no ciphertext, which counts as too short.
    writeRaw(file(QStringLiteral("28.enc")), QByteArray(28, 'x'));
    EXPECT_FALSE(storage.readEncrypted(QStringLiteral("28.enc")));

    // 29 bytes hold one byte of ciphertext and are decrypted.
    writeRaw(file(QStringLiteral("29.enc")), AesGcm::join(AesGcm::seal(storage.deviceKey(), "Z")));
    EXPECT_EQ(QFileInfo(file(QStringLiteral("29.enc"))).size(), 29);
    EXPECT_EQ(storage.readEncrypted(QStringLiteral("29.enc")), QByteArrayLiteral("Z"));

    storage.writeSecret(QStringLiteral("flip.enc"), QStringLiteral("abc"));
    QByteArray bytes = readAll(file(QStringLiteral("flip.enc")));
    bytes[14] = static_cast<char>(bytes[14] ^ 0x80);
    writeRaw(file(QStringLiteral("flip.enc")), bytes);
    EXPECT_FALSE(storage.readSecret(QStringLiteral("flip.enc")));

    // Well formed but sealed under another key, so the length check passes and the tag check
    // refuses it.
    writeRaw(file(QStringLiteral("foreign.enc")), AesGcm::join(AesGcm::seal(QByteArray(32, '\x01'), "abc")));
    EXPECT_FALSE(storage.readSecret(QStringLiteral("foreign.enc")));
}

TEST_F(Fixture, ALegacyKeyFileMovesIntoTheStoreOnlyWhenItIs32Bytes) {
    const QByteArray legacy(32, '\x42');
    QDir().mkpath(dir.file(QStringLiteral("backup")));
    writeRaw(file(QStringLiteral("old.key")), legacy);
    // Sealed under the old key, so it can be read only if the storage really takes its key from
    // old.key.
    writeRaw(file(QStringLiteral("secret.enc")), AesGcm::join(AesGcm::seal(legacy, "kept")));

    DeviceKeyStorage withLegacy(store, dir.path(), QStringLiteral("backup"), {QStringLiteral("old.key")});
    EXPECT_EQ(withLegacy.readSecret(QStringLiteral("secret.enc")), QStringLiteral("kept"));
    EXPECT_EQ(store->read(QStringLiteral("backup")), legacy);
    // The file goes once the store holds the key, so that no copy is left on disk.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("old.key"))));

    // A file of another length is no key: it is neither used nor destroyed.
    auto other = std::make_shared<InMemoryKeyStore>();
    writeRaw(file(QStringLiteral("device.key")), QByteArray(31, 'q'));
    DeviceKeyStorage odd(other, dir.path(), QStringLiteral("backup"));
    const QByteArray fresh = odd.deviceKey();
    EXPECT_EQ(other->read(QStringLiteral("backup")), fresh) << "a new key in the store, not the file's bytes";
    // Also rules out a key made by padding the file's 31 bytes to 32.
    EXPECT_FALSE(fresh.startsWith(QByteArray(31, 'q')));
    EXPECT_EQ(readAll(file(QStringLiteral("device.key"))), QByteArray(31, 'q'));
}

// Overwriting the entry would lose whatever it held, so the storage reports it and leaves it as it
// is.
TEST_F(Fixture, AStoredKeyOfTheWrongLengthIsAnErrorNotReplaced) {
    store->write(QStringLiteral("backup"), QByteArray(16, 'k'));
    EXPECT_THROW(storage.deviceKey(), DeviceKeyException);
    EXPECT_EQ(store->read(QStringLiteral("backup"))->size(), 16);
}

TEST_F(Fixture, WorkersAskingAtOnceShareOneDeviceKey) {
    QList<QFuture<QByteArray>> futures;
    for (int i = 0; i < 8; ++i) {
        futures << QtConcurrent::run([this] {
            // Each worker has its own storage object, so agreement cannot come from a value cached
            // in a member; they share only the store and the folder.
            DeviceKeyStorage s(store, dir.path(), QStringLiteral("backup"));
            return s.deviceKey();
        });
    }
    for (auto& f : futures) f.waitForFinished();
    const QByteArray stored = store->read(QStringLiteral("backup")).value_or(QByteArray());
    ASSERT_EQ(stored.size(), 32);
    // If looking and creating were not one step, two workers could both find the store empty, and
    // one would return a key that the other had since replaced.
    for (auto& f : futures) EXPECT_EQ(f.result(), stored);
}

// A key store that lost the key (or cannot find it) must not lead to a new
// one while files encrypted under the old one exist.
TEST_F(Fixture, NoNewDeviceKeyWhileAProtectedFileExists) {
    // The last argument names the files whose presence forbids making a new key; the empty list
    // before it names no old key files.
    DeviceKeyStorage guarded(store, dir.path(), QStringLiteral("backup"), {}, {QStringLiteral("secret.enc")});
    guarded.writeSecret(QStringLiteral("secret.enc"), QStringLiteral("kept"));
    const QByteArray before = readAll(file(QStringLiteral("secret.enc")));
    store->remove(QStringLiteral("backup"));

    EXPECT_FALSE(guarded.readSecret(QStringLiteral("secret.enc")).has_value());
    EXPECT_FALSE(store->read(QStringLiteral("backup")).has_value()) << "reading makes no key";
    // Writing would need a new key and would overwrite the one copy sealed under the lost key. It
    // is refused before the file is touched, so the secret can be read again if the key returns.
    EXPECT_THROW(guarded.writeSecret(QStringLiteral("secret.enc"), QStringLiteral("new")), DeviceKeyException);
    EXPECT_FALSE(store->read(QStringLiteral("backup")).has_value());
    EXPECT_EQ(readAll(file(QStringLiteral("secret.enc"))), before);

    // Without the file a first key is made as usual.
    QFile::remove(file(QStringLiteral("secret.enc")));
    guarded.writeSecret(QStringLiteral("secret.enc"), QStringLiteral("new"));
    EXPECT_EQ(guarded.readSecret(QStringLiteral("secret.enc")), QStringLiteral("new"));
}

TEST_F(Fixture, AFailingKeyStoreIsAnErrorAndNeverANewKey) {
    storage.writeSecret(QStringLiteral("secret.enc"), QStringLiteral("kept"));
    const QByteArray key = *store->read(QStringLiteral("backup"));
    store->setFailing(true);
    EXPECT_THROW(storage.readSecret(QStringLiteral("secret.enc")), KeyStoreException);
    // Throws although this object has already used the key, so an earlier copy does not stand in
    // for a store that fails.
    EXPECT_THROW(storage.deviceKey(), KeyStoreException);
    store->setFailing(false);
    EXPECT_EQ(store->read(QStringLiteral("backup")), key);
    EXPECT_EQ(storage.readSecret(QStringLiteral("secret.enc")), QStringLiteral("kept"));
}
