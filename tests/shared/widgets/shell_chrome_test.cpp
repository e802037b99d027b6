/*
 * Checks the widgets that frame the application's pages: title bar, logo, wordmark, brand lines,
 * back button, reveal animation, glow line and document layout. The tests build the widgets
 * directly and read their accessors, mostly without a running application around them. Links and
 * navigation go through a ProviderContainer, where a recording opener can take the place of the
 * real one. Tests that install a translator remove it again, since it applies to the whole
 * process, and those that depend on time or posted events pump the event loop first.
 */
#include "core/router/app_router.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/brand_link_line.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/graph_reveal.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/lumivex_verified_micro_tag.h"
#include "shared/widgets/menu_brand_footer.h"
#include "shared/widgets/menubar_glow_line.h"
#include "shared/widgets/settings_document_card.h"
#include "shared/widgets/settings_document_layout.h"
#include "shared/widgets/velkaris_wordmark.h"
#include "platform/system_opener.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

using namespace velkaris;

namespace {

// Stands in for the system's opener: it keeps the URLs in the order they were opened and reports
// success, so activating a link starts no browser.
class RecordingOpener : public SystemOpener {
public:
    QList<QUrl> urls;
    bool openUrl(const QUrl& url) override {
        urls << url;
        return true;
    }
    bool openFile(const QString&) override { return false; }
};

} // namespace

