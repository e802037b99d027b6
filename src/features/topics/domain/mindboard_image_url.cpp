/*
 * Decides whether a picture address can be used as it stands, must be resolved against its page,
 * or is refused. Each refusal gives an empty optional.
 */
#include "features/topics/domain/mindboard_image_url.h"

#include "shared/utils/unicode_trim.h"

#include <QUrl>

namespace velkaris {

std::optional<QString> absoluteMindboardImageUrl(const QString& pageUrl,
                                                 const std::optional<QString>& imageUrl) {
    if (!imageUrl)
        return std::nullopt;
    const QString trimmed = UnicodeTrim::trimmed(*imageUrl);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl image(trimmed);
    if (!image.isValid())
        return std::nullopt;
    if (!image.scheme().isEmpty()) {
        // An absolute address is returned as written apart from the trimming; other schemes, such
        // as data, are refused.
        if (image.scheme() == u"http" || image.scheme() == u"https")
            return trimmed;
        return std::nullopt;
    }
    const QUrl page(UnicodeTrim::trimmed(pageUrl));
    if (!page.isValid() || page.scheme().isEmpty())
        return std::nullopt;
    // Fills in what the address leaves out: "p.jpg" on a page at path /a/b becomes /a/p.jpg, and
    // "//" addresses take the page's scheme.
    const QUrl resolved = page.resolved(image);
    // A page of another scheme (ftp, file) does not make its pictures web addresses.
    if (resolved.scheme() != u"http" && resolved.scheme() != u"https")
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

} // namespace velkaris
