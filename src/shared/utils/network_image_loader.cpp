/*
 * Fetches an http or https picture through one shared network manager, refuses answers that
 * declare a page type, and passes the body to the raster decoder. Another scheme or a failed
 * download ends in a null image.
 */
#include "shared/utils/network_image_loader.h"

#include "core/network/capped_http_download.h"
#include "shared/utils/raster_image_decoder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace velkaris {

namespace network_image_loader_detail {

// The manager is a child of the application object and is deleted with it; the QPointer then reads
// null, so no dangling pointer is handed out.
QNetworkAccessManager* network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager.data();
}

} // namespace network_image_loader_detail

// Lower-casing lets "Text/HTML; charset=utf-8" match, and the search for "html" also catches
// application/xhtml+xml.
bool NetworkImageLoader::isPageType(const QByteArray& contentType) {
    const QByteArray type = contentType.trimmed().toLower();
    return type.startsWith("text/") || type.contains("html") || type.startsWith("application/json");
}

QCoro::Task<QImage> NetworkImageLoader::load(QUrl url, int decodeWidth) {
    if (url.scheme() != u"http" && url.scheme() != u"https")
        co_return QImage();
    // Asked for as a picture, and dropped unread when the address answers
    // with a page instead: showing an entry reads no page but its link's.
    const CappedHttpDownload::Headers headers{{QByteArrayLiteral("Accept"), QByteArrayLiteral("image/*")}};
    const CappedHttpDownload::TypeFilter picture = [](const QByteArray& contentType) {
        return !isPageType(contentType);
    };
    const std::optional<CappedHttpBody> answer = co_await CappedHttpDownload::get(
        network_image_loader_detail::network(), url, headers, kMaxImageBytes, std::chrono::milliseconds(0),
        picture);
    if (!answer)
        co_return QImage();
    co_return co_await RasterImageDecoder::decodeAsync(answer->body, decodeWidth);
}

} // namespace velkaris
