/*
 * Follows Markdown and plain text from their source to the document a reader sees, and from a
 * click to the address that is opened. The document tests run the builder alone and inspect
 * blocks, fragments and formats; the widget tests add pictures, links and preview cards, fetched
 * from a local HTTPS server or read from temporary files. Opened links end in a recording layer
 * instead of the system's browser. Pictures and page data arrive asynchronously, so those tests
 * pump events until the widget reports that it is done.
 */
#include "core/url/link_opener.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/linkable_text.h"
#include "shared/widgets/markdown_content.h"
#include "shared/widgets/markdown_document_builder.h"
#include "shared/widgets/url_preview_card.h"

#include "support/https_test_server.h"
#include "support/recording_system_opener.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace velkaris;
using velkaris::test::HttpsTestServer;
using velkaris::test::TestRoute;

namespace {

// Keeps the event loop turning while it waits, because replies are delivered through it. The
// condition is asked once more at the end, so one that becomes true in the last round still
// counts; false means the time ran out.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        test::pumpEvents(10);
    return done();
}

// A single-coloured picture encoded in memory, so tests choose only the pixel size and need no
// picture files of their own.
QByteArray pngBytes(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A fixed pixel size, as the expected heading and code sizes do not follow from the platform's
// default font.
QFont baseFont() {
    QFont f;
    f.setPixelSize(16);
    return f;
}

// Links go through the real opener to a recording platform layer.
class LinkRecorder {
public:
    LinkRecorder()
        : system(std::make_shared<test::RecordingSystemOpener>()),
          opener(std::make_shared<LinkOpener>(system)) {}
    OpenLink openLink() {
        // The callback holds its own share of the opener, so it stays valid even if it outlives
        // the recorder. The result of opening is dropped on purpose.
        auto o = opener;
        return [o](const QString& target) { [[maybe_unused]] auto t = o->open(target); };
    }
    QStringList opened() {
        // Gives openings that travel through the event loop time to arrive before the list is
        // read.
        test::pumpEvents(20);
        QStringList out;
        for (const QUrl& u : system->openedUrls)
            out << u.toString();
        return out;
    }
    // Must stay declared before opener: members are initialised in declaration order, and opener
    // is built from this one.
    std::shared_ptr<test::RecordingSystemOpener> system;
    std::shared_ptr<LinkOpener> opener;
};

// The fragments of a document with their text and format.
std::vector<QTextFragment> fragments(QTextDocument* doc) {
    std::vector<QTextFragment> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.push_back(it.fragment());
    }
    // Table cells are blocks of the document too, reached through the frames.
    return out;
}

// Returns the fragment that holds the whole text within the block of the first match, so text
// split by a change of format yields nothing. Only that block is looked at. find() ignores case
// while contains() does not, so an earlier match in other capitals also ends the search
// empty-handed; tests need words that are distinct in the document.
std::optional<QTextFragment> fragmentWith(QTextDocument* doc, const QString& text) {
    for (QTextCursor c = doc->find(text); !c.isNull();) {
        QTextBlock block = c.block();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                return it.fragment();
        }
        break;
    }
    return std::nullopt;
}

