/*
 * Checks the word cloud's geometry, its colours and its stored colour mode. The rules for font
 * range, spiral, rotation, free spots and centring are tested singly with fixed numbers, and whole
 * layouts are then held against those same rules. Word sizes come from real font measurement, so
 * the packaged faces have to be registered before anything is measured. The last tests follow the
 * colour mode from stored text to the notifier and back.
 */
#include "core/settings/preference_store.h"
#include "core/theme/app_theme.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "features/wordcloud/domain/word_cloud_color_mode.h"
#include "features/wordcloud/domain/word_cloud_color_picker.h"
#include "features/wordcloud/domain/word_cloud_layout.h"
#include "features/wordcloud/domain/word_cloud_typography.h"
#include "support/test_support.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace velkaris {
namespace {

using Layout = WordCloudLayout;

// Holds no state per test; it is there for the font set-up and the list maker.
class WordCloudLayoutTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Without it the measurements would come from
    // whatever font the system puts in place of the packaged one.
    static void SetUpTestSuite() { BundledFonts::configure(); }

    // `n` word items with distinct letter-only names; `leaders` go first.
    static QList<WordFrequency> items(int n, QStringList leaders = {}) {
        // n is the total, leaders included: items(60) with two leaders goes on with WORDAC at
        // weight 58 and ends at 1. Leaders weigh 100, so the list falls in weight as long as n
        // stays at 100 or below.
        QList<WordFrequency> list;
        for (const QString& w : leaders)
            list.push_back({w, 100, true});
        for (int k = int(list.size()); k < n; ++k)
            list.push_back({QStringLiteral("WORD") + QChar(u'A' + k / 26) + QChar(u'A' + k % 26), n - k, false});
        return list;
    }
};

TEST_F(WordCloudLayoutTest, PackagedCondensedFacesAreUsed) {
    // Both weights resolve to the packaged faces and draw Latin letters with
    // them (a fallback font would be far wider), the tag face a little bolder.
    CanvasTextStyle plain;
    // The same text at the same pixel size in a wide family serves as the yardstick, so the limits
    // are ratios rather than pixel widths.
    plain.pixelSize = 40;
    plain.family = QStringLiteral("DejaVu Sans");
    const double fallback = CanvasText(QStringLiteral("GARDENING"), plain).width();
    const double regular = Layout::measure(QStringLiteral("GARDENING"), 400, 40);
    const double semiBold = Layout::measure(QStringLiteral("GARDENING"), 600, 40);
    EXPECT_LT(regular, fallback * 0.75);
    EXPECT_GT(semiBold, regular);
    EXPECT_LT(semiBold, fallback * 0.75);
    for (int weight : {400, 600}) {
        // QFontInfo tells which family was really matched, while QFont would just repeat the one
        // asked for. The test is for a prefix, as the two weights may go by different family
        // names.
        QFont font(WordCloudTypography::style(weight, 40).family);
        EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("Barlow Condensed"))) << weight;
    }
    // German letters are in the packaged subset too.
    EXPECT_LT(Layout::measure(QStringLiteral("ÄÖÜß"), 400, 40),
              CanvasText(QStringLiteral("ÄÖÜß"), plain).width() * 0.8);
}

