/*
 * Kills a writer process again and again and checks that the store it leaves behind still opens
 * with nothing missing. The test binary plays both parts: the parent tests hand their own
 * executable path to the round helpers, and CrashWriter picks its job from environment variables.
 * Parent and child share a directory and an ack file, from which the parent learns how far the
 * child got.
 */
#include "crash/crash_rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velkaris;
using namespace velkaris::crash;

// The child of the tests below; skipped when run on its own.
TEST(CrashWriter, WritesUntilKilled) {
    const QString root = qEnvironmentVariable(kWriterDirEnv);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the writer child of the crash tests";
    CrashStore store(root);
    if (qEnvironmentVariable(kWriterModeEnv) == QLatin1String("open")) {
        auto db = store.container().read(databaseProvider);
        // The count itself is dropped. Waiting for it puts the ack after the database has opened
        // and answered, which is the moment the parent times.
        test::syncWait(db->query(QStringLiteral("SELECT count(*) FROM entries")), std::chrono::minutes(5));
        AckFile(store.ackPath()).add(QStringLiteral("opened"));
        for (;;)
            test::pumpEvents(1000);
    }
    test::syncWait(writeUntilKilled(store, qEnvironmentVariableIntValue(kWriterRoundEnv)),
                   std::chrono::hours(24));
}

TEST(CrashRounds, AHundredKillsLoseNoEntryWhoseSaveHadReturned) {
    // Fewer rounds where every write runs many times slower (the sanitizer run).
    const int rounds = qEnvironmentVariableIsSet("VELKARIS_CRASH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("VELKARIS_CRASH_ROUNDS"))
                           : 100;
    // One directory serves all rounds, so each round starts on whatever the previous kill left.
    test::TempDir dir;
    const QString executable = QCoreApplication::applicationFilePath();
    qint64 acknowledged = 0;
    for (int round = 0; round < rounds; ++round) {
        const RoundCheck check = runWriteRound(executable, dir.path(), round);
        ASSERT_TRUE(check.opened) << "round " << round << ": " << check.failure.toStdString();
        ASSERT_EQ(check.lost, 0) << "round " << round;
        acknowledged = check.acknowledged;
    }
    EXPECT_GT(acknowledged, rounds) << "the writer hardly wrote: the rounds proved little";
    RecordProperty("acknowledged", int(acknowledged));
}

TEST(CrashRounds, AKillDuringTheFirstStartEncryptionLosesNoRow) {
    const QString executable = QCoreApplication::applicationFilePath();
    constexpr int rows = 3000;
    test::TempDir source;
    const QString legacy = source.file(QStringLiteral("legacy.db"));
    writeLegacyPlaintextDatabase(legacy, rows);

    // How long a start takes to finish the encryption, to spread the kills over it.
    qint64 span = 0;
    // Recorded but not asserted, since it depends on chance whether a kill lands before the
    // encryption is done.
    int interrupted = 0;
    for (int round = 0; round < 16; ++round) {
        test::TempDir dir;
        CrashStore layout(dir.path());
        QDir().mkpath(layout.dirs().documents());
        ASSERT_TRUE(QFile::copy(legacy, layout.databasePath()));
        QElapsedTimer clock;
        clock.start();
        auto child = startWriter(executable, dir.path(), QStringLiteral("open"), round);
        // Round 0 runs until the ack file has content, for at most 30 s, and so measures the span.
        // Later rounds sleep a random time from 0 up to just below it; the lower limit of 1 keeps
        // the random range from being empty.
        if (round == 0) {
            while (QFileInfo(layout.ackPath()).size() == 0 && clock.elapsed() < 30000)
                QThread::msleep(1);
            span = clock.elapsed();
        } else {
            QThread::msleep(QRandomGenerator::global()->bounded(qint64(0), std::max<qint64>(span, 1)));
        }
        killHard(*child);
        // Has to be read before checkAfterKill, because opening the store can finish the
        // encryption.
        interrupted += looksLikePlaintextDatabase(layout.databasePath()) ? 1 : 0;

        const RoundCheck check = checkAfterKill(dir.path());
        ASSERT_TRUE(check.opened) << "round " << round << ": " << check.failure.toStdString();
        CrashStore next(dir.path());
        auto db = next.container().read(databaseProvider);
        const auto count = test::syncWait(db->query(QStringLiteral("SELECT count(*) FROM entries")));
        EXPECT_EQ(std::get<std::int64_t>(count.at(0).values.at(0)), rows) << "round " << round;
        test::syncWait(db->close());
        EXPECT_FALSE(looksLikePlaintextDatabase(layout.databasePath())) << "round " << round;
        EXPECT_FALSE(QFile::exists(DatabaseEncryptionMigration::workingPath(layout.databasePath())));
    }
    RecordProperty("interrupted_before_encryption", interrupted);
}