TEST(MarkdownDocumentTest, GithubFlavouredBlocksAndSpansGetTheirStyles) {
    QWidget host;
    applyKitPalette(&host, false);
    const KitColorScheme& scheme = KitColorScheme::lightScheme();
    // The style reads font and colours from the host, so the palette has to be applied before this
    // line.
    MarkdownDocumentBuilder builder(MarkdownStyle::forWidget(&host, baseFont()));
    QTextDocument doc;
    builder.build(
        QStringLiteral("# Big\n\n## Mid\n\n### Small\n\nSome **bold** and *soft* and ~~gone~~ and `code`.\n\n"
                       "| Name | Count |\n|:-----|------:|\n| apples | 3 |\n\n"
                       "- [x] done task\n- [ ] open task\n\n"
                       "```\nfirst line\nsecond line\n```\n\n"
                       "> quoted *text*\n\nVisit www.example.com or https://example.org/page today.\n\n"
                       "<b>raw</b>\n\n---\n"),
        &doc);

    EXPECT_EQ(fragmentWith(&doc, "Big")->charFormat().font().pixelSize(), 22);
    EXPECT_EQ(fragmentWith(&doc, "Big")->charFormat().font().weight(), QFont::Bold);
    EXPECT_EQ(fragmentWith(&doc, "Mid")->charFormat().font().pixelSize(), 18);
    // The third heading level has the size of body text and stands out by its weight alone.
    EXPECT_EQ(fragmentWith(&doc, "Small")->charFormat().font().pixelSize(), 16);
    EXPECT_EQ(fragmentWith(&doc, "Small")->charFormat().font().weight(), QFont::DemiBold);
    EXPECT_EQ(fragmentWith(&doc, "bold")->charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(fragmentWith(&doc, "soft")->charFormat().fontItalic());
    EXPECT_TRUE(fragmentWith(&doc, "gone")->charFormat().fontStrikeOut());
    const QTextCharFormat code = fragmentWith(&doc, "code")->charFormat();
    EXPECT_EQ(code.font().pixelSize(), 15); // 0.92 of 16, rounded
    // The highest container at 60 % over the page, as one opaque colour.
    EXPECT_TRUE(test::colorsClose(code.background().color(),
                                  test::composite(withOpacity(scheme.highestContainerOrSurface(), 0.6),
                                                  host.palette().color(QPalette::Window)),
                                  2));
    EXPECT_EQ(code.background().color().alpha(), 255);
    EXPECT_EQ(fragmentWith(&doc, "Some")->charFormat().font().pixelSize(), 16);
    EXPECT_EQ(fragmentWith(&doc, "Some")->charFormat().font().pixelSize(), 16);

    // The table with its cells and alignment.
    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(frame))
            table = t;
    }
    ASSERT_NE(table, nullptr);
    // The header and one body row; the line of dashes and colons only sets the alignment, here
    // right for the second column.
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("apples"));
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().charFormat().fontWeight(), QFont::Bold);

    // Task items carry their drawn, read-only boxes.
    const QTextBlock done = doc.find(QStringLiteral("done task")).block();
    const QTextBlock open = doc.find(QStringLiteral("open task")).block();
    EXPECT_EQ(done.blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
    EXPECT_EQ(open.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
    EXPECT_NE(done.textList(), nullptr);

    // Fenced code: one monospace block per line.
    const QTextBlock firstLine = doc.find(QStringLiteral("first line")).block();
    EXPECT_EQ(firstLine.text(), QStringLiteral("first line"));
    EXPECT_EQ(firstLine.next().text(), QStringLiteral("second line"));
    // QFontInfo describes the font that was really matched, so this fails if the system supplies a
    // proportional one.
    EXPECT_TRUE(QFontInfo(firstLine.begin().fragment().charFormat().font()).fixedPitch());

    const QTextBlock quote = doc.find(QStringLiteral("quoted")).block();
    EXPECT_EQ(quote.blockFormat().intProperty(MarkdownDocumentBuilder::kQuoteLevelProperty), 1);
    EXPECT_TRUE(fragmentWith(&doc, "quoted")->charFormat().fontItalic());
    EXPECT_EQ(fragmentWith(&doc, "quoted")->charFormat().foreground().color(), scheme.onSurfaceVariant());

    // Bare addresses are links in the primary colour, underlined at half strength.
    const QTextCharFormat www = fragmentWith(&doc, "www.example.com")->charFormat();
    EXPECT_TRUE(www.isAnchor());
    // A bare www host receives an http scheme in its target while the visible text stays as typed.
    EXPECT_EQ(www.anchorHref(), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(www.foreground().color(), scheme.primary);
    EXPECT_TRUE(www.fontUnderline());
    EXPECT_NEAR(www.underlineColor().alphaF(), 0.5, 0.01);
    EXPECT_EQ(fragmentWith(&doc, "https://example.org/page")->charFormat().anchorHref(),
              QStringLiteral("https://example.org/page"));

    // Raw HTML stays text.
    EXPECT_FALSE(doc.find(QStringLiteral("<b>raw</b>")).isNull());
    // A rule has no text to search for; it is a block marked by a property, so the blocks are
    // walked until the end.
    bool rule = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        rule |= b.blockFormat().boolProperty(MarkdownDocumentBuilder::kRuleProperty);
    EXPECT_TRUE(rule);
}

// The editor stores a typed address with its dots and dashes escaped; shown,
// it is a link all the same, and punctuation that ends the sentence is not
// part of it. Code keeps its addresses as text; a written link keeps its target.
TEST(MarkdownDocumentTest, TypedAddressesStoredEscapedAreLinks) {
    QWidget host;
    applyKitPalette(&host, false);
    MarkdownDocumentBuilder builder(MarkdownStyle::forWidget(&host, baseFont()));
    QTextDocument doc;
    // Each doubled backslash in the literal is a single one in the Markdown, so the builder sees
    // the dots, dashes and underscores escaped. The address ending in b=2 is followed by an
    // escaped full stop that closes the sentence.
    builder.build(QStringLiteral("See https://github\\.com/owner/my\\-repo\\_x?a=1\\&b=2\\. Or www\\.example\\.org\\!\n\n"
                                 "\\(https://a\\.org/x\\_(y)\\) and `https://code.example/z` and "
                                 "[site](https://b.example/p) ok"),
                  &doc);
    const QString github = QStringLiteral("https://github.com/owner/my-repo_x?a=1&b=2");
    ASSERT_TRUE(fragmentWith(&doc, github).has_value()) << doc.toPlainText().toStdString();
    // fragmentWith() only promises that the text is contained; equality proves that the full stop
    // after the address is left out of the link.
    EXPECT_EQ(fragmentWith(&doc, github)->text(), github);
    EXPECT_EQ(fragmentWith(&doc, github)->charFormat().anchorHref(), github);
    const QTextCharFormat www = fragmentWith(&doc, "www.example.org")->charFormat();
    EXPECT_EQ(fragmentWith(&doc, "www.example.org")->text(), QStringLiteral("www.example.org"));
    EXPECT_EQ(www.anchorHref(), QStringLiteral("http://www.example.org"));
    // Brackets inside the address are balanced and kept, while the escaped pair around it belongs
    // to the sentence.
    EXPECT_EQ(fragmentWith(&doc, "https://a.org/x_(y)")->text(), QStringLiteral("https://a.org/x_(y)"));
    EXPECT_FALSE(fragmentWith(&doc, "https://code.example/z")->charFormat().isAnchor());
    EXPECT_EQ(fragmentWith(&doc, "site")->charFormat().anchorHref(), QStringLiteral("https://b.example/p"));
    // The text after a written link must fall back to the plain format, or the link would run on
    // to the end of the line.
    EXPECT_FALSE(fragmentWith(&doc, " ok")->charFormat().isAnchor());
}

struct CacheWidthCase {
    double width;
    double ratio;
    int expected;
};

class CacheWidthTable : public ::testing::TestWithParam<CacheWidthCase> {};

// The factor 1.5 has a lower bound and rounds up: 100 gives 150 and is raised to 256, 500 gives
// 750, and 333.4 gives 500.1 and becomes 501. For width 800 at ratio 2 the result is 1200, well
// below 1.5 times 1600.
TEST_P(CacheWidthTable, BoundedOneAndAHalfPhysicalWidths) {
    EXPECT_EQ(MarkdownContent::markdownImageCacheWidth(GetParam().width, GetParam().ratio),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, CacheWidthTable,
                         ::testing::Values(CacheWidthCase{800, 2, 1200}, CacheWidthCase{100, 1, 256},
                                           CacheWidthCase{500, 1, 750}, CacheWidthCase{333.4, 1, 501}));

class MarkdownContentTest : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    // GoogleTest builds a new fixture for each test, so the connection count and the recorded
    // links start from nothing.
    HttpsTestServer server;
    LinkRecorder links;
};

TEST_F(MarkdownContentTest, PicturesWithoutAWebOrFileAddressShowTheirTextAndTouchNothing) {
    // A picture file that a relative address could reach from here.
    test::TempDir dir;
    QFile file(dir.file(QStringLiteral("pic.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes({20, 20}));
    file.close();
    // The current directory belongs to the whole process, so it is remembered and put back right
    // after setMarkdown(), before any expectation is checked. While it points at the temporary
    // folder, a relative address that was resolved against it would find a real picture.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());

    MarkdownContent content(links.openLink());
    int settled = 0;
    // Connected before the text is set: with nothing to load, the signal comes during
    // setMarkdown() itself, and the count is read below without any events being pumped.
    QObject::connect(&content, &MarkdownContent::imagesSettled, &content, [&] { ++settled; });
    content.setMarkdown(
        QStringLiteral("![A cat](pic.png)\n\n![](attachments/x.png \"Title\")\n\n![](attachments/y.png)\n\n"
                       "![Data](data:image/png;base64,AAAA)"),
        baseFont());
    QDir::setCurrent(saved);
    const QString text = content.document()->toPlainText();
    // The placeholder names the picture by its alternative text, else by its title, else by its
    // address. The data address in the last case is refused as well, although it carries its
    // content with it.
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: A cat]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: Title]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: attachments/y.png]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: Data]")));
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(content.pendingImages(), 0);
    // Qt marks an inline picture in the text with this character, so none means that no picture
    // was inserted.
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 0);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(MarkdownContentTest, WebAndFilePicturesLoadAndFailuresFallBack) {
    // The lambda is called on the spot, just to change the content type of a page response before
    // it is handed to the server.
    server.route("/wide.png", [] {
        TestRoute r = TestRoute::page(pngBytes({3000, 1000}));
        r.contentType = "image/png";
        return r;
    }());
    server.route("/missing.png", TestRoute::page("no", 404));
    // Delivered without an error, yet it must end in the placeholder too, like the picture
    // answered with 404.
    server.route("/drawing.svg", [] {
        TestRoute r = TestRoute::page(R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>)");
        r.contentType = "image/svg+xml";
        return r;
    }());
    test::TempDir dir;
    QFile local(dir.file(QStringLiteral("local.png")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(pngBytes({40, 30}));
    local.close();

    QWidget window;
    // The window's width of 500 sets the decoding width checked below, not the 480 of the view
    // inside it.
    window.resize(500, 600);
    MarkdownContent content(links.openLink(), &window);
    content.resize(480, 100);
    content.setMarkdown(QStringLiteral("Before\n\n![wide](%1)\n\n![gone](%2)\n\n![svg](%3)\n\n![here](%4)")
                            .arg(server.urlFor("/wide.png"), server.urlFor("/missing.png"),
                                 server.urlFor("/drawing.svg"),
                                 QUrl::fromLocalFile(local.fileName()).toString()),
                        baseFont());
    ASSERT_TRUE(waitUntil([&] { return content.pendingImages() == 0; }));

    const QString text = content.document()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: gone]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Image unavailable: svg]")));
    EXPECT_FALSE(text.contains(QStringLiteral("wide]")));
    // The wide web picture and the local file; the two failures have become text.
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 2) << text.toStdString();
    // Decoded at the bounded width (1.5 x 500 = 750), shown no wider than the column.
    const QVariant wide = content.document()->resource(QTextDocument::ImageResource,
                                                       QUrl(QStringLiteral("velkaris-markdown-image:0")));
    ASSERT_TRUE(wide.isValid());
    EXPECT_EQ(wide.value<QImage>().width(), 750);
    const QTextBlock block = content.document()->find(QString(QChar::ObjectReplacementCharacter)).block();
    const QTextImageFormat shown = block.begin().fragment().charFormat().toImageFormat();
    EXPECT_LE(shown.width(), content.viewport()->width());
    EXPECT_EQ(block.blockFormat().topMargin(), 8);
    EXPECT_EQ(block.blockFormat().bottomMargin(), 8);
}

