/*
 * Pins down the rules for the wallet link page as tables of input and expected outcome. One table
 * covers messages the page sends, parsed into success, error or ignored; the other covers
 * addresses it wants to open, sorted into inside the view, outside or refused. A last test covers
 * which addresses count as the same origin as the page. The code under test is called directly,
 * with no web view, so a new rule needs just one more row.
 */
#include "features/proof/domain/wallet_link_bridge_message.h"
#include "features/proof/domain/wallet_link_navigation.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

struct BridgeCase {
    const char* text;
    WalletLinkBridgeMessage::Kind kind;
    const char* detail; // success: address|signature; error: the notice
};

class WalletLinkBridgeMessages : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(WalletLinkBridgeMessages, KindAndDetail) {
    // The kind is asserted first because the details read afterwards belong to that kind. An
    // ignored message has no details, so its empty third column is not compared.
    const BridgeCase c = GetParam();
    const WalletLinkBridgeMessage m = WalletLinkBridgeMessage::parse(QString::fromUtf8(c.text));
    ASSERT_EQ(m.kind(), c.kind) << c.text;
    if (c.kind == WalletLinkBridgeMessage::Kind::success) {
        EXPECT_EQ(m.result().address + QLatin1Char('|') + m.result().signature, QString::fromUtf8(c.detail));
    }
    if (c.kind == WalletLinkBridgeMessage::Kind::error) {
        EXPECT_EQ(m.errorText(), QString::fromUtf8(c.detail));
    }
}

using K = WalletLinkBridgeMessage::Kind;
// A success needs both address and signature as strings; one that is missing or a number makes the
// whole message ignored. An error prefers its message, then its code, then the plain word "error".
// Unknown types, a type that is no string, an array, cut-off JSON and empty text are all ignored
// instead of reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalletLinkBridgeMessages,
    ::testing::Values(
        BridgeCase{R"({"type":"success","address":"0xAb","signature":"0x01"})", K::success, "0xAb|0x01"},
        BridgeCase{R"({"type":"success","address":"0xAb"})", K::ignored, ""},
        BridgeCase{R"({"type":"success","address":"0xAb","signature":12})", K::ignored, ""},
        BridgeCase{R"({"type":"error","message":"User rejected","code":"4001"})", K::error, "User rejected"},
        BridgeCase{R"({"type":"error","code":"4001"})", K::error, "4001"},
        BridgeCase{R"({"type":"error"})", K::error, "error"},
        BridgeCase{R"({"type":"progress"})", K::ignored, ""},
        BridgeCase{R"({"type":7})", K::ignored, ""},
        BridgeCase{R"(["success"])", K::ignored, ""},
        BridgeCase{R"({"type":"success",)", K::ignored, ""},
        BridgeCase{"", K::ignored, ""}));

// The two answers are independent: a page that stays inside may still have an external target, as
// the https row shows, and an outside decision may have none.
struct NavigationCase {
    const char* url;
    WalletLinkNavigation::Decision decision;
    const char* external; // what goes to the system; "" for nothing
};

class WalletLinkNavigations : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(WalletLinkNavigations, InsideOutsideOrRefused) {
    const NavigationCase c = GetParam();
    const QUrl url(QString::fromUtf8(c.url));
    EXPECT_EQ(WalletLinkNavigation::decide(url), c.decision) << c.url;
    const std::optional<QUrl> target = WalletLinkNavigation::externalTarget(url);
    // No target becomes a null QString, which compares equal to the empty text in the table.
    EXPECT_EQ(target ? target->toString() : QString(), QString::fromUtf8(c.external)) << c.url;
}

using D = WalletLinkNavigation::Decision;
// Outside with an empty target means that the view does not load the address and the system is not
// given it either. For intent links the fallback is percent-decoded before its scheme is judged:
// the https page is passed on, the file path is dropped, and without a fallback nothing opens. The
// last row has no scheme at all and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalletLinkNavigations,
    ::testing::Values(
        NavigationCase{"https://link.example/wallet", D::insideView, "https://link.example/wallet"},
        NavigationCase{"http://127.0.0.1:8080/", D::insideView, ""},
        NavigationCase{"about:blank", D::insideView, ""},
        NavigationCase{"data:text/html,hi", D::insideView, ""},
        NavigationCase{"blob:https://link.example/1", D::insideView, ""},
        // Wallet links leave the view for the wallet app.
        NavigationCase{"wc:abc@2?relay-protocol=irn&symKey=00", D::outside, "wc:abc@2?relay-protocol=irn&symKey=00"},
        NavigationCase{"metamask://wc?uri=x", D::outside, "metamask://wc?uri=x"},
        // A phone's intent link: only its https fallback page may open.
        NavigationCase{"intent://wc#Intent;scheme=metamask;S.browser_fallback_url=https%3A%2F%2Fwallet.example%2Fget;end",
                       D::outside, "https://wallet.example/get"},
        NavigationCase{"intent://x#Intent;S.browser_fallback_url=file%3A%2F%2F%2Fetc%2Fpasswd;end", D::outside, ""},
        NavigationCase{"intent://x#Intent;scheme=metamask;end", D::outside, ""},
        // Nothing else reaches the system.
        NavigationCase{"file:///etc/passwd", D::outside, ""},
        NavigationCase{"javascript:alert(1)", D::outside, ""},
        NavigationCase{"ssh://host", D::outside, ""},
        NavigationCase{"not a url", D::refused, ""}));

// Host names ignore case and a missing port means the default, so LINK.example:443 equals
// link.example under https. Path and query play no part. The whole host is compared, so a name
// that merely begins with link.example does not match, nor does an empty address.
TEST(WalletLinkOrigin, SchemeHostAndPortMustMatch) {
    const QUrl page(QStringLiteral("https://link.example/wallet?x=1"));
    EXPECT_TRUE(WalletLinkNavigation::sameOrigin(QUrl(QStringLiteral("https://LINK.example:443/other")), page));
    EXPECT_FALSE(WalletLinkNavigation::sameOrigin(QUrl(QStringLiteral("http://link.example/wallet")), page));
    EXPECT_FALSE(WalletLinkNavigation::sameOrigin(QUrl(QStringLiteral("https://link.example:8443/")), page));
    EXPECT_FALSE(WalletLinkNavigation::sameOrigin(QUrl(QStringLiteral("https://evil.example/wallet")), page));
    EXPECT_FALSE(WalletLinkNavigation::sameOrigin(QUrl(QStringLiteral("https://link.example.evil.example/")), page));
    EXPECT_FALSE(WalletLinkNavigation::sameOrigin(QUrl(), page));
}

} // namespace
} // namespace velkaris
