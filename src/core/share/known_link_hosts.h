#pragma once

// The web services whose links get a tag of their own, and the few of them
// whose addresses need special reading: X posts and YouTube videos carry no
// useful words in their paths and no useful titles in their pages.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velkaris {

class KnownLinkHosts {
public:
    // The tag of the first service whose host name equals the host (any case)
    // or is a parent domain of it.
    static std::optional<QString> hostTagFor(const QString& host);
    // Every tag of the table; kept even when the tag filter would drop it.
    static const QSet<QString>& tagValues();

    static bool isXHost(const QString& host);
    static bool isYouTubeHost(const QString& host);
    static bool isYouTubeShortLinkHost(const QString& host);

    // The decoded path segments worth mining for tags: none for a single X
    // post or any YouTube video, the channel or playlist words otherwise.
    static QStringList pathSegmentsForTagMining(const QUrl& url);

    // The path's segments, each percent-decoded ("/a/b/" gives a, b and "").
    static QStringList decodedPathSegments(const QUrl& url);
};

} // namespace velkaris
