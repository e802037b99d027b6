/*
 * Drives the interest pulse page, its chart and its grid through real widgets with a fixed clock
 * and in-memory rows. The fixture puts a row notifier, a preference store and a fake clock into a
 * provider container; the page reads from that container, so a test changes a notifier, lets Qt
 * process its events and then checks the widgets. The container has to outlive the views built on
 * it. Some tests build the chart alone or call static helpers, and then no page is involved.
 */
#include "core/di/async_notifier.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/settings/display_preferences.h"
#include "core/settings/preference_store.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/interest_pulse/data/interest_pulse_window_notifier.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "features/interest_pulse/presentation/interest_pulse_chart.h"
#include "features/interest_pulse/presentation/interest_pulse_chip.h"
#include "features/interest_pulse/presentation/interest_pulse_grid.h"
#include "features/interest_pulse/presentation/interest_pulse_labels.h"
#include "features/interest_pulse/presentation/interest_pulse_view.h"
#include "shared/utils/clock.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/entry_list_sheet.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// The rows and the fake clock both use this moment, so ages in days and the bucket borders do not
// depend on the day the tests run.
const QDateTime kPulseViewNow(QDate(2026, 6, 10), QTime(15, 0));

// The age is in whole days, so an entry always carries the clock's own time of day, 15:00, and
// daysAgo = 0 is exactly now.
EntryWithTags pulseViewRow(std::int64_t id, QStringList tags, int daysAgo) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("note %1").arg(id);
    e.entry.createdAt = Instant::fromDateTime(kPulseViewNow.addDays(-daysAgo));
    e.tags = std::move(tags);
    return e;
}

// `tags` tags, tag i used on i + 1 entries spread over the last weeks.
EntryList pulseViewRows(int tags) {
    // Tag t gets t % 5 + 1 entries, so 30 tags give 6 * (1 + 2 + 3 + 4 + 5) = 90 rows. TAG07 has
    // three of them, 21, 26 and 31 days old. The modulo keeps each age under 70 days, which is
    // inside a window of 12 weeks (84 days).
    EntryList rows;
    std::int64_t id = 1;
    for (int t = 0; t < tags; ++t)
        for (int k = 0; k <= t % 5; ++k)
            rows.push_back(pulseViewRow(id++, {QStringLiteral("TAG%1").arg(t, 2, 10, QChar(u'0'))},
                                        (t * 3 + k * 5) % 70));
    return rows;
}

// Members are destroyed in reverse order, so the container goes before the preference store
// declared ahead of it. A view is a local of its test and is gone before either of them.
class InterestPulseViewTest : public ::testing::Test {
protected:
    InterestPulseViewTest() {
        m_rows = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::data(pulseViewRows(30)));
        // The provider lambda captures a copy of the shared pointer, so the container and m_rows
        // share one notifier and a setState in a test reaches the page.
        auto rows = m_rows;
        m_container.overrideWith(homeFilteredEntriesProvider, [rows](Ref&) { return rows; });
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        auto clock = std::make_shared<FakeClock>(Instant::fromDateTime(kPulseViewNow));
        m_container.overrideWith(clockProvider,
                                 [clock](Ref&) { return std::static_pointer_cast<Clock>(clock); });
    }
    // A sheet is a top-level widget that a view does not necessarily take down with it. One left
    // by a failed test would be found by openSheet() in the next test.
    ~InterestPulseViewTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EntryListSheet*>(w))
                delete w;
    }
    // The caller owns the view. Both callbacks may stay empty, and events are processed twice so
    // that work queued while handling the first pass is done before the test looks at the page.
    std::unique_ptr<InterestPulseView> showView(QSize size, std::function<void()> cloud = {},
                                                std::function<void()> list = {}) {
        auto view = std::make_unique<InterestPulseView>(m_container, cloud, list);
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return view;
    }
    // Returns the first visible sheet, or null. A test that opens several in turn must delete each
    // one first, or it gets the old sheet back.
    static EntryListSheet* openSheet() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<EntryListSheet*>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    // The point is in the widget's own coordinates and is rounded to whole pixels. Events are
    // processed after the release, so a sheet opened by the tap can be found right away.
    static void click(QWidget* w, QPointF at) {
        QTest::mousePress(w, Qt::LeftButton, {}, at.toPoint());
        QTest::mouseRelease(w, Qt::LeftButton, {}, at.toPoint());
        QCoreApplication::processEvents();
    }

    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    ProviderContainer m_container;
    std::shared_ptr<AsyncNotifier<EntryList>> m_rows;
};

