/*
 * Checks the status rules of a step list and how a timeline widget draws them. The controller
 * tests call start, failAt, completeAll and updateActiveSubtitle, then compare the statuses and
 * subtitles, and in several cases count the changed signals. The view tests either give the widget
 * fixed steps and sample pixels of the grabbed image, or let it follow a controller and watch its
 * steps, height and spinning react to each call.
 */
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

using namespace velkaris;
using S = ProcessStepStatus;

namespace {

// Only the middle step has a subtitle, so the tests can tell whether a change of status loses or
// keeps the texts. All three begin as pending.
QList<ProcessStepData> threeSteps() {
    return {ProcessStepData(QStringLiteral("Read")), ProcessStepData(QStringLiteral("Decrypt"), QStringLiteral("key")),
            ProcessStepData(QStringLiteral("Merge"))};
}

// Reduces the steps to their statuses, so that one comparison covers the whole list and a failure
// prints it in order.
std::vector<S> statuses(const ProcessTimelineController& c) {
    std::vector<S> out;
    for (const auto& s : c.steps()) out.push_back(s.status());
    return out;
}

} // namespace

TEST(ProcessTimelineController, StartMarksEarlierDoneAndLaterPendingKeepingTexts) {
    ProcessTimelineController c(threeSteps());
    QSignalSpy spy(&c, &NotifierBase::changed);
    c.start(1);
    EXPECT_EQ(statuses(c), (std::vector<S>{S::done, S::active, S::pending}));
    EXPECT_EQ(c.steps()[1].subtitle(), QStringLiteral("key"));
    // Three steps are given a status, yet listeners hear of it once, after a single call.
    EXPECT_EQ(spy.count(), 1);

    // Going back works too: step 1 was active and returns to pending, because the statuses follow
    // from the new index and not from earlier progress.
    c.start(0);
    EXPECT_EQ(statuses(c), (std::vector<S>{S::active, S::pending, S::pending}));
}

TEST(ProcessTimelineController, StartOutsideTheListChangesNothingAndNotifiesNobody) {
    ProcessTimelineController c(threeSteps());
    c.start(1);
    // The spy is created after the valid start, so its count covers only the two rejected calls.
    // With three steps the valid indexes are 0 to 2, which makes 3 the first one beyond the end.
    QSignalSpy spy(&c, &NotifierBase::changed);
    c.start(3);
    c.start(-1);
    EXPECT_EQ(statuses(c), (std::vector<S>{S::done, S::active, S::pending}));
    EXPECT_EQ(spy.count(), 0);
}

TEST(ProcessTimelineController, FailAtNegativeIndexFailsTheLastStepAndMarksOthersDone) {
    ProcessTimelineController c(threeSteps());
    QSignalSpy spy(&c, &NotifierBase::changed);
    // A negative index means the last step, here 2. The steps before it become done although they
    // were never started.
    c.failAt(-1, QStringLiteral("disk full"));
    EXPECT_EQ(statuses(c), (std::vector<S>{S::done, S::done, S::failed}));
    EXPECT_EQ(c.steps()[2].subtitle(), QStringLiteral("disk full"));
    EXPECT_EQ(c.steps()[1].subtitle(), QStringLiteral("key")); // earlier subtitles kept
    EXPECT_EQ(spy.count(), 1);

    // An index beyond the end is also taken as the last step: 7 ends up at 2. This differs from
    // start, which ignores an index outside the list.
    ProcessTimelineController beyond(threeSteps());
    beyond.failAt(7, QStringLiteral("x"));
    EXPECT_EQ(statuses(beyond), (std::vector<S>{S::done, S::done, S::failed}));
}

TEST(ProcessTimelineController, FailAtLeavesLaterStepsAsTheyWere) {
    ProcessTimelineController c(threeSteps());
    c.start(2);
    // Before this call the statuses are done, done, active. Only step 0 changes, so a later step
    // can still be active after a failure.
    c.failAt(0, QStringLiteral("bad"));
    EXPECT_EQ(statuses(c), (std::vector<S>{S::failed, S::done, S::active}));
}

