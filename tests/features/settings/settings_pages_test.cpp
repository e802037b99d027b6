/*
 * Opens the smaller settings pages through the router and checks that each one shows the stored
 * state and writes a choice back. Clicks go to the real widgets, and the results are read from the
 * in-memory preferences, the providers or the page itself. Options, switches and cards are
 * addressed by position, so reordering them on a page means changing the indices here.
 */
#include "settings_page_fixture.h"

#include "core/l10n/locale_notifier.h"
#include "core/settings/app_version_info.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/settings/presentation/about_screen.h"
#include "features/settings/presentation/faq_card.h"
#include "features/settings/presentation/graph_views_settings_screen.h"
#include "features/settings/presentation/help_screen.h"
#include "features/settings/presentation/language_settings_screen.h"
#include "features/settings/presentation/privacy_screen.h"
#include "features/settings/presentation/settings_option_row.h"
#include "features/settings/presentation/word_cloud_color_settings_screen.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "shared/widgets/back_action.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

struct SettingsPagesTest : ::testing::Test, SettingsPageFixture {};

// Titles of all selected rows in page order. Returning a list lets a test notice two marked rows,
// or none, as readily as the wrong one.
QStringList checked(const QList<SettingsOptionRow*>& rows) {
    QStringList out;
    for (auto* r : rows)
        if (r->isSelected()) out << r->title();
    return out;
}

// The page is opened once and must follow each change of the locale while it is open. A stored
// language the page does not offer, such as "fr", marks no row, not even the system default.
TEST_F(SettingsPagesTest, LanguagePageMarksTheStoredLanguageAndStoresAChoice) {
    const struct {
        std::optional<QString> stored;
        QStringList marked;
    } cases[] = {{std::nullopt, {"System default"}},
                 {QStringLiteral("en"), {"English"}},
                 {QStringLiteral("de"), {"Deutsch"}},
                 {QStringLiteral("fr"), {}}};
    auto* page = open<LanguageSettingsScreen>("/settings/language");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Language");
    for (const auto& c : cases) {
        syncWait(lib.container.read(localeProvider)->setLocale(c.stored));
        EXPECT_EQ(checked(page->options()), c.marked) << c.stored.value_or("none").toStdString();
    }
    QTest::mouseClick(page->options()[2], Qt::LeftButton);
    EXPECT_EQ(lib.prefs->getString("app_locale"), "de");
    EXPECT_EQ(checked(page->options()), QStringList{"Deutsch"});
    QTest::mouseClick(page->options()[0], Qt::LeftButton);
    // Choosing the system default removes the key instead of storing a value, which is the same
    // state as never having chosen.
    EXPECT_FALSE(lib.prefs->contains("app_locale"));
}

TEST_F(SettingsPagesTest, GraphViewsKeepTheLastOneOnAndStoreInCanonicalOrder) {
    auto* page = open<GraphViewsSettingsScreen>("/settings/graph-views");
    ASSERT_NE(page, nullptr);
    // Off with all but topics.
    for (int i : {0, 2, 3, 4}) {
        // switches() is read anew for each click and events are pumped in between, so a click acts
        // on the switches as the previous change left them.
        page->switches()[i]->click();
        pumpEvents(5);
    }
    EXPECT_EQ(lib.container.read(enabledMapRepresentationsProvider)->state(),
              MapRepresentationSet{MapRepresentation::topics});
    // Topics is the last view still on, so its switch is locked and the set can never become
    // empty. The others stay usable, as turning one on is what frees it again.
    EXPECT_FALSE(page->switches()[1]->isEnabled());
    for (int i : {0, 2, 3, 4}) EXPECT_TRUE(page->switches()[i]->isEnabled());

    // Pulse, then mind map: stored in the fixed order.
    page->switches()[3]->click();
    pumpEvents(5);
    EXPECT_TRUE(page->switches()[1]->isEnabled());
    page->switches()[0]->click();
    pumpEvents(5);
    // Clicked in the order pulse, mind map, yet stored as mindmap, topics, pulse: the list follows
    // the fixed order of the views, not the order of the clicks.
    EXPECT_EQ(lib.prefs->getStringList("map_representations_enabled"),
              (QStringList{"mindmap", "topics", "pulse"}));
}

TEST_F(SettingsPagesTest, WordCloudColorsStoreTheChosenMode) {
    auto* page = open<WordCloudColorSettingsScreen>("/settings/word-cloud-colors");
    ASSERT_NE(page, nullptr);
    // Nothing has been stored yet, so this is the default mode.
    EXPECT_EQ(checked(page->options()), QStringList{"Gold & gray"});
    QTest::mouseClick(page->options()[1], Qt::LeftButton);
    EXPECT_EQ(lib.prefs->getString("word_cloud_color_mode"), "multicolor");
    EXPECT_EQ(checked(page->options()), QStringList{"Gray, yellow & turquoise"});
}

TEST_F(SettingsPagesTest, AboutShowsTheVersionOnceKnown) {
    // As a platform that has not answered yet.
    auto pending = lib.container.read(appVersionProvider);
    // Set before the page opens, so that it starts out loading with an empty version line. The
    // data then arrives while the page is open, and version "1.4.0" with build "27" reads as
    // 1.4.0+27.
    pending->setState(AsyncValue<AppVersionInfo>::loading());
    auto* page = open<AboutScreen>("/settings/about");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->versionLoading());
    EXPECT_EQ(page->versionLine(), QString());
    pending->setState(AsyncValue<AppVersionInfo>::data({"1.4.0", "27"}));
    EXPECT_FALSE(page->versionLoading());
    EXPECT_EQ(page->versionLine(), "Version 1.4.0+27");
}

TEST_F(SettingsPagesTest, HelpOpensOneQuestionAtATime) {
    auto* page = open<HelpScreen>("/settings/help");
    ASSERT_NE(page, nullptr);
    const QList<FaqCard*> cards = page->faqCards();
    ASSERT_EQ(cards.size(), 7);
    // The question is written with a non-breaking hyphen (U+2011), so a plain "-" would not match;
    // fromUtf8 decodes it from the literal's bytes.
    EXPECT_EQ(cards[2]->question(), QString::fromUtf8("How does Wi\u2011Fi sync work?"));
    cards[1]->header()->click();
    EXPECT_TRUE(cards[1]->isOpen());
    for (int i : {0, 2, 3, 4, 5, 6}) EXPECT_FALSE(cards[i]->isOpen());
    // A second click on the same header closes the card, so having no question open is allowed.
    cards[1]->header()->click();
    EXPECT_FALSE(cards[1]->isOpen());
}

TEST_F(SettingsPagesTest, PrivacyFromTheMenuIsARealPageAndItsBackStaysWhenAlone) {
    auto* page = open<PrivacyScreen>("/settings/privacy");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Privacy & legal");
    EXPECT_TRUE(page->imprint()->text().contains("Tarnweave GmbH"));
    // The page was opened directly and has nothing beneath it, so going back has no target and
    // must leave the route as it is.
    page->backAction()->goBack();
    EXPECT_EQ(currentRoute(), "settingsPrivacy");
}

} // namespace
} // namespace velkaris::test