TEST_F(InterestPulseViewTest, StatesAndWindowChips) {
    auto view = showView({1100, 700});
    // With an empty preference store the page starts on the 12 week window, as the selected chip
    // shows.
    EXPECT_EQ(view->state(), InterestPulseView::State::chart);
    EXPECT_TRUE(view->selector()->isVisible());
    EXPECT_EQ(view->chip(InterestPulseWindow::lastMonth)->text(), "Last month");
    EXPECT_TRUE(view->chip(InterestPulseWindow::weeks12)->selectedLook());
    // A tap stores the window, the selected one included.
    view->chip(InterestPulseWindow::year)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_container.read(interestPulseWindowProvider)->state(), InterestPulseWindow::year);
    EXPECT_EQ(m_prefs->getString(InterestPulseWindows::kKey), QStringLiteral("year"));
    EXPECT_TRUE(view->chip(InterestPulseWindow::year)->selectedLook());
    m_prefs->setString(InterestPulseWindows::kKey, QStringLiteral("other"));
    view->chip(InterestPulseWindow::year)->click();
    // The year chip was already selected and the stored text was changed behind its back, so only
    // a write made by this second tap can bring "year" back.
    EXPECT_EQ(m_prefs->getString(InterestPulseWindows::kKey), QStringLiteral("year"));

    // Reloading keeps the chart.
    m_rows->setState(m_rows->state().reloading());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestPulseView::State::chart);

    // Nothing in the window: the message, and the chips stay.
    m_rows->setState(AsyncValue<EntryList>::data({pulseViewRow(1, {"OLD"}, 800)}));
    // The year window is still selected here, and an entry 800 days old lies before its start.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestPulseView::State::empty);
    EXPECT_EQ(view->messageLabel()->text(), "No entries to display in the interest pulse.");
    EXPECT_TRUE(view->selector()->isVisible());

    m_rows->setState(AsyncValue<EntryList>::error(std::make_exception_ptr(std::runtime_error("disk gone"))));
    // Unlike the empty state, the error state also takes the chips away. The exception's own text
    // follows the "Error: " prefix.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->state(), InterestPulseView::State::error);
    EXPECT_EQ(view->errorLabel()->text(), "Error: disk gone");
    EXPECT_FALSE(view->selector()->isVisible());
}

TEST_F(InterestPulseViewTest, LandscapeShowsWhatFitsWithTheToggle) {
    // Room for 10 rows of 30 once the button's 44 px are kept.
    const int chartHeight = 22 + 44 + 10 * 26 + 10;
    const auto spec = InterestPulseWindows::spec(InterestPulseWindow::weeks12);
    const InterestPulseData data = InterestPulseBuilder::build(pulseViewRows(30), spec.bucketCount, 8,
                                                               spec.step, spec.unit, kPulseViewNow);
    // Each of the 30 tags has an entry less than 70 days old, so none drops out of the 12 week
    // window. The counts below rely on this.
    ASSERT_EQ(data.rows.size(), 30);
    auto owned = std::make_unique<InterestPulseChart>(std::function<void()>{}, std::function<void()>{});
    InterestPulseChart* chart = owned.get();
    // The height is 22 + 44 + 260 + 10 = 336 px. The last 10 px are less than a row of 26, so they
    // must not bring in an eleventh row.
    chart->resize(900, chartHeight);
    chart->setData(data, true);
    chart->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(chart->isPortrait());
    EXPECT_EQ(chart->visibleRows().size(), 10);
    EXPECT_EQ(chart->toggleButton()->text(), "Show more tags (10/30)");
    EXPECT_TRUE(chart->toggleButton()->isVisible());
    chart->toggleButton()->click();
    EXPECT_EQ(chart->visibleRows().size(), 30);
    EXPECT_EQ(chart->toggleButton()->text(), "Show fewer tags");

    // One row: no button.
    chart->setData(InterestPulseBuilder::build({pulseViewRow(1, {"ONLY"}, 2)}, spec.bucketCount, 8, spec.step,
                                               spec.unit, kPulseViewNow),
                   true);
    // The chart was still expanded when the new data came. The button has to go all the same,
    // since there is nothing more or less to show.
    EXPECT_EQ(chart->visibleRows().size(), 1);
    EXPECT_FALSE(chart->toggleButton()->isVisible());
}

