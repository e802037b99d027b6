/*
 * Runs InstanceLock through its three situations: competing for one data folder, handing a later
 * start's arguments to the holder, and meeting a holder that stays silent. The lock lasts as long
 * as the object that acquire() returns, so the tests keep or reset that pointer to decide who
 * holds the folder. A hand-over needs a holder that has called listen() and whose event loop is
 * running.
 */
#include "app/instance_lock.h"
#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Runs a blocking hand-over beside the event loop the holder answers on.
bool handOverWhilePumping(const QString& folder, const QStringList& arguments,
                          std::chrono::milliseconds timeout) {
    // handOver() blocks its thread while the holder answers on this one, so it runs on a pool
    // thread. Called directly here, it would keep the holder from answering.
    auto done = QtConcurrent::run(
        [folder, arguments, timeout] { return InstanceLock::handOver(folder, arguments, timeout); });
    while (!done.isFinished())
        test::pumpEvents(5);
    return done.result();
}

} // namespace

TEST(InstanceLock, OneHolderPerDataFolderUntilItLetsGo) {
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("data"));
    auto first = InstanceLock::acquire(folder);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::acquire(folder)) << "a second holder at the same time";
    test::TempDir other;
    EXPECT_TRUE(InstanceLock::acquire(other.path())) << "another data folder is another instance";
    first.reset();
    // The file stays behind, as after a crash; it is simply taken over.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/velkaris.lock")));
    EXPECT_TRUE(InstanceLock::acquire(folder));
}

TEST(InstanceLock, ALaterStartHandsItsArgumentsToTheHolder) {
    test::TempDir dir;
    auto holder = InstanceLock::acquire(dir.path());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->listen());
    QSignalSpy received(holder.get(), &InstanceLock::argumentsReceived);

    const QStringList arguments{QStringLiteral("/tmp/shared file.pdf"), QStringLiteral("ümlaut")};
    EXPECT_TRUE(handOverWhilePumping(dir.path(), arguments, std::chrono::seconds(5)));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
    // An empty argument list is still a hand-over: the call succeeds and the signal fires a second
    // time.
    EXPECT_TRUE(handOverWhilePumping(dir.path(), {}, std::chrono::seconds(5)));
    EXPECT_EQ(received.count(), 2);
}

TEST(InstanceLock, AHolderThatDoesNotAnswerLeavesTheLaterStartEmptyHanded) {
    test::TempDir dir;
    auto holder = InstanceLock::acquire(dir.path());
    ASSERT_TRUE(holder); // holds the lock but never listens
    QElapsedTimer clock;
    clock.start();
    // With nobody listening there is nothing to pump for, so the call may block this thread. The
    // bound of 3000 ms is ten times the timeout, which tolerates a slow machine but not an endless
    // wait.
    EXPECT_FALSE(InstanceLock::handOver(dir.path(), {QStringLiteral("x")}, std::chrono::milliseconds(300)));
    EXPECT_LT(clock.elapsed(), 3000);
}
