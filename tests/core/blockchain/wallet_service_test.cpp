/*
 * Runs the wallet service and its file storage against real files in a temporary folder, with the
 * device key held in an in-memory key store. All services of one test share the fixture's key
 * store and folder, so a second service from newService() plays a later run of the program over
 * what the first one left behind. The tests compare addresses in memory with keys, phrases and raw
 * bytes on disk after init(), import, restore or damage. A wrapper around the storage counts key
 * writes and can make them fail. The last tests need no storage: they check the text form of
 * delegations and the reading of delegation designators.
 */
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/wallet_derivation_exception.h"
#include "core/blockchain/wallet_keys.h"
#include "core/blockchain/wallet_service.h"
#include "core/debug/app_log_buffer.h"
#include "core/security/aes_gcm.h"
#include "platform/in_memory_key_store.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velkaris {
namespace {

using test::syncWait;

// The phrase and the key below belong together: importing either one gives the address
// 0xf39f...2266. The import test depends on this when it expects that address after importing the
// phrase.
const QString kWalletJunkPhrase = QStringLiteral("test test test test test test test test test test test junk");
const QString kWalletJunkKey = QStringLiteral("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
// The clock of every service that newService() builds. A fixed time makes the names of files set
// aside predictable: this one gives 20260304T050607Z.
const QDateTime kSetAsideTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A missing file and an empty file both read as empty bytes, so a test that expects an empty file
// has to check separately that it exists.
QByteArray walletBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. A failed assertion here returns from this helper only; the calling
// test is marked as failed but goes on.
void putWalletBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Counts identity writes and can make the key write fail, around the real
// storage.
class RecordingWalletStorage : public WalletKeyStorage {
public:
    // The inner storage is shared, so a test can still read through it directly and see what the
    // service wrote through the wrapper.
    explicit RecordingWalletStorage(std::shared_ptr<WalletKeyStorage> inner) : m_inner(std::move(inner)) {}
    // Counts attempts, not successes: the count goes up before the failure is thrown.
    int keyWrites = 0;
    bool failKeyWrite = false;

    // The forwarding methods hand back the inner task as it is. Only the key write is a coroutine
    // of its own, since it has to count and perhaps throw first.
    QCoro::Task<std::optional<QString>> readPrivateKeyHex() override { return m_inner->readPrivateKeyHex(); }
    QCoro::Task<> writePrivateKeyHex(QString keyHex) override {
        ++keyWrites;
        // Thrown inside a coroutine, so the exception is kept in the task and reaches whoever
        // awaits it, like a failure of a real write.
        if (failKeyWrite) throw std::runtime_error("disk full");
        co_await m_inner->writePrivateKeyHex(keyHex);
    }
    QCoro::Task<std::optional<QString>> readMnemonicPhrase() override { return m_inner->readMnemonicPhrase(); }
    QCoro::Task<> writeMnemonicPhrase(std::optional<QString> p) override { return m_inner->writeMnemonicPhrase(p); }
    QCoro::Task<std::optional<QString>> readIdentitySource() override { return m_inner->readIdentitySource(); }
    QCoro::Task<> writeIdentitySource(QString s) override { return m_inner->writeIdentitySource(s); }
    QCoro::Task<std::optional<QString>> readLinkedOwnerAddress() override { return m_inner->readLinkedOwnerAddress(); }
    QCoro::Task<> writeLinkedOwnerAddress(std::optional<QString> o) override { return m_inner->writeLinkedOwnerAddress(o); }
    QCoro::Task<WalletDelegations> readDelegations() override { return m_inner->readDelegations(); }
    QCoro::Task<> writeDelegations(WalletDelegations d) override { return m_inner->writeDelegations(d); }
    QCoro::Task<QStringList> setAsideWalletFiles(QDateTime now) override { return m_inner->setAsideWalletFiles(now); }

private:
    std::shared_ptr<WalletKeyStorage> m_inner;
};

// The members are public because the damage functions of UnreadableCase get the fixture from
// outside and change its files and key store.
class WalletStorageTest : public ::testing::Test {
public:
    std::shared_ptr<InMemoryKeyStore> keyStore = std::make_shared<InMemoryKeyStore>();
    test::TempDir support;
    // Declared after the key store and the folder, because its initializer uses both and members
    // are initialized in the order of declaration.
    std::shared_ptr<DesktopFileWalletKeyStorage> storage =
        std::make_shared<DesktopFileWalletKeyStorage>(keyStore, support.path());

    QString walletFile(const char* name) const { return storage->folder() + QLatin1Char('/') + QLatin1String(name); }
    // Without an argument the service works on the real file storage; a test passes a
    // RecordingWalletStorage to come in between. Either way the same files lie underneath.
    std::unique_ptr<WalletService> newService(std::shared_ptr<WalletKeyStorage> over = {}) {
        return std::make_unique<WalletService>(over ? over : storage, [] { return kSetAsideTime; });
    }
    // The plaintext of an encrypted wallet file under the wallet's device key.
    std::optional<QByteArray> decrypt(const char* name) {
        // Opens the file without the help of the storage class, so the tests check the format on
        // disk itself. A file that can't be split into nonce, ciphertext and tag, or a key store
        // without the device key, gives nullopt.
        const QByteArray bytes = walletBytes(walletFile(name));
        const auto sealed = AesGcm::split(bytes);
        const auto key = keyStore->read(QStringLiteral("wallet"));
        if (!sealed || !key) return std::nullopt;
        return AesGcm::open(*key, sealed->nonce, sealed->ciphertext, sealed->tag);
    }
};

// Follows one wallet through creation, a repeated init(), a reset with reload, and a new service
// over the same files. The address must stay the same all the way.
TEST_F(WalletStorageTest, FirstInitWritesTheWalletFilesAndALaterRunLoadsThem) {
    auto service = newService();
    syncWait(service->init());
    ASSERT_TRUE(service->hasIdentity());
    EXPECT_EQ(service->identitySource(), WalletIdentitySource::generated);
    // Accepts a form such as 0xf39f...2266: the prefix, four lower-case hex digits, three dots and
    // four more digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0x[0-9a-f]{4}\\.\\.\\.[0-9a-f]{4}$"))
                    .match(service->addressShort())
                    .hasMatch())
        << service->addressShort().toStdString();

    // nonce (12) ‖ ciphertext of 64 hex digits ‖ tag (16)
    EXPECT_EQ(walletBytes(walletFile(WalletKeyStorage::kPrivateKeyFile)).size(), 12 + 64 + 16);
    const auto keyText = decrypt(WalletKeyStorage::kPrivateKeyFile);
    ASSERT_TRUE(keyText);
    // The key file holds hex text. The address computed from it must be the one the service shows,
    // which proves that the key written and the key in memory are the same.
    EXPECT_EQ(EthHex::encode(Secp256k1Keys::addressOf(EthHex::decode(QString::fromLatin1(*keyText)))),
              service->addressFull());
    const auto phrase = decrypt(WalletKeyStorage::kMnemonicFile);
    ASSERT_TRUE(phrase);
    // The phrase and the key are stored in separate files but must describe one identity: deriving
    // from the words of the phrase has to give exactly the stored key text.
    EXPECT_EQ(privateKeyHexFromMnemonic(QString::fromUtf8(*phrase).split(' ')), QString::fromLatin1(*keyText));
    // The identity source is compared as raw bytes, because this file is plain text and not
    // encrypted like the key and the phrase.
    EXPECT_EQ(walletBytes(walletFile(WalletKeyStorage::kIdentitySourceFile)), QByteArray("generated"));
    // No delegations are stored as an existing but empty file. The existence check is needed
    // because walletBytes() returns empty bytes for a missing file too.
    EXPECT_TRUE(QFile::exists(walletFile(WalletKeyStorage::kDelegationsFile)));
    EXPECT_TRUE(walletBytes(walletFile(WalletKeyStorage::kDelegationsFile)).isEmpty());
    // A generated identity has no linked owner, and that is stored as no file at all.
    EXPECT_FALSE(QFile::exists(walletFile(WalletKeyStorage::kLinkedOwnerFile)));
    // Nothing but the five files: no temporary file is left behind.
    EXPECT_EQ(QDir(storage->folder()).entryList(QDir::Files).size(), 4);

    const QString address = service->addressFull();
    syncWait(service->init());
    EXPECT_EQ(service->addressFull(), address);
    // A reset forgets the identity in memory only. The short address becomes a dash, the full one
    // empty, and credentials() throws, while the files stay, so the next init() finds the same
    // wallet.
    service->resetSession();
    EXPECT_EQ(service->addressShort(), QStringLiteral("—"));
    EXPECT_EQ(service->addressFull(), QString());
    EXPECT_THROW(service->credentials(), std::logic_error);
    syncWait(service->init());
    EXPECT_EQ(service->addressFull(), address);

    // This service has never seen the identity in memory, so its address and phrase can come only
    // from the files.
    auto nextRun = newService();
    syncWait(nextRun->init());
    EXPECT_EQ(nextRun->addressFull(), address);
    EXPECT_EQ(syncWait(nextRun->exportMnemonicPhrase()), QString::fromUtf8(*phrase));
}

TEST_F(WalletStorageTest, ConcurrentFirstInitsMakeOneIdentity) {
    auto recording = std::make_shared<RecordingWalletStorage>(storage);
    auto service = newService(recording);
    // All three calls are made before any is awaited, so the later ones meet an init() that may
    // still be under way. They are awaited in another order than they were started, since no
    // caller may depend on being first. The lambda has to outlive its task, because the coroutine
    // reaches its capture through it.
    auto both = [&service]() -> QCoro::Task<> {
        auto first = service->init();
        auto second = service->init();
        auto third = service->init();
        co_await std::move(second);
        co_await std::move(third);
        co_await std::move(first);
    };
    syncWait(both());
    // Three callers but one write: a second write would mean that one caller had replaced the
    // identity another had just been given.
    EXPECT_EQ(recording->keyWrites, 1);
    EXPECT_TRUE(service->hasIdentity());
    // Reads past the wrapper to make sure that the one key written is also the one the service
    // signs with.
    EXPECT_EQ(EthHex::decode(*syncWait(storage->readPrivateKeyHex())), service->credentials());
}

TEST_F(WalletStorageTest, StoredKeyWithPrefixAndLineBreaksLoads) {
    // The stored text is 0x, 40 digits, a line feed, the other 24 digits and a CR LF. The address
    // expected below is that of the bare 64 digits, so the prefix and the breaks, even the one in
    // the middle, must not count.
    syncWait(storage->writePrivateKeyHex(QStringLiteral("0x") + kWalletJunkKey.left(40) + QStringLiteral("\n") +
                                         kWalletJunkKey.mid(40) + QStringLiteral("\r\n")));
    auto service = newService();
    syncWait(service->init());
    EXPECT_EQ(service->addressFull(), QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
}

struct UnreadableCase {
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    // Breaks the stored identity in one way.
    std::function<void(WalletStorageTest&)> damage;
};

// Adds the parameter to the wallet fixture, so the plain tests above still run once and not once
// per case.
class UnreadableWalletTest : public WalletStorageTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableWalletTest, FilesAreSetAsideBeforeANewIdentityIsMade) {
    auto first = newService();
    syncWait(first->init());
    const QString oldAddress = first->addressFull();
    // Can be read before the damage because none of the cases touches the phrase file.
    const QByteArray oldPhraseFile = walletBytes(walletFile(WalletKeyStorage::kMnemonicFile));
    GetParam().damage(*this);
    // Read after the damage: the copy set aside must hold the bytes as the second service finds
    // them, damaged or not.
    const QByteArray keyFile = walletBytes(walletFile(WalletKeyStorage::kPrivateKeyFile));
    // The log buffer is shared by the whole process, and a warning left by an earlier test would
    // satisfy the check at the end.
    AppLogBuffer::instance().clear();

