/*
 * Finds a picture for the card, greys it on a worker thread and paints it faded under two colour
 * layers. New sources start a resolution: an attached file goes straight to loading, while a link
 * passes through page metadata and the image cache first. Each resolution raises m_generation, and
 * the coroutines compare their own copy with it after waiting, so a late answer cannot replace a
 * newer picture. Painting reads only m_picture and m_look, and works with no picture at all.
 */
#include "features/topics/presentation/mindboard_card_background.h"

#include "core/network/capped_http_download.h"
#include "core/share/url_metadata_service.h"
#include "features/topics/data/mindboard_image_cache.h"
#include "features/topics/domain/mindboard_image_url.h"
#include "shared/utils/raster_image_decoder.h"
#include "shared/widgets/kit_theme.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

#include <memory>

namespace velkaris {

namespace mindboard_background_detail {

// Bridges a task to a future that can be waited on with a time limit. The promise is shared
// because the waiter may give up and return while this coroutine still runs.
QCoro::Task<> completeInto(QCoro::Task<std::optional<UrlMetadata>> task,
                           std::shared_ptr<QPromise<std::optional<UrlMetadata>>> promise) {
    try {
        promise->addResult(co_await std::move(task));
    } catch (...) {
        // No result: taken as no metadata.
    }
    // Reached after a failure too; otherwise the waiter would sit out its whole limit for a fetch
    // that had already failed.
    promise->finish();
}

// The page's metadata, or none when it takes longer than `limit`. The fetch
// itself goes on (others may share it); only this wait ends.
QCoro::Task<std::optional<UrlMetadata>> metadataWithin(QString link, std::chrono::milliseconds limit) {
    auto promise = std::make_shared<QPromise<std::optional<UrlMetadata>>>();
    promise->start();
    QFuture<std::optional<UrlMetadata>> future = promise->future();
    // Dropping a QCoro task does not cancel it, so the fetch outlives this function when the wait
    // times out.
    [[maybe_unused]] auto running = completeInto(UrlMetadataService::fetch(link), promise);
    // The task starts running at once and may already be done here, in which case there is nothing
    // to wait for.
    if (!future.isFinished()) {
        QFutureWatcher<std::optional<UrlMetadata>> watcher;
        watcher.setFuture(future);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
    }
    // Covers both the timeout and a fetch that threw: the latter finishes with zero results, and
    // result() needs one.
    if (!future.isFinished() || future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

// The image component's own network loading, for a picture the cache could not keep.
std::chrono::milliseconds& directLoadLimit() {
    static std::chrono::milliseconds limit = MindboardCardBackground::kDirectLoadLimit;
    return limit;
}

// The application owns the manager. The QPointer turns null when it is destroyed, so a later call
// creates a new one instead of using a dangling pointer.
QNetworkAccessManager* directImageNetwork() {
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network.data();
}

// A file name takes precedence over the bytes. Runs on a worker thread, so it must not touch the
// widget; a failed decode gives a null image.
QImage greyPicture(const QByteArray& bytes, const QString& file) {
    const QImage decoded =
        file.isEmpty() ? RasterImageDecoder::decode(bytes, MindboardCardBackground::kDecodeWidth, true)
                       : RasterImageDecoder::decodeFile(file, MindboardCardBackground::kDecodeWidth, true);
    return decoded.isNull() ? QImage() : MindboardCardBackground::toGrey(decoded);
}

} // namespace mindboard_background_detail

void MindboardCardBackground::setDirectLoadLimit(std::chrono::milliseconds limit) {
    mindboard_background_detail::directLoadLimit() = limit;
}

MindboardCardBackground::MindboardCardBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_look = cardLook(scheme.primary, scheme.surface);
}

void MindboardCardBackground::setSources(const std::optional<QString>& imagePath,
                                         const std::optional<QString>& linkUrl) {
    // The counter lets the very first call through even when both sources are empty and so equal
    // the initial members.
    if (imagePath == m_imagePath && linkUrl == m_linkUrl && m_resolutions > 0)
        return;
    m_imagePath = imagePath;
    m_linkUrl = linkUrl;
    startResolving();
}

void MindboardCardBackground::setLook(const Look& look) {
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void MindboardCardBackground::setResolved(std::optional<QString> url, std::optional<QString> file) {
    m_resolvedUrl = std::move(url);
    m_cachedFile = std::move(file);
    loadPicture();
}

void MindboardCardBackground::startResolving() {
    // Raised before anything else, so work still under way for the old sources is already outdated
    // when the picture is cleared.
    const quint64 generation = ++m_generation;
    ++m_resolutions;
    m_resolvedUrl.reset();
    m_cachedFile.reset();
    m_picture = QImage();
    update();
    Q_EMIT pictureChanged();

    if (m_imagePath) {
        loadPicture();
        return;
    }
    if (!m_linkUrl || m_linkUrl->isEmpty())
        return;

    // The lambda captures nothing on purpose: its object is gone once startResolving returns,
    // while parameters are copied into the coroutine and survive each suspension. The QPointer
    // tells whether the widget still exists.
    auto run = [](QPointer<MindboardCardBackground> self, quint64 generation, QString link) -> QCoro::Task<> {
        const auto stillShown = [&] { return self && self->m_generation == generation; };
        try {
            const std::optional<UrlMetadata> metadata =
                co_await mindboard_background_detail::metadataWithin(link, kMetadataLimit);
            if (!stillShown())
                co_return;
            const std::optional<QString> imageUrl =
                metadata ? absoluteMindboardImageUrl(link, metadata->imageUrl) : std::nullopt;
            if (!imageUrl) {
                self->setResolved(std::nullopt, std::nullopt);
                co_return;
            }
            // Without a cached file the address alone is passed on, and loadPicture then downloads
            // it directly.
            const std::optional<QString> file = co_await MindboardImageCache::fileFor(*imageUrl);
            if (!stillShown())
                co_return;
            self->setResolved(imageUrl, file);
        } catch (...) {
            if (stillShown())
                self->setResolved(std::nullopt, std::nullopt);
        }
    };
    [[maybe_unused]] auto task = run(QPointer<MindboardCardBackground>(this), generation, *m_linkUrl);
}

void MindboardCardBackground::loadPicture() {
    // Read but not raised: a load belongs to the resolution that started it. The attached file is
    // tried first, then the cached file, then the address.
    const quint64 generation = m_generation;
    QString file;
    std::optional<QUrl> direct;
    if (m_imagePath) {
        file = *m_imagePath;
    } else if (m_cachedFile) {
        file = *m_cachedFile;
    } else if (m_resolvedUrl) {
        direct = QUrl(*m_resolvedUrl);
    } else {
        m_picture = QImage();
        update();
        Q_EMIT pictureChanged();
        return;
    }

    auto run = [](QPointer<MindboardCardBackground> self, quint64 generation, QString file,
                  std::optional<QUrl> direct) -> QCoro::Task<> {
        QByteArray bytes;
        if (direct) {
            const std::optional<CappedHttpBody> answer = co_await CappedHttpDownload::get(
                mindboard_background_detail::directImageNetwork(), *direct, {},
                MindboardImageCache::kMaxImageBytes, mindboard_background_detail::directLoadLimit());
            if (!answer)
                co_return; // nothing drawn in its place
            bytes = answer->body;
        }
        // Decoding and greying a photo take longer than a frame: never on the interface thread.
        QFuture<QImage> greying = QtConcurrent::run(
            [bytes, file] { return mindboard_background_detail::greyPicture(bytes, file); });
        QImage grey = co_await greying;
        // The wait resumes on the interface thread, where the widget may have been deleted or
        // given other sources meanwhile.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_picture = std::move(grey);
        self->update();
        Q_EMIT self->pictureChanged();
    };
    [[maybe_unused]] auto task = run(QPointer<MindboardCardBackground>(this), generation, file, direct);
}

// ARGB32 is not premultiplied, so the weights act on the true colours whatever the alpha. Adding
// 0.5 rounds: pure green gives 0.7152 * 255 + 0.5 = 182.9, stored as 182.
QImage MindboardCardBackground::toGrey(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int l =
                qBound(0, int(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p) + 0.5), 255);
            line[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
    return out;
}

void MindboardCardBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    if (!m_picture.isNull() && m_picture.width() > 0 && m_picture.height() > 0) {
        // Scaled to cover the whole area; what overflows is cut off.
        const double scale = std::max(area.width() / m_picture.width(), area.height() / m_picture.height());
        // A 720 x 480 picture on a 300 x 100 card takes the larger scale, 300 / 720, and becomes
        // 300 x 200. Centred, it overflows by 50 at the top and at the bottom.
        const QSizeF size(m_picture.width() * scale, m_picture.height() * scale);
        const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                            size.width(), size.height());
        // Keeps the picture's opacity and clip away from the wash and gradient below, which have
        // strengths of their own.
        painter.save();
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setOpacity(std::clamp(m_look.imageOpacity, 0.0, 1.0));
        painter.drawImage(target, m_picture);
        painter.restore();
    }
    painter.fillRect(area, withOpacity(m_look.primaryColor, kWashOpacity));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, withOpacity(m_look.surfaceColor, m_look.topShade));
    gradient.setColorAt(1, withOpacity(m_look.surfaceColor, m_look.bottomShade));
    painter.fillRect(area, gradient);
}

} // namespace velkaris