TEST_F(MarkdownContentTest, LinkTargetsOpenThroughTheOpener) {
    MarkdownContent content(links.openLink());
    content.resize(600, 100);
    content.setMarkdown(QStringLiteral("[site](www.example.com) and [mail](mailto:a@b.example) and [none]()"),
                        baseFont());
    content.activateLink(QStringLiteral("www.example.com"));
    content.activateLink(QStringLiteral("mailto:a@b.example"));
    content.activateLink(QString());
    // A target without a scheme is opened as https, unlike the http that the builder gives to bare
    // addresses. The mail and empty targets never reach the platform layer.
    EXPECT_EQ(links.opened(), QStringList{QStringLiteral("https://www.example.com")});
}

TEST_F(MarkdownContentTest, ClickingALinkOpensItAndTaskBoxesCannotBeTicked) {
    QWidget window;
    window.resize(600, 300);
    MarkdownContent content(links.openLink(), &window);
    content.setGeometry(0, 0, 600, 200);
    content.setMarkdown(QStringLiteral("- [ ] buy milk\n\nGo to https://example.org now"), baseFont());
    window.show();
    // Clicks are aimed by cursor rectangles, so the window has to be on screen with its text laid
    // out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // find() returns a selection whose position is its end, so cursorRect() lies just behind the
    // last letter; going 8 pixels left puts the click on the link.
    QTextCursor onLink = content.document()->find(QStringLiteral("example.org"));
    const QRect linkRect = content.cursorRect(onLink);
    QTest::mouseClick(content.viewport(), Qt::LeftButton, {}, linkRect.center() - QPoint(8, 0));
    EXPECT_EQ(links.opened(), QStringList{QStringLiteral("https://example.org")});

    const QTextBlock task = content.document()->find(QStringLiteral("buy milk")).block();
    // A cursor made from a block stands at its first letter, and 12 pixels to the left of that is
    // where the task box is drawn.
    const QRect taskRect = content.cursorRect(QTextCursor(task));
    QTest::mouseClick(content.viewport(), Qt::LeftButton, {},
                      QPoint(taskRect.left() - 12, taskRect.center().y()));
    // The block is looked up again, so the marker is read from the document as it is after the
    // click.
    EXPECT_EQ(content.document()->find(QStringLiteral("buy milk")).block().blockFormat().marker(),
              QTextBlockFormat::MarkerType::Unchecked);
}

