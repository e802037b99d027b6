/*
 * Tests the link preview service against a local server: what it reads from a page, how it falls
 * back when a page gives nothing, how it caches, and where it stops reading. The fixture makes
 * that server the application's HTTP proxy, so a request for any host arrives there and the rules
 * for particular sites can be tested. Tests register a route under the full address, fetch it and
 * compare the metadata. The later tests cover what is built on the metadata: entry text, title
 * rules and suggested tags. Cache, proxy and time limit are shared by the process, which is why
 * addresses contain the port and the fixture resets the settings.
 */
#include "core/share/known_link_hosts.h"
#include "core/share/url_metadata_service.h"

#include "support/https_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkProxy>

using namespace velkaris;
using velkaris::test::HttpsTestServer;
using velkaris::test::syncWait;
using velkaris::test::TestRoute;

namespace {

// Pages of any host name are served by the loopback server acting as the HTTP
// proxy, so host rules (X, YouTube) are exercised without leaving 127.0.0.1.
class UrlMetadataServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to start first, because the proxy setting and the test addresses need its
        // port.
        const quint16 port = server.start();
        // For plain HTTP, a client sends its proxy the complete address and leaves name lookup to
        // it, so the invented hosts need not exist.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    }
    void TearDown() override {
        // Proxy and time limit outlast a single test, so both are put back here, even after a test
        // that stopped at a failed ASSERT.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        UrlMetadataService::setTimeLimit(UrlMetadataService::kTimeLimit);
    }

    // Every address is new to the process-wide cache: the server's port is in it.
    QString address(const QString& hostAndPath) const {
        return QStringLiteral("http://%1")
            .arg(hostAndPath)
            .replace(QStringLiteral("{port}"), QString::number(server.serverPort()));
    }
    // The server sees the absolute address (without its query) as the path.
    void serve(const QString& url, TestRoute route) {
        // Must be given the address with the port already filled in, as returned by the helper
        // above; otherwise the route would never match.
        server.route(url.section(QLatin1Char('?'), 0, 0).toUtf8(), std::move(route));
    }

    HttpsTestServer server;
};

QByteArray pageWithHead(const QByteArray& head) {
    return "<html><head>" + head + "</head><body>x</body></html>";
}

// An empty optional means that the field must be missing from the result, not that it goes
// unchecked.
struct PageCase {
    const char* name;
    const char* url; // "{port}" is replaced so that no two runs share a cache entry
    TestRoute route;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
};

// The words have five letters each, so with the blank after it a word takes six characters. The
// length calculations in the page cases rely on this.
QString longDescription(int words) {
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QStringLiteral("word%1").arg(i % 10);
    return out.join(QLatin1Char(' '));
}

class PageTable : public UrlMetadataServiceTest, public ::testing::WithParamInterface<PageCase> {};

