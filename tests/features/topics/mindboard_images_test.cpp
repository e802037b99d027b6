/*
 * Checks how a card picture is found, downloaded, kept on disk and drawn. Table tests cover the
 * two pure rules, which ending a file gets and how a picture address is made absolute. The fixture
 * tests run the cache and the background widget against a local HTTPS server and count its
 * requests, which tells a cached answer from a new download. The cache directory and the time
 * limit for direct loads are static settings, so a test that changes them affects whatever runs
 * after it. Widget tests set up the routes first, then the sources, then pump events until a
 * picture or a request shows up.
 */
#include "features/topics/data/mindboard_image_cache.h"
#include "features/topics/domain/mindboard_image_url.h"
#include "features/topics/presentation/mindboard_card_background.h"

#include "support/https_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

using namespace velkaris;
using velkaris::test::HttpsTestServer;
using velkaris::test::syncWait;
using velkaris::test::TestRoute;

namespace {

// Encodes in memory, so the same colour and size give the same bytes again. The cache test relies
// on this when it compares a stored file with a second call.
QByteArray pngBytes(const QColor& color, QSize size = {40, 20}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the body and the content type separately, so a test can serve a picture under a type that
// says nothing about it, or no picture under an image type.
TestRoute imageRoute(const QByteArray& body, const QByteArray& contentType = "image/png") {
    TestRoute r = TestRoute::page(body);
    r.contentType = contentType;
    return r;
}

// Pumps the event loop while waiting, because downloads and decoding report back through it. The
// condition is asked once more at the end, so a result that arrives during the last round still
// counts. A timeout returns false and fails nothing by itself, which is why callers wrap the call
// in an assertion.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        test::pumpEvents(10);
    return done();
}

// GoogleTest builds a new fixture for each test, so files, routes and request counts start out
// empty every time.
class MindboardImagesTest : public ::testing::Test {
protected:
    // The cache directory is static: without this call a test would go on with the directory of
    // the test before it.
    void SetUp() override {
        server.start();
        // A fresh cache directory is a fresh start of the application.
        MindboardImageCache::setCacheDirectory(dir.path());
    }
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("mindboard_images")); }
    // Hidden files are listed too, so a leftover file with a leading dot would show up. A folder
    // that was not created gives an empty list, which the checks for no files accept.
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    test::TempDir dir;
    HttpsTestServer server;
};

struct EndingCase {
    const char* url;
    QByteArray contentType;
    const char* ending;
};

class EndingTable : public ::testing::TestWithParam<EndingCase> {};

// The path decides first. The content type is asked when the path has no known picture ending.
TEST_P(EndingTable, EndingFromPathThenContentType) {
    EXPECT_EQ(
        MindboardImageCache::extensionFor(QUrl(QString::fromUtf8(GetParam().url)), GetParam().contentType),
        QString::fromLatin1(GetParam().ending));
}

// PHOTO.JPEG served as image/png gives .jpg: the path wins, case is ignored and jpeg is shortened.
// The query after p.Png does not hide its ending, and parameters after a content type are cut off.
// For img.jpeg.txt the last ending counts, and as it is no picture ending the result is .bin, the
// same as for SVG.
INSTANTIATE_TEST_SUITE_P(Endings, EndingTable,
                         ::testing::Values(EndingCase{"https://a.example/p/PHOTO.JPEG", "image/png", ".jpg"},
                                           EndingCase{"https://a.example/p.Png?w=1", "", ".png"},
                                           EndingCase{"https://a.example/p.gif", "image/jpeg", ".gif"},
                                           EndingCase{"https://a.example/img", "image/webp; charset=binary",
                                                      ".webp"},
                                           EndingCase{"https://a.example/img", "image/svg+xml", ".bin"},
                                           EndingCase{"https://a.example/img", "IMAGE/JPG", ".jpg"},
                                           EndingCase{"https://a.example/img.jpeg.txt", "", ".bin"},
                                           EndingCase{"https://a.example/img", "", ".bin"}));

// An empty expected value means that the address cannot be used; an empty image means that the
// page named none.
struct AbsoluteCase {
    const char* page;
    std::optional<QString> image;
    std::optional<QString> expected;
};

