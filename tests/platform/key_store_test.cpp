#include "core/debug/app_log_buffer.h"
#include "platform/file_key_store.h"
#include "platform/in_memory_key_store.h"
#include "platform/keychain_key_store.h"
#include "platform/platform_key_store.h"
#include "support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// A secret service that is either absent (every call says so) or answers
// from memory.
class FakeSecretService : public KeyStore {
public:
    explicit FakeSecretService(bool available) : m_available(available) {}
    std::optional<QByteArray> read(const QString& p) override { return check(), m_items.read(p); }
    void write(const QString& p, const QByteArray& s) override { check(), m_items.write(p, s); }
    void remove(const QString& p) override { check(), m_items.remove(p); }
    int calls = 0;

private:
    void check() {
        ++calls;
        if (!m_available)
            throw SecretServiceUnavailable("org.freedesktop.secrets was not provided");
    }
    bool m_available;
    InMemoryKeyStore m_items;
};

int keyStoreWarnings() {
    int n = 0;
    for (const auto& e : AppLogBuffer::instance().entries()) {
        if (e.line.startsWith(QStringLiteral("[KeyStore] WRN")))
            ++n;
    }
    return n;
}

QFile::Permissions ownerOnly(bool folder) {
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (folder)
        p |= QFile::ExeOwner | QFile::ExeUser;
    return p;
}

} // namespace

TEST(FileKeyStore, KeepsEachPurposeInAnOwnerOnlyFile) {
    test::TempDir dir;
    FileKeyStore store(dir.path());
    EXPECT_FALSE(store.read(QStringLiteral("database")).has_value());

    const QByteArray key(32, '\x7f');
    store.write(QStringLiteral("database"), key);
    EXPECT_EQ(store.read(QStringLiteral("database")), key);
    EXPECT_FALSE(store.read(QStringLiteral("private_pin")).has_value());

    const QString file = dir.file(QStringLiteral("database/device.key"));
    EXPECT_EQ(QFileInfo(file).permissions(), ownerOnly(false));
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("database"))).permissions(), ownerOnly(true));

    store.remove(QStringLiteral("database"));
    EXPECT_FALSE(QFile::exists(file));
    store.remove(QStringLiteral("database")); // removing nothing is fine
}

TEST(FileKeyStore, RefusesPurposesThatAreNotPlainFolderNames) {
    test::TempDir dir;
    FileKeyStore store(dir.path());
    for (const char* bad : {"", "../database", "a/b", "Database", "db.key"}) {
        EXPECT_THROW(store.write(QString::fromLatin1(bad), QByteArray(32, 'k')), std::invalid_argument)
            << bad;
    }
}

TEST(PlatformKeyStore, FallsBackToFilesWithOneWarningWhenNoSecretServiceAnswers) {
    test::TempDir dir;
    auto service = std::make_shared<FakeSecretService>(false);
    PlatformKeyStore store(dir.path(), service);
    const int before = keyStoreWarnings();

    store.write(QStringLiteral("database"), QByteArray(32, 'a'));
    store.write(QStringLiteral("private_pin"), QByteArray(32, 'b'));
    EXPECT_EQ(store.read(QStringLiteral("database")), QByteArray(32, 'a'));
    EXPECT_TRUE(store.usesFileFallback());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("private_pin/device.key"))));
    EXPECT_EQ(service->calls, 1); // asked once, then never again
    EXPECT_EQ(keyStoreWarnings() - before, 1);
}

TEST(PlatformKeyStore, UsesTheSecretServiceWhileItAnswers) {
    test::TempDir dir;
    auto service = std::make_shared<FakeSecretService>(true);
    PlatformKeyStore store(dir.path(), service);
    store.write(QStringLiteral("database"), QByteArray(32, 'a'));
    EXPECT_EQ(store.read(QStringLiteral("database")), QByteArray(32, 'a'));
    EXPECT_FALSE(store.usesFileFallback());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("database/device.key"))));
}