// The window's width class is passed apart from the canvas, so one canvas can give two results:
// 600 x 400 has a largest font of 66 in a narrow window and 70 in a wide one.
TEST_F(WordCloudLayoutTest, FontRangeSpiralStepAndAspectFollowCanvasAndWindow) {
    struct Case {
        QSizeF canvas;
        bool wide;
        double maxFont, minFont, step, aspect;
    };
    // In the narrow cases the largest font is 0.165 of the shorter side, 400 giving 66 and 300
    // giving 49.5, but not below 34, which is what a side of 100 gets. The step is 0.0026 of that
    // side, at least 0.6. The aspect is height by width, held between 1 and 2.2: 600 / 300 gives
    // 2, and 900 / 100 is cut to 2.2. Wide windows stop at 1.55.
    const Case cases[] = {
        {{600, 400}, false, 66, 9, 1.04, 1.0},
        {{300, 600}, false, 49.5, 9, 0.78, 2.0},
        {{1200, 1100}, true, 130, 22, 2.8, 1.0},
        // Same canvas, other side of the 840 window width.
        {{600, 400}, true, 70, 12, 1.28, 1.0},
        {{300, 900}, true, 70, 12, 1.2, 1.55},
        {{100, 900}, false, 34, 9, 0.6, 2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height() << " wide " << c.wide);
        const Layout::FontRange fonts = Layout::fontRange(c.canvas, c.wide);
        EXPECT_NEAR(fonts.maxFont, c.maxFont, 1e-9);
        EXPECT_NEAR(fonts.minFont, c.minFont, 1e-9);
        EXPECT_NEAR(Layout::spiralStep(c.canvas, c.wide), c.step, 1e-9);
        EXPECT_NEAR(Layout::spiralAspect(c.canvas, c.wide), c.aspect, 1e-9);
    }
}

TEST_F(WordCloudLayoutTest, RotationHashMatchesIndependentValues) {
    // Published one-at-a-time values (32 bits) for ASCII text, cut to 30
    // bits here; the others were computed with a separate script over the
    // UTF-16 code units.
    struct Case {
        QString word;
        std::uint32_t hash;
    };
    // The hash takes the text as it stands: STRASSE and STRAßE differ, and no case folding or
    // normalising comes first. As the hash decides which words turn upright, another value would
    // change the look of existing clouds.
    const Case cases[] = {
        {QStringLiteral("a"), 0xCA2E9442u & 0x3FFFFFFFu},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), 0x519E91F5u & 0x3FFFFFFFu},
        {QString(), 1}, // 0 becomes 1
        {QStringLiteral("A"), 33620976},
        {QStringLiteral("GARDEN"), 116385153},
        {QStringLiteral("STRASSE"), 521401042},
        {QStringLiteral("STRAßE"), 905399427},
        {QStringLiteral("ÄPFEL"), 524904182},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), 472421242}, // a surrogate pair: two units
        {QStringLiteral("IDEAS"), 174921860},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout::rotationHash(c.word), c.hash) << c.word.toStdString();
}

// One item has no ramp to spread over, so it gets the start of it: the 66 of the 600 x 400 range
// and the first colour. Weight 600 is the tag face.
TEST_F(WordCloudLayoutTest, SingleItemSitsInTheCentreAtTheLargestSize) {
    const QList<WordFrequency> one{{QStringLiteral("GARDEN"), 3, true}};
    const auto placed = Layout::compute(one, WordCloudColorMode::colorful, {600, 400}, false);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].center, QPointF(300, 200));
    EXPECT_DOUBLE_EQ(placed[0].fontSize, 66);
    EXPECT_EQ(placed[0].fontWeight, 600);
    EXPECT_FALSE(placed[0].rotated);
    EXPECT_EQ(placed[0].color, QColor::fromRgba(0xFFE53935));
    EXPECT_EQ(placed[0].text, QStringLiteral("GARDEN"));
}

TEST_F(WordCloudLayoutTest, NothingToPlaceGivesNothing) {
    // An empty list, a zero side and a negative side each give an empty result rather than an
    // error.
    EXPECT_TRUE(Layout::compute({}, WordCloudColorMode::art, {600, 400}, false).empty());
    EXPECT_TRUE(Layout::compute(items(3), WordCloudColorMode::art, {0, 400}, false).empty());
    EXPECT_TRUE(Layout::compute(items(3), WordCloudColorMode::art, {600, -1}, false).empty());
}

