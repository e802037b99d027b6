/*
 * Reads stored preferences, applies the look and the language they stand for, and compares the
 * outcome with fixed values. A notifier gets its store as a shared pointer, so a test can read
 * back what a change wrote. Some tests inspect a palette or the style sheet text, others show real
 * widgets and so need a running QApplication. Look and translations belong to the whole
 * application: a test that switches them restores them or ends with no translation installed.
 */
#include "core/l10n/app_translations.h"
#include "core/l10n/locale_notifier.h"
#include "core/settings/display_preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "support/test_support.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QRegularExpression>

namespace velkaris {
namespace {

// The text must match exactly: "Dark" with a capital falls back to system, as an empty or absent
// value does. With system the second argument decides the colour, true giving the dark one; a
// stored light look overrides it.
TEST(ThemeMode, StoredTextsAndTheStartupColour) {
    const struct {
        const char* stored; // nullptr: absent
        ThemeMode mode;
    } cases[] = {{"light", ThemeMode::light}, {"dark", ThemeMode::dark},     {"system", ThemeMode::system},
                 {"Dark", ThemeMode::system}, {"", ThemeMode::system},       {nullptr, ThemeMode::system}};
    for (const auto& c : cases) {
        PreferenceStore prefs;
        if (c.stored) prefs.setString("app_theme_mode", QString::fromLatin1(c.stored));
        EXPECT_EQ(ThemeModeNotifier::readThemeMode(prefs), c.mode) << (c.stored ? c.stored : "(absent)");
    }
    PreferenceStore system;
    system.setString("app_theme_mode", "system");
    EXPECT_EQ(startupBackgroundColor(system, true), QColor("#0C0D0F"));
    EXPECT_EQ(startupBackgroundColor(system, false), QColor("#FCFAF5"));
    PreferenceStore light;
    light.setString("app_theme_mode", "light");
    EXPECT_EQ(startupBackgroundColor(light, true), QColor("#FCFAF5"));
    PreferenceStore dark;
    dark.setInt("app_theme_mode", 3); // a value of another type reads as system
    EXPECT_EQ(startupBackgroundColor(dark, true), QColor("#0C0D0F"));
}

TEST(ThemeMode, SetThemeModeChangesStateThenStoresIt) {
    auto prefs = std::make_shared<PreferenceStore>();
    ThemeModeNotifier notifier(prefs);
    int changes = 0;
    listenTo(&notifier, &notifier, [&] { ++changes; });
    test::syncWait(notifier.setThemeMode(ThemeMode::dark));
    EXPECT_EQ(notifier.state(), ThemeMode::dark);
    EXPECT_EQ(prefs->getString("app_theme_mode"), "dark");
    test::syncWait(notifier.setThemeMode(ThemeMode::system));
    EXPECT_EQ(prefs->getString("app_theme_mode"), "system");
    EXPECT_EQ(changes, 2);
}

TEST(AppTheme, PaletteAndStyleSheetCarryTheSchemes) {
    EXPECT_EQ(AppTheme::light().palette().color(QPalette::Window), QColor("#FCFAF5"));
    EXPECT_EQ(AppTheme::dark().palette().color(QPalette::Window), QColor("#0C0D0F"));
    EXPECT_EQ(AppTheme::dark().palette().color(QPalette::Highlight), QColor("#E3A52E"));
    EXPECT_EQ(AppTheme::light().cardColor(), QColor(Qt::white));
    EXPECT_EQ(AppTheme::dark().cardColor(), QColor("#17191D"));
    const QString sheet = AppTheme::dark().styleSheet();
    EXPECT_TRUE(sheet.contains("#5a4410")) << "banner in the primary container colour";
    // The highlight colour checked above, in decimal: E3 is 227, A5 is 165 and 2E is 46.
    EXPECT_TRUE(sheet.contains("rgba(227, 165, 46, 0.35)")) << "banner border in the primary colour at 35 %";
    // An at sign marks a role still to be replaced, so the finished sheet may hold none at all,
    // not even in a comment.
    EXPECT_FALSE(sheet.contains('@')) << "every role was filled in";
}

TEST(AppTheme, ButtonsKeepTheirRoundEndsAndDropDownArrowsLoad) {
    for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const QString sheet = theme->styleSheet();
        // A corner radius above half the height is not drawn at all.
        QWidget host;
        host.setStyleSheet(sheet);
        auto* button = new QPushButton(QStringLiteral("OK"), &host);
        // The button is in no layout, so showing the host is what gives it the size the style asks
        // for; its height before that says nothing about the sheet.
        host.show();
        // Takes the radius from the first plain QPushButton block; [^}]* keeps the search from
        // running on into the next block. A radius of 18 would ask for a height of at least 36.
        const QRegularExpressionMatch radius =
            QRegularExpression(QStringLiteral("QPushButton \\{[^}]*border-radius: (\\d+)px")).match(sheet);
        // Without a match the captured text would be empty and read as 0, and any height would
        // pass the next check.
        ASSERT_TRUE(radius.hasMatch());
        EXPECT_GE(button->height(), 2 * radius.captured(1).toInt());

        const QRegularExpressionMatch arrow = QRegularExpression(QStringLiteral("down-arrow \\{ image: url\\(([^)]+)\\)")).match(sheet);
        ASSERT_TRUE(arrow.hasMatch());
        EXPECT_FALSE(QImage(arrow.captured(1)).isNull()) << arrow.captured(1).toStdString();
    }
}

// A check box must stand out from the card it sits on in both looks, checked
// or not: on the dark surface the platform's own frame did not.
TEST(AppTheme, CheckBoxesStandOutFromTheirCardInBothLooks) {
    const auto lightness = [](QRgb c) { return qGray(c); };
    // Other tests in this process share the application, so its palette and sheet are kept and put
    // back at the end. The checks in the loop are EXPECT, which carries on after a failure, so the
    // restore is still reached.
    const QPalette appPalette = qApp->palette();
    const QString appSheet = qApp->styleSheet();
    for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
        // As the running application has it: palette and sheet on the whole application.
        theme->applyTo(*qApp);
        for (const bool checked : {false, true}) {
            QWidget host;
            auto* box = new QCheckBox(&host);
            box->setChecked(checked);
            host.resize(60, 40);
            host.show();
            // Painted over the card colour, as in a settings card; only the
            // box itself counts, not the room around it.
            QImage image(box->size(), QImage::Format_RGB32);
            image.fill(theme->cardColor());
            // Leaving out DrawWindowBackground keeps the card colour under the box; with the
            // default flags the widget's own background could cover it.
            box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QStyleOptionButton option;
            option.initFrom(box);
            image = image.copy(box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box));
            int darkest = 255;
            int lightest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const int l = lightness(image.pixel(x, y));
                    darkest = std::min(darkest, l);
                    lightest = std::max(lightest, l);
                }
            }
            const int cardLightness = lightness(theme->cardColor().rgb());
            // A clear step in either direction is enough. The dark card #17191D has grey value 24,
            // so some pixel must reach 84; the white card has 255, so some pixel must be 195 or
            // less.
            EXPECT_GE(std::max(cardLightness - darkest, lightest - cardLightness), 60)
                << (theme->isDark() ? "dark" : "light") << (checked ? ", checked" : ", unchecked") << " card "
                << cardLightness << " box " << darkest << ".." << lightest;
        }
    }
    qApp->setStyleSheet(appSheet);
    qApp->setPalette(appPalette);
}