class AbsoluteUrlTable : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsoluteUrlTable, Resolves) {
    EXPECT_EQ(absoluteMindboardImageUrl(QString::fromUtf8(GetParam().page), GetParam().image),
              GetParam().expected);
}

// The address is trimmed and then resolved like a link on the page: img/p.png on /a/b replaces the
// b and gives /a/img/p.png, while //cdn.example takes just the scheme from the page. The ftp and
// data addresses are refused after resolving, and a page without a scheme cannot serve as a base.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AbsoluteUrlTable,
    ::testing::Values(
        AbsoluteCase{"https://news.example/a/b", QStringLiteral("//cdn.example/p.jpg"),
                     QStringLiteral("https://cdn.example/p.jpg")},
        AbsoluteCase{"https://news.example/a/b", QStringLiteral(" img/p.png "),
                     QStringLiteral("https://news.example/a/img/p.png")},
        AbsoluteCase{"http://news.example/a/b", QStringLiteral("/p.png"),
                     QStringLiteral("http://news.example/p.png")},
        AbsoluteCase{"https://news.example/", QStringLiteral("http://other.example/x.gif"),
                     QStringLiteral("http://other.example/x.gif")},
        AbsoluteCase{"https://news.example/", QStringLiteral("ftp://other.example/x.gif"), std::nullopt},
        AbsoluteCase{"https://news.example/", QStringLiteral("data:image/png;base64,AAAA"), std::nullopt},
        AbsoluteCase{"news.example/a", QStringLiteral("img/p.png"), std::nullopt},
        AbsoluteCase{"https://news.example/", QStringLiteral("   "), std::nullopt},
        AbsoluteCase{"https://news.example/", std::nullopt, std::nullopt}));

TEST_F(MindboardImagesTest, OneLookupPerTrimmedAddressAndNoNetworkOnceCached) {
    TestRoute slow = imageRoute(pngBytes(Qt::red));
    // The delay keeps the first download open while the second lookup starts, so the two have to
    // share one request.
    slow.delayMs = 150;
    server.route("/pic", slow);
    const QString url = server.urlFor(QStringLiteral("/pic"));

    // Both lookups are started before either is awaited. Awaiting the first one at once would test
    // the finished file instead of the shared download.
    auto padded = MindboardImageCache::fileFor(QStringLiteral("  ") + url + QStringLiteral("\n"));
    auto plain = MindboardImageCache::fileFor(url);
    const std::optional<QString> a = syncWait(std::move(padded));
    const std::optional<QString> b = syncWait(std::move(plain));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.requestsFor("/pic"), 1);
    // The file was asked for with the padded address, yet its name is the hash of the plain one,
    // so trimming comes before hashing. The path /pic has no ending, so .png comes from the
    // content type.
    EXPECT_EQ(QFileInfo(*a).fileName(), MindboardImageCache::urlHash(url) + QStringLiteral(".png"));
    EXPECT_EQ(MindboardImageCache::urlHash(url).size(), 64);
    QFile file(*a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the served bytes as they came, not a picture encoded again.
    EXPECT_EQ(file.readAll(), pngBytes(Qt::red));
    EXPECT_EQ(server.requests.first().header("User-Agent"), "Velkaris/1.0 (mindboard image)");
    EXPECT_EQ(server.requests.first().header("Accept"), "image/*,*/*;q=0.8");

    // Later in the same run, and after a restart: found by hash and ending.
    EXPECT_EQ(syncWait(MindboardImageCache::fileFor(url)), a);
    MindboardImageCache::setCacheDirectory(dir.path());
    // With the server closed, a lookup that went to the network would fail, so the answer has to
    // come from the file on disk.
    server.close();
    EXPECT_EQ(syncWait(MindboardImageCache::fileFor(url)), a);
    EXPECT_EQ(server.requestsFor("/pic"), 1);
    EXPECT_EQ(filesInFolder(), QStringList{QFileInfo(*a).fileName()});
}

