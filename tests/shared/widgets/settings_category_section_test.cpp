/*
 * Checks the section's capitalised title and its dividers, and a tile's chevron and reaction to
 * clicks.
 */
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

TEST(SettingsCategorySection, TitleInCapitalsAndADividerBetweenRows) {
    // No rows must give 0 dividers, not the -1 that rows minus one would yield.
    SettingsCategorySection empty(QStringLiteral("Privacy"), {});
    EXPECT_EQ(empty.titleLabel()->text(), "PRIVACY");
    EXPECT_EQ(empty.dividerCount(), 0);
    EXPECT_TRUE(empty.card());

    // Upper-casing "ß" yields "SS", so the title grows by one letter. Three rows need two
    // dividers.
    SettingsCategorySection three(QStringLiteral("Straße"), {new QLabel("a"), new QLabel("b"), new QLabel("c")});
    EXPECT_EQ(three.titleLabel()->text(), "STRASSE");
    EXPECT_EQ(three.dividerCount(), 2);
}

TEST(SettingsNavigationTile, ChevronUnlessTrailingGivenAndTapsOnlyWithAnAction) {
    int taps = 0;
    // An unset trailing value lets the tile show its chevron.
    SettingsNavigationTile withChevron({QStringLiteral("backup"), nullptr, "Backup", "Save and restore", std::nullopt,
                                        [&] { ++taps; }});
    EXPECT_TRUE(withChevron.hasChevron());
    withChevron.resize(300, 60);
    QTest::mouseClick(&withChevron, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // A null trailing widget counts as given, so the chevron is gone. The empty action makes the
    // tile untappable, and a click must not emit tapped.
    SettingsNavigationTile bare({QStringLiteral("info"), nullptr, "Version", "1.0.0", nullptr, {}});
    EXPECT_FALSE(bare.hasChevron());
    EXPECT_FALSE(bare.isTappable());
    bare.resize(300, 60);
    QSignalSpy tapped(&bare, &SettingsNavigationTile::tapped);
    QTest::mouseClick(&bare, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 0);
}

} // namespace
} // namespace velkaris::test
