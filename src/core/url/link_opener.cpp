/*
 * Finds an address in a link text, parses it strictly and hands it to the platform's opener,
 * turning each failure on the way into false.
 */
#include "core/url/link_opener.h"

#include "core/url/url_utils.h"

namespace velkaris {

std::optional<QString> LinkOpener::normalise(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (auto url = UrlUtils::findFirstUrl(trimmed)) return url;
    // The whole trimmed text is kept, further words included; open() then turns down a result that
    // does not parse.
    if (trimmed.startsWith(QStringLiteral("www."))) return QStringLiteral("https://") + trimmed;
    return std::nullopt;
}

QCoro::Task<bool> LinkOpener::open(QString text) {
    const std::optional<QString> address = normalise(text);
    if (!address) co_return false;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid()) co_return false;
    const std::shared_ptr<SystemOpener> opener = m_opener;
    bool opened = false;
    try {
        opened = opener->openUrl(url);
    } catch (...) {
        // The platform's failure is reported as "nothing opened".
        opened = false;
    }
    co_return opened;
}

} // namespace velkaris