TEST(ShellChrome, AppBarTitlePutsTheLogoBeforeTheTitle) {
    AppBarTitle title(QStringLiteral("A rather long screen title that will not fit"));
    // 200 pixels are too few for this title at 22 pixels, which forces the label to elide.
    title.resize(200, 40);
    title.show();
    EXPECT_EQ(title.logo()->size(), QSize(26, 26));
    // right() is the last column inside the rectangle, hence the extra 1. A logo at x 0 ends at
    // column 25, so a label at 36 gives 36 - 25 - 1 = 10.
    EXPECT_EQ(title.titleLabel()->x() - title.logo()->geometry().right() - 1, 10);
    EXPECT_EQ(title.titleLabel()->font().pixelSize(), 22);
    EXPECT_EQ(title.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(title.titleLabel()->isElided());
    EXPECT_TRUE(title.titleLabel()->text().endsWith(QStringLiteral("\u2026")));
}

TEST(ShellChrome, AppLogoShowsThePackagedIconScaledToFit) {
    AppLogo logo(48);
    EXPECT_EQ(logo.size(), QSize(48, 48));
    EXPECT_EQ(logo.accessibleName(), QStringLiteral("Velkaris"));
    ASSERT_FALSE(logo.pixmap().isNull());
    EXPECT_EQ(logo.pixmap().size(), QSize(48, 48));
}

TEST(ShellChrome, WordmarkUsesOxaniumThinThenHeavyInTheThemeColour) {
    VelkarisWordmark light(30);
    applyKitPalette(&light, false);
    VelkarisWordmark dark(30);
    applyKitPalette(&dark, true);
    EXPECT_EQ(light.color(), QColor(0xB07D12));
    EXPECT_EQ(dark.color(), QColor(0xF2C45A));
    EXPECT_EQ(light.headFont().family(), QStringLiteral("Oxanium"));
    EXPECT_EQ(light.headFont().weight(), QFont::ExtraLight);
    // QFont stores letter spacing in steps of 1/64, so 1.2 does not come back exactly and the
    // comparison needs a tolerance.
    EXPECT_NEAR(light.headFont().letterSpacing(), 1.2, 0.02);
    EXPECT_EQ(light.tailFont().weight(), QFont::ExtraBold);
    EXPECT_NEAR(light.tailFont().letterSpacing(), 0.6, 0.02);
    EXPECT_EQ(light.accessibleName(), QStringLiteral("Velkaris"));
}

TEST(ShellChrome, BrandLinesOpenTheirAddressesThroughTheOpener) {
    ProviderContainer container;
    auto opener = std::make_shared<RecordingOpener>();
    // The test keeps its own pointer to the recorder, to read back what the links opened through
    // the container.
    container.overrideWithValue<SystemOpener>(systemOpenerProvider, opener);
    const OpenLink open = openLinksThrough(container);

    // The factories return plain pointers and get no parent here, so the test has to own the
    // lines.
    std::unique_ptr<BrandLinkLine> footer(BrandLinkLine::tarnweaveFooter({QFont(), QColor()}, open));
    std::unique_ptr<BrandLinkLine> credit(
        BrandLinkLine::tarnweaveCredit(QStringLiteral("Made with care by "), {QFont(), Qt::red}, open));
    std::unique_ptr<BrandLinkLine> lumivex(BrandLinkLine::lumivexStatelessFooter({QFont(), QColor()}, open));
    applyKitPalette(footer.get(), true);
    // An invalid colour in the style makes the link take the theme's primary colour, while the red
    // given to the credit line is kept.
    EXPECT_EQ(footer->linkColor(), KitColorScheme::darkScheme().primary);
    EXPECT_EQ(credit->linkColor(), QColor(Qt::red));
    EXPECT_TRUE(footer->text().contains(QStringLiteral(">by </span>")));
    EXPECT_TRUE(lumivex->text().contains(QStringLiteral("secured and verified by ")));

    footer->activateLink();
    lumivex->activateLink();
    LumivexVerifiedMicroTag tag(open);
    tag.activateLink();
    // The credit line is never activated, so three URLs are expected, in the order of the calls.
    // The assertion also guards the indexing below.
    ASSERT_EQ(opener->urls.size(), 3);
    EXPECT_EQ(opener->urls[0], QUrl(QString::fromLatin1(BrandLinkLine::kMakerSite)));
    EXPECT_EQ(opener->urls[1].path(), QStringLiteral("/lumivex"));
    // The tag and the stateless footer lead to the same address.
    EXPECT_EQ(opener->urls[2], opener->urls[1]);
}

TEST(ShellChrome, MenuFooterTintsItsMarkLikeItsTextAndFollowsTheTheme) {
    // Takes the first label that carries a pixmap as the mark, and gives a null image if there is
    // none.
    const auto markOf = [](const MenuBrandFooter& footer) {
        for (const QLabel* label : footer.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) return label->pixmap().toImage();
        }
        return QImage();
    };
    // The mark's opaque pixels carry the footer's muted text colour.
    const auto tintOf = [](const QImage& mark) {
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                const QColor c = mark.pixelColor(x, y);
                // The first pixel that is not fully transparent decides. Its alpha is dropped, so
                // a soft edge can be compared with a solid text colour.
                if (c.alpha() > 0) return QColor(c.red(), c.green(), c.blue());
            }
        }
        return QColor();
    };
    MenuBrandFooter compact(true, {});
    MenuBrandFooter regular(false, {});
    applyKitPalette(&compact, false);
    applyKitPalette(&regular, false);
    compact.adjustSize();
    regular.adjustSize();
    EXPECT_LT(compact.sizeHint().height(), regular.sizeHint().height());
    EXPECT_LT(markOf(compact).width(), markOf(regular).width());

    // Edge pixels are blended with transparency, so a channel may be off by rounding.
    const auto near = [](const QColor& a, const QColor& b) {
        // Reading a premultiplied pixel divides by its alpha, which is coarse at the edges: at
        // alpha 85 a channel comes back only in steps of 3.
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    const QColor lightText = compact.textColor();
    EXPECT_TRUE(near(tintOf(markOf(compact)), lightText));
    // The text colour may be written into the rich text as hex digits or as rgba, so either form
    // passes. mid(1) drops the leading "#", and the rgba pattern stops before the alpha value.
    EXPECT_TRUE(compact.makerLine()->text().contains(lightText.name(QColor::HexRgb).mid(1), Qt::CaseInsensitive) ||
                compact.makerLine()->text().contains(QStringLiteral("rgba(%1,%2,%3").arg(lightText.red()).arg(
                    lightText.green()).arg(lightText.blue())));

    // Switches the theme on the existing widget. The mark is a finished picture, so unlike plain
    // text it has to be tinted again to match.
    applyKitPalette(&compact, true);
    const QColor darkText = compact.textColor();
    EXPECT_NE(darkText.rgb(), lightText.rgb());
    EXPECT_TRUE(near(tintOf(markOf(compact)), darkText));
}

