// The tag charts on the map page: the stored layout, the folded bar list,
// the caption's width rule, the reveal, the selection that survives a filter
// and the entry sheet's private labels.

#include "core/settings/display_preferences.h"
#include "core/settings/preference_store.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/home/data/tag_chart_layout_notifier.h"
#include "features/home/presentation/tag_age_legend.h"
#include "features/home/presentation/tag_frequency_view.h"
#include "features/home/presentation/tag_treemap_view.h"
#include "features/home/domain/tag_age_palette.h"
#include "shared/utils/contrast_ink.h"
#include "shared/widgets/entry_list_sheet.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Drives the tag chart widgets through the same providers they read at run time, with a temporary
// preference store and a hand-fed entry list put in their place. A test pushes entries into the
// notifier, calls rebuildNow so that the view takes them up, and then reads the view's state. The
// chart layout travels through the preference store, so a click on the toggle can be checked there
// and again in the rebuilt legend. Selecting a tag also opens an entry sheet, which the helpers
// find among the application's widgets and close. The last test needs no fixture and checks ink
// colours alone.
EntryWithTags tagged(std::int64_t id, QStringList tags, QString title = {}) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("content %1").arg(id);
    // An empty title is not assigned, so the entry keeps the title state of a default-built one.
    if (!title.isEmpty())
        e.entry.title = title;
    e.entry.updatedAt = Instant::systemNow();
    e.tags = std::move(tags);
    return e;
}

// Tag Tk on k + 1 entries for k < n, so the totals all differ.
EntryList manyTags(int n) {
    // For n = 3 this gives T00 on one entry, T01 on two and T02 on three, six entries in all with
    // ids 1 to 6. An entry carries exactly one tag, so a tag's total is its number plus one.
    EntryList out;
    std::int64_t id = 1;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i <= k; ++i)
            out.push_back(tagged(id++, {QStringLiteral("T%1").arg(k, 2, 10, QLatin1Char('0'))}));
    return out;
}

class TagCharts : public ::testing::Test {
protected:
    void SetUp() override {
        // Both overrides must be in place before a test builds a view on the container or reads
        // through it.
        m_prefs = PreferenceStore::open(m_dir.file("prefs.json"));
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(homeFilteredEntriesProvider, m_entries);
    }
    // Replaces the whole list rather than adding to it. The tests call rebuildNow afterwards so
    // that their checks see the new list.
    void setEntries(EntryList list) { m_entries->setState(AsyncValue<EntryList>::data(std::move(list))); }
    static void closeSheets() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<EntryListSheet*>(w))
                sheet->close();
    }
    // Returns only a visible sheet, and null if there is none, so a caller has to check the result
    // before using it.
    static EntryListSheet* openSheet() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<EntryListSheet*>(w); sheet && sheet->isVisible())
                return sheet;
        // A sheet that is a child of another window is missing from the top-level list, so the
        // second pass searches all widgets.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* sheet = qobject_cast<EntryListSheet*>(w); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Members are destroyed in reverse order: the container goes first and the directory last,
    // after the fixture has let go of the store whose file lies in it.
    TempDir m_dir;
    std::shared_ptr<PreferenceStore> m_prefs;
    // Starts as loading, so a view built before setEntries is called reports the loading state.
    std::shared_ptr<AsyncNotifier<EntryList>> m_entries =
        std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::loading());
    ProviderContainer m_container;
};

} // namespace

TEST_F(TagCharts, StoredLayoutReadsOnlyTreemapExactly) {
    const struct {
        const char* stored;
        TagChartLayout layout;
    } cases[] = {{"treemap", TagChartLayout::treemap},
                 {"Treemap", TagChartLayout::bars},
                 {"grid", TagChartLayout::bars},
                 {"bars", TagChartLayout::bars}};
    for (const auto& c : cases) {
        // A file of its own for each case keeps one stored value from being read by the next.
        auto prefs = PreferenceStore::open(m_dir.file(QStringLiteral("p_%1.json").arg(c.stored)));
        prefs->setString(TagChartLayoutNotifier::kKey, QString::fromLatin1(c.stored));
        EXPECT_EQ(TagChartLayoutNotifier(prefs).state(), c.layout) << c.stored;
    }
    TagChartLayoutNotifier notifier(m_prefs);
    notifier.setLayout(TagChartLayout::treemap);
    // The written word is the one spelling that the cases above read back as treemap. The empty
    // fallback makes a missing write fail here.
    EXPECT_EQ(m_prefs->stringOr(TagChartLayoutNotifier::kKey, {}), "treemap");
}