TEST_F(MarkdownContentTest, LinkableTextMakesEachAddressOneClickableSpan) {
    LinkableText text(links.openLink());
    text.resize(500, 50);
    text.setText(QStringLiteral("See https://a.example/x and then http://b.example/y, ok"), baseFont());
    QStringList hrefs;
    QStringList plain;
    for (const QTextFragment& f : fragments(text.document())) {
        (f.charFormat().isAnchor() ? hrefs : plain) << f.text();
        if (f.charFormat().isAnchor()) {
            EXPECT_EQ(f.charFormat().anchorHref(), f.text());
        }
    }
    // Here an address runs up to the next space, so the comma after the second one is part of the
    // link and of its target. The Markdown builder, by contrast, leaves closing punctuation out.
    EXPECT_EQ(hrefs, (QStringList{"https://a.example/x", "http://b.example/y,"}));
    EXPECT_EQ(plain, (QStringList{"See ", " and then ", " ok"}));
    EXPECT_EQ(text.document()->toPlainText(), text.text());

    // Setting new text must leave no link format behind from the previous one.
    text.setText(QStringLiteral("nothing to click here"), baseFont());
    for (const QTextFragment& f : fragments(text.document())) {
        EXPECT_FALSE(f.charFormat().isAnchor());
    }
}