TEST(BundledFonts, BothFamiliesComeFromThePackagedFiles) {
    EXPECT_GE(BundledFonts::configure(), 2);
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains("Exo"));
    EXPECT_TRUE(families.contains("Oxanium"));
    const auto style = BundledFonts::oxanium(Qt::red, QFont::Bold, 18, 0.5);
    EXPECT_EQ(style.font.family(), "Oxanium");
    EXPECT_EQ(style.font.pixelSize(), 18);
    EXPECT_EQ(style.lineHeight, 1.0);
    EXPECT_EQ(BundledFonts::exo(Qt::black, QFont::Medium, 14).font.family(), "Exo");
}

// A stored choice wins over the system. Otherwise the system list is taken in order, an entry
// counting by its language part whether a hyphen or an underscore follows: with fr-FR, en-GB the
// first is passed over and the second gives en. When nothing fits, or the list is empty, the
// result is de.
TEST(Language, StoredLanguageElseSystemOrderElseGerman) {
    const struct {
        std::optional<QString> stored;
        QStringList system;
        const char* expected;
    } cases[] = {
        {QStringLiteral("en"), {"de-DE"}, "en"},
        {QStringLiteral("de"), {"en-US"}, "de"},
        {std::nullopt, {"fr-FR", "en-GB"}, "en"},
        {std::nullopt, {"fr-FR"}, "de"},
        {std::nullopt, {"de_AT", "en"}, "de"},
        {std::nullopt, {}, "de"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveAppLanguage(c.stored, c.system), QString::fromLatin1(c.expected)) << c.system.join(',').toStdString();
    }
}

