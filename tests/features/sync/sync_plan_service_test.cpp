// Plans between devices sharing a folder.

#include "shared/private_entry/private_entry_labels.h"
#include "features/sync/data/sync_plan_labels.h"
#include "sync_device_fixture.h"

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Plans here run over the shared folder without a Drive folder; the test that needs Drive calls
// build() itself.
class SyncPlanServiceTest : public SyncGroupTest {
protected:
    // Waits for the whole plan, so the callback has done its work when this returns. With a null
    // reports pointer the progress is dropped.
    SyncPlan plan(SyncTestDevice& d, std::vector<CloudSyncProgress>* reports = nullptr) {
        SyncPlanService::ProgressCallback cb = [reports](const CloudSyncProgress& p) {
            if (reports)
                reports->push_back(p);
        };
        return syncWait(d.plans->build(folder(), std::nullopt, false, cb, d.instanceKey(), kSyncPassword));
    }
};

TEST_F(SyncPlanServiceTest, ADeviceAloneHasAnIdlePlan) {
    SyncTestDevice& a = device("a");
    a.add("Only here");
    std::vector<CloudSyncProgress> reports;
    const SyncPlan p = plan(a, &reports);
    EXPECT_EQ(p.peerCount, 0);
    EXPECT_TRUE(p.pullFingerprints.isEmpty());
    EXPECT_EQ(p.pushFingerprints.size(), 1); // listed, but never pushed without a peer
    EXPECT_FALSE(p.shouldPush());
    EXPECT_TRUE(p.isIdle());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().planReady);
    EXPECT_TRUE(reports.back().planIndexOnly);
    // The report counts what would really be pushed: 0, although the plan lists one fingerprint.
    EXPECT_EQ(reports.back().planPush, 0);
}

TEST_F(SyncPlanServiceTest, PullsWhatAPeerHoldsAndPushesSmallestFirstInReportOrder) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    // The long note goes in first, so a plan that merely kept the order of insertion would fail
    // the label checks below.
    a.add(QString(500, 'x'), {}, QStringLiteral("Long one"));
    a.add("short", {}, QStringLiteral("Short one"));
    b.add("From B", {}, QStringLiteral("Remote"));
    // A plan reads a peer's index and not its library, so b has to publish before a plans.
    syncWait(b.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));

    std::vector<CloudSyncProgress> reports;
    const SyncPlan p = plan(a, &reports);
    EXPECT_EQ(p.peerCount, 1);
    EXPECT_EQ(p.needPullCount(), 1);
    ASSERT_EQ(p.pushEntries.size(), 2u);
    EXPECT_EQ(p.pushEntries[0].label, "Short one");
    EXPECT_EQ(p.pushEntries[1].label, "Long one");
    ASSERT_EQ(p.pullEntries.size(), 1u);
    // The title "Remote" is not known to a, so the entry is labelled with the first eight
    // characters of its fingerprint and an ellipsis.
    EXPECT_FALSE(p.pullEntries[0].hasLocalLabel);
    EXPECT_EQ(p.pullEntries[0].label, p.pullEntries[0].fingerprint.left(8) + QStringLiteral("\u2026"));

    // planning, planning 0 of 1, the index about to be read, planned.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].overallPercent(), 4);
    EXPECT_EQ(reports[1].peerIndexTotal, 1);
    EXPECT_EQ(reports[1].peerIndicesLoaded, 0);
    // Sent when the index is about to be read, yet it already counts that index: 0 of 1 before, 1
    // of 1 here.
    EXPECT_EQ(reports[2].peerIndicesLoaded, 1);
    EXPECT_TRUE(reports[3].planReady);
    EXPECT_EQ(reports[3].planPull, 1);
    EXPECT_EQ(reports[3].planPush, 2);
    EXPECT_EQ(reports[3].planPushEntries, p.pushEntries);
}

TEST_F(SyncPlanServiceTest, AbsorbedAndPublishedAreLeftOutAndRepublishedAtMostOnce) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    a.add("Mine");
    b.add("Theirs");
    syncWait(b.index->publishIndex(folder(), std::nullopt, false, kSyncPassword));
    SyncPlan first = plan(a);
    ASSERT_EQ(first.needPullCount(), 1);
    ASSERT_EQ(first.pushFingerprints.size(), 1);

    // Both marks are written straight into the state, with no sync run. So the folder holds no
    // delta file of a that could vouch for the published fingerprint, which is what the next plan
    // reacts to.
    syncWait(a.state->absorbFingerprints({first.pullFingerprints.toList().first()}));
    syncWait(a.state->markFingerprintsPublished({first.pushFingerprints.first()}));
    // No own delta file lists the published fingerprint: offered once more...
    const SyncPlan second = plan(a);
    EXPECT_EQ(second.needPullCount(), 0);
    EXPECT_EQ(second.pushFingerprints, first.pushFingerprints);
    // ...and never again by this service.
    const SyncPlan third = plan(a);
    EXPECT_TRUE(third.pushFingerprints.isEmpty());
    EXPECT_TRUE(third.isIdle());
}

