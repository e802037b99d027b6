/*
 * Opens the settings screen in a test fixture and checks it in both directions. Clicks on its
 * widgets are followed by reads of the preferences and notifiers behind them, and changes made
 * through those notifiers are followed by reads of the row texts. Screen, menu and notifiers meet
 * in the fixture's container, so neither side is told about the other by the test. Event pumping
 * or a blocking wait stands between a change and its check, and rows are looked up again by title
 * because the page is rebuilt when a value changes. The last tests cover developer access, from
 * the tap series on the version row to the signed token.
 */
#include "settings_page_fixture.h"

#include "core/l10n/locale_notifier.h"
#include "core/settings/display_preferences.h"
#include "core/settings/home_start_view_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/birthdays/data/birthdays_list_enabled_notifier.h"
#include "features/email/data/email_import_providers.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/settings/domain/settings_value_texts.h"
#include "features/settings/presentation/dev_unlock_dialog.h"
#include "features/settings/presentation/hidden_dev_unlock_version_tile.h"
#include "features/settings/presentation/segmented_icon_choice.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/todo/data/todo_providers.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Keeps the order of the sections on the screen, so comparing the result with a literal list
// checks their order as well as their presence.
QStringList sectionTitles(SettingsScreen* screen) {
    QStringList out;
    for (SettingsCategorySection* s : screen->sections()) out << s->title();
    return out;
}

// The search covers nested children too, so a tile counts however deep it sits in the section's
// layout. The section is dereferenced at once and must not be null.
QStringList rowTitles(SettingsCategorySection* section) {
    QStringList out;
    for (auto* tile : section->findChildren<SettingsNavigationTile*>()) out << tile->titleLabel()->text();
    return out;
}

// Gives nullptr when no section has the title, which the developer test uses to prove that a
// section is gone.
SettingsCategorySection* sectionNamed(SettingsScreen* screen, const QString& title) {
    for (SettingsCategorySection* s : screen->sections())
        if (s->title() == title) return s;
    return nullptr;
}

// An unset language has a text of its own, a region suffix is ignored ("de-AT" reads like "de"),
// and a language without a translation, here "fr", reads as English.
TEST(SettingsValueTextsTest, LanguageAndGraphViewTexts) {
    EXPECT_EQ(SettingsValueTexts::language(std::nullopt), "System default");
    EXPECT_EQ(SettingsValueTexts::language(QStringLiteral("de")), "Deutsch");
    EXPECT_EQ(SettingsValueTexts::language(QStringLiteral("de-AT")), "Deutsch");
    EXPECT_EQ(SettingsValueTexts::language(QStringLiteral("en")), "English");
    EXPECT_EQ(SettingsValueTexts::language(QStringLiteral("fr")), "English");
    EXPECT_EQ(SettingsValueTexts::enabledGraphViews(MapRepresentations::all()), "All graphs");
    // Canonical order, whatever order they were switched on in.
    EXPECT_EQ(SettingsValueTexts::enabledGraphViews({MapRepresentation::pulse, MapRepresentation::topics}),
              QString::fromUtf8("Topics \u00b7 Pulse"));
}

// GoogleTest builds a new fixture object for every test, so each body starts with a screen opened
// by its own SetUp and not with one that an earlier test clicked through.
struct SettingsScreenTest : ::testing::Test, SettingsPageFixture {
    SettingsScreen* screen = nullptr;
    void SetUp() override {
        screen = open<SettingsScreen>("/settings");
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
        // screen pointer without checking it.
        ASSERT_NE(screen, nullptr);
    }
};

TEST_F(SettingsScreenTest, FreshDeviceShowsEverySectionWithItsCurrentValues) {
    // The exact list also proves that there is no "Development" section before an unlock.
    EXPECT_EQ(sectionTitles(screen), (QStringList{"General", "Extended features", "Proof",
                                                  "Security & administration", "About"}));
    EXPECT_EQ(rowTitles(sectionNamed(screen, "General")),
              (QStringList{"Language", "Appearance", "Start view", "Graph animations", "Graph views",
                           "Word cloud colors", "Show trashed entries"}));
    EXPECT_EQ(screen->row("Language")->subtitleLabel()->text(), "System default");
    EXPECT_EQ(screen->row("Appearance")->subtitleLabel()->text(), "System");
    EXPECT_EQ(screen->row("Start view")->subtitleLabel()->text(), "Topics");
    EXPECT_EQ(screen->row("Graph views")->subtitleLabel()->text(), "All graphs");
    EXPECT_EQ(screen->row("Word cloud colors")->subtitleLabel()->text(), "Gold & gray");
    EXPECT_TRUE(screen->switchOf("Graph animations")->isChecked());
    EXPECT_FALSE(screen->switchOf("Show trashed entries")->isChecked());
    // Email import is off at this point, so its configuration row must not be among these three.
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Extended features")),
              (QStringList{"TODO list", "Birthdays", "Email import"}));
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Proof")), (QStringList{"Identity"}));
    EXPECT_EQ(rowTitles(sectionNamed(screen, "About")), (QStringList{"About Velkaris", "Help & FAQ", "Version"}));
    // The parts are joined as adjacent string literals at compile time, so both macros have to
    // expand to quoted text. With "1.2" and "7" the row would read "1.2+7".
    EXPECT_EQ(screen->row("Version")->subtitleLabel()->text(),
              QStringLiteral(VELKARIS_VERSION "+" VELKARIS_BUILD_NUMBER));
}