TEST_F(InterestPulseViewTest, FilledCellsOpenTheirEntriesAndAreAnnounced) {
    m_rows->setState(
        AsyncValue<EntryList>::data({pulseViewRow(1, {"GARDEN"}, 1), pulseViewRow(2, {"GARDEN"}, 2),
                                     pulseViewRow(3, {"GARDEN", "BOOKS"}, 3)}));
    auto view = showView({1100, 700});
    InterestPulseGrid* grid = view->chart()->grid();
    // Three entries make two rows, because the third entry carries both tags and counts in each of
    // them.
    ASSERT_EQ(grid->rows().size(), 2);
    // The last bucket starts today: the entries of the last days are in
    // the one before.
    const int last = grid->bucketCount() - 2;
    // Ages of 1, 2 and 3 days all fall into this bucket, and the name joins the tag with its
    // count.
    EXPECT_EQ(grid->cellName(0, last), "GARDEN: 3");
    click(grid, grid->cellRect(0, last).center());
    EntryListSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "GARDEN");
    EXPECT_EQ(sheet->rowCount(), 3);
    // Needed before the next tap: openSheet() would otherwise return this sheet and hide whether
    // the empty cell opened one.
    delete sheet;
    // Empty cells take no taps and are not announced.
    click(grid, grid->cellRect(0, 0).center());
    EXPECT_EQ(openSheet(), nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(a, nullptr);
    // One child for each filled cell, GARDEN and BOOKS in the same bucket; the many empty cells
    // add none. The children follow the order of the rows, so GARDEN comes first.
    EXPECT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), "GARDEN: 3");
    EXPECT_EQ(a->child(0)->role(), QAccessible::Button);
}

// A cell's sheet lists a locked private entry by the private label only;
// once private entries are unlocked, by its own text; locked again, the
// label comes back.
TEST_F(InterestPulseViewTest, PrivateEntriesShowTheirTextOnlyWhileUnlocked) {
    EntryWithTags secret = pulseViewRow(1, {"GARDEN", "PRIVATE"}, 2);
    secret.entry.title = QStringLiteral("Secret plan");
    EntryWithTags roses = pulseViewRow(2, {"GARDEN"}, 2);
    roses.entry.title = QStringLiteral("Roses");
    m_rows->setState(AsyncValue<EntryList>::data({secret, roses}));
    auto view = showView({1100, 700});
    // Opens the GARDEN cell's sheet anew, collects the accessible names of its rows and deletes
    // it, so each call sees a sheet built under the current lock state.
    auto sheetTexts = [&] {
        InterestPulseGrid* grid = view->chart()->grid();
        // The row is looked up by its tag, since the second tag of the private entry may bring a
        // row of its own.
        int row = 0;
        while (row < grid->rows().size() && grid->rows()[row].tag != "GARDEN")
            ++row;
        // The last bucket starts today: the entries of the last days are in
        // the one before.
        const int bucket = grid->bucketCount() - 2;
        // The count is 2 in each round: locking hides the text of a private entry, not its share
        // in the cell.
        EXPECT_EQ(grid->cellName(row, bucket), "GARDEN: 2");
        click(grid, grid->cellRect(row, bucket).center());
        EntryListSheet* sheet = openSheet();
        // ASSERT_NE needs a function returning void, so this lambda only records the failure and
        // leaves through the null check below.
        EXPECT_NE(sheet, nullptr);
        QStringList texts;
        if (!sheet)
            return texts;
        for (int i = 0; i < sheet->rowCount(); ++i)
            texts << sheet->row(i)->accessibleName();
        delete sheet;
        return texts;
    };
    auto unlock = m_container.read(privateSessionUnlockedProvider);
    // The third round locks again after the text was shown once, which would reveal a title kept
    // from the unlocked round.
    for (const bool unlocked : {false, true, false}) {
        unlock->setState(unlocked);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString texts = sheetTexts().join(QLatin1Char('|'));
        EXPECT_TRUE(texts.contains("Roses")) << texts.toStdString();
        EXPECT_EQ(texts.contains("Secret plan"), unlocked) << texts.toStdString();
        EXPECT_EQ(texts.contains("Private entry"), !unlocked) << texts.toStdString();
    }
}