// The legend row of the charts: its four age chips in order, and a toggle
// whose buttons report their layout (also the present one) and that draws
// the present layout highlighted; the charts keep it on the stored layout.
TEST_F(TagCharts, LegendRowNamesTheAgesAndTogglesTheLayout) {
    // The callback only records the presses. The legend learns its layout through setChartLayout,
    // as below.
    std::vector<TagChartLayout> pressed;
    TagAgeLegend legend(TagAgePalette::standard(), [&](TagChartLayout l) { pressed.push_back(l); });
    EXPECT_EQ(legend.chipTexts(), (QStringList{"New (today)", "Last week", "Last month", "Rest"}));
    // A non-empty style sheet is the sign of the highlighted button, so exactly one of the two may
    // have one.
    EXPECT_FALSE(legend.barsToggle()->styleSheet().isEmpty());
    EXPECT_TRUE(legend.treemapToggle()->styleSheet().isEmpty());
    legend.barsToggle()->click();
    legend.treemapToggle()->click();
    EXPECT_EQ(pressed, (std::vector<TagChartLayout>{TagChartLayout::bars, TagChartLayout::treemap}));
    legend.setChartLayout(TagChartLayout::treemap);
    EXPECT_TRUE(legend.barsToggle()->styleSheet().isEmpty());
    EXPECT_FALSE(legend.treemapToggle()->styleSheet().isEmpty());

    setEntries(manyTags(3));
    TagFrequencyView view(m_container);
    view.rebuildNow();
    ASSERT_NE(view.legend(), nullptr);
    EXPECT_EQ(view.legend()->chartLayout(), TagChartLayout::bars);
    view.treemapToggle()->click();
    EXPECT_EQ(m_prefs->stringOr(TagChartLayoutNotifier::kKey, {}), "treemap");
    // Lets the event loop run after the click before the view is rebuilt from the stored layout.
    QTest::qWait(20);
    view.rebuildNow();
    EXPECT_EQ(view.legend()->chartLayout(), TagChartLayout::treemap);
}

TEST_F(TagCharts, BarListFoldsAtTwentyRows) {
    m_container.read(graphAnimationsEnabledProvider)->setState(false);
    TagFrequencyView view(m_container);
    view.resize(800, 600);
    EXPECT_EQ(view.state(), TagFrequencyView::State::loading);
    // An empty list is loaded data, not loading: the view has to change to its message.
    setEntries({});
    view.rebuildNow();
    EXPECT_EQ(view.messageText(), "No tags available yet.");

    // Twenty tags are exactly the limit, so nothing folds and the fold button has no text.
    setEntries(manyTags(20));
    view.rebuildNow();
    EXPECT_EQ(view.barTags().size(), 20);
    EXPECT_TRUE(view.foldText().isEmpty());
    EXPECT_DOUBLE_EQ(view.progress(), 1.0); // animations off: complete at once

    // One tag over the limit. With the largest first, T20 with 21 entries leads and T00 with a
    // single entry is the one left out.
    setEntries(manyTags(21));
    view.rebuildNow();
    EXPECT_EQ(view.barTags().size(), 20);
    EXPECT_EQ(view.foldText(), "Show more tags (20/21)");
    EXPECT_EQ(view.barTags().front(), "T20"); // largest first
    // The click unfolds the list at once, without another rebuildNow.
    view.foldButton()->click();
    EXPECT_EQ(view.barTags().size(), 21);
    EXPECT_EQ(view.foldText(), "Show fewer tags");
    // The share is the first number over the second, scaled by the third: 5 / 10 x 1 = 0.5, and
    // half of that at 0.5.
    EXPECT_DOUBLE_EQ(TagFrequencyView::barShare(5, 10, 1), 0.5);
    EXPECT_DOUBLE_EQ(TagFrequencyView::barShare(5, 10, 0.5), 0.25);
}

TEST_F(TagCharts, CaptionFromSevenHundredAndSelectionSurvivesAFilter) {
    m_container.read(graphAnimationsEnabledProvider)->setState(false);
    setEntries(
        {tagged(1, {"ROME", "ITALY"}), tagged(2, {"ROME"}), tagged(3, {"ITALY"}), tagged(4, {"ROME"})});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns the view and is local to the test, so both are gone before the fixture's
    // container is destroyed.
    auto* view = new TagFrequencyView(m_container, &window);
    layout->addWidget(view);
    // The layout's margins leave the view narrower than its window, so 699 and 700 are widths of
    // the window, not of the view.
    window.resize(699, 500);
    window.show();
    view->rebuildNow();
    EXPECT_FALSE(view->captionShown());
    window.resize(700, 500);
    // The new width reaches the view through events, which need a moment to be handled.
    QTest::qWait(10);
    EXPECT_TRUE(view->captionShown());
    // Nothing has been chosen yet, so the caption names the largest tag: ROME has three entries,
    // ITALY two.
    EXPECT_EQ(view->caption(), "Entries for ROME");

    TagAgeBreakdown italy;
    italy.tag = "ITALY";
    italy.entries = {tagged(1, {"ROME", "ITALY"}), tagged(3, {"ITALY"})};
    view->selectTag(italy);
    EXPECT_EQ(view->shownSelectedTag(), "ITALY");
    // Selecting a tag opened its sheet, which would otherwise stay open for the rest of the test.
    closeSheets();
    // ITALY is no longer in the list, so the shown selection falls back to ROME, the only tag
    // left.
    setEntries({tagged(2, {"ROME"})});
    view->rebuildNow();
    EXPECT_EQ(view->shownSelectedTag(), "ROME");
    setEntries({tagged(2, {"ROME"}), tagged(3, {"ITALY"})});
    view->rebuildNow();
    EXPECT_EQ(view->shownSelectedTag(), "ITALY");
}