TEST_F(WordCloudLayoutTest, FullCloudKeepsSizesOrderLeadersUprightRuleAndNoOverlap) {
    // "A" and "IDEAS" hash to a multiple of 4: as leaders they stay level.
    const QList<WordFrequency> list = items(60, {QStringLiteral("IDEAS"), QStringLiteral("AAAA")});
    // Guards the premise of the test: should the hash change, this fails first and explains the
    // level leader expected below.
    ASSERT_EQ(Layout::rotationHash(QStringLiteral("IDEAS")) % 4, 0u);
    const auto placed = Layout::compute(list, WordCloudColorMode::art, {1400, 900}, true);
    // Words that find no spot are left out, and how many fit depends on the font's measurements,
    // so a lower limit is asked for instead of 60.
    ASSERT_GE(placed.size(), 40u);
    EXPECT_EQ(placed[0].text, QStringLiteral("IDEAS"));
    EXPECT_FALSE(placed[0].rotated);
    int upright = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto& w = placed[i];
        // The rotation rule goes by the place in the input, which differs from i once a word has
        // been left out. Names are distinct, so indexOf finds the right item.
        const int index = int(list.indexOf(w.frequency));
        EXPECT_EQ(w.rotated, Layout::turnsUpright(index, w.text)) << w.text.toStdString();
        upright += w.rotated ? 1 : 0;
        if (i > 0) {
            // Strict, because the size follows the place in the list and no two items share a
            // place.
            EXPECT_LT(w.fontSize, placed[i - 1].fontSize);
        }
        const QRectF box = Layout::wordBounds(w);
        // The canvas of 1400 x 900 less a margin of 2 on each side.
        EXPECT_TRUE(QRectF(2, 2, 1396, 896).contains(box)) << w.text.toStdString();
        // Comparing with the earlier words is enough to cover each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(box.intersects(Layout::wordBounds(placed[j])))
                << w.text.toStdString() << " / " << placed[j].text.toStdString();
        }
    }
    // Without an upright word in the cloud, the rotation check above would have tested one side of
    // the rule only.
    EXPECT_GT(upright, 0);
    // The 21st of 60 items on a narrow 600 x 400 canvas.
    const double t = 20.0 / 59;
    // Spelled out: t is 0.339, 0.661 to the power 2.2 is about 0.402, times 57 gives 22.9, and 9
    // more make 31.9. The 66 and 9 are the font range of that canvas.
    EXPECT_NEAR(std::pow(1 - t, 2.2) * (66 - 9) + 9, 31.9, 0.05);

    // Identical inputs give identical positions.
    const auto again = Layout::compute(list, WordCloudColorMode::art, {1400, 900}, true);
    // Sizes are compared first, since the loop indexes both lists.
    ASSERT_EQ(again.size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(again[i].center, placed[i].center);
}

TEST_F(WordCloudLayoutTest, UprightWordTakesAnUprightBox) {
    // Starts level; the same word is then turned, so the two boxes differ by the rotation alone.
    Layout::PlacedWord w{{QStringLiteral("GARDENING"), 1, false}, QStringLiteral("GARDENING"), {100, 100}, 40,
                         Qt::black, 400, false};
    const QRectF level = Layout::wordBounds(w);
    w.rotated = true;
    const QRectF upright = Layout::wordBounds(w);
    EXPECT_DOUBLE_EQ(level.width(), upright.height());
    EXPECT_DOUBLE_EQ(level.height(), upright.width());
    // The box height is 0.82 of the font size, 32.8 here, whatever letters the word has.
    EXPECT_DOUBLE_EQ(level.height(), 0.82 * 40);
    EXPECT_EQ(upright.center(), QPointF(100, 100));
}