// A failed lookup must not be remembered: the same address is asked again and succeeds once the
// server has the picture.
TEST_F(MindboardImagesTest, FailedDownloadIsTriedAgainOnTheNextRequest) {
    server.route("/later.png", TestRoute::page("missing", 404));
    const QString url = server.urlFor(QStringLiteral("/later.png"));
    EXPECT_FALSE(syncWait(MindboardImageCache::fileFor(url)).has_value());
    EXPECT_TRUE(filesInFolder().isEmpty());

    // This content type names no picture, so the .png of the stored file comes from the path.
    server.route("/later.png", imageRoute(pngBytes(Qt::blue), "application/octet-stream"));
    const std::optional<QString> file = syncWait(MindboardImageCache::fileFor(url));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->endsWith(QStringLiteral(".png")));
    EXPECT_EQ(server.requestsFor("/later.png"), 2);
}

TEST_F(MindboardImagesTest, UnusableAnswersGiveNoFileAndLeaveNothingBehind) {
    server.route("/empty", imageRoute(QByteArray()));
    TestRoute huge = imageRoute(QByteArray(1024, 'x'), "image/jpeg");
    // One byte over the limit, the smallest size that is too large, although the body given here
    // has just 1024 bytes.
    huge.totalLength = MindboardImageCache::kMaxImageBytes + 1;
    server.route("/huge", huge);
    server.route("/error", TestRoute::page("fail", 500));
    for (const char* path : {"/empty", "/huge", "/error"}) {
        EXPECT_FALSE(syncWait(MindboardImageCache::fileFor(server.urlFor(QString::fromLatin1(path)))))
            << path;
    }
    // Blank text and addresses with the schemes ftp and file end without a value as well, so a
    // local path does not come back as a picture.
    for (const QString& text : {QStringLiteral("  "), QStringLiteral("ftp://files.example/p.png"),
                                QStringLiteral("file:///etc/passwd")}) {
        EXPECT_FALSE(syncWait(MindboardImageCache::fileFor(text)).has_value()) << text.toStdString();
    }
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(",").toStdString();
}

// Each pixel becomes the weighted sum of its channels, rounded by adding 0.5 before the cut to
// int. Pure red gives 255 * 0.2126 = 54.2, so 54, and its alpha of 128 stays. The second pixel
// gives 2.13 + 143.04 + 2.17 + 0.5 = 147.8, so 147.
TEST(MindboardGreyTest, LuminanceWeightsKeepAlpha) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 128));
    image.setPixel(1, 0, qRgba(10, 200, 30, 255));
    const QImage grey = MindboardCardBackground::toGrey(image);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(54, 54, 54, 128));
    const int l = int(0.2126 * 10 + 0.7152 * 200 + 0.0722 * 30 + 0.5);
    EXPECT_EQ(grey.pixel(1, 0), qRgba(l, l, l, 255));
}

// Follows the whole path: the page is fetched, its og:image address is made absolute, the cache
// downloads the file, and the widget decodes it and turns it grey.
TEST_F(MindboardImagesTest, BackgroundResolvesThePagePictureAndDrawsItGrey) {
    server.route("/page", TestRoute::page(
                              R"(<html><head><meta property="og:image" content="/img/cover.png"></head>)"));
    server.route("/img/cover.png", imageRoute(pngBytes(QColor(200, 40, 40))));
    MindboardCardBackground background;
    background.resize(300, 120);
    background.setLook(MindboardCardBackground::cardLook(Qt::blue, Qt::white));
    background.setSources(std::nullopt, server.urlFor(QStringLiteral("/page")));
    ASSERT_TRUE(waitUntil([&] { return !background.picture().isNull(); }));
    EXPECT_EQ(background.resolvedImageUrl(), server.urlFor(QStringLiteral("/img/cover.png")));
    ASSERT_TRUE(background.cachedFile().has_value());
    EXPECT_EQ(background.picture().width(), MindboardCardBackground::kDecodeWidth);
    const QRgb p = background.picture().pixel(5, 5);
    EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));

    // Colours and shades repaint; a new link resolves anew.
    const int resolutions = background.resolutionsStarted();
    background.setLook(MindboardCardBackground::detailHeaderLook(Qt::red, Qt::black));
    // Setting the same sources again must not start another resolution, so a card can be updated
    // freely without new requests.
    background.setSources(std::nullopt, server.urlFor(QStringLiteral("/page")));
    EXPECT_EQ(background.resolutionsStarted(), resolutions);
    // No events are pumped between this call and the checks: the old picture is dropped at once,
    // so it cannot stand behind a card that now has another link.
    background.setSources(std::nullopt, server.urlFor(QStringLiteral("/other")));
    EXPECT_EQ(background.resolutionsStarted(), resolutions + 1);
    EXPECT_TRUE(background.picture().isNull());
}