// The plan reads the library and the peer indexes side by side. When the
// library read fails first, the plan must not end while the index loading
// it started still runs: that loading reports back into the plan.
TEST_F(SyncPlanServiceTest, AFailedLibraryReadEndsThePlanOnlyAfterThePeerIndexes) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    b.add("From B");
    syncWait(b.index->publishIndex(std::nullopt, QStringLiteral("drive-folder"), false, kSyncPassword));
    const QString key = a.instanceKey();
    // Makes the library read of a throw. The database of b is not touched, and its index is
    // already published.
    syncWait(a.worker->execute(QStringLiteral("DROP TABLE attachments")));
    // Holds the index listing until stallRelease completes, so the library read is certain to fail
    // first.
    m_drive->stallIndexListing = true;

    std::vector<CloudSyncProgress> reports;
    SyncPlanService::ProgressCallback cb = [&reports](const CloudSyncProgress& p) { reports.push_back(p); };
    bool finished = false;
    bool failed = false;
    // The coroutine uses its captures through this closure object, so the closure has to be a
    // named variable that outlives the task. The catch turns the expected error into a flag, and
    // finished is set whether the build fails or not.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await a.plans->build(std::nullopt, QStringLiteral("drive-folder"), false, cb, key, kSyncPassword);
        } catch (const std::exception&) {
            failed = true;
        }
        finished = true;
    };
    // A QCoro task starts running at the call, so both reads are under way before any event is
    // pumped.
    auto task = run();
    // Gives the failed read time to reach the plan; a plan that did not wait for its index loading
    // would have finished by now.
    pumpEvents(100);
    EXPECT_FALSE(finished) << "the plan ended while its index loading still ran";
    // Counted while the listing is still held, so a report sent by the resumed loading would raise
    // the number.
    const std::size_t reported = reports.size();
    // Has to come before the wait below, which would otherwise never return.
    m_drive->stallRelease.complete();
    syncWait(std::move(task));
    EXPECT_TRUE(failed);
    EXPECT_EQ(reports.size(), reported); // nothing reported after the failure
}

TEST(SyncPlanLabelsTest, LabelsOfRows) {
    const auto row = [](std::optional<QString> title, QString content, QStringList tags = {}) {
        EntryWithTags r;
        r.entry.id = 42;
        r.entry.title = std::move(title);
        r.entry.content = std::move(content);
        r.tags = std::move(tags);
        return r;
    };
    struct Case {
        const char* name;
        EntryWithTags row;
        QString expected;
    };
    // The row helper gives each row id 42, hence "Entry 42" when neither title nor content has
    // visible text. The limit is 48 characters: 60 become 48 and an ellipsis, while exactly 48
    // stay whole. For both spellings of the private tag the label must show neither title nor
    // content.
    const std::vector<Case> cases{
        {"title", row(QStringLiteral("  Title  "), "body"), "Title"},
        {"first line", row(std::nullopt, "\n  First line  \r\nsecond"), "First line"},
        {"blank title", row(QStringLiteral("   "), "Body"), "Body"},
        {"nothing", row(std::nullopt, "  "), "Entry 42"},
        {"cut", row(QString(60, 'a'), ""), QString(48, 'a') + QStringLiteral("\u2026")},
        {"exactly 48", row(QString(48, 'b'), ""), QString(48, 'b')},
        {"private", row(QStringLiteral("Diary"), "secret", {"PRIVATE"}),
         PrivateEntryLabels::privateEntryText()},
        {"privat", row(std::nullopt, "geheim", {"PRIVAT"}), PrivateEntryLabels::privateEntryText()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncPlanLabels::displayLabel(c.row), c.expected) << c.name;
    EXPECT_EQ(SyncPlanLabels::fallbackLabel(QString(64, 'f')), QString(8, 'f') + QStringLiteral("\u2026"));
    // Ten characters stay whole although a longer fingerprint is cut to eight.
    EXPECT_EQ(SyncPlanLabels::fallbackLabel("0123456789"), "0123456789");
}

} // namespace
