/*
 * Checks how draft and trashed entries are set apart in lists, how a tag chip looks, and how the
 * sheet listing a label's entries opens one of them. The style tests only compare values computed
 * from a colour scheme, while the shell and chip tests also paint widgets into images and sample
 * pixels. Those samples are compared with what the style functions or the chip's own look give, so
 * palette and scheme must be of the same theme. The sheet tests drive a real provider container,
 * and a click there travels from the row through the closing sheet to the router's new location.
 */
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/draft_entry_row_shell.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/trashed_entry_list_style.h"
#include "shared/widgets/trashed_entry_row_shell.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace velkaris;

// The two checks are independent and match whole tags: DRAFTS does not count as DRAFT, and an
// empty tag list is not trashed. A caller that wants a single look for an entry with both tags
// must decide which check comes first.
TEST(EntryRowStyles, AnEntryTaggedDraftAndTrashPassesBothTests) {
    const QStringList both{QStringLiteral("TRASH"), QStringLiteral("DRAFT")};
    EXPECT_TRUE(DraftEntryListStyle::isDraft(both));
    EXPECT_TRUE(TrashedEntryListStyle::isTrashed(both));
    EXPECT_FALSE(DraftEntryListStyle::isDraft({QStringLiteral("DRAFTS")}));
    EXPECT_FALSE(TrashedEntryListStyle::isTrashed({}));
}

TEST(EntryRowStyles, DraftAndTrashRowsStandApartFromPlainRowsInBothThemes) {
    // Sum of the three channel differences, from 0 to 765. For example (10, 20, 30) against (13,
    // 18, 33) gives 3 + 2 + 3 = 8, which just meets the minimum asked for below.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Holds if each channel lies between those of a and b, ends included. The ends are sorted per
    // channel because a container may be lighter than the plain row in one channel and darker in
    // another.
    const auto between = [](const QColor& c, const QColor& a, const QColor& b) {
        const auto in = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
        return in(c.red(), a.red(), b.red()) && in(c.green(), a.green(), b.green()) && in(c.blue(), a.blue(), b.blue());
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const KitColorScheme& s = dark ? KitColorScheme::darkScheme() : KitColorScheme::lightScheme();
        const QColor plain = s.surfaceContainerHighest;
        const QColor draft = DraftEntryListStyle::background(s);
        const QColor trash = TrashedEntryListStyle::background(s);
        // Told apart from a plain row and from each other (the light theme's
        // tints are the gentler ones).
        EXPECT_GE(distance(draft, plain), 8);
        EXPECT_GE(distance(trash, plain), 8);
        EXPECT_GE(distance(draft, trash), 8);
        // Tinted toward their own container colour, never past it.
        EXPECT_TRUE(between(draft, plain, s.tertiaryContainer));
        EXPECT_TRUE(between(trash, plain, s.errorContainer));
        // Accents keep the hue of their role and let the row show through;
        // dividers are fainter than accents.
        const QColor draftAccent = DraftEntryListStyle::accent(s);
        const QColor trashAccent = TrashedEntryListStyle::accent(s);
        // rgb() reports full opacity whatever the alpha, so this compares the colour alone; the
        // translucency is checked separately through alphaF().
        EXPECT_EQ(draftAccent.rgb(), s.tertiary.rgb());
        EXPECT_EQ(trashAccent.rgb(), s.error.rgb());
        EXPECT_LT(draftAccent.alphaF(), 1.0);
        EXPECT_LT(trashAccent.alphaF(), 1.0);
        EXPECT_LT(DraftEntryListStyle::dividerColor(s).alphaF(), draftAccent.alphaF());
        EXPECT_LT(TrashedEntryListStyle::dividerColor(s).alphaF(), trashAccent.alphaF());
    }
    // Blending is linear: 38 % of the way from black to white.
    const QColor mid = blendColors(Qt::black, Qt::white, 0.38);
    // The tolerance is a little under one 8-bit step (1/255 = 0.0039). 0.38 of 255 is 96.9:
    // rounded to 97 it reads back as 0.3804 and passes, cut to 96 it would read 0.3765 and fail.
    EXPECT_NEAR(mid.redF(), 0.38, 0.003);
}