// The cells keep their size in a wide window: a chart narrower than the
// page stands in its middle (as much room before the labels as after the
// grid); one wider than the page scrolls beside the labels.
TEST_F(InterestPulseViewTest, ANarrowChartStandsInTheMiddleOfAWideWindow) {
    for (const int width : {900, 1400}) {
        auto view = showView({width, 700});
        InterestPulseChart* chart = view->chart();
        InterestPulseGrid* grid = chart->grid();
        InterestPulseLabels* labels = nullptr;
        // The chart has more than one kind of label widget; only the column of row labels marks
        // the left edge of the content.
        for (auto* l : chart->findChildren<InterestPulseLabels*>())
            if (l->kind() == InterestPulseLabels::Kind::rowColumn)
                labels = l;
        ASSERT_NE(labels, nullptr);
        const int before = labels->mapTo(chart, QPoint(0, 0)).x();
        // Both distances are measured in the chart's coordinates: from its left edge to the
        // labels, and from the grid's right edge to the chart's right edge.
        const int after = chart->width() - (grid->mapTo(chart, QPoint(0, 0)).x() + grid->width());
        EXPECT_GT(before, InterestPulseChart::kWideInset) << width;
        // Each side has a fixed room of its own, so that is taken off before comparing. The 2 px
        // allow for rounding when the spare width is halved.
        EXPECT_NEAR(before - InterestPulseChart::kWideInset, after - InterestPulseChart::kGridEndRoom, 2) << width;
        // The toggle for more tags stays under the labels, not in the corner.
        QPushButton* toggle = chart->toggleButton();
        ASSERT_TRUE(toggle->isVisible()) << width;
        EXPECT_NEAR(toggle->mapTo(chart, QPoint(0, 0)).x(), before - InterestPulseChart::kWideInset, 2) << width;
    }
    // The window is set before the page is made, so the page is laid out for a year from the
    // start.
    m_container.read(interestPulseWindowProvider)->setWindow(InterestPulseWindow::year);
    auto narrow = showView({560, 400});
    InterestPulseGrid* grid = narrow->chart()->grid();
    QWidget* viewport = grid->parentWidget();
    EXPECT_LT(viewport->width(), grid->width());
}

// The shape is the bucket unit together with the bucket count. The counter shows a replay without
// having to catch the animation while it runs.
TEST_F(InterestPulseViewTest, EntranceReplaysOnlyForANewShape) {
    auto view = showView({1100, 700});
    InterestPulseChart* chart = view->chart();
    const int starts = chart->entranceStarts();
    EXPECT_GE(starts, 1);
    // weeks12 to months6: same unit, other bucket count.
    m_container.read(interestPulseWindowProvider)->setWindow(InterestPulseWindow::months6);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart->entranceStarts(), starts + 1);
    // months6 to year: same unit and count.
    m_container.read(interestPulseWindowProvider)->setWindow(InterestPulseWindow::year);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart->entranceStarts(), starts + 1);
    // New counts alone.
    m_rows->setState(AsyncValue<EntryList>::data(pulseViewRows(12)));
    QCoreApplication::processEvents();
    EXPECT_EQ(chart->entranceStarts(), starts + 1);
    // Animations off: every cell whole at once.
    m_container.read(graphAnimationsEnabledProvider)->setState(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart->cellProgress(0), 1);
    EXPECT_EQ(chart->cellProgress(77), 1);
    EXPECT_FALSE(chart->isEntranceRunning());
}

TEST_F(InterestPulseViewTest, PortraitFlingsAndAxisLabels) {
    int cloud = 0, list = 0;
    auto view = showView(
        {900, 1100}, [&] { ++cloud; }, [&] { ++list; });
    InterestPulseChart* chart = view->chart();
    ASSERT_TRUE(chart->isPortrait());
    chart->flingEnded(351);
    chart->flingEnded(-400);
    chart->flingEnded(350);
    // Three flings give two callbacks: 351 and -400 pass the limit in opposite directions, while
    // 350 sits on it and does nothing.
    EXPECT_EQ(cloud, 1);
    EXPECT_EQ(list, 1);
    view->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chart->isPortrait());
    chart->flingEnded(900);
    // The same gesture at a higher speed is ignored once the chart is in landscape.
    EXPECT_EQ(cloud, 1);

    InterestPulseData days;
    days.unit = PulseBucketUnit::day;
    days.bucketStarts = {QDate(2025, 2, 23), QDate(2025, 2, 25), QDate(2025, 2, 27), QDate(2025, 3, 1)};
    // The month is written on the first label and again where it changes: 25 and 27 February show
    // the day alone, 1 March shows "1.3.".
    EXPECT_EQ(InterestPulseChart::axisLabels(days, QLocale(QLocale::English)),
              (QStringList{"23.2.", "25.", "27.", "1.3."}));
    InterestPulseData weeks;
    weeks.unit = PulseBucketUnit::week;
    weeks.bucketStarts = {QDate(2025, 2, 19), QDate(2025, 2, 26), QDate(2025, 3, 5)};
    const QStringList w = InterestPulseChart::axisLabels(weeks, QLocale(QLocale::English));
    // Week labels name a month only at its first bucket, so 26 February stays blank after 19
    // February.
    EXPECT_EQ(w[0], "Feb");
    EXPECT_EQ(w[1], "");
    EXPECT_EQ(w[2], "Mar");
    // Compared with the shared formatter and not with a literal, as the short German month name
    // comes from the locale data.
    EXPECT_EQ(InterestPulseChart::axisLabels(weeks, QLocale(QLocale::German))[2],
              EntryDateLabels::formatDate(QLocale(QLocale::German), QDate(2025, 3, 5), "MMM"));
}