// This list is built while the tests are being registered, before a fixture or server exists. The
// addresses therefore keep the "{port}" placeholder, and the test body fills it in.
std::vector<PageCase> pageCases() {
    // 200 characters of words: the generic YouTube title gives way to it.
    const QString description200 = longDescription(40).left(200);
    // At six characters per word, 120 characters hold exactly 20 words, the last followed by its
    // blank at index 119.
    QString shortened = description200.left(120);
    // Cutting at that last blank leaves 119 characters, and the ellipsis brings the title to 120.
    // The words themselves stay whole.
    shortened = shortened.left(shortened.lastIndexOf(QLatin1Char(' '))) + QStringLiteral("…");

    // The cases fix the order of the fallbacks. After a 404 the page's own title is ignored and
    // the last path segment is used: "my_first-post.html" loses its ending, its separators become
    // blanks and the words get capitals. Tags with the name first are searched through the whole
    // head before those with the value first, so "B" beats the earlier "A". Within one order, the
    // first suitable tag wins. A value ends at the first quote of either kind, so "Rock 'n' roll"
    // gives "Rock" after trimming. An X post without a usable page gets no title made from its
    // path.
    return {
        {"NotFoundGivesThePathTitle",
         "pages.example:{port}/blog/my_first-post.html",
         TestRoute::page(pageWithHead("<title>Ignored</title>"), 404),
         QStringLiteral("My First Post"),
         {},
         {}},
        {"NotFoundWithoutPathGivesTheHost",
         "bare{port}.example",
         TestRoute::page("gone", 404),
         QStringLiteral("bare{port}.example"),
         {},
         {}},
        {"NameFirstTagBeatsAnEarlierValueFirstTag",
         "pages.example:{port}/order",
         TestRoute::page(pageWithHead(
             R"(<meta content="A" name="description"><meta name="og:description" content="B">)")),
         QStringLiteral("Order"),
         QStringLiteral("B"),
         {}},
        {"ValueFirstTagIsReadWhenNoNameFirstOneMatches",
         "pages.example:{port}/second-pass",
         TestRoute::page(pageWithHead(
             R"(<meta content="A" property="og:description"><meta name="keywords" content="k">)")),
         QStringLiteral("Second Pass"),
         QStringLiteral("A"),
         {}},
        {"DocumentOrderDecidesAmongNames",
         "pages.example:{port}/first",
         TestRoute::page(pageWithHead(
             R"(<meta name="description" content="plain"><meta property="og:description" content="og">)")),
         QStringLiteral("First"),
         QStringLiteral("plain"),
         {}},
        {"ValueStopsAtTheFirstQuoteOfEitherKind",
         "pages.example:{port}/quotes",
         TestRoute::page(pageWithHead(
             R"(<meta property="og:title" content="Rock 'n' roll"><meta name="og:image" content='/a"b.png'>)")),
         QStringLiteral("Rock"),
         {},
         QStringLiteral("/a")},
        {"OnlyFiveEntitiesAreDecoded",
         "pages.example:{port}/entities",
         TestRoute::page(pageWithHead(
             "<TITLE lang=en>Tom &amp; Jerry &lt;3&gt; &quot;x&quot; &#39;y&#39; &copy; &#x27;</title>")),
         QStringLiteral("Tom & Jerry <3> \"x\" 'y' &copy; &#x27;"),
         {},
         {}},
        {"YouTubeSuffixIsStripped",
         "www.youtube.com/watch?v=abcdefghijk&p={port}",
         TestRoute::page(pageWithHead("<title>My Clip  -  YouTube</title>")),
         QStringLiteral("My Clip"),
         {},
         {}},
        {"GenericYouTubeTitleGivesWayToTheDescription",
         "m.youtube.com/watch?v=abcdefghijk&p={port}",
         TestRoute::page(pageWithHead("<title>YouTube</title><meta name=\"description\" content=\"" +
                                      description200.toUtf8() + "\">")),
         shortened,
         description200,
         {}},
        {"XPostTitleIsItsText",
         "x.com/someone/status/{port}",
         TestRoute::page(pageWithHead(
             R"(<meta property="og:title" content="someone on X"><meta property="og:description" content=" Hello there ">)")),
         QStringLiteral("Hello there"),
         QStringLiteral("Hello there"),
         {}},
        {"XPostWithoutPageGetsNoTitle",
         "twitter.com/someone/status/{port}",
         TestRoute::page("", 500),
         {},
         {},
         {}},
        {"ImageAddressIsKeptAsWritten",
         "pages.example:{port}/img",
         TestRoute::page(pageWithHead(
             R"(<meta name="twitter:image" content="//cdn.example/p.jpg"><meta property="og:image:url" content="later.png">)")),
         QStringLiteral("Img"),
         {},
         QStringLiteral("//cdn.example/p.jpg")},
        {"RedirectIsFollowed",
         "pages.example:{port}/moved",
         TestRoute::redirect("http://pages.example/target-page"),
         QStringLiteral("Target"),
         {},
         {}},
        {"ContentTypeIsNotLookedAt",
         "pages.example:{port}/json",
         [] {
             TestRoute r = TestRoute::page(pageWithHead("<title>Still read</title>"));
             // Sets a type that is not HTML; the title must be read anyway.
             r.contentType = "application/json";
             return r;
         }(),
         QStringLiteral("Still read"),
         {},
         {}},
        {"MalformedBytesAreReplaced",
         "pages.example:{port}/bytes",
         TestRoute::page(pageWithHead("<title>Caf\xc3\xa9 \xff\xfe ok</title>")),
         QStringLiteral("Caf\u00e9 \ufffd\ufffd ok"),
         {},
         {}},
    };
}

TEST_P(PageTable, ReadsThePage) {
    const PageCase& c = GetParam();
    const QString url = address(QString::fromUtf8(c.url));
    serve(url, c.route);
    // This route is registered for each case but serves as the target of the redirect case.
    server.route("http://pages.example/target-page", TestRoute::page(pageWithHead("<title>Target</title>")));

    const std::optional<UrlMetadata> metadata = syncWait(UrlMetadataService::fetch(url));
    // Failed pages with status 404 or 500 also give a result, whose fields may be empty.
    ASSERT_TRUE(metadata.has_value());
    // The result keeps the address that was asked for, even when a redirect led elsewhere.
    EXPECT_EQ(metadata->url, url);
    // Needed for the title, because a page without a path is named after its host, and in that
    // case the host contains the port.
    const auto withPort = [this](std::optional<QString> text) {
        if (text)
            text->replace(QStringLiteral("{port}"), QString::number(server.serverPort()));
        return text;
    };
    EXPECT_EQ(metadata->title, withPort(c.title));
    EXPECT_EQ(metadata->description, c.description);
    EXPECT_EQ(metadata->imageUrl, c.imageUrl);
    ASSERT_FALSE(server.requests.isEmpty());
    // The first request is the one for the tested address; a redirect adds a second one after it.
    EXPECT_EQ(server.requests.first().header("User-Agent"), "Velkaris/1.0 (link preview)");
    EXPECT_EQ(server.requests.first().header("Accept"), "text/html,application/xhtml+xml");
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTable, ::testing::ValuesIn(pageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UrlMetadataServiceTest, OneRequestPerAddressSharedByConcurrentAndLaterCallers) {
    const QString url = address(QStringLiteral("pages.example:{port}/shared"));
    TestRoute slow = TestRoute::page(pageWithHead("<title>Shared</title>"));
    // The delay keeps the first request open while the second call is made, so the two really
    // overlap.
    slow.delayMs = 200;
    serve(url, slow);

    auto first = UrlMetadataService::fetch(url);
    // Written differently, normalised the same.
    auto second = UrlMetadataService::fetch(
        QStringLiteral("  ") + url.toUpper().replace("HTTP://", "http://").replace("/SHARED", "/shared") +
        " ");
    const auto a = syncWait(std::move(first));
    const auto b = syncWait(std::move(second));
    const auto later = syncWait(UrlMetadataService::fetch(url));
    // One request serves the two overlapping calls, and the third call is answered from the cache.
    EXPECT_EQ(server.requests.size(), 1);
    ASSERT_TRUE(a && b && later);
    EXPECT_EQ(a->title, QStringLiteral("Shared"));
    // The cached result carries the text of the call that made it.
    EXPECT_EQ(*b, *a);
    EXPECT_EQ(*later, *a);
}

TEST_F(UrlMetadataServiceTest, NonWebAddressesGiveNothingWithoutARequest) {
    for (const QString& text :
         {QStringLiteral("   "), QStringLiteral(""), QStringLiteral("ftp://files.example/a.txt"),
          QStringLiteral("mailto:a@b.example"), QStringLiteral("just words")}) {
        EXPECT_FALSE(syncWait(UrlMetadataService::fetch(text)).has_value()) << text.toStdString();
    }
    // Gives a request started by mistake time to connect before the count is checked.
    test::pumpEvents(50);
    // Counts connections and not requests, so even one opened without sending anything would be
    // noticed.
    EXPECT_EQ(server.connections, 0);
}

TEST_F(UrlMetadataServiceTest, SlowOrDrippingPageIsCutOffAtTheTimeLimit) {
    UrlMetadataService::setTimeLimit(std::chrono::milliseconds(400));
    const QString silent = address(QStringLiteral("pages.example:{port}/silent-page"));
    TestRoute late = TestRoute::page(pageWithHead("<title>Too late</title>"));
    // The delay is longer than both the 400 ms limit and the 4000 ms bound checked below, so
    // waiting for the page would fail the test.
    late.delayMs = 5000;
    serve(silent, late);
    // Never idle long enough for an inactivity time-out, never finished in time.
    const QString dripping = address(QStringLiteral("pages.example:{port}/dripping-page"));
    TestRoute drip = TestRoute::page("<html><head><title>Dripped</title>");
    drip.totalLength = 1 << 20;
    // Sending something every 20 ms keeps the connection active, so a limit on the total time is
    // needed to end it.
    drip.dripIntervalMs = 20;
    serve(dripping, drip);

    for (const QString& url : {silent, dripping}) {
        QElapsedTimer clock;
        clock.start();
        const auto metadata = syncWait(UrlMetadataService::fetch(url));
        // The bound is far above the 400 ms limit, to allow for slow machines, but below the 5000
        // ms delay of the silent page.
        EXPECT_LT(clock.elapsed(), 4000) << url.toStdString();
        ASSERT_TRUE(metadata.has_value());
        // Both titles come from the path. The dripping page has its title tag at the very start,
        // yet what was read of a page that ran out of time is not used.
        EXPECT_EQ(metadata->title, url.endsWith("silent-page") ? QStringLiteral("Silent Page")
                                                               : QStringLiteral("Dripping Page"));
    }
}

TEST_F(UrlMetadataServiceTest, BodyIsReadNoFurtherThanTheCap) {
    // The closing head tag lies beyond the cap: the head is then the first
    // 65536 characters, which hold no meta tag.
    QByteArray html = "<html><head><title>Early</title>" + QByteArray(100000, ' ') +
                      R"(<meta property="og:title" content="Deep">)" + QByteArray(200000, ' ') + "</head>";
    const QString url = address(QStringLiteral("pages.example:{port}/capped"));
    TestRoute big = TestRoute::page(html);
    // The server announces far more than the HTML above, so a client that read to the end would
    // have to take in the whole 64 MiB.
    big.totalLength = 64ll << 20; // the page goes on for 64 MiB
    serve(url, big);

    const auto metadata = syncWait(UrlMetadataService::fetch(url));
    ASSERT_TRUE(metadata.has_value());
    // The title tag lies at the very start and is found. The og:title tag comes after 100000
    // blanks, beyond the 65536 characters looked at, and so can't replace it.
    EXPECT_EQ(metadata->title, QStringLiteral("Early"));
    // Lets the server send whatever it still can before its byte count is read.
    test::pumpEvents(200);
    // What the connection's buffers held when reading stopped, not the page.
    EXPECT_LT(server.bytesSent, 16ll << 20);
}

TEST(UrlMetadataBodyTest, EntryBodyFromTheDescription) {
    const QString url = QStringLiteral("https://pages.example/a");
    UrlMetadata m{url, {}, QString(5000, QLatin1Char('d')), {}};
    const auto body = UrlMetadataService::entryBodyFromMetadata(m, url);
    ASSERT_TRUE(body.has_value());
    // The description is cut to 3999 characters so that it has 4000 with the ellipsis; the blank
    // line and the link come on top of that limit.
    EXPECT_EQ(*body, QString(3999, QLatin1Char('d')) + QStringLiteral("…\n\n") + url);
    EXPECT_EQ(body->indexOf(QStringLiteral("\n\n")), 4000);

    m.description = QStringLiteral("  see ") + url + QStringLiteral(" ");
    // The trimmed description already contains the link, so it is not added a second time.
    EXPECT_EQ(UrlMetadataService::entryBodyFromMetadata(m, url), QStringLiteral("see ") + url);
    m.description = QStringLiteral("  ");
    // A blank description gives no body at all, although a link is there.
    EXPECT_FALSE(UrlMetadataService::entryBodyFromMetadata(m, url).has_value());
    m.description = QStringLiteral("text");
    EXPECT_EQ(UrlMetadataService::entryBodyFromMetadata(m, QString()), QStringLiteral("text"));
}

TEST(UrlMetadataTitleRulesTest, GenericAndAuthorTitles) {
    // A title is generic if it is just the site's name, whatever its case and outer blanks, or if
    // it ends in the name after a dash with blanks around it. Without those blanks, as in
    // "Clip-YouTube", it is an ordinary title.
    EXPECT_TRUE(UrlMetadataService::isYouTubeGenericTitle(QStringLiteral(" youTUBE ")));
    EXPECT_TRUE(UrlMetadataService::isYouTubeGenericTitle(QStringLiteral("Clip - YouTube")));
    EXPECT_FALSE(UrlMetadataService::isYouTubeGenericTitle(QStringLiteral("Clip-YouTube")));
    EXPECT_FALSE(UrlMetadataService::isYouTubeGenericTitle(QStringLiteral("  ")));
    // An author title needs something before the ending and must stop right after the site's name:
    // "on X" alone has no author, and "Xylophone" merely begins with the same letter.
    EXPECT_TRUE(UrlMetadataService::isXAuthorTitle(QStringLiteral("Post by Ada on X")));
    EXPECT_TRUE(UrlMetadataService::isXAuthorTitle(QStringLiteral("ada on twitter")));
    EXPECT_FALSE(UrlMetadataService::isXAuthorTitle(QStringLiteral("on X")));
    EXPECT_FALSE(UrlMetadataService::isXAuthorTitle(QStringLiteral("Ada on Xylophone")));
}

struct MiningCase {
    const char* url;
    QStringList segments;
    // No value means that the host is not a known one, and no tag may be given for it.
    std::optional<QString> hostTag;
};

class MiningTable : public ::testing::TestWithParam<MiningCase> {};

TEST_P(MiningTable, SegmentsAndHostTag) {
    const QUrl url(QString::fromUtf8(GetParam().url));
    // The segments are the parts of the path that may become tags, so ids and the fixed words of
    // known sites have to be left out.
    EXPECT_EQ(KnownLinkHosts::pathSegmentsForTagMining(url), GetParam().segments);
    EXPECT_EQ(KnownLinkHosts::hostTagFor(url.host()), GetParam().hostTag);
}

// A post link on X yields no segments, but other paths there do. On YouTube the part after
// "channel" is dropped while "channel" itself stays; "shorts" and the part after it both go, which
// leaves "Cooking". Subdomains such as "mobile" and "de" share the tag of their main host, while
// "notgithub.com" must not pass for a host it merely ends like. Percent escapes are decoded, and a
// slash at the end leaves an empty last segment.
INSTANTIATE_TEST_SUITE_P(
    Links, MiningTable,
    ::testing::Values(MiningCase{"https://x.com/ada/status/123", {}, "X"},
                      MiningCase{"https://mobile.twitter.com/ada/likes", {"ada", "likes"}, "X"},
                      MiningCase{"https://www.youtube.com/channel/programming", {"channel"}, "YOUTUBE"},
                      MiningCase{"https://youtube.com/watch?v=abc", {}, "YOUTUBE"},
                      MiningCase{"https://youtube.com/shorts/live/Cooking", {"Cooking"}, "YOUTUBE"},
                      MiningCase{"https://youtu.be/abcdefghijk", {}, "YOUTUBE"},
                      MiningCase{
                          "https://de.wikipedia.org/wiki/Caf%C3%A9_Au", {"wiki", "Café_Au"}, "WIKIPEDIA"},
                      MiningCase{"https://notgithub.com/a/", {"a", ""}, std::nullopt},
                      MiningCase{"https://news.ycombinator.com/item", {"item"}, "HN"}));

TEST(UrlMetadataTagsTest, HostTagSurvivesTheFilterAndLeadsTheSuggestions) {
    UrlMetadata m{QStringLiteral("https://github.com/rust-lang/compiler"),
                  QStringLiteral("Compiler repository"),
                  QStringLiteral("A compiler for systems programming"),
                  {}};
    const QStringList tags = UrlMetadataService::suggestTagsFromMetadata(m, QString(), {}, QString());
    // Must be an ASSERT: reading the first element of an empty list would be invalid.
    ASSERT_FALSE(tags.isEmpty());
    EXPECT_EQ(tags.first(), QStringLiteral("GITHUB"));
    // Suggestions made from metadata stop at eight tags.
    EXPECT_LE(tags.size(), 8);

    // "HN" is too short for the word filter but is a known host's tag.
    m.url = QStringLiteral("https://news.ycombinator.com/item");
    EXPECT_TRUE(UrlMetadataService::suggestTagsFromMetadata(m, QString(), {}, QString())
                    .contains(QStringLiteral("HN")));

    // The link stands in the middle of a sentence and has to be found there. This call is
    // synchronous and is given no metadata, so the tag comes from the host in the text.
    const QStringList entryTags = UrlMetadataService::suggestTagsForEntry(
        QStringLiteral("Notes on https://www.youtube.com/watch?v=abcdefghijk about gardening"), QString());
    ASSERT_FALSE(entryTags.isEmpty());
    EXPECT_EQ(entryTags.first(), QStringLiteral("YOUTUBE"));
}

TEST_F(UrlMetadataServiceTest, AsyncSuggestionsFetchTheLinkAndAlignWithTheCatalog) {
    const QString url = address(QStringLiteral("pages.example:{port}/garden"));
    serve(
        url,
        TestRoute::page(pageWithHead(
            R"(<meta property="og:title" content="Tomatoes in the garden"><meta name="description" content="Growing tomatoes and herbs in a small garden">)")));
    // The body and the last argument stay empty, so the words can come just from the fetched page
    // and its address. The list holds the catalog's tags.
    const QStringList tags = syncWait(UrlMetadataService::suggestTagsForEntryAsync(
        QString(), {QStringLiteral("GARDENING"), QStringLiteral("TOMATO")}, url, QString()));
    EXPECT_EQ(server.requestsFor(url.toUtf8()), 1);
    // This variant may return up to ten tags, two more than the one working on metadata alone.
    EXPECT_LE(tags.size(), 10);
    // The page says "Tomatoes" and "tomatoes"; the result must use the catalog's singular form.
    EXPECT_TRUE(tags.contains(QStringLiteral("TOMATO"))) << tags.join(",").toStdString();
}

// The body arrives as stored: the link typed into it carries the writer's
// escapes, and is still the page that is read.
TEST_F(UrlMetadataServiceTest, AsyncSuggestionsReadTheLinkOfTheStoredBody) {
    // This address contains the three characters that are escaped below: dots in the host, a
    // hyphen and an underscore in the path.
    const QString url = address(QStringLiteral("pages.example:{port}/my-garden_notes"));
    serve(url, TestRoute::page(pageWithHead(R"(<meta property="og:title" content="Tomatoes in the garden">)")));
    QString stored = url;
    stored.replace(QLatin1Char('.'), QStringLiteral("\\.")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
    stored.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // No link is passed separately, so it has to be taken from the body. The full stop at the end
    // of the sentence is escaped in the same way.
    const QStringList tags = syncWait(UrlMetadataService::suggestTagsForEntryAsync(
        QStringLiteral("Read ") + stored + QStringLiteral(" today\\."), {QStringLiteral("TOMATO")}, QString(),
        QString()));
    // The route exists under the plain address, so a link that kept its backslashes would miss it
    // and the count would be 0.
    EXPECT_EQ(server.requestsFor(url.toUtf8()), 1);
    EXPECT_TRUE(tags.contains(QStringLiteral("TOMATO"))) << tags.join(",").toStdString();
}

} // namespace