TEST(ShellChrome, BrandTextsFollowTheLanguage) {
    const OpenLink none;
    std::unique_ptr<BrandLinkLine> footer(BrandLinkLine::tarnweaveFooter({QFont(), QColor()}, none));
    std::unique_ptr<BrandLinkLine> lumivex(BrandLinkLine::lumivexStatelessFooter({QFont(), QColor()}, none));
    std::unique_ptr<BrandLinkLine> credit(
        BrandLinkLine::tarnweaveCredit(QStringLiteral("Gemacht von "), {QFont(), QColor()}, none));
    LumivexVerifiedMicroTag tag(none);

    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/shell_de.qm")));
    QCoreApplication::installTranslator(&german);
    // Widgets learn of the new language through posted events, so these must be delivered before
    // the texts are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(footer->text().contains(QStringLiteral(">von </span>"))) << footer->text().toStdString();
    EXPECT_TRUE(lumivex->text().contains(QStringLiteral("gesichert und verifiziert durch ")));
    EXPECT_TRUE(tag.textLabel()->text().contains(QStringLiteral("verifiziert durch ")));
    EXPECT_EQ(tag.accessibleName(), QStringLiteral("verifiziert durch lumivex.stateless"));
    // This prefix comes from the caller and not from the translations, so a change of language
    // must leave it alone.
    EXPECT_TRUE(credit->text().contains(QStringLiteral(">Gemacht von </span>"))) << "the caller's own prefix stays";

    // Without the translator the source texts return, which shows that the lines retranslate each
    // time and not just once.
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_TRUE(footer->text().contains(QStringLiteral(">by </span>")));
    EXPECT_TRUE(tag.textLabel()->text().contains(QStringLiteral(">verified by </span>")));
}

// In the sidebar's width the German credit line wraps instead of being cut.
TEST(ShellChrome, MenuFooterWrapsALongCreditLine) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/shell_de.qm")));
    QCoreApplication::installTranslator(&german);
    {
        // The inner scope destroys the widgets before the translator is removed, so they stay
        // German for their whole life.
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* footer = new MenuBrandFooter(false, {}, &host);
        column->addWidget(footer);
        host.resize(200, 200);
        host.show();
        QCoreApplication::processEvents();
        const BrandLinkLine* line = footer->verificationLine();
        // A rectangle's right() is its last column, so in a footer 180 wide the line may reach
        // 179.
        EXPECT_LE(line->geometry().right(), footer->width() - 1);
        // The height must cover what the wrapped text needs at this width; the next check makes
        // sure that this is more than one line.
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the whole text is shown";
        EXPECT_GT(line->heightForWidth(line->width()), line->fontMetrics().lineSpacing()) << "on two lines";
    }
    QCoreApplication::removeTranslator(&german);
}

TEST(ShellChrome, BackActionPopsTheCurrentRouteAndStopsAtTheFirstPage) {
    ProviderContainer container;
    auto router = container.read(appRouterProvider);
    // The stack starts at the first page and the two pushes make it three deep. The first two
    // clicks bring it down to one, and the third must leave it there.
    router->go(QStringLiteral("/"));
    router->push(QStringLiteral("/settings"));
    router->push(QStringLiteral("/settings/about"));
    BackAction back(container);
    back.show();
    EXPECT_EQ(back.toolTip(), QStringLiteral("Back"));
    EXPECT_FALSE(back.icon().isNull());

    QTest::mouseClick(&back, Qt::LeftButton);
    EXPECT_EQ(router->location(), QStringLiteral("/settings"));
    QTest::mouseClick(&back, Qt::LeftButton);
    QTest::mouseClick(&back, Qt::LeftButton); // nothing left to go back to
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    EXPECT_EQ(router->depth(), 1);
}

TEST(ShellChrome, GraphRevealGrowsFromEightyTwoPercentAndPlaysOnce) {
    EXPECT_DOUBLE_EQ(GraphReveal::scaleAt(0), 0.82);
    // The scale spans 0.82 to 1, so halfway it is 0.82 + 0.18 * 0.5 = 0.91.
    EXPECT_DOUBLE_EQ(GraphReveal::scaleAt(0.5), 0.91);
    EXPECT_DOUBLE_EQ(GraphReveal::scaleAt(1), 1.0);

    GraphReveal reveal(new QLabel(QStringLiteral("graph")));
    reveal.resize(200, 120);
    // Construction and resizing do not start the animation; showing the widget does.
    EXPECT_FALSE(reveal.hasPlayed());
    reveal.show();
    EXPECT_TRUE(reveal.isRevealing());
    // Read straight after show, before any events are pumped, so the animation can hardly have
    // moved.
    EXPECT_LT(reveal.progress(), 0.5);
    // Plays once to its end; a loaded machine may deliver the last frame late.
    QElapsedTimer clock;
    clock.start();
    // Pumping events lets the animation advance. The limit only keeps a stuck animation from
    // hanging the test, as the loop ends once the reveal does.
    while (reveal.isRevealing() && clock.elapsed() < GraphReveal::kDurationMs + 5000)
        test::pumpEvents(10);
    EXPECT_FALSE(reveal.isRevealing());
    EXPECT_DOUBLE_EQ(reveal.progress(), 1.0);
    reveal.hide();
    // Showing the widget a second time must not replay the animation.
    reveal.show();
    EXPECT_FALSE(reveal.isRevealing());
}