// Each switch hands its value to the notifier that owns it, which stores it
// under its key; a change made elsewhere shows on the page at once.
struct SwitchCase {
    const char* title;
    // Preference key under which the new value must be found after the click.
    const char* key;
    // State on a fresh device. The test expects the opposite after one click, so a changed default
    // has to be changed here too.
    bool initially;
};

// Each case runs with its own fixture, so a switch flipped in one case is back at its default in
// the next.
class SettingsSwitchRows : public SettingsScreenTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitchRows, WritesThroughItsOwnerAndFollowsIt) {
    const SwitchCase c = GetParam();
    QCheckBox* toggle = screen->switchOf(c.title);
    ASSERT_NE(toggle, nullptr);
    // Checked before the click, so that the later checks prove a change and not a value that was
    // there all along.
    EXPECT_EQ(toggle->isChecked(), c.initially);
    toggle->click();
    pumpEvents(10);
    EXPECT_EQ(lib.prefs->getBool(c.key), !c.initially);
    // The page was rebuilt from the owner's new value.
    EXPECT_EQ(screen->switchOf(c.title)->isChecked(), !c.initially);
    // A change through the owner elsewhere reaches the page.
    if (QString(c.key) == "todo_list_enabled") {
        syncWait(lib.container.read(todoListEnabledProvider)->setEnabled(c.initially));
        EXPECT_EQ(screen->switchOf(c.title)->isChecked(), c.initially);
    }
}

// "Graph animations" is the one case that starts on, so it covers switching off while the others
// cover switching on.
INSTANTIATE_TEST_SUITE_P(
    EverySwitch, SettingsSwitchRows,
    ::testing::Values(SwitchCase{"Graph animations", "graph_animations_enabled", true},
                      SwitchCase{"Show trashed entries", "show_trashed_entries", false},
                      SwitchCase{"TODO list", "todo_list_enabled", false},
                      SwitchCase{"Birthdays", "birthdays_list_enabled", false},
                      SwitchCase{"Email import", "email_import_enabled", false}));

TEST_F(SettingsScreenTest, SwitchingAListOnPutsItInTheAppMenu) {
    // The menu is built once, before the clicks, and the same object is asked again afterwards. It
    // therefore has to follow the container and cannot rely on being built anew.
    VelkarisMenuItems menu(lib.container, VelkarisMenuItems::Mode::inlined);
    EXPECT_EQ(menu.tileFor("/todo"), nullptr);
    EXPECT_EQ(menu.tileFor("/birthdays"), nullptr);
    screen->switchOf("TODO list")->click();
    screen->switchOf("Birthdays")->click();
    pumpEvents(10);
    EXPECT_NE(menu.tileFor("/todo"), nullptr);
    EXPECT_NE(menu.tileFor("/birthdays"), nullptr);
}

TEST_F(SettingsScreenTest, SegmentedChoicesStoreTheThemeAndTheStartView) {
    // Segments are addressed by position, so reordering the choices on the page breaks this test:
    // 2 must stay dark here, and 3 must stay the list below.
    screen->appearanceChoice()->segment(2)->click();
    pumpEvents(10);
    EXPECT_EQ(lib.container.read(themeModeProvider)->state(), ThemeMode::dark);
    EXPECT_EQ(lib.prefs->getString("app_theme_mode"), "dark");
    EXPECT_EQ(screen->row("Appearance")->subtitleLabel()->text(), "Dark");
    EXPECT_EQ(screen->appearanceChoice()->selected(), 2);

    screen->startViewChoice()->segment(3)->click();
    pumpEvents(10);
    EXPECT_EQ(lib.prefs->getString("home_start_view"), "list");
    EXPECT_EQ(screen->row("Start view")->subtitleLabel()->text(), "List");
    EXPECT_EQ(screen->startViewChoice()->segment(3)->toolTip(), "List");
}