TEST(EntryRowStyles, WithoutTertiaryDraftsUseSecondaryAndWithoutContainersTheBaseColours) {
    // A copy, not a reference as in the other tests, because roles are cleared here. A default
    // QColor is invalid, which stands for a role the scheme does not define.
    KitColorScheme s = KitColorScheme::lightScheme();
    s.tertiary = QColor();
    s.tertiaryContainer = QColor();
    s.errorContainer = QColor();
    s.surfaceContainerHighest = QColor();
    EXPECT_EQ(DraftEntryListStyle::accent(s), withOpacity(s.secondary, 0.85));
    // Two fallbacks meet here: surface replaces the missing plain-row colour, and secondary
    // replaces both the missing tertiary container and the missing tertiary. Trash falls back from
    // its container to error, with a weaker share of 0.32.
    EXPECT_EQ(DraftEntryListStyle::background(s), blendColors(s.surface, s.secondary, 0.38));
    EXPECT_EQ(TrashedEntryListStyle::background(s), blendColors(s.surface, s.error, 0.32));
}

TEST(EntryRowStyles, TitleAndExtraLineStyles) {
    const KitColorScheme& s = KitColorScheme::darkScheme();
    const QFont base;
    const EntryRowTextStyle draft = DraftEntryListStyle::titleStyle(base, s);
    EXPECT_EQ(draft.font.pixelSize(), 13);
    EXPECT_EQ(draft.font.weight(), QFont::DemiBold);
    EXPECT_TRUE(draft.font.italic());
    EXPECT_DOUBLE_EQ(draft.lineHeight, 1.25);
    EXPECT_EQ(draft.color, withOpacity(s.tertiary, 0.95));
    // An invalid colour means none was set. Trashed titles do carry a strike colour, at 0.45
    // against 0.88 for their text, so the line stays fainter than the words.
    EXPECT_FALSE(draft.strikeColor.isValid());
    EXPECT_EQ(DraftEntryListStyle::compactTitleStyle(base, s).font.pixelSize(), 12);

    const EntryRowTextStyle trash = TrashedEntryListStyle::titleStyle(base, s);
    EXPECT_EQ(trash.font.weight(), QFont::Medium);
    EXPECT_FALSE(trash.font.italic());
    EXPECT_EQ(trash.color, withOpacity(s.error, 0.88));
    EXPECT_EQ(trash.strikeColor, withOpacity(s.error, 0.45));
    EXPECT_EQ(TrashedEntryListStyle::compactTitleStyle(base, s).font.pixelSize(), 12);

    const EntryRowTextStyle banner = DraftEntryListStyle::bannerStyle(base, s);
    EXPECT_EQ(banner.font.pixelSize(), 11);
    EXPECT_EQ(banner.font.weight(), QFont::DemiBold);
    EXPECT_EQ(banner.color, withOpacity(s.tertiary, 0.78));
    EXPECT_EQ(TrashedEntryListStyle::subtitleStyle(base, s).color, withOpacity(s.error, 0.72));
    // The optional third argument replaces the 0.72 tint with the undiluted error colour.
    EXPECT_EQ(TrashedEntryListStyle::subtitleStyle(base, s, true).color, s.error);
}

