#pragma once

// Pictures from web addresses for display (markdown images, link previews):
// downloaded whole up to a cap, then decoded as a raster format on a worker
// thread at the width the view asks for.

#include <QCoroTask>
#include <QImage>
#include <QUrl>

namespace velkaris {

class NetworkImageLoader {
public:
    // A picture shown at most window-wide needs no more than this.
    static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;

    // The picture at `decodeWidth` pixels wide, or a null image on any failure.
    static QCoro::Task<QImage> load(QUrl url, int decodeWidth);
    // A page or other text rather than a picture (a missing type is no page).
    static bool isPageType(const QByteArray& contentType);
};

} // namespace velkaris
