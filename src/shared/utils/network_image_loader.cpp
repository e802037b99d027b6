#include "shared/utils/network_image_loader.h"

#include "core/network/capped_http_download.h"
#include "shared/utils/raster_image_decoder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace velkaris {

namespace network_image_loader_detail {

QNetworkAccessManager* network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager.data();
}

} // namespace network_image_loader_detail

QCoro::Task<QImage> NetworkImageLoader::load(QUrl url, int decodeWidth) {
    if (url.scheme() != u"http" && url.scheme() != u"https")
        co_return QImage();
    const CappedHttpDownload::Headers noHeaders;
    const std::optional<CappedHttpBody> answer = co_await CappedHttpDownload::get(
        network_image_loader_detail::network(), url, noHeaders, kMaxImageBytes, std::chrono::milliseconds(0));
    if (!answer)
        co_return QImage();
    co_return co_await RasterImageDecoder::decodeAsync(answer->body, decodeWidth);
}

} // namespace velkaris