TEST(EntryRowShells, DrawTheFrameWithItsAccentBarAndCallTheActionOnClick) {
    int drafts = 0;
    int trashed = 0;
    QWidget host;
    applyKitPalette(&host, false);
    // The shells are children of host, which deletes them. The counters are captured by reference
    // and declared before host, so they outlive both callbacks.
    auto* draft = new DraftEntryRowShell(new QLabel(QStringLiteral("draft")), [&] { ++drafts; }, &host);
    auto* trash = new TrashedEntryRowShell(new QLabel(QStringLiteral("trash")), [&] { ++trashed; },
                                           QMargins(0, 0, 0, 0), QMargins(8, 6, 8, 6), &host);
    // No layout is involved, so positions are set by hand: the rows take y 0 to 44 and 50 to 94
    // and do not overlap inside the 100 pixel host.
    draft->setGeometry(0, 0, 300, 44);
    trash->setGeometry(0, 50, 300, 44);
    host.resize(300, 100);
    host.show();

    // Has to be the light scheme, since the host was given the light palette above.
    const KitColorScheme& s = KitColorScheme::lightScheme();
    const QImage img = trash->grab().toImage();
    const QRectF frame = trash->frameRect();
    // 1.5 pixels in from the frame's left edge falls inside the accent bar; the expected colour is
    // the translucent accent laid over the row's background, not the accent by itself.
    const QColor bar = img.pixelColor(int(frame.left() + 1.5), int(frame.center().y()));
    EXPECT_TRUE(test::colorsClose(bar, test::composite(TrashedEntryListStyle::accent(s),
                                                       TrashedEntryListStyle::background(s))))
        << bar.name().toStdString();
    // Far from the bar at the left and above the middle line, so that neither the accent nor the
    // label's letters tint the sample.
    const QColor fill = img.pixelColor(int(frame.right() - 20), int(frame.center().y() - 12));
    EXPECT_TRUE(test::colorsClose(fill, TrashedEntryListStyle::background(s)));

    // Click positions are relative to the clicked widget, so the same point serves both rows
    // although they lie at different heights in the host.
    QTest::mouseClick(draft, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseClick(trash, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(drafts, 1);
    EXPECT_EQ(trashed, 1);
    // Asked straight after the click, with no event loop run in between, so the animation has had
    // no time to finish.
    EXPECT_TRUE(trash->isRippling());
}

struct ChipCase {
    const char* tag;
    // Selects between two gradients for an ordinary tag such as WORK, along with the text colour.
    // The trash tag gets the same red pair either way and in either letter case.
    bool proven;
    QColor start;
    QColor end;
    QColor text;
};

class EntryTagChipLook : public ::testing::TestWithParam<ChipCase> {};

TEST_P(EntryTagChipLook, GradientAndTextColour) {
    const ChipCase& c = GetParam();
    EntryTagChip chip(QString::fromUtf8(c.tag), c.proven, 8);
    const EntryTagChip::Look look = chip.look();
    EXPECT_EQ(look.gradientStart, c.start) << c.tag;
    EXPECT_EQ(look.gradientEnd, c.end) << c.tag;
    EXPECT_EQ(look.text, c.text) << c.tag;

    // Without a layout the chip has to take its own size hint. The tolerance of 20 below leaves
    // room for how far the gradient has already moved on at x = 4.
    chip.resize(chip.sizeHint());
    chip.show();
    const QImage img = chip.grab().toImage();
    // Left of the middle, away from the text, the gradient has begun at its start colour.
    EXPECT_TRUE(test::colorsClose(img.pixelColor(4, chip.height() / 2), c.start, 20)) << c.tag;
}

// Each case name joins tag and flag, as in WORK_proven and WORK_plain, because names within a
// suite must be unique. QColor ignores the alpha byte of a plain RGB number, so these colours are
// opaque.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTagChipLook,
    ::testing::Values(ChipCase{"trash", true, QColor(0xB3261E), QColor(0xE53935), Qt::white},
                      ChipCase{"TRASH", false, QColor(0xB3261E), QColor(0xE53935), Qt::white},
                      ChipCase{"WORK", true, QColor(0x1B7A3C), QColor(0x34C759), Qt::white},
                      ChipCase{"WORK", false, QColor(0xE3A52E), QColor(0xF2C45A), Qt::black}),
    [](const auto& info) { return std::string(info.param.tag) + (info.param.proven ? "_proven" : "_plain"); });

TEST(EntryTagChip, IsCutToAParallelogramLeaningThreePoints) {
    const QPainterPath path = EntryTagChip::clipPath(QSizeF(40, 12));
    // An assertion, as elementAt() below must not be asked past the end; closing the path may add
    // further elements.
    ASSERT_GE(path.elementCount(), 4);
    // Corners run clockwise from the top left. With a lean of 3 on a width of 40, the top edge
    // spans 3 to 40 and the bottom edge 0 to 37.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(3, 0));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(40, 0));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(37, 12));
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(0, 12));

    EntryTagChip chip(QStringLiteral("IDEAS"), false, 9);
    EXPECT_EQ(chip.chipFont().weight(), QFont::Bold);
    // Qt stores letter spacing in steps of 1/64, so 0.4 does not read back exactly.
    EXPECT_NEAR(chip.chipFont().letterSpacing(), 0.4, 0.02);
    chip.resize(chip.sizeHint());
    QImage img(chip.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; they must be transparent first for the alpha checks to
    // tell what the chip painted.
    img.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the whole rectangle, which
    // would cover the cut corners.
    chip.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);                       // cut corner top left
    EXPECT_EQ(img.pixelColor(chip.width() - 1, chip.height() - 1).alpha(), 0); // and bottom right
}