TEST_F(MindboardImagesTest, BackgroundTriesTheAddressDirectlyWhenTheCacheHasNoFile) {
    server.route("/page", TestRoute::page(R"(<meta name="twitter:image" content="/gone.png">)"));
    server.route("/gone.png", TestRoute::page("no", 404));
    MindboardCardBackground background;
    background.setSources(std::nullopt, server.urlFor(QStringLiteral("/page")));
    // Two requests for one picture: the first is the cache's own attempt, the second the direct
    // load after the cache came back without a file.
    ASSERT_TRUE(waitUntil([&] { return server.requestsFor("/gone.png") == 2; }));
    EXPECT_EQ(background.resolvedImageUrl(), server.urlFor(QStringLiteral("/gone.png")));
    EXPECT_FALSE(background.cachedFile().has_value());
    // The request count rises before the answer is handled. The pause lets the second 404 arrive,
    // so the check does not pass just because it came early.
    test::pumpEvents(50);
    EXPECT_TRUE(background.picture().isNull());
}

// The picture loaded straight from its address has a time limit: a server
// that keeps sending never holds the card's download open.
TEST_F(MindboardImagesTest, TheDirectPictureLoadEndsAtItsTimeLimit) {
    // No cache folder can be made under a file: the cache has no file, and
    // the background loads the picture directly.
    const QString blocker = dir.file(QStringLiteral("not-a-folder"));
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    MindboardImageCache::setCacheDirectory(blocker);
    MindboardCardBackground::setDirectLoadLimit(std::chrono::milliseconds(300));
    server.route("/page", TestRoute::page(R"(<meta property="og:image" content="/endless.png">)"));
    TestRoute endless = imageRoute(pngBytes(Qt::red));
    endless.totalLength = 8LL * 1024 * 1024; // under the size cap: only the time limit ends it
    // Data keeps trickling in, so a timeout that waits for silence would not fire here. The limit
    // has to cover the load as a whole.
    endless.dripIntervalMs = 20;
    server.route("/endless.png", endless);

    MindboardCardBackground background;
    background.setSources(std::nullopt, server.urlFor(QStringLiteral("/page")));
    ASSERT_TRUE(waitUntil([&] { return server.requestsFor("/endless.png") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return server.disconnections > 0; }, 2000));
    const qint64 sent = server.bytesSent;
    // 300 ms are 15 drip intervals of 20 ms, so a connection that was still open would have raised
    // the byte count.
    test::pumpEvents(300);
    EXPECT_EQ(server.bytesSent, sent);
    EXPECT_TRUE(background.picture().isNull());
    // The limit is static and would otherwise stay at 300 ms for the tests that follow.
    MindboardCardBackground::setDirectLoadLimit(MindboardCardBackground::kDirectLoadLimit);
}

TEST_F(MindboardImagesTest, PictureFileWinsAndNeedsNoNetwork) {
    const QString path = dir.file(QStringLiteral("attached.png"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pngBytes(Qt::green));
    out.close();
    server.route("/page", TestRoute::page(R"(<meta property="og:image" content="/x.png">)"));

    MindboardCardBackground background;
    background.setSources(path, server.urlFor(QStringLiteral("/page")));
    ASSERT_TRUE(waitUntil([&] { return !background.picture().isNull(); }));
    // Not even the page is fetched: with a usable file the link is left alone, and so no address
    // is resolved.
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(background.resolvedImageUrl().has_value());

    // An SVG is not among the pictures a background decodes.
    const QString svg = dir.file(QStringLiteral("drawing.png"));
    // The file is named .png but holds SVG text, so the refusal must come from its content and not
    // from its name.
    QFile svgOut(svg);
    ASSERT_TRUE(svgOut.open(QIODevice::WriteOnly));
    svgOut.write(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
    svgOut.close();
    background.setSources(svg, std::nullopt);
    // A refused file sends no signal to wait for, hence the fixed pause. The check also shows that
    // the green picture set before is gone.
    test::pumpEvents(200);
    EXPECT_TRUE(background.picture().isNull());
}

} // namespace