    auto second = newService();
    syncWait(second->init());
    ASSERT_TRUE(second->hasIdentity());
    EXPECT_NE(second->addressFull(), oldAddress);
    // The time part is kSetAsideTime, 2026-03-04 05:06:07 UTC, written without separators.
    const QString suffix = QStringLiteral(".unreadable-20260304T050607Z");
    const QString keyAside = walletFile(WalletKeyStorage::kPrivateKeyFile) + suffix;
    // Setting aside keeps the content byte for byte, so the old wallet isn't lost if its device
    // key turns up again. The phrase and the source file move along with the key file under the
    // same suffix.
    EXPECT_EQ(walletBytes(keyAside), keyFile);
    EXPECT_EQ(walletBytes(walletFile(WalletKeyStorage::kMnemonicFile) + suffix), oldPhraseFile);
    EXPECT_TRUE(QFile::exists(walletFile(WalletKeyStorage::kIdentitySourceFile) + suffix));
    bool warned = false;
    for (const AppLogEntry& e : AppLogBuffer::instance().entries())
        warned |= e.level == LogLevel::warn && e.line.contains(QLatin1String("set aside"));
    EXPECT_TRUE(warned);
}

// The first two cases leave the files whole but take away or replace the device key; the last two
// keep the device key and damage the key file. All four must end in the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableWalletTest,
    ::testing::Values(
        UnreadableCase{"device_key_lost", [](WalletStorageTest& t) { t.keyStore->remove(QStringLiteral("wallet")); }},
        UnreadableCase{"device_key_replaced",
                       [](WalletStorageTest& t) { t.keyStore->write(QStringLiteral("wallet"), QByteArray(32, 'k')); }},
        UnreadableCase{"damaged_key_file",
                       [](WalletStorageTest& t) {
                           // With a nonce of 12 bytes, byte 20 lies in the ciphertext. Flipping
                           // one bit there leaves the length right, so only the check of the tag
                           // can notice it.
                           QByteArray bytes = walletBytes(t.walletFile(WalletKeyStorage::kPrivateKeyFile));
                           bytes[20] = static_cast<char>(bytes[20] ^ 0x01);
                           putWalletBytes(t.walletFile(WalletKeyStorage::kPrivateKeyFile), bytes);
                       }},
        UnreadableCase{"key_file_of_28_bytes",
                       [](WalletStorageTest& t) {
                           // 28 bytes are just a nonce (12) and a tag (16) with no ciphertext
                           // between them, the shortest input that can still be split.
                           putWalletBytes(t.walletFile(WalletKeyStorage::kPrivateKeyFile), QByteArray(28, 'x'));
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A key store that fails is not the same as one without the key: it says nothing about the files.
// So nothing may be set aside and no new identity made, or a passing fault would cost the user the
// wallet.
TEST_F(WalletStorageTest, FailingKeyStoreLeavesTheIdentityAlone) {
    auto first = newService();
    syncWait(first->init());
    const QStringList before = QDir(storage->folder()).entryList(QDir::Files);
    const QByteArray deviceKey = *keyStore->read(QStringLiteral("wallet"));

    keyStore->setFailing(true);
    auto second = newService();
    syncWait(second->init());
    // The service finishes init() without an identity instead of throwing, so callers have to ask
    // hasIdentity() and not rely on isInitialized() alone.
    EXPECT_TRUE(second->isInitialized());
    EXPECT_FALSE(second->hasIdentity());
    EXPECT_EQ(QDir(storage->folder()).entryList(QDir::Files), before);

    keyStore->setFailing(false);
    // The device key must have survived as well; a new one written in its place would make the
    // untouched files unreadable.
    EXPECT_EQ(*keyStore->read(QStringLiteral("wallet")), deviceKey);
    // The service already counts as initialized, so the session is dropped before init() is tried
    // again.
    second->resetSession();
    syncWait(second->init());
    EXPECT_EQ(second->addressFull(), first->addressFull());
}

TEST_F(WalletStorageTest, ImportReplacesTheIdentityOrLeavesItWhole) {
    auto service = newService();
    syncWait(service->init());
    const QString generated = service->addressFull();

    EXPECT_THROW(
        {
            try {
                // The message is checked here and the exception thrown on, so that EXPECT_THROW
                // can still check its type.
                syncWait(service->importFromBackup(QStringLiteral("hello")));
            } catch (const WalletDerivationException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid backup key format"));
                throw;
            }
        },
        WalletDerivationException);
    // Refused input must leave the current identity as it was.
    EXPECT_EQ(service->addressFull(), generated);

    syncWait(service->importFromBackup(QStringLiteral("velkaris:wallet:0x") + kWalletJunkKey));
    EXPECT_EQ(service->addressFull(), QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
    EXPECT_EQ(service->identitySource(), WalletIdentitySource::imported);
    // A bare key has no phrase. The phrase of the generated identity must be gone too, or the
    // export would hand out words that belong to another key.
    EXPECT_EQ(syncWait(service->exportMnemonicPhrase()), std::nullopt);
    // The export gives the 64 digits without the 0x that the import text carried.
    EXPECT_EQ(syncWait(service->exportPrivateKeyHex()), kWalletJunkKey);

    // Neither the prefix nor the words depend on case, and the phrase comes back in lower case.
    syncWait(service->importFromBackup(QStringLiteral("VELKARIS:MNEMONIC:") + kWalletJunkPhrase.toUpper()));
    EXPECT_EQ(syncWait(service->exportMnemonicPhrase()), kWalletJunkPhrase);

    // A key write that fails keeps the old key, in memory and on disk.
    auto recording = std::make_shared<RecordingWalletStorage>(storage);
    recording->failKeyWrite = true;
    auto failing = newService(recording);
    // Loading an existing identity writes no key, so init() succeeds although key writes are set
    // to fail.
    syncWait(failing->init());
    // 63 ones and a two make 64 hex digits, a well-formed key. The import therefore gets as far as
    // the write, and the failure is that of the storage and not of the format.
    EXPECT_THROW(syncWait(failing->importFromBackup(QStringLiteral("velkaris:wallet:0x") + QString(63, '1') + "2")),
                 std::runtime_error);
    EXPECT_EQ(failing->addressFull(), QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
    // The check above covers the address in memory; dropping the session and loading again covers
    // the files.
    failing->resetSession();
    syncWait(failing->init());
    EXPECT_EQ(failing->addressFull(), QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
}

TEST_F(WalletStorageTest, WalletSignatureRestoresADerivedIdentity) {
    const QString owner = QStringLiteral("0xF39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
    // Builds the digest that an Ethereum wallet signs for a personal message: the byte 0x19, the
    // fixed text, the message length in decimal and the message. The length counts UTF-8 bytes,
    // not characters. The first byte has its own literal because the E after it would be read as
    // another hex digit of the escape.
    const auto sig = Secp256k1Keys::sign(
        Keccak256::hash(QByteArray("\x19") + "Ethereum Signed Message:\n" +
                        QByteArray::number(buildWalletDerivationMessage(owner).toUtf8().size()) +
                        buildWalletDerivationMessage(owner).toUtf8()),
        EthHex::decode(kWalletJunkKey));
    // The wire form is r (32 bytes), s (32) and one byte of 27 plus the recovery id, 65 bytes in
    // all.
    const QString signature = EthHex::encode(sig.r + sig.s + QByteArray(1, static_cast<char>(27 + sig.recoveryId)));
    auto service = newService();
    syncWait(service->init());
    // The owner is the address of kWalletJunkKey, which made the signature, so the two match. It
    // replaces the generated identity from init().
    syncWait(service->restoreFromWalletSignature(owner, signature));
    EXPECT_EQ(service->identitySource(), WalletIdentitySource::walletDerived);
    // The owner keeps the mixed case in which it was passed in.
    EXPECT_EQ(service->linkedOwnerAddress(), owner);
    const QString derived = service->addressFull();

    // The derived key is stored, so a later run needs no new signature. The source and the owner
    // are read back with it, and there is no phrase to export.
    auto nextRun = newService();
    syncWait(nextRun->init());
    EXPECT_EQ(nextRun->addressFull(), derived);
    EXPECT_EQ(nextRun->identitySource(), WalletIdentitySource::walletDerived);
    EXPECT_EQ(nextRun->linkedOwnerAddress(), owner);
    EXPECT_EQ(syncWait(nextRun->exportMnemonicPhrase()), std::nullopt);
}

TEST_F(WalletStorageTest, PhraseFileFromBeforeEncryptionIsReadAndEncrypted) {
    // putWalletBytes() creates no folders. This write goes through the storage first, so the
    // wallet folder is there when the phrase file is placed in it.
    syncWait(storage->writePrivateKeyHex(kWalletJunkKey));
    // A phrase in plain text, in upper case, with spaces before it and a line break after it.
    putWalletBytes(walletFile(WalletKeyStorage::kMnemonicFile), ("  " + kWalletJunkPhrase.toUpper() + "\n").toUtf8());
    EXPECT_EQ(syncWait(storage->readMnemonicPhrase()), kWalletJunkPhrase);
    // Reading has a side effect: the file now holds the cleaned phrase, encrypted under the device
    // key.
    EXPECT_EQ(decrypt(WalletKeyStorage::kMnemonicFile), kWalletJunkPhrase.toUtf8());

    // Only words of the list, but a BIP-39 phrase also carries a checksum, so known words alone
    // don't make it valid.
    const QByteArray invalid = "test test test test test test test test test test test test";
    putWalletBytes(walletFile(WalletKeyStorage::kMnemonicFile), invalid);
    EXPECT_EQ(syncWait(storage->readMnemonicPhrase()), std::nullopt);
    // A phrase that isn't accepted reads as absent, yet its file stays as it was, neither
    // encrypted nor deleted.
    EXPECT_EQ(walletBytes(walletFile(WalletKeyStorage::kMnemonicFile)), invalid);

    // An empty phrase removes the file, as there is nothing to keep. Writing nullopt afterwards
    // must also work when the file is already gone.
    syncWait(storage->writeMnemonicPhrase(QString()));
    EXPECT_FALSE(QFile::exists(walletFile(WalletKeyStorage::kMnemonicFile)));
    syncWait(storage->writeMnemonicPhrase(std::nullopt));

    // The linked owner is plain text. White space at both ends is dropped, and the short value
    // comes back as it is, so reading doesn't check the length.
    putWalletBytes(walletFile(WalletKeyStorage::kLinkedOwnerFile), " \t0xabc\r\n");
    EXPECT_EQ(syncWait(storage->readLinkedOwnerAddress()), QStringLiteral("0xabc"));
}

TEST(WalletDelegationsTest, RoundTripsAndSkipsMalformedEntries) {
    const QString gnosis = QStringLiteral("0x") + QString(40, 'a');
    const QString sepolia = QStringLiteral("0x") + QString(40, 'b');
    // Given in descending order on purpose: the encoded text must list chain 100 before 11155111.
    const WalletDelegations both{{11155111, sepolia}, {100, gnosis}};
    const QString encoded = encodeDelegations(both);
    EXPECT_EQ(encoded, QStringLiteral("100:") + gnosis + QStringLiteral(",11155111:") + sepolia);
    EXPECT_EQ(decodeDelegations(encoded), both);
    // No delegations encode to an empty string, and both an empty string and nullopt decode to
    // none.
    EXPECT_EQ(encodeDelegations({}), QString());
    EXPECT_TRUE(decodeDelegations(QString()).empty());
    EXPECT_TRUE(decodeDelegations(std::nullopt).empty());

    const QString upper = QStringLiteral("0x") + QString(40, 'C');
    // Each bad entry breaks one rule: 0 and -5 aren't positive, abc is no number, the address for
    // 7 has 42 characters but no 0x, the one for 8 is too short, 9 has a third part and 10 has no
    // address. Only 100 and 11155111 remain, with spaces around the parts dropped and the address
    // in lower case. A bad entry doesn't spoil its neighbours.
    const QString text = QStringLiteral("  0:") + gnosis + QStringLiteral(" , -5:") + gnosis +
                         QStringLiteral(",abc:") + gnosis + QStringLiteral(",7:") + QString(42, 'a') +
                         QStringLiteral(",8:0x1234,9:") + gnosis + QStringLiteral(":x,10") + QStringLiteral(", 100 : ") +
                         upper + QStringLiteral(" ,") + QStringLiteral("11155111:") + sepolia + QStringLiteral("  ");
    const WalletDelegations decoded = decodeDelegations(text);
    EXPECT_EQ(decoded, (WalletDelegations{{100, upper.toLower()}, {11155111, sepolia}}));
}

TEST(WalletServiceReadersTest, DelegationTargetReadsOnlyTheDesignator) {
    const QString impl = QStringLiteral("0x") + QString(40, 'd');
    EXPECT_EQ(WalletService::delegationTarget("0x"), QString());
    // The designator is ef0100 followed by an address of 40 digits. Case doesn't matter, the 0x
    // may be missing, and the result always has 0x and lower case here.
    EXPECT_EQ(WalletService::delegationTarget(("0xEF0100" + QString(40, 'D')).toStdString()), impl);
    EXPECT_EQ(WalletService::delegationTarget(("ef0100" + QString(40, 'd')).toStdString()), impl);
    // Two digits too many: the code is refused as a whole, not cut to the first 40 digits.
    EXPECT_EQ(WalletService::delegationTarget(("0xef0100" + QString(42, 'd')).toStdString()), QString());
    // A JSON value that isn't a string counts as no delegation and doesn't throw.
    EXPECT_EQ(WalletService::delegationTarget(nlohmann::ordered_json(5)), QString());
    ProofChainProfile profile;
    // Spaces, a missing 0x and upper case are evened out, so the result can be compared directly
    // with that of delegationTarget().
    profile.accountImplAddress = QStringLiteral("  ") + QString(40, 'D');
    EXPECT_EQ(WalletService::expectedImplementation(profile), impl);
}

} // namespace
} // namespace velkaris