TEST_F(MarkdownContentTest, PreviewCardShowsWhatThePageGivesAndOpensOnClick) {
    QByteArray page = R"(<html><head><meta property="og:title" content="A page title">)"
                      R"(<meta name="description" content="What the page is about">)"
                      R"(<meta property="og:image" content="IMAGE"></head></html>)";
    // The server's address is only known at run time, so it is put in for the placeholder in the
    // raw string.
    page.replace("IMAGE", server.urlFor("/cover.png").toUtf8());
    server.route("/article", TestRoute::page(page));
    server.route("/cover.png", [] {
        TestRoute r = TestRoute::page(pngBytes({440, 200}));
        r.contentType = "image/png";
        return r;
    }());
    server.route("/blog/my_first-post.html", TestRoute::page("gone", 404));

    UrlPreviewCard card(links.openLink());
    card.resize(400, 300);
    card.setLink(server.urlFor("/article"));
    // Loading is reported as soon as the link is set, before any event is processed.
    EXPECT_TRUE(card.isLoading());
    // The picture's address comes from the page, so once the picture is there the metadata has
    // arrived too.
    ASSERT_TRUE(waitUntil([&] { return card.hasImage(); }));
    ASSERT_TRUE(card.metadata().has_value());
    EXPECT_EQ(card.metadata()->title, QStringLiteral("A page title"));

    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(links.opened(), QStringList{server.urlFor("/article")});

    card.setLink(server.urlFor("/blog/my_first-post.html"));
    ASSERT_TRUE(waitUntil([&] { return !card.isLoading(); }));
    // With no page to read, the title is made from the last part of the path: my_first-post.html
    // loses its ending, the underscore and dash become spaces, and each word gets a capital.
    EXPECT_EQ(card.metadata()->title, QStringLiteral("My First Post"));
    EXPECT_FALSE(card.metadata()->description.has_value());
    // The cover of the previous link must not stay on the card.
    EXPECT_FALSE(card.hasImage());
    // The label is the host alone, without the port the test server listens on; text that is no
    // link comes back unchanged.
    EXPECT_EQ(UrlPreviewCard::hostLabelFor(server.urlFor("/x")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(UrlPreviewCard::hostLabelFor(QStringLiteral("not a link")), QStringLiteral("not a link"));
}

} // namespace

namespace {

// The view's own style sheet makes its palette transparent; the colours must
// still follow the theme of the page it stands on.
TEST(MarkdownContentLookTest, ColoursFollowTheThemeOfThePage) {
    for (const bool dark : {false, true}) {
        QWidget page;
        applyKitPalette(&page, dark);
        // Parent and palette have to be in place before the text is set, since the formats are
        // checked with no further events or theme change.
        MarkdownContent content([](const QString&) {}, &page);
        content.setMarkdown(QStringLiteral("`code` and [link](https://a.example)"), baseFont());
        const KitColorScheme& scheme = dark ? KitColorScheme::darkScheme() : KitColorScheme::lightScheme();
        // The code background is mixed with the page's window colour, so a view that used its own
        // transparent palette instead would miss the expected value.
        const QColor expected = test::composite(withOpacity(scheme.highestContainerOrSurface(), 0.6),
                                                page.palette().color(QPalette::Window));
        EXPECT_TRUE(test::colorsClose(
            fragmentWith(content.document(), "code")->charFormat().background().color(), expected, 2))
            << dark;
        EXPECT_EQ(fragmentWith(content.document(), "link")->charFormat().foreground().color(), scheme.primary)
            << dark;
    }
}

} // namespace