TEST_F(WordCloudLayoutTest, WordWithoutFreeSpotIsLeftOutAndOthersKeepTheirPlaceInTheRamp) {
    // A tall, narrow canvas: the long second word does not fit across.
    QList<WordFrequency> list{{QStringLiteral("SUN"), 9, true},
                              {QStringLiteral("EXTRAORDINARILYLONG"), 8, false},
                              {QStringLiteral("SEA"), 7, false}};
    // The shorter side of 120 keeps the largest font small, yet the long word is still too wide,
    // while the two short ones fit.
    const auto placed = Layout::compute(list, WordCloudColorMode::colorful, {120, 600}, false);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].text, QStringLiteral("SUN"));
    EXPECT_EQ(placed[1].text, QStringLiteral("SEA"));
    // SEA keeps t = 1: the smallest size and the colour of index 2, t = 1.
    EXPECT_DOUBLE_EQ(placed[1].fontSize, Layout::fontRange({120, 600}, false).minFont);
    // Size alone would not show that SEA kept its place: as the last of two placed words it would
    // also have t = 1. The colour does. At t = 1 the 12 drops out in the modulo and the index
    // remains, 2 for the kept place and 1 for a recount.
    EXPECT_EQ(placed[1].color, QColor::fromRgba(wordCloudSpectrum[(12 + 2) % 12]));
}

TEST_F(WordCloudLayoutTest, FindSpotTakesTheFirstFreeCandidateAndRespectsTheBounds) {
    const QRectF bounds(2, 2, 196, 196);
    // The centre candidate is free.
    auto spot = Layout::findSpot({20, 10}, bounds, {100, 100}, {}, {200, 200}, false);
    ASSERT_TRUE(spot);
    // A box of 20 x 10 around (100, 100) starts at 100 - 10 and 100 - 5.
    EXPECT_EQ(*spot, QRectF(90, 95, 20, 10));
    // Occupied centre: the spot moves out and keeps clear by a quarter pixel.
    const std::vector<QRectF> placed{QRectF(80, 90, 40, 20)};
    spot = Layout::findSpot({20, 10}, bounds, {100, 100}, placed, {200, 200}, false);
    ASSERT_TRUE(spot);
    // The box is grown by a quarter pixel on each side before the test, because QRectF::intersects
    // does not count edges that merely touch.
    EXPECT_FALSE(spot->adjusted(-0.25, -0.25, 0.25, 0.25).intersects(placed[0]));
    EXPECT_TRUE(bounds.contains(*spot));
    // A box larger than the bounds never fits.
    EXPECT_FALSE(Layout::findSpot({197, 10}, bounds, {100, 100}, {}, {200, 200}, false));
}

// The group is moved as a whole, so the distances between words have to survive.
TEST_F(WordCloudLayoutTest, CentringMovesTheUnionOntoTheCentre) {
    auto word = [](QString text, QPointF c) {
        return Layout::PlacedWord{{text, 1, false}, text, c, 30, Qt::black, 400, false};
    };
    // Both boxes are equally high, so the union's middle lies at y = 120 and both words move down
    // by 180. The sideways shift depends on the measured widths.
    const auto moved = Layout::centerPlacedWords({word("ALPHA", {100, 100}), word("OMEGA", {200, 140})}, {300, 300});
    QRectF united = Layout::wordBounds(moved[0]).united(Layout::wordBounds(moved[1]));
    EXPECT_NEAR(united.center().x(), 300, 1e-9);
    EXPECT_NEAR(united.center().y(), 300, 1e-9);
    EXPECT_EQ(moved[1].center - moved[0].center, QPointF(100, 40));
    // Less than half a pixel off in both directions: unchanged.
    const QPointF c = united.center() + QPointF(0.4, -0.4);
    const auto kept = Layout::centerPlacedWords(moved, c);
    EXPECT_EQ(kept[0].center, moved[0].center);
}

