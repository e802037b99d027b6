/*
 * Checks where a device key ends up: in a secret service while one answers, in owner-only files
 * once none does. FakeSecretService replaces a whole store and shows how PlatformKeyStore switches
 * to files. ScriptedSecretService sits one layer lower, beneath KeychainKeyStore, and shows which
 * errors are tried again and which exception they end in. The last test joins both layers: a
 * failure other than SecretServiceUnavailable reaches the caller, and the service stays in use.
 */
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
    // The comma runs check() first, so a call is counted even when it throws, and an absent
    // service never touches the items.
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

// The log buffer is shared by the whole process and may hold lines of earlier tests, so callers
// compare the counts before and after rather than expect a total.
int keyStoreWarnings() {
    int n = 0;
    for (const auto& e : AppLogBuffer::instance().entries()) {
        if (e.line.startsWith(QStringLiteral("[KeyStore] WRN")))
            ++n;
    }
    return n;
}

// Qt reports the owner's rights and the current user's rights as separate flags, and both are set
// for a file one owns. The comparison is for equality, so a right for group or others would fail
// it too. A folder also needs the execute right to be entered.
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
    // One case for each kind of refusal: empty, a step to the parent folder, a nested path, a
    // capital letter and a dot.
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

    // This first write meets the absent service and causes the switch; the second write and the
    // read then go straight to files, which keeps the service's count at 1.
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

namespace {

// A secret service that gives scripted answers, one per call (the last one
// again once the script is used up).
class ScriptedSecretService : public SecretServiceClient {
public:
    // The script needs at least one entry: with none, the first call's at() throws.
    ScriptedSecretService(std::vector<Error> script, bool reachable)
        : m_script(std::move(script)), m_reachable(reachable) {}
    Answer call(Call, const QString&, const QByteArray&) override {
        // With the script {other, none}, call 0 gets other, call 1 gets none, and so does each
        // later call.
        const Error e = m_script.at(std::min<size_t>(calls, m_script.size() - 1));
        ++calls;
        return Answer{e, QStringLiteral("scripted"), e == Error::none ? QByteArray(32, 'k') : QByteArray()};
    }
    // Tells a service that is there but failing from one that nobody provides; both may answer
    // with Error::other.
    bool serviceReachable() override { return m_reachable; }
    size_t calls = 0;

private:
    std::vector<Error> m_script;
    bool m_reachable;
};

using Error = SecretServiceClient::Error;

enum class Outcome { value, nothing, unavailable, failure };

struct AnswerCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<Error> script;
    bool reachable;
    Outcome outcome;
    // How often the client must have been asked, which shows whether the error was tried again.
    size_t calls;
};

class SecretServiceAnswers : public ::testing::TestWithParam<AnswerCase> {};

} // namespace

TEST_P(SecretServiceAnswers, OnlyAMissingServiceCountsAsNoSecretService) {
    const AnswerCase& c = GetParam();
    auto service = std::make_shared<ScriptedSecretService>(c.script, c.reachable);
    // Three calls at most, as LastingError shows, with a wait of a millisecond so that the retries
    // cost no time.
    KeychainKeyStore store(service, KeychainKeyStore::Retry{3, std::chrono::milliseconds(1)});
    Outcome got = Outcome::value;
    // The missing service is caught ahead of the general exception, so that it can't be counted as
    // an ordinary failure.
    try {
        got = store.read(QStringLiteral("database")) ? Outcome::value : Outcome::nothing;
    } catch (const SecretServiceUnavailable&) {
        got = Outcome::unavailable;
    } catch (const KeyStoreException&) {
        got = Outcome::failure;
    }
    EXPECT_EQ(got, c.outcome);
    EXPECT_EQ(service->calls, c.calls);
}

// Error::other ends after one call as unavailable when the service can't be reached, but is tried
// three times and ends as a failure when it can. A denied prompt is tried again as well, and
// DeniedThenFine stops at its second answer. A time-out is not repeated: one call, then failure.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SecretServiceAnswers,
    ::testing::Values(AnswerCase{"Found", {Error::none}, true, Outcome::value, 1},
                      AnswerCase{"NoItem", {Error::entryNotFound}, true, Outcome::nothing, 1},
                      AnswerCase{"NoBackend", {Error::noBackend}, true, Outcome::unavailable, 1},
                      AnswerCase{"NotImplemented", {Error::notImplemented}, true, Outcome::unavailable, 1},
                      AnswerCase{"NobodyOwnsTheName", {Error::other}, false, Outcome::unavailable, 1},
                      AnswerCase{"PassingError", {Error::other, Error::none}, true, Outcome::value, 2},
                      AnswerCase{"LastingError", {Error::other}, true, Outcome::failure, 3},
                      AnswerCase{"DismissedPrompt", {Error::accessDenied}, true, Outcome::failure, 3},
                      AnswerCase{"DeniedThenFine", {Error::accessDenied, Error::entryNotFound}, true,
                                 Outcome::nothing, 2},
                      AnswerCase{"TimedOut", {Error::timedOut}, true, Outcome::failure, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformKeyStore, APassingErrorNeverSwitchesToKeyFiles) {
    test::TempDir dir;
    // The three errors use up all the tries of the first read; the fourth answer is left for the
    // second read.
    auto service =
        std::make_shared<ScriptedSecretService>(std::vector<Error>{Error::other, Error::other, Error::other,
                                                                   Error::none},
                                                true);
    PlatformKeyStore store(
        dir.path(), std::make_shared<KeychainKeyStore>(service, KeychainKeyStore::Retry{3, std::chrono::milliseconds(1)}));
    EXPECT_THROW(store.read(QStringLiteral("database")), KeyStoreException);
    // A switch to files here would leave the application with a different key from the one the
    // service still holds.
    EXPECT_FALSE(store.usesFileFallback());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("database/device.key"))));
    // Once the service answers again, its key is the one in use.
    EXPECT_EQ(store.read(QStringLiteral("database")), QByteArray(32, 'k'));
}