TEST_F(SettingsScreenTest, ValuesChangedElsewhereShowAtOnce) {
    // No events are pumped in this test. Once syncWait returns, the row must already show the new
    // value.
    syncWait(lib.container.read(localeProvider)->setLocale(QStringLiteral("en")));
    EXPECT_EQ(screen->row("Language")->subtitleLabel()->text(), "English");
    syncWait(lib.container.read(wordCloudColorModeProvider)->setMode(WordCloudColorMode::colorful));
    EXPECT_EQ(screen->row("Word cloud colors")->subtitleLabel()->text(), "Colorful");
    // Starts from all views. Switching off three leaves two, and the subtitle changes from "All
    // graphs" to their names. Each write is awaited before the next one starts.
    auto graphs = lib.container.read(enabledMapRepresentationsProvider);
    for (MapRepresentation r : {MapRepresentation::mindmap, MapRepresentation::interest, MapRepresentation::tags})
        syncWait(graphs->setEnabled(r, false));
    EXPECT_EQ(screen->row("Graph views")->subtitleLabel()->text(), QString::fromUtf8("Topics \u00b7 Pulse"));
}

TEST_F(SettingsScreenTest, EmailConfigurationRowFollowsTheSwitchAndTheQueue) {
    // The row is missing altogether while the import is off, not merely disabled, hence the check
    // for nullptr.
    EXPECT_EQ(screen->emailConfigurationRow(), nullptr);
    screen->emailImportSwitch()->click();
    pumpEvents(10);
    ASSERT_NE(screen->emailConfigurationRow(), nullptr);
    EXPECT_EQ(screen->emailConfigurationSubtitle(), "Configure IMAP account and whitelist");
    // Sets the count directly, so no mail has to be queued. With nothing waiting the row invites
    // the user to configure the account, and with 3 waiting it shows that number instead.
    lib.container.read(pendingEmailCountProvider)->setState(3);
    EXPECT_EQ(screen->emailConfigurationSubtitle(), "3 email(s) waiting for import");
}

struct RouteCase {
    const char* row;
    // The route's name, not its path: the screen is opened at "/settings" but reports itself as
    // "settings".
    const char* route;
};

class SettingsNavigation : public SettingsScreenTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(SettingsNavigation, RowPushesItsPageAndBackReturns) {
    QTest::mouseClick(screen->row(GetParam().row), Qt::LeftButton);
    EXPECT_EQ(currentRoute(), GetParam().route);
    router->pop();
    EXPECT_EQ(currentRoute(), "settings");
}

// These rows are there without an unlock. "Maintenance" needs developer mode and is covered by the
// developer test below.
INSTANTIATE_TEST_SUITE_P(EveryPage, SettingsNavigation,
                         ::testing::Values(RouteCase{"Language", "settingsLanguage"},
                                           RouteCase{"Graph views", "settingsGraphViews"},
                                           RouteCase{"Word cloud colors", "settingsWordCloudColors"},
                                           RouteCase{"Identity", "settingsIdentity"},
                                           RouteCase{"About Velkaris", "settingsAbout"},
                                           RouteCase{"Help & FAQ", "settingsHelp"}));

TEST_F(SettingsScreenTest, DeveloperSectionsFollowAccessAndTheSwitch) {
    // The switch is then turned off explicitly, so the first checks do not depend on the state in
    // which unlock() leaves it.
    unlock();
    // Unlocked with the switch off: only the switch and the lock row.
    syncWait(lib.container.read(developerModeToggleProvider)->setEnabled(false));
    ASSERT_NE(sectionNamed(screen, "Development"), nullptr);
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Development")),
              (QStringList{"Developer mode", "Lock developer tools"}));
    EXPECT_EQ(screen->row("Developer mode")->subtitleLabel()->text(), "Unlocked for Ada");
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Proof")), (QStringList{"Identity"}));
    // While access is unlocked the version row takes no taps, even with the developer switch off.
    EXPECT_FALSE(screen->versionTile()->isTappable());

    screen->switchOf("Developer mode")->click();
    pumpEvents(10);
    // The two tools appear between the switch and the lock row, so the lock row stays last. The
    // same switch also adds a row to the "Proof" section.
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Development")),
              (QStringList{"Developer mode", "Analyze backup", "Maintenance", "Lock developer tools"}));
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Proof")), (QStringList{"Identity", "Proof monitoring"}));
    QTest::mouseClick(screen->row("Maintenance"), Qt::LeftButton);
    EXPECT_EQ(currentRoute(), "settingsMaintenance");
    router->pop();

    QTest::mouseClick(screen->row("Lock developer tools"), Qt::LeftButton);
    // Locking finishes some time after the click, so the notice is awaited before the page and the
    // stored token are checked.
    ASSERT_TRUE(waitUntil([&] { return notice() == "Developer tools locked."; }));
    EXPECT_EQ(sectionNamed(screen, "Development"), nullptr);
    EXPECT_EQ(rowTitles(sectionNamed(screen, "Proof")), (QStringList{"Identity"}));
    EXPECT_FALSE(lib.prefs->contains("dev_unlock_token"));
    EXPECT_TRUE(screen->versionTile()->isTappable());
}

