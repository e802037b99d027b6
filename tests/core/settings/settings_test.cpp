/*
 * Tests when a periodic task counts as due and how a file of typed preferences behaves when it is
 * reopened, cut short, written in bursts or damaged. The due cases run through one parameterised
 * test against a fixed present moment. The store tests work in a temporary directory and mostly
 * open the same path a second time, so that they check what reached the file and not what the
 * first store still holds in memory.
 */
#include "core/settings/periodic_interval.h"
#include "core/settings/preference_store.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <sys/resource.h>

using namespace velkaris;

namespace {

// One hour in microseconds: 3600 seconds times 1,000,000.
constexpr std::int64_t kHour = 3'600'000'000LL;

// No value in agoMicros means the task has never run; a negative one puts the last run in the
// future.
struct DueCase {
    PeriodicInterval interval;
    std::optional<std::int64_t> agoMicros;
    bool due;
};

class PeriodicIntervalDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(PeriodicIntervalDue, CountsAFullPeriodAsDue) {
    const Instant now = Instant::fromSeconds(1709424000); // 3 March 2024
    std::optional<Instant> last;
    // Subtracting the age gives the time of the last run, so an age of -kHour ends up one hour
    // after now.
    if (GetParam().agoMicros) last = now.plusMicros(-*GetParam().agoMicros);
    EXPECT_EQ(PeriodicIntervalCodec::isDue(GetParam().interval, last, now), GetParam().due);
}

// The first two cases pin the boundary: one microsecond short of an hour is not due, the full hour
// is. Going back 29 days from 3 March 2024 gives 3 February, a whole calendar month, yet that is
// not due, so a month is measured as a length of time and not by the calendar date. A task that
// never ran is due unless its interval is none, and a last run in the future is not due.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodicIntervalDue,
    ::testing::Values(DueCase{PeriodicInterval::hours1, kHour - 1, false}, DueCase{PeriodicInterval::hours1, kHour, true},
                      DueCase{PeriodicInterval::months1, 31 * 24 * kHour, true},
                      DueCase{PeriodicInterval::months1, 29 * 24 * kHour, false},
                      DueCase{PeriodicInterval::days1, std::nullopt, true},
                      DueCase{PeriodicInterval::none, std::nullopt, false},
                      DueCase{PeriodicInterval::days1, -kHour, false}));

TEST(PeriodicIntervalCodec, StoredNamesRoundTripAndOthersReadAsNone) {
    for (auto v : {PeriodicInterval::none, PeriodicInterval::hours1, PeriodicInterval::days1, PeriodicInterval::months1}) {
        EXPECT_EQ(PeriodicIntervalCodec::fromStored(PeriodicIntervalCodec::storedName(v)), v);
    }
    // Text that is no stored name, or no text at all, reads as none instead of failing.
    EXPECT_EQ(PeriodicIntervalCodec::fromStored(QStringLiteral("1H")), PeriodicInterval::none);
    EXPECT_EQ(PeriodicIntervalCodec::fromStored(std::nullopt), PeriodicInterval::none);
}

TEST(PreferenceStore, ValuesSurviveReopenWithTheirTypes) {
    velkaris::test::TempDir dir;
    const QString path = dir.file("prefs/preferences.json");
    {
        // This store goes out of scope before the path is opened again below, so the later checks
        // depend on the file.
        auto store = PreferenceStore::open(path);
        EXPECT_TRUE(store->setBool("b", true));
        EXPECT_TRUE(store->setInt("i", 42));
        EXPECT_TRUE(store->setDouble("d", 1.0));
        EXPECT_TRUE(store->setString("s", QStringLiteral("Grüße")));
        EXPECT_TRUE(store->setStringList("l", {"a", "b"}));
        EXPECT_TRUE(store->setString("gone", "x"));
        EXPECT_TRUE(store->remove("gone"));
    }
    auto store = PreferenceStore::open(path);
    EXPECT_EQ(store->getBool("b"), true);
    EXPECT_EQ(store->getInt("i"), 42);
    EXPECT_EQ(store->getDouble("d"), 1.0);
    EXPECT_EQ(store->getString("s"), QStringLiteral("Grüße"));
    EXPECT_EQ(store->getStringList("l"), (QStringList{"a", "b"}));
    EXPECT_FALSE(store->contains("gone"));
    // A double stored as 1.0 stays a double, not an int.
    EXPECT_THROW(store->getInt("d"), PreferenceTypeError);
    // The plain getters throw when the stored type differs, while the variants with a fallback
    // return the fallback, both for a wrong type and for a missing key.
    EXPECT_THROW(store->getString("i"), PreferenceTypeError);
    EXPECT_EQ(store->stringOr("i", "fallback"), "fallback");
    EXPECT_EQ(store->intOr("missing", 5), 5);
}

