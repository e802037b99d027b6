/*
 * Sorts addresses by scheme and compares their origins. decide() makes the first cut; for an
 * address it calls outside, externalTarget() applies its own short list and may still return
 * nothing. Both lower-case the scheme before comparing it.
 */
#include "features/proof/domain/wallet_link_navigation.h"

#include <QRegularExpression>

namespace velkaris {

namespace wallet_link_navigation_detail {

bool handedToSystem(const QString& scheme) {
    // WalletConnect's pairing links and the wallet app named in the link
    // screen's text; https pages open in the browser.
    return scheme == QLatin1String("https") || scheme == QLatin1String("wc") ||
           scheme == QLatin1String("metamask");
}

// -1 is what QUrl::port() itself reports for a missing port, so under other schemes two addresses
// without one still compare equal.
int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("https")) return 443;
    if (scheme == QLatin1String("http")) return 80;
    return -1;
}

} // namespace wallet_link_navigation_detail

WalletLinkNavigation::Decision WalletLinkNavigation::decide(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return Decision::refused;
    const QString scheme = url.scheme().toLower();
    static const QStringList kInside{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                     QStringLiteral("data"), QStringLiteral("blob")};
    return kInside.contains(scheme) ? Decision::insideView : Decision::outside;
}

std::optional<QUrl> WalletLinkNavigation::externalTarget(const QUrl& url) {
    using namespace wallet_link_navigation_detail;
    if (!url.isValid()) return std::nullopt;
    const QString text = url.toString(QUrl::FullyEncoded);
    // The test comes before the scheme list, which has no entry for intent and would refuse the
    // link.
    if (text.startsWith(QLatin1String("intent://"))) {
        // The intent itself is a phone's; a desktop can only follow its web
        // fallback, and only when that is an https page.
        const QUrl fallback(intentFallbackUrl(text), QUrl::StrictMode);
        // A link without a fallback gives an empty QUrl, which is not valid and so ends in
        // nothing.
        if (fallback.isValid() && fallback.scheme().toLower() == QLatin1String("https") && !fallback.host().isEmpty())
            return fallback;
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (!handedToSystem(scheme)) return std::nullopt;
    if (scheme == QLatin1String("https") && url.host().isEmpty()) return std::nullopt;
    return url;
}

QString WalletLinkNavigation::intentFallbackUrl(const QString& url) {
    // The value runs to the next semicolon; one inside the address has to arrive as %3B, which is
    // decoded only after the match.
    static const QRegularExpression kFallback(QStringLiteral("S\\.browser_fallback_url=([^;]+)"));
    const QRegularExpressionMatch m = kFallback.match(url);
    if (!m.hasMatch()) return QString();
    return QUrl::fromPercentEncoding(m.captured(1).toUtf8());
}

bool WalletLinkNavigation::sameOrigin(const QUrl& a, const QUrl& b) {
    using namespace wallet_link_navigation_detail;
    if (!a.isValid() || !b.isValid()) return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower() || scheme.isEmpty()) return false;
    // Addresses without a host, such as data ones, match nothing, not even themselves.
    if (a.host().isEmpty() || a.host().compare(b.host(), Qt::CaseInsensitive) != 0) return false;
    // An https address without a port equals one with port 443.
    return a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

} // namespace velkaris
