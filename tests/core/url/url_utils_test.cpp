/*
 * Follows an address from free text to the system's browser. UrlUtils finds it in the text,
 * LinkOpener adds a missing scheme or refuses it, and a SystemOpener gets the result; here
 * RecordingOpener takes that last place, so nothing is really opened. Opening is a task, so the
 * tests wait for it with syncWait before they look at the record.
 */
#include "core/url/link_opener.h"
#include "core/url/url_utils.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// In Term_(topic)) the first closing bracket has its partner inside the address, the second has
// none and ends it. Letters such as ü may stand in an address, but a no-break or ideographic space
// ends it like a plain blank. A scheme with nothing behind it is no address.
TEST(UrlUtilsTest, FindFirstUrlStopsAtBlanksBracketsAndQuotes) {
    const struct {
        QString text;
        std::optional<QString> url;
    } cases[] = {
        {"see <https://example.com/a?b=1> now", "https://example.com/a?b=1"},
        {"HTTP://Example.com/x y", "HTTP://Example.com/x"},
        {"link: \"https://a.test/q\"", "https://a.test/q"},
        // A round bracket the address did not open ends the markdown or the
        // sentence around it; one it opened is its own.
        {"[label](https://a.test/users-and-groups.html) and https://b.test", "https://a.test/users-and-groups.html"},
        {"(see https://a.test/p))", "https://a.test/p"},
        {"https://a.test/wiki/Term_(topic)", "https://a.test/wiki/Term_(topic)"},
        {"[t](https://a.test/wiki/Term_(topic))", "https://a.test/wiki/Term_(topic)"},
        {"(https://)", std::nullopt},
        // The punctuation that ends the sentence is not part of the address.
        {"Read https://a.test/page. Then", "https://a.test/page"},
        {"at https://a.test/p?x=1!", "https://a.test/p?x=1"},
        {"(see https://a.test/p).", "https://a.test/p"},
        {"https://a.test/v1.2/file.txt", "https://a.test/v1.2/file.txt"},
        {"x https://a.test/{id}", "https://a.test/"},
        {QString("https://a.test/p") + QChar(0x00A0) + "after", "https://a.test/p"},
        {QString("https://a.test/p") + QChar(0x3000) + "after", "https://a.test/p"},
        {"https://a.test/ü?q=ä", "https://a.test/ü?q=ä"},
        {"ftp://files.test and www.example.com", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtils::findFirstUrl(c.text), c.url) << c.text.toStdString();
}

TEST(UrlUtilsTest, FindUrlInTextsSkipsAbsentAndBlankTexts) {
    EXPECT_EQ(UrlUtils::findUrlInTexts({std::nullopt, QString("   "), QString("desc https://a.test/x"),
                                        QString("https://b.test")}),
              QString("https://a.test/x"));
    EXPECT_EQ(UrlUtils::findUrlInTexts({QString("no address"), std::nullopt}), std::nullopt);
    EXPECT_EQ(UrlUtils::findUrlInTexts({}), std::nullopt);
}

// Both texts are trimmed and then compared whole and with case, so HTTPS in the content differs
// from https, and the address given twice is not the address alone. Empty content counts as true,
// although no address stands in it.
TEST(UrlUtilsTest, IsUrlOnlyContent) {
    const QString url = "https://a.test/x";
    const struct {
        QString content;
        QString url;
        bool only;
    } cases[] = {
        {"", url, true},
        {"  \n ", url, true},
        {"https://a.test/x", url, true},
        {"\n\n  https://a.test/x  \n\n", " https://a.test/x ", true},
        {"https://a.test/x\nhttps://a.test/x", url, false},
        {"look https://a.test/x", url, false},
        {"https://a.test/x\nnice", url, false},
        {"HTTPS://a.test/x", url, false},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtils::isUrlOnlyContent(c.content, c.url), c.only) << c.content.toStdString();
}

class RecordingOpener : public SystemOpener {
public:
    bool openUrl(const QUrl& url) override {
        // Noted before the answer is given, so an address the platform refuses is in the list too.
        opened << url;
        return result;
    }
    bool openFile(const QString&) override { return false; }
    QList<QUrl> opened;
    bool result = true;
};

TEST(LinkOpenerTest, OpensNormalisedAddressesThroughThePlatform) {
    auto platform = std::make_shared<RecordingOpener>();
    LinkOpener opener(platform);
    EXPECT_TRUE(syncWait(opener.open("  www.example.com/page ")));
    EXPECT_TRUE(syncWait(opener.open("read https://a.test/x?y=1 later")));
    EXPECT_EQ(platform->opened, (QList<QUrl>{QUrl("https://www.example.com/page"), QUrl("https://a.test/x?y=1")}));

    platform->result = false;
    EXPECT_FALSE(syncWait(opener.open("https://a.test/")));
}

TEST(LinkOpenerTest, NothingToOpenOrInvalidAddressGivesFalse) {
    auto platform = std::make_shared<RecordingOpener>();
    LinkOpener opener(platform);
    // The recorder would answer true, so each false here comes from LinkOpener itself. Capital WWW
    // is not completed to an address as www is, a port must be a number, and mailto is not opened.
    for (const QString text : {"", "   ", "plain words", "WWW.example.com", "https://host:port/x", "mailto:a@b.test"}) {
        EXPECT_FALSE(syncWait(opener.open(text))) << text.toStdString();
    }
    EXPECT_TRUE(platform->opened.isEmpty());
}

TEST(LinkOpenerTest, ProviderUsesThePlatformOpener) {
    auto platform = std::make_shared<RecordingOpener>();
    ProviderContainer container;
    // Set before linkOpenerProvider is read, so the opener is built over the recorder. The cast
    // gives the interface type, while the test keeps its own pointer to read the list.
    container.overrideWithValue(systemOpenerProvider, std::static_pointer_cast<SystemOpener>(platform));
    EXPECT_TRUE(syncWait(container.read(linkOpenerProvider)->open("https://a.test")));
    EXPECT_EQ(platform->opened.size(), 1);
}

} // namespace