TEST(EntryListSheet, ListsTheLabelsInOrderAndATapPushesTheEntryViewAfterClosing) {
    ProviderContainer container;
    // Overridden before the first read, so that a provider depending on the preferences is built
    // with this store.
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
    const std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
    RouterView view;
    router->attach(&view);
    router->push(QStringLiteral("/mindmap"));

    QWidget window;
    window.resize(800, 600);
    window.show();
    // The ids are deliberately unsorted to show that the given order is kept. QPointer turns null
    // once the sheet is deleted, which the last check relies on.
    QPointer<EntryListSheet> sheet = showEntryListSheet(
        container, &window, QStringLiteral("TRAVEL"), QColor(0x3FB0C4),
        {{7, QStringLiteral("Lisbon notes")}, {3, QStringLiteral("Packing list")}, {11, QStringLiteral("Flights")}});
    ASSERT_TRUE(sheet);
    bool closedBeforeOpen = false;
    // Runs at the moment the location changes: the sheet must then still exist but already be
    // hidden.
    QObject::connect(router.get(), &AppRouter::locationChanged, &window,
                     [&] { closedBeforeOpen = sheet && !sheet->isVisible(); });
    EXPECT_EQ(sheet->rowCount(), 3);
    EXPECT_EQ(sheet->row(0)->accessibleName(), QStringLiteral("Lisbon notes"));
    EXPECT_EQ(sheet->row(2)->accessibleName(), QStringLiteral("Flights"));
    EXPECT_EQ(sheet->countText(), QStringLiteral("3 \u00B7 Entries"));
    EXPECT_LE(sheet->height(), int(600 * EntryListSheet::kMaxHeightFactor));
    // Three rows fit: the sheet ends just below the last one.
    const int lastRowBottom = sheet->row(2)->mapTo(sheet.data(), QPoint(0, sheet->row(2)->height())).y();
    EXPECT_LE(sheet->height() - lastRowBottom, 24);

    // Row 1 holds the entry with id 3, so the location below proves that the id is passed on
    // rather than the row index.
    QTest::mouseClick(sheet->row(1), Qt::LeftButton);
    // Pushed onto the current stack: the map stays beneath the entry view.
    EXPECT_EQ(router->location(), QStringLiteral("/entry?id=3"));
    // The start page, the map and the entry.
    EXPECT_EQ(router->depth(), 3);
    ASSERT_TRUE(router->currentMatch().has_value());
    EXPECT_EQ(router->currentMatch()->entryId, 3);
    EXPECT_TRUE(closedBeforeOpen);
    // Deferred deletions wait for an event loop, which this test does not run, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
}

TEST(EntryListSheet, AnEmptyListShowsTheHeaderWithCountZero) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Installed before the sheet is built, so its texts are looked up in German.
    test::GermanTexts german;
    ASSERT_TRUE(german.loaded());
    ProviderContainer container;
    QPointer<EntryListSheet> sheet = showEntryListSheet(container, &window, QStringLiteral("EMPTY"), Qt::red, {});
    EXPECT_EQ(sheet->rowCount(), 0);
    EXPECT_EQ(sheet->countText(), QStringLiteral("0 \u00B7 Eintr\u00E4ge"));
    sheet->close();
}