TEST(ProcessTimelineController, FailAtOnAnEmptyTimelineDoesNothing) {
    ProcessTimelineController c({});
    QSignalSpy spy(&c, &NotifierBase::changed);
    // With no steps there is no last one to fall back on, so the call must return before it
    // touches the list or notifies.
    c.failAt(-1, QStringLiteral("x"));
    EXPECT_TRUE(c.steps().isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

TEST(ProcessTimelineController, CompleteAllAfterAFailureKeepsTheFailureMessage) {
    ProcessTimelineController c(threeSteps());
    c.start(1);
    c.failAt(1, QStringLiteral("wrong password"));
    // Completing changes the statuses only. The failure message had replaced "key" as the subtitle
    // of step 1, and it stays there.
    c.completeAll();
    EXPECT_EQ(statuses(c), (std::vector<S>{S::done, S::done, S::done}));
    EXPECT_EQ(c.steps()[1].subtitle(), QStringLiteral("wrong password"));
}

TEST(ProcessTimelineController, UpdateActiveSubtitleTouchesOnlyTheActiveStep) {
    ProcessTimelineController c(threeSteps());
    c.start(2);
    c.updateActiveSubtitle(QStringLiteral("12 of 40"));
    EXPECT_EQ(c.steps()[2].subtitle(), QStringLiteral("12 of 40"));
    EXPECT_EQ(c.steps()[1].subtitle(), QStringLiteral("key"));

    // Once all steps are done there is no active one to receive the text, so a late progress
    // report is dropped without a signal. The spy starts after completeAll to leave that call's
    // own signal out.
    c.completeAll();
    QSignalSpy spy(&c, &NotifierBase::changed);
    c.updateActiveSubtitle(QStringLiteral("late"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(c.steps()[2].subtitle(), QStringLiteral("12 of 40"));
}

TEST(ProcessTimelineController, KeepsItsOwnCopyOfTheSteps) {
    QList<ProcessStepData> given = threeSteps();
    ProcessTimelineController c(given);
    // Both edits come after construction, so they would show in the controller if it still
    // referred to the caller's list.
    given[0] = ProcessStepData(QStringLiteral("Changed"));
    given.append(ProcessStepData(QStringLiteral("Extra")));
    EXPECT_EQ(c.steps().size(), 3);
    EXPECT_EQ(c.steps()[0].title(), QStringLiteral("Read"));

    // The other direction: steps() returns by value, so replacing an entry of the copy leaves the
    // controller's step pending.
    QList<ProcessStepData> copy = c.steps();
    copy[0] = copy[0].withStatus(S::failed);
    EXPECT_EQ(c.steps()[0].status(), S::pending);
    // The list handed out cannot be changed in place through the controller.
    static_assert(std::is_same_v<decltype(c.steps()), QList<ProcessStepData>>);
}

// The parameter is the dark flag; each view test runs once per theme.
class ProcessTimelineView : public ::testing::TestWithParam<bool> {};

// Each status's marker: pending a faint ring around the page colour, active an
// amber ring around the page colour, done an amber disc, failed an error disc.
TEST_P(ProcessTimelineView, DrawsEachStatusAsItsMarker) {
    const bool dark = GetParam();
    const KitColorScheme& s = dark ? KitColorScheme::darkScheme() : KitColorScheme::lightScheme();
    // One row for each status, set directly in the step data, so no controller is needed to reach
    // the combination.
    ProcessTimeline view({ProcessStepData(QStringLiteral("Collect"), std::nullopt, S::done),
                          ProcessStepData(QStringLiteral("Encrypt"), QStringLiteral("3 of 9"), S::active),
                          ProcessStepData(QStringLiteral("Upload"), std::nullopt, S::pending),
                          ProcessStepData(QStringLiteral("Finish"), QStringLiteral("timed out"), S::failed)});
    applyKitPalette(&view, dark);
    // The height is asked for at the same width, so that all four rows fit into the grabbed image
    // and the lower markers can be sampled.
    view.resize(360, view.heightForWidth(360));
    view.show();
    const QImage img = view.grab().toImage();
    // Reads the pixel at an offset from a row's marker centre. The position is used directly as an
    // image pixel, which requires the grab to have one pixel per logical unit.
    const auto at = [&](int row, double dx, double dy) {
        const QPointF c = view.markerCenter(row);
        return img.pixelColor(int(c.x() + dx), int(c.y() + dy));
    };
    const QColor amber = ProcessTimeline::kAmber;
    EXPECT_TRUE(test::colorsClose(at(0, 0, 10), amber)) << at(0, 0, 10).name().toStdString();
    EXPECT_TRUE(test::colorsClose(at(1, 0, -12), amber));
    // 9.5 below the centre is still inside the ring, whereas 12 above it, in the line before, hits
    // the ring itself.
    EXPECT_TRUE(test::colorsClose(at(1, 0, 9.5), s.surface));
    // The ring is translucent, so the expected colour is first blended over the page colour.
    EXPECT_TRUE(test::colorsClose(at(2, 0, 11), test::composite(withOpacity(s.outline, 0.6), s.surface), 10))
        << at(2, 0, 11).name().toStdString();
    EXPECT_TRUE(test::colorsClose(at(2, 0, 0), s.surface));
    EXPECT_TRUE(test::colorsClose(at(3, 0, 10), s.error));
    // The connector runs between markers, in the faint outline.
    const QPointF first = view.markerCenter(0);
    const QPointF second = view.markerCenter(1);
    // The two 13s cancel out, which leaves the midpoint between the centres: for centres at 20 and
    // 80 it samples y = 50.
    const QColor connector = img.pixelColor(int(first.x()), int((first.y() + 13 + second.y() - 13) / 2));
    EXPECT_TRUE(test::colorsClose(connector, test::composite(withOpacity(s.outlineVariant(), 0.8), s.surface), 12))
        << connector.name().toStdString();
    // Row 1 is active, and that alone keeps the view spinning.
    EXPECT_TRUE(view.isSpinning());
}

INSTANTIATE_TEST_SUITE_P(Themes, ProcessTimelineView, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

TEST(ProcessTimelineViewFollow, RebuildsOnEveryChangeAndStopsSpinningWhenDone) {
    // The controller is declared before the view that follows it by pointer, so it is destroyed
    // after it.
    ProcessTimelineController c(threeSteps());
    ProcessTimeline view;
    view.follow(&c);
    view.resize(300, 200);
    view.show();
    c.start(0);
    // No events are processed between start and this line, so the view must be up to date as soon
    // as the call returns.
    EXPECT_EQ(view.steps()[0].status(), S::active);
    EXPECT_TRUE(view.isSpinning());
    // Step 0 has no subtitle yet, so this height holds no detail text for it, and the subtitle set
    // next must add to it.
    const int before = view.heightForWidth(300);
    c.updateActiveSubtitle(QStringLiteral("a long detail line that wraps onto a second line in a narrow view"));
    EXPECT_GT(view.heightForWidth(300), before);
    c.completeAll();
    EXPECT_FALSE(view.isSpinning());
    EXPECT_EQ(view.steps()[2].status(), S::done);
}