TEST(Language, EmptyStoredLocaleFollowsTheSystemAndSystemDefaultRemovesTheKey) {
    auto prefs = std::make_shared<PreferenceStore>();
    prefs->setString("app_locale", "");
    LocaleNotifier notifier(prefs);
    EXPECT_FALSE(notifier.state().has_value());
    test::syncWait(notifier.setLocale(QStringLiteral("en")));
    EXPECT_EQ(prefs->getString("app_locale"), "en");
    test::syncWait(notifier.setLocale(std::nullopt));
    EXPECT_FALSE(prefs->contains("app_locale"));
    EXPECT_FALSE(notifier.state().has_value());
}

TEST(Language, OpenWidgetsSwitchTheirTexts) {
    // A widget that sets its texts again on every language change.
    struct Label : QWidget {
        QString text = QCoreApplication::translate("velkaris::PlaceholderPage", "Page not found");
        void changeEvent(QEvent* e) override {
            if (e->type() == QEvent::LanguageChange) text = QCoreApplication::translate("velkaris::PlaceholderPage", "Page not found");
        }
    } label;
    label.show();
    AppTranslations::apply("de");
    EXPECT_GE(AppTranslations::installedCount(), 1);
    // The language change is posted to open windows, so the label keeps its old text until the
    // queue is worked off.
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text, QString::fromUtf8("Seite nicht gefunden"));
    // The toolkit's own texts follow: standard buttons and text-field menus.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // Button texts come from Qt's own catalogue, so this fails if just the application's texts are
    // translated.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), "Speichern");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "&Kopieren");
    AppTranslations::apply("en");
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text, "Page not found");
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancel");
    // English is the language of the source texts, so it needs no catalogue, and later tests start
    // without one.
    EXPECT_EQ(AppTranslations::installedCount(), 0);
}

// Both notifiers share one store that holds no value yet. Each is then set to the opposite of its
// default, so a read that fell back to the default would show. The notifier built at the end reads
// the written value anew, as after a restart.
TEST(DisplayPreferences, DefaultsAndWrites) {
    auto prefs = std::make_shared<PreferenceStore>();
    GraphAnimationsEnabledNotifier animations(prefs);
    ShowTrashedEntriesNotifier trashed(prefs);
    EXPECT_TRUE(animations.state());
    EXPECT_FALSE(trashed.state());
    test::syncWait(trashed.setEnabled(true));
    test::syncWait(animations.setEnabled(false));
    EXPECT_EQ(prefs->getBool("show_trashed_entries"), true);
    EXPECT_EQ(prefs->getBool("graph_animations_enabled"), false);
    EXPECT_TRUE(ShowTrashedEntriesNotifier(prefs).state());
}

} // namespace
} // namespace velkaris
