// The duplicate review dialog: what it selects at first, which entry it
// keeps, and the merge the maintenance action runs under the task lock.

#include "features/home/home_data_fixture.h"

#include "core/tasks/background_task_lock.h"
#include "core/tasks/completion_signal.h"
#include "features/settings/presentation/maintenance_actions.h"
#include "features/sync/presentation/duplicate_review_dialog.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"

#include <QPushButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Both times count from one fixed base, so updatedSeconds alone decides which entry is newer:
// preview(3, 50) was changed 30 seconds after preview(4, 20). Title and UUID stay unset unless a
// test passes them.
DuplicateEntryPreview preview(std::int64_t id, std::int64_t updatedSeconds, std::optional<QString> title = {},
                              std::optional<QString> uuid = {}) {
    DuplicateEntryPreview p;
    p.id = id;
    p.title = std::move(title);
    p.uuid = std::move(uuid);
    p.contentPreview = QStringLiteral("text %1").arg(id);
    p.createdAt = Instant::fromSeconds(1'770'000'000);
    p.updatedAt = Instant::fromSeconds(1'770'000'000 + updatedSeconds);
    return p;
}

DuplicateCandidateGroup group(const QString& id, DuplicateMatchKind kind, std::vector<DuplicateEntryPreview> entries) {
    DuplicateCandidateGroup g;
    g.id = id;
    g.kind = kind;
    g.entries = std::move(entries);
    return g;
}

// The signal is taken by value because a coroutine keeps its parameters in its own frame, while
// the captures of a lambda coroutine die with the lambda. The job can therefore stay suspended
// after the callable that started it is gone.
QCoro::Task<int> holdUntil(CompletionSignal signal) {
    co_await signal;
    co_return 0;
}

class DuplicateReviewDialogTest : public HomeDataTest {
protected:
    void SetUp() override {
        HomeDataTest::SetUp();
        m_host.resize(900, 700);
        m_host.show();
    }
    // currentBanner() is static, so a banner left over from one test could end the next test's
    // wait for a banner too early.
    void TearDown() override { AppSnackBar::hideCurrent(); }
    // Polls until a merge question is visible and returns it, or returns null when the wait runs
    // out, so callers assert on the result first. The visibility check matters when a test asks
    // twice: a declined question may still be a child of the host.
    ConfirmActionDialog* question() {
        ConfirmActionDialog* found = nullptr;
        waitUntil([&] {
            for (auto* d : m_host.findChildren<ConfirmActionDialog*>("duplicateMergeQuestion"))
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    QWidget m_host;
};

TEST_F(DuplicateReviewDialogTest, SelectionSurvivorsAndWhatTheCallbackReceives) {
    QList<QPair<std::int64_t, QList<std::int64_t>>> calls;
    DuplicateReviewDialog::MergeCallback merge = [&calls](std::int64_t survivor, QList<std::int64_t> others) {
        calls.append({survivor, others});
        // The count goes in as a parameter, not as a capture: the lambda is a temporary that is
        // gone after this statement, but the coroutine's frame holds its own n. Two discarded
        // entries make the task return 2.
        return [](int n) -> QCoro::Task<int> { co_return n; }(int(others.size()));
    };
    // The three groups differ in kind, which decides what is selected and expanded at first. Their
    // offsets cover a tie (10 and 10) and a clear winner (50 against 20 and 30).
    DuplicateReviewDialog dialog({group("sameUuid_u", DuplicateMatchKind::sameUuid, {preview(1, 10), preview(2, 10)}),
                                  group("sameFingerprint_f", DuplicateMatchKind::sameFingerprint,
                                        {preview(3, 50, QStringLiteral("   ")), preview(4, 20), preview(5, 30)}),
                                  group("sameCreatedAt_1", DuplicateMatchKind::sameCreatedAt,
                                        {preview(6, 1), preview(7, 2)})},
                                 merge, &m_host);
    dialog.open();
    // Equal change times keep the higher id; otherwise the newest.
    EXPECT_EQ(dialog.survivor("sameUuid_u"), 2);
    EXPECT_EQ(dialog.survivor("sameFingerprint_f"), 3);
    EXPECT_TRUE(dialog.isSelected("sameUuid_u"));
    EXPECT_TRUE(dialog.isSelected("sameFingerprint_f"));
    EXPECT_FALSE(dialog.isSelected("sameCreatedAt_1"));
    EXPECT_TRUE(dialog.isExpanded("sameUuid_u"));
    EXPECT_FALSE(dialog.isExpanded("sameCreatedAt_1"));
    // A title of blanks counts as no title, although the optional is set.
    EXPECT_EQ(DuplicateReviewDialog::titleOf(preview(3, 0, QStringLiteral("   "))), "(No title)");
    // A long UUID is cut to its first eight characters and an ellipsis, while the three characters
    // of "abc" are shown whole with no ellipsis.
    EXPECT_TRUE(DuplicateReviewDialog::identityLine(preview(9, 0, {}, QStringLiteral("0b6c1f2e-1234")))
                    .startsWith("id 9 · 0b6c1f2e… · "));
    EXPECT_TRUE(DuplicateReviewDialog::identityLine(preview(9, 0, {}, QStringLiteral("abc"))).startsWith("id 9 · abc · "));

    // Declining the question keeps every choice.
    dialog.chooseSurvivor("sameFingerprint_f", 4);
    // With this group off and the creation time group never on, one of the three groups is left
    // for the merge, which is the 1 in the question's text.
    dialog.setSelected("sameUuid_u", false);
    dialog.mergeButton()->click();
    ConfirmActionDialog* q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->textLabel()->text(),
              "Merge 1 selected group(s)? Entries not kept will be deleted. Attachments and proofs move to the kept entry.");
    q->cancelButton()->click();
    // The answer reaches the dialog through the event loop, so the checks that nothing was called
    // need a few rounds first.
    pumpEvents(10);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(dialog.survivor("sameFingerprint_f"), 4);
    EXPECT_FALSE(dialog.isSelected("sameUuid_u"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.mergeButton()->click();
    q = question();
    ASSERT_TRUE(q);
    q->confirmButton()->click();
    // The merge runs on after the click as a coroutine; merged() stays empty until it has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return dialog.merged().has_value(); }));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, 4);
    // The discarded ids keep the order of the group and leave out the chosen survivor: 3, 4, 5
    // without 4 gives 3, 5. The default survivor, 3, is now among those to be deleted.
    EXPECT_EQ(calls[0].second, (QList<std::int64_t>{3, 5}));
    EXPECT_EQ(*dialog.merged(), 2);
}

// Groups that match only by creation time start unselected, so the merge button finds nothing to
// merge. The result is then a set 0, not an empty optional, and the callback's 1 would show up
// here if it had been run.
TEST_F(DuplicateReviewDialogTest, OnlyCreationTimeGroupsCloseWithZeroWithoutAsking) {
    DuplicateReviewDialog dialog({group("sameCreatedAt_1", DuplicateMatchKind::sameCreatedAt, {preview(6, 1), preview(7, 2)})},
                                 [](std::int64_t, QList<std::int64_t>) -> QCoro::Task<int> { co_return 1; }, &m_host);
    dialog.open();
    dialog.mergeButton()->click();
    pumpEvents(5);
    EXPECT_EQ(dialog.merged(), std::optional<int>(0));
    EXPECT_FALSE(m_host.findChild<ConfirmActionDialog*>("duplicateMergeQuestion"));
}

// Runs the whole path on a real database: the action finds the duplicates, the dialog asks, the
// merge queues behind another job, and the banner names the count. The other job must be started
// before the review, so that it is the one holding the lock.
TEST_F(DuplicateReviewDialogTest, TheReviewActionMergesUnderTheTaskLockAndSaysHowMany) {
    AddEntryOptions sameSecond;
    // Both notes get the same creation time as well as the same text and tag, which makes them one
    // duplicate group; "Other note" must come through untouched.
    sameSecond.createdAt = m_clock->now().plusSeconds(10);
    const auto a = add("Same note", {"A"}, sameSecond);
    const auto b = add("Same note", {"A"}, sameSecond);
    add("Other note");

    // Another job holds the lock: the merge must wait for it.
    const auto lock = m_container.read(backgroundTaskLockProvider);
    const CompletionSignal release;
    // The job awaits a copy of the signal, and completing the original further down still ends
    // that wait, because copies share one state.
    std::function<QCoro::Task<int>()> other = [release] { return holdUntil(release); };
    auto holding = lock->run<int>(QStringLiteral("sync-merge"), std::move(other));

    auto review = MaintenanceActions::runDuplicateReview(&m_host, m_container);
    DuplicateReviewDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = m_host.findChild<DuplicateReviewDialog*>()) != nullptr; }));
    // The higher id is the expected survivor, by the same tie rule as in the first test.
    const std::int64_t kept = std::max(a, b);
    EXPECT_EQ(dialog->survivor(QString()), 0) << "no such group";
    dialog->mergeButton()->click();
    ConfirmActionDialog* q = question();
    ASSERT_TRUE(q);
    q->confirmButton()->click();
    // These rounds give a merge that ignored the lock the time to show itself. A check straight
    // after the click could pass just because nothing had run yet.
    pumpEvents(50);
    EXPECT_TRUE(dialog->isMerging());
    EXPECT_EQ(syncWait(repo().getAllEntriesWithTags()).size(), 3u) << "nothing merged while the lock is held";

    release.complete();
    // Waiting for the holder to end makes sure that the lock is given back before the test looks
    // for the merge's banner.
    syncWait(std::move(holding));
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::currentBanner() != nullptr; }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "1 duplicate entries merged.");
    // The action works with the host and the container, so it is run to its end before the result
    // is read and the fixture is torn down.
    syncWait(std::move(review));
    const auto left = syncWait(repo().getAllEntriesWithTags());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [kept](const EntryWithTags& e) { return e.entry.id == kept; }));
}

} // namespace
