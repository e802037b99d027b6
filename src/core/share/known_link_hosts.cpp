/*
 * Maps host names to service tags and picks the path segments of a link that can serve as tag
 * words. All host tests go through one suffix comparison, whether against the table or against the
 * short X and YouTube lists. Segment mining decodes the path first, then branches on the host: X
 * and YouTube links are filtered, other hosts get their segments unchanged.
 */
#include "core/share/known_link_hosts.h"

#include <QRegularExpression>

#include <array>

namespace velkaris {

namespace known_link_hosts_detail {

// Hosts must be written in lower case, because just the host being looked up is lowered before the
// comparison.
struct HostRow {
    const char* host;
    const char* tag;
};

// Searched in this order; the first matching row gives the tag.
constexpr std::array<HostRow, 17> kHostRows{{
    {"twitter.com", "X"},
    {"x.com", "X"},
    {"linkedin.com", "LINKEDIN"},
    {"youtube.com", "YOUTUBE"},
    {"youtu.be", "YOUTUBE"},
    {"instagram.com", "INSTAGRAM"},
    {"facebook.com", "FACEBOOK"},
    {"reddit.com", "REDDIT"},
    {"medium.com", "MEDIUM"},
    {"github.com", "GITHUB"},
    {"gitlab.com", "GITLAB"},
    {"stackoverflow.com", "STACKOVERFLOW"},
    {"news.ycombinator.com", "HN"},
    {"mastodon.social", "MASTODON"},
    {"bsky.app", "BLUESKY"},
    {"tiktok.com", "TIKTOK"},
    {"wikipedia.org", "WIKIPEDIA"},
}};

// The dot put before the name keeps the match on a label boundary: "m.youtube.com" matches
// "youtube.com", but "netflix.com" does not match "x.com".
bool hostMatches(const QString& host, const char* name) {
    const QString lower = host.toLower();
    const QLatin1StringView row(name);
    return lower == row || lower.endsWith(QLatin1Char('.') + row);
}

bool matchesAny(const QString& host, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (hostMatches(host, name))
            return true;
    }
    return false;
}

} // namespace known_link_hosts_detail

std::optional<QString> KnownLinkHosts::hostTagFor(const QString& host) {
    for (const auto& row : known_link_hosts_detail::kHostRows) {
        if (known_link_hosts_detail::hostMatches(host, row.host))
            return QString::fromLatin1(row.tag);
    }
    return std::nullopt;
}

// Built once on the first call and shared afterwards. Services with two hosts collapse in the set,
// so the 17 rows give 15 tags.
const QSet<QString>& KnownLinkHosts::tagValues() {
    static const QSet<QString> values = [] {
        QSet<QString> out;
        for (const auto& row : known_link_hosts_detail::kHostRows)
            out.insert(QString::fromLatin1(row.tag));
        return out;
    }();
    return values;
}

bool KnownLinkHosts::isXHost(const QString& host) {
    return known_link_hosts_detail::matchesAny(host, {"twitter.com", "x.com"});
}

bool KnownLinkHosts::isYouTubeHost(const QString& host) {
    return known_link_hosts_detail::matchesAny(host, {"youtube.com", "youtu.be"});
}

bool KnownLinkHosts::isYouTubeShortLinkHost(const QString& host) {
    return known_link_hosts_detail::hostMatches(host, "youtu.be");
}

QStringList KnownLinkHosts::decodedPathSegments(const QUrl& url) {
    // The path is split while still encoded, so an escaped slash stays inside its segment:
    // "/a%2Fb/c" gives "a/b" and "c".
    const QString path = url.path(QUrl::FullyEncoded);
    // Splitting an empty text would yield one empty segment instead of none.
    if (path.isEmpty())
        return {};
    QStringList segments = path.split(QLatin1Char('/'));
    // An absolute path's leading "/" opens the first segment, it is not one.
    if (path.startsWith(QLatin1Char('/')))
        segments.removeFirst();
    for (QString& segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

QStringList KnownLinkHosts::pathSegmentsForTagMining(const QUrl& url) {
    const QString host = url.host();
    const QStringList all = decodedPathSegments(url);
    QStringList nonEmpty;
    for (const QString& s : all) {
        if (!s.isEmpty())
            nonEmpty << s;
    }
    // Empty segments are already gone here, so a doubled slash cannot shift "status" away from
    // index 1.
    if (isXHost(host)) {
        // "/<author>/status/<id>" is one post: its path names nobody's topic.
        if (nonEmpty.size() >= 2 &&
            nonEmpty[1].compare(QLatin1StringView("status"), Qt::CaseInsensitive) == 0) {
            return {};
        }
        return nonEmpty;
    }
    if (isYouTubeHost(host)) {
        // On the short host the path is the video's id, which says nothing about a topic.
        if (isYouTubeShortLinkHost(host))
            return {};
        if (!nonEmpty.isEmpty() &&
            nonEmpty.first().compare(QLatin1StringView("watch"), Qt::CaseInsensitive) == 0) {
            return {};
        }
        // Anchoring demands that the whole segment be 11 characters long; a 12-character channel
        // name is kept. For "/shorts/" plus an id, both segments drop out and the list is empty.
        static const QRegularExpression videoId(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{11}")));
        QStringList out;
        for (const QString& s : nonEmpty) {
            const QString lower = s.toLower();
            if (lower == u"watch" || lower == u"shorts" || lower == u"live" || lower == u"embed")
                continue;
            if (videoId.match(s).hasMatch())
                continue;
            out << s;
        }
        return out;
    }
    // Unlike the branches above, this returns empty segments too: "/a/b/" gives a, b and "", so
    // callers must cope with blanks.
    return all;
}

} // namespace velkaris