TEST(PreferenceStore, AWriteCutShortKeepsThePreviousFile) {
    velkaris::test::TempDir dir;
    const QString path = dir.file("preferences.json");
    auto store = PreferenceStore::open(path);
    ASSERT_TRUE(store->setString("k", "v1"));
    // Let the kernel refuse to write past 64 bytes, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal
    // would end the test process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowering just the soft limit keeps the hard one in place, so the old value can be restored
    // without special rights.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = store->setString("k", QString(1000, QLatin1Char('x')));
    // The limit applies to the whole process, so it is lifted before the checks, which may write
    // output or files of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    // A fresh store still reads v1, so the failed write of 1000 characters did not damage the file
    // already there.
    EXPECT_EQ(PreferenceStore::open(path)->getString("k"), "v1");
}

TEST(PreferenceStore, ABurstOfChangesIsOneFileWriteInTheBackground) {
    velkaris::test::TempDir dir;
    const QString path = dir.file("preferences.json");
    auto store = PreferenceStore::open(path);
    ASSERT_TRUE(store->setString("kept", "yes"));
    const int before = store->fileWrites();
    {
        const PreferenceStore::Burst burst(*store);
        {
            const PreferenceStore::Burst inner(*store); // bursts nest: the outer one writes
            EXPECT_TRUE(store->setDouble("desktop_window_width", 1000));
            EXPECT_TRUE(store->setDouble("desktop_window_height", 700));
        }
        // The inner burst has ended by now, but the outer one is still open, so the count must not
        // have moved.
        EXPECT_EQ(store->fileWrites(), before);
        EXPECT_TRUE(store->setDouble("desktop_window_x", 50));
        EXPECT_TRUE(store->setDouble("desktop_window_y", 60));
        EXPECT_TRUE(store->remove("kept"));
        // Reads see the new values at once.
        EXPECT_EQ(store->getDouble("desktop_window_x"), 50);
    }
    // The count and the file are compared after a flush, so that a write still pending is not
    // missed.
    store->flush();
    // Four doubles and one removal, five changes in total, add exactly one write.
    EXPECT_EQ(store->fileWrites(), before + 1);
    auto reopened = PreferenceStore::open(path);
    EXPECT_EQ(reopened->getDouble("desktop_window_width"), 1000);
    EXPECT_EQ(reopened->getDouble("desktop_window_y"), 60);
    EXPECT_FALSE(reopened->contains("kept"));

    // A plain write after a burst still lands last, with everything.
    { const PreferenceStore::Burst burst(*store); store->setInt("a", 1); }
    // This write follows the burst without a flush in between. If the burst's older state landed
    // after it, b would be missing from the file.
    ASSERT_TRUE(store->setInt("b", 2));
    store->flush();
    auto last = PreferenceStore::open(path);
    EXPECT_EQ(last->getInt("a"), 1);
    EXPECT_EQ(last->getInt("b"), 2);
    // A burst that changed nothing writes nothing.
    const int settled = store->fileWrites();
    { const PreferenceStore::Burst idle(*store); }
    store->flush();
    EXPECT_EQ(store->fileWrites(), settled);
}

TEST(PreferenceStore, DamagedFileStartsEmptyAndIsKeptAside) {
    velkaris::test::TempDir dir;
    const QString path = dir.file("preferences.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON breaks off in the middle of the word true, so it can't be parsed.
    f.write("{\"k\": tru");
    f.close();
    auto store = PreferenceStore::open(path);
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(QFile::exists(path + ".corrupt"));
}

} // namespace