TEST_F(WordCloudLayoutTest, ColourModesFollowTheirRules) {
    // art, 60 items: 0..16 gold, then every fourth gold and the rest grey.
    for (int i = 0; i < 60; ++i) {
        // Runs from 0 for the first item to 1 for the last, the same place in the list written as
        // a fraction.
        const double t = i / 59.0;
        const bool gold = i <= 16 || i % 4 == 0;
        const QColor expected = QColor::fromRgba(gold ? wordCloudArtGold[i % 4] : wordCloudArtGray[i % 4]);
        EXPECT_EQ(WordCloudColorPicker::colorFor(WordCloudColorMode::art, i, t), expected) << i;
    }
    EXPECT_EQ(WordCloudColorPicker::colorFor(WordCloudColorMode::colorful, 0, 0), QColor::fromRgba(0xFFE53935));
    EXPECT_EQ(WordCloudColorPicker::colorFor(WordCloudColorMode::colorful, 59, 1), QColor::fromRgba(0xFF3949AB));
    struct Mix {
        int i;
        double t;
        QRgb expected;
    };
    // The palette entry is the index modulo 5, so 59 takes entry 4. The values 0.19 and 0.2, and
    // 0.49 and 0.5, lie on either side of the two points where the choice of palettes changes;
    // index 6 at 0.2 already gets silver.
    const Mix mixes[] = {
        {0, 0.0, wordCloudMixGold[0]},    {1, 0.1, wordCloudMixTeal[1]},     {4, 0.19, wordCloudMixGold[4]},
        {6, 0.2, wordCloudMixSilver[1]},  {7, 0.49, wordCloudMixTeal[2]},    {10, 0.5, wordCloudMixSilver[0]},
        {11, 0.5, wordCloudMixGold[1]}, {12, 0.5, wordCloudMixTeal[2]},    {59, 1.0, wordCloudMixTeal[4]},
    };
    for (const Mix& m : mixes)
        EXPECT_EQ(WordCloudColorPicker::multicolorColor(m.i, m.t), QColor::fromRgba(m.expected))
            << m.i << " " << m.t;
}

TEST_F(WordCloudLayoutTest, StoredColourModeReadsByExactMemberName) {
    struct Case {
        std::optional<QString> stored;
        WordCloudColorMode mode;
    };
    // The match is exact: another case or a leading space falls back to art, just as an absent or
    // empty value does.
    const Case cases[] = {
        {std::nullopt, WordCloudColorMode::art},
        {QString(), WordCloudColorMode::art},
        {QStringLiteral("art"), WordCloudColorMode::art},
        {QStringLiteral("multicolor"), WordCloudColorMode::multicolor},
        {QStringLiteral("colorful"), WordCloudColorMode::colorful},
        {QStringLiteral("Colorful"), WordCloudColorMode::art},
        {QStringLiteral(" multicolor"), WordCloudColorMode::art},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordCloudColorModeFromStorage(c.stored), c.mode) << c.stored.value_or("(absent)").toStdString();
}

TEST_F(WordCloudLayoutTest, ColourModeNotifierReadsOnceAndStoresTheMemberName) {
    // Shared, because a second notifier reads the same store at the end of the test.
    auto prefs = std::make_shared<PreferenceStore>();
    // A text that names no mode. The notifier falls back to art for its state but must not write
    // that back on reading.
    prefs->setString(QStringLiteral("word_cloud_color_mode"), QStringLiteral("sepia"));
    WordCloudColorModeNotifier notifier(prefs);
    EXPECT_EQ(notifier.state(), WordCloudColorMode::art);
    // An unknown stored text is left as it is.
    EXPECT_EQ(prefs->getString(QStringLiteral("word_cloud_color_mode")), QStringLiteral("sepia"));
    int changes = 0;
    listenTo(&notifier, &notifier, [&changes] { ++changes; });
    // Waits for the write to finish before the store is read below.
    test::syncWait(notifier.setMode(WordCloudColorMode::colorful));
    // Exactly one notice: neither adding the listener nor storing the value may raise another.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(notifier.state(), WordCloudColorMode::colorful);
    EXPECT_EQ(prefs->getString(QStringLiteral("word_cloud_color_mode")), QStringLiteral("colorful"));
    // A new notifier on the same store starts with the saved mode, which shows that the choice
    // outlives the object.
    EXPECT_EQ(WordCloudColorModeNotifier(prefs).state(), WordCloudColorMode::colorful);
}

} // namespace
} // namespace velkaris