TEST(ShellChrome, GlowLineQuantitiesFollowThePulse) {
    // The arguments are the dark flag and the active flag. While inactive the pulse is 0, so the
    // accessors give their base values.
    MenubarGlowLine dark(true, false);
    EXPECT_FALSE(dark.isPulsing());
    EXPECT_DOUBLE_EQ(dark.pulse(), 0);
    EXPECT_DOUBLE_EQ(dark.amberOpacity(), 0.28);
    EXPECT_DOUBLE_EQ(dark.goldOpacity(), 0.65);
    EXPECT_DOUBLE_EQ(dark.shadowOpacity(), 0.28);
    EXPECT_DOUBLE_EQ(dark.shadowBlur(), 10);
    // The line lets mouse events through to whatever lies beneath it.
    EXPECT_TRUE(dark.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(dark.height(), 1);

    MenubarGlowLine light(false, false);
    EXPECT_DOUBLE_EQ(light.amberOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(light.goldOpacity(), 0.52);

    light.setActive(true);
    EXPECT_TRUE(light.isPulsing());
    test::pumpEvents(800);
    // How far the pulse has come depends on the machine, so it is read once and the other
    // quantities are computed from it. No events run in between, so they share the same phase. At
    // 0.5 the amber opacity would be 0.31, the blur 17 and the spread 0.6.
    const double t = light.pulse();
    EXPECT_GT(t, 0.0);
    EXPECT_NEAR(light.amberOpacity(), 0.2 + 0.22 * t, 1e-9);
    EXPECT_NEAR(light.shadowBlur(), 10 + 14 * t, 1e-9);
    EXPECT_NEAR(light.shadowSpread(), 1.2 * t, 1e-9);
    // Stopping resets the pulse to 0 at once and does not let it fade out.
    light.setActive(false);
    EXPECT_FALSE(light.isPulsing());
    EXPECT_DOUBLE_EQ(light.pulse(), 0);
}

TEST(ShellChrome, DocumentLayoutMarginsDependOnTheWindowWidth) {
    // 840 is the first width with the wide margins; 839 still gets the narrow ones.
    EXPECT_EQ(SettingsDocumentLayout::marginsFor(840), QMargins(40, 32, 40, 56));
    EXPECT_EQ(SettingsDocumentLayout::marginsFor(839), QMargins(20, 20, 20, 36));

    QWidget window;
    auto* card = new SettingsDocumentCard(new QLabel(QStringLiteral("About")));
    auto* layout = new SettingsDocumentLayout({card}, &window);
    window.resize(1200, 700);
    // The window has no layout of its own, so the child's geometry has to be set by hand after
    // each resize.
    layout->setGeometry(window.rect());
    window.show();
    test::pumpEvents(5);
    EXPECT_EQ(layout->currentMargins(), QMargins(40, 32, 40, 56));
    EXPECT_EQ(layout->column()->width(), SettingsDocumentLayout::kMaxColumnWidth);
    // At 1200 the column is at its maximum width and must be centred; 2 pixels are allowed for
    // rounding.
    EXPECT_NEAR(layout->column()->geometry().center().x(), layout->viewport()->width() / 2, 2);

    // Crossing the limit on a live widget must swap the margins, not only at construction.
    window.resize(700, 700);
    layout->setGeometry(window.rect());
    test::pumpEvents(5);
    EXPECT_EQ(layout->currentMargins(), QMargins(20, 20, 20, 36));
    // Measures the space below the child. bottom() is its last row, so a card 100 high with a
    // child ending at row 78 leaves 100 - 78 - 1 = 21.
    EXPECT_EQ(card->height() - card->child()->geometry().bottom() - 1, SettingsDocumentCard::kSpaceBelow + 1);
}