TEST(InterestPulseCells, StrengthAndEntranceCurve) {
    EXPECT_EQ(InterestPulseGrid::strength(0, 5), 0);
    // A largest count of 0 must give 0 and not a division by zero.
    EXPECT_EQ(InterestPulseGrid::strength(3, 0), 0);
    EXPECT_DOUBLE_EQ(InterestPulseGrid::strength(5, 5), 1.0);
    // One of two entries gives 0.61, more than the plain half, so small counts stay easy to see.
    EXPECT_DOUBLE_EQ(InterestPulseGrid::strength(1, 2), 0.61);
    EXPECT_DOUBLE_EQ(InterestPulseGrid::entranceScale(0), 0.01);
    EXPECT_NEAR(InterestPulseGrid::entranceScale(1), 1.0, 1e-9);
    // It overshoots before settling (Qt's own OutBack is another curve).
    double peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, InterestPulseGrid::entranceScale(i / 100.0));
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.15);
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

// An unnamed namespace opened again in the same source file is the same namespace, so the fixture
// and helpers above are visible here.
TEST_F(InterestPulseViewTest, PortraitStripAndGridScrollTogether) {
    m_rows->setState(AsyncValue<EntryList>::data(pulseViewRows(50)));
    auto view = showView({900, 1100});
    InterestPulseChart* chart = view->chart();
    ASSERT_TRUE(chart->isPortrait());
    ASSERT_TRUE(chart->toggleButton()->isVisible());
    chart->toggleButton()->click();
    QCoreApplication::processEvents();
    QScrollBar* strip = chart->tagStripScroll()->horizontalScrollBar();
    QScrollBar* grid = chart->gridScroll()->horizontalScrollBar();
    // setValue() clamps to the maximum, so the strip must be able to scroll past 100 for the exact
    // values below to hold.
    ASSERT_GT(strip->maximum(), 100);
    strip->setValue(100);
    EXPECT_EQ(grid->value(), 100);
    // Another value from the other side shows that the link works both ways.
    grid->setValue(52);
    EXPECT_EQ(strip->value(), 52);
    // Back to what fits: both at the start.
    chart->toggleButton()->click();
    EXPECT_EQ(strip->value(), 0);
    EXPECT_EQ(grid->value(), 0);
}

TEST_F(InterestPulseViewTest, TimeAxisJumpsToTheNewestBucketOnANewShapeOnly) {
    m_container.read(interestPulseWindowProvider)->setWindow(InterestPulseWindow::year);
    auto view = showView({700, 500});
    InterestPulseChart* chart = view->chart();
    ASSERT_FALSE(chart->isPortrait());
    QTest::qWait(10);
    QScrollBar* time = chart->mainScroll()->horizontalScrollBar();
    // Without room to scroll, value and maximum would both be 0 and the next check would pass
    // without any jump.
    ASSERT_GT(time->maximum(), 0);
    EXPECT_EQ(time->value(), time->maximum());
    time->setValue(0);
    // New counts keep the place.
    m_rows->setState(AsyncValue<EntryList>::data(pulseViewRows(20)));
    // The wait lets a delayed jump to the end happen, so it would be noticed here.
    QTest::qWait(10);
    EXPECT_EQ(time->value(), 0);
}

} // namespace
} // namespace velkaris
