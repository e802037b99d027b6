#pragma once

// What the wallet link view does with an address: web pages open inside it;
// links of wallets (WalletConnect's "wc:" and the wallet apps' own schemes)
// and plain https pages go to the system; everything else (files, other
// applications' schemes) is refused, so a page cannot start programs on the
// computer through the view.

#include <QString>
#include <QUrl>

#include <optional>

namespace velkaris {

class WalletLinkNavigation {
public:
    enum class Decision { insideView, outside, refused };

    // Unparsable addresses are refused; http, https, about, data and blob
    // stay in the view; every other scheme is for `externalTarget`.
    static Decision decide(const QUrl& url);

    // The address to hand to the system for a link the view does not open:
    // an https page or a wallet link as it is, an Android intent link's https
    // fallback page; nothing for anything else.
    static std::optional<QUrl> externalTarget(const QUrl& url);

    // The percent-decoded "S.browser_fallback_url" of an intent link, or "".
    static QString intentFallbackUrl(const QString& url);

    // Scheme, host and port equal (default ports filled in).
    static bool sameOrigin(const QUrl& a, const QUrl& b);
};

} // namespace velkaris