TEST_F(TagCharts, TreemapRevealsAndTheSheetHidesPrivateText) {
    // Stored before the view is built, so that its first chart is already the treemap.
    m_prefs->setString(TagChartLayoutNotifier::kKey, "treemap");
    // Entry 1 carries PRIVATE beside TRAVEL, so it turns up in the TRAVEL sheet, where its title
    // must not show. Entry 4 has a line break at the start of its title and another inside it, to
    // tell trimming from cutting at the first line.
    setEntries({tagged(1, {"TRAVEL", "PRIVATE"}, "Secret plan"), tagged(2, {"TRAVEL"}, "Rome"),
                tagged(3, {"BOOKS"}), tagged(4, {"TRAVEL"}, "\nNaples, day one\nday two")});
    TagFrequencyView view(m_container);
    view.resize(600, 400);
    view.show();
    view.rebuildNow();
    ASSERT_EQ(view.state(), TagFrequencyView::State::chart);
    // With graph animations on, the chart grows in over 700 ms.
    EXPECT_LT(view.progress(), 1.0);
    // The limit is far above the 700 ms of the animation, so a slow machine does not fail the
    // test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.progress() >= 1.0; }, 3000));
    ASSERT_FALSE(view.treemap()->tiles().empty());

    // Taken from the tile itself, so the sheet gets the entries that the chart counted: 1, 2 and
    // 4. Without a TRAVEL tile it would stay empty and the label checks below would fail.
    TagAgeBreakdown travel;
    for (const auto& tile : view.treemap()->tiles())
        if (tile.breakdown.tag == "TRAVEL")
            travel = tile.breakdown;
    view.selectTag(travel);
    EntryListSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Accessible names are checked because a screen reader speaks them: a private title must not
    // leak there either. The joined text is searched for parts, while the list's own contains
    // needs one whole label to match.
    QStringList texts;
    for (int i = 0; i < sheet->rowCount(); ++i)
        texts << sheet->row(i)->accessibleName();
    EXPECT_FALSE(texts.join(" ").contains("Secret plan"));
    EXPECT_TRUE(texts.join(" ").contains("Private entry"));
    EXPECT_TRUE(texts.join(" ").contains("Rome"));
    // Other entries keep their own label: the trimmed text, not its first line.
    EXPECT_TRUE(texts.contains("Naples, day one\nday two")) << texts.join("|").toStdString();
    closeSheets();

    // A long name in a narrow tile: at least 4 px.
    QFont font;
    EXPECT_GE(TagTreemapView::largestSingleLineFontSize(font, QString(40, QLatin1Char('W')), 20, 30), 4.0);
    // A box 3 px wide gives exactly the lower bound of 4, and the roomy box below stays within the
    // upper bound of 12.
    EXPECT_EQ(TagTreemapView::largestSingleLineFontSize(font, "A", 3, 30), 4.0);
    EXPECT_LE(TagTreemapView::largestSingleLineFontSize(font, "A", 100, 100), 12.0);
}

// A tag name over any age colour reads at a contrast of at least 4.5 in
// both themes: the ink follows the bar under it, not the theme.
TEST(TagBarInk, EveryAgeColourGetsAReadableInk) {
    const TagAgePalette palette = TagAgePalette::standard();
    for (TagAgeBucket b : {TagAgeBucket::today, TagAgeBucket::week, TagAgeBucket::month, TagAgeBucket::rest}) {
        // The contrast is measured against the opaque colour, so any transparency in the palette
        // is removed first.
        QColor under = palette.of(b);
        under.setAlpha(255);
        EXPECT_GE(ContrastInk::ratio(ContrastInk::on(under), under), 4.5) << int(b);
    }
    // Contrast is (lighter + 0.05) / (darker + 0.05) in relative luminance, here 1.05 / 0.05 = 21,
    // the highest possible value.
    EXPECT_NEAR(ContrastInk::ratio(Qt::black, Qt::white), 21.0, 1e-9);
    // This light amber has a contrast of about 12.8 with pure black but only 1.6 with white. The
    // brown below has about 3.9 with black and 5.4 with white, so it takes the light ink.
    EXPECT_EQ(ContrastInk::on(QColor(0xF2, 0xC4, 0x5A)), QColor::fromRgba(ContrastInk::kDark));
    EXPECT_EQ(ContrastInk::on(QColor(0x8B, 0x64, 0x10)), QColor::fromRgba(ContrastInk::kLight));
}