// Taps on the version row, `gapsMs` apart from each other.
bool tapsOpenTheDialog(SettingsPageFixture& f, SettingsScreen* screen, const std::vector<int>& gapsMs) {
    for (int gap : gapsMs) {
        // The clock moves before each tap, so the first gap separates this series from the one
        // before it and the others lie between the taps.
        f.lib.clock->advanceMillis(gap);
        QTest::mouseClick(screen->versionTile(), Qt::LeftButton);
    }
    pumpEvents(10);
    auto* dialog = visibleTopLevel<DevUnlockDialog>();
    // Closed again so that the next series starts without a dialog on screen. After the events are
    // pumped the pointer is only compared with null, never dereferenced.
    if (dialog) dialog->cancelButton()->click();
    pumpEvents(10);
    return dialog != nullptr;
}

TEST_F(SettingsScreenTest, FiveTapsWithinThreeSecondsOfTheFirstOpenTheUnlock) {
    // The fifth tap comes 4 x 500 = 2000 ms after the first, inside the window.
    EXPECT_TRUE(tapsOpenTheDialog(*this, screen, {0, 500, 500, 500, 500}));
    // Four taps are not enough. The leading 5000 ms in this and the later series exceeds the
    // window, so taps left over from the previous call do not count.
    EXPECT_FALSE(tapsOpenTheDialog(*this, screen, {5000, 200, 200, 200}));
    // The fifth tap 3.5 s after the first starts a new series...
    EXPECT_FALSE(tapsOpenTheDialog(*this, screen, {5000, 500, 500, 500, 2000}));
    // Taps fall at 0, 500, 1000, 1500 and 3500 ms. The last one is too late for the old series and
    // becomes tap one of a new one.
    EXPECT_EQ(screen->versionTile()->tapCount(), 1);
    // ... and exactly 3 s still counts.
    EXPECT_TRUE(tapsOpenTheDialog(*this, screen, {5000, 1000, 1000, 500, 500}));
}

TEST_F(SettingsScreenTest, UnlockDialogRefusesAWrongTokenAndUnlocksWithAValidOne) {
    auto* tile = screen->versionTile();
    // The test clock is not advanced here, so all five taps fall well inside the window.
    for (int i = 0; i < 5; ++i) QTest::mouseClick(tile, Qt::LeftButton);
    auto* dialog = visibleTopLevel<DevUnlockDialog>();
    ASSERT_NE(dialog, nullptr);

    // Signs with a key of its own. The token's times lie on both sides of the test's present, so
    // the signature is what gets it refused.
    TestSigner stranger;
    dialog->tokenField()->setPlainText(
        stranger.token(TestSigner::payload("k1", "Eve", kSettingsNow - 60, kSettingsNow + 3600)));
    dialog->unlockButton()->click();
    // The check of the token completes later, so the error text is awaited. The refusal must leave
    // the dialog open for another try and access locked.
    ASSERT_TRUE(waitUntil([&] { return !dialog->errorLabel()->text().isEmpty(); }));
    EXPECT_EQ(dialog->errorLabel()->text(), "Invalid signature");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(lib.container.read(developerAccessProvider)->accessOrLocked().unlocked);

    // Surrounding blanks and line breaks are trimmed.
    dialog->tokenField()->setPlainText("\n  " + validToken() + "  \n");
    dialog->unlockButton()->click();
    ASSERT_TRUE(waitUntil([&] { return notice() == "Developer tools unlocked."; }));
    EXPECT_EQ(visibleTopLevel<DevUnlockDialog>(), nullptr);
    // Unlocking turns developer mode on as well, so the section appears with its switch checked.
    EXPECT_TRUE(lib.container.read(developerModeToggleProvider)->state());
    ASSERT_NE(sectionNamed(screen, "Development"), nullptr);
    EXPECT_TRUE(screen->switchOf("Developer mode")->isChecked());
}

} // namespace
} // namespace velkaris::test
