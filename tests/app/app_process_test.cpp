// The application as a user starts it: the real program, in processes of its
// own, on a data folder of the test's own (no secret service reachable, so
// keys go to files there).

#include "core/database/database_key_storage.h"
#include "core/database/encrypted_database.h"
#include "platform/file_key_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace velkaris;
using test::syncWait;

namespace {

// Gives each test a temporary folder of its own that stands in for the user's home. Programs
// started within one test share it, and the helpers look at the files those programs leave there.
class AppProcesses : public ::testing::Test {
protected:
    test::TempDir root;

    // Lies below the folder that start() passes as XDG_DATA_HOME, so the "data" part must stay the
    // same in both places.
    QString dataFolder() const { return root.file(QStringLiteral("data/Velkaris/Velkaris")); }

    std::unique_ptr<QProcess> start(const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* dir : {"home", "data", "config", "cache", "runtime"})
            QDir().mkpath(root.file(QString::fromLatin1(dir)));
        // The XDG rules want the runtime folder open to its owner alone, while mkpath() leaves the
        // mode to the umask.
        QFile::setPermissions(root.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), root.file(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.file(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Names a socket that does not exist, so connecting fails at once. With the variable
        // merely removed, a D-Bus library could still find the user's real bus by its default
        // lookup.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/velkaris-test-bus"));
        env.remove(QStringLiteral("DISPLAY"));
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral(VELKARIS_BINARY_DIR "/src/main/velkaris"), arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Waits until the running instance has opened its database.
    bool waitForOpenDatabase(int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            // The log file shows that SQLite has the database open in write-ahead mode. The key
            // file must also have its expected size: a missing file counts as 0 bytes, and one
            // still being written is not 92 bytes long yet.
            if (QFile::exists(dataFolder() + QStringLiteral("/velkaris.db-wal")) &&
                QFileInfo(dataFolder() + QStringLiteral("/database/key.enc")).size() == 92)
                return true;
            test::pumpEvents(50);
        }
        return false;
    }

    // A process killed by the signal itself reports CrashExit, so NormalExit with code 0 shows
    // that the program caught the signal and shut down by its own path.
    static bool endsCleanly(QProcess& p, int signal) {
        ::kill(static_cast<pid_t>(p.processId()), signal);
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Opens the database in the test's own process with the keys found in the data folder, so a
    // wrong key shows up here too. The tests call it once the program has ended.
    qint64 entriesInDatabase() {
        auto keys = std::make_shared<DesktopFileDatabaseKeyStorage>(
            std::make_shared<FileKeyStore>(dataFolder()), dataFolder());
        auto db = openEncryptedDatabase(dataFolder() + QStringLiteral("/velkaris.db"), keys);
        // The user's entries: the hidden topics entry that the first topic
        // derivation writes does not count.
        const auto rows = syncWait(db->query(QStringLiteral(
            "SELECT count(*) FROM entries WHERE id NOT IN (SELECT et.entry_id FROM entry_tags et "
            "INNER JOIN tags t ON t.id = et.tag_id WHERE t.name = 'SYSTEM_TOPICS_SYNC')")));
        return std::get<std::int64_t>(rows.at(0).values.at(0));
    }
};

} // namespace

// The second start does not wait for the first, so both meet an empty data folder at nearly the
// same time and compete to set it up.
TEST_F(AppProcesses, TwoStartsTogetherEndWithOneSetOfKeysAndADatabaseThatOpens) {
    auto a = start();
    auto b = start({QStringLiteral("--some-option")});
    // One of them hands over and ends; the other runs on.
    QElapsedTimer clock;
    clock.start();
    QProcess* running = nullptr;
    // QProcess learns of an exit while events are handled, so the loop pumps them between looks at
    // the two states.
    while (!running && clock.elapsed() < 30000) {
        if (a->state() == QProcess::NotRunning)
            running = b.get();
        else if (b->state() == QProcess::NotRunning)
            running = a.get();
        else
            test::pumpEvents(50);
    }
    // Must stop the test here, since `running` is dereferenced below.
    ASSERT_TRUE(running) << "both starts kept running";
    QProcess* handedOver = running == a.get() ? b.get() : a.get();
    EXPECT_EQ(handedOver->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(handedOver->exitCode(), 0);

    ASSERT_TRUE(waitForOpenDatabase());
    // A logout's SIGTERM ends it like closing the window: the database is
    // closed (its write-ahead log folded in) and the window's place saved.
    EXPECT_TRUE(endsCleanly(*running, SIGTERM));
    // SQLite removes this file when the last connection closes properly, so finding it would mean
    // the database was not closed.
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/velkaris.db-wal")));
    QFile prefs(dataFolder() + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prefs.readAll().contains("desktop_window_width"));

    // Counts the key in both folders it may lie in. A second one left by the start that handed
    // over would make the sum 2.
    const QStringList deviceKeys = QDir(dataFolder()).entryList({QStringLiteral("device.key")}, QDir::Files) +
                                   QDir(dataFolder() + QStringLiteral("/database"))
                                       .entryList({QStringLiteral("device.key")}, QDir::Files);
    EXPECT_EQ(deviceKeys.size(), 1);
    EXPECT_EQ(entriesInDatabase(), 0);
}

// Runs the same check once per signal; SIGTERM is covered by the test above.
class QuitSignals : public AppProcesses, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignals, EndTheRunAsClosingTheWindowDoes) {
    auto app = start();
    ASSERT_TRUE(waitForOpenDatabase());
    EXPECT_TRUE(endsCleanly(*app, GetParam()));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/velkaris.db-wal")));
    // The next start opens the same database under the same key.
    EXPECT_EQ(entriesInDatabase(), 0);
}

// The name function knows two signals: whatever is not SIGINT becomes "HangUp". A third signal
// needs a branch of its own, as GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignals, ::testing::Values(SIGINT, SIGHUP), [](const auto& info) {
    return std::string(info.param == SIGINT ? "Interrupt" : "HangUp");
});
