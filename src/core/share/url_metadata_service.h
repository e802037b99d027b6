#pragma once

// Reads a title, a description and a preview image address out of the web
// page behind a link, and proposes tags for links and entries from the link's
// host, its path and the page's texts. Every address is fetched at most once
// per process: concurrent and later callers share the first fetch's result.
// Nothing here ever fails: a page that cannot be read gives what the address
// alone tells.

#include "core/share/url_metadata.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velkaris {

class UrlMetadataService {
public:
    // One page is read for at most this long (answer and body together) ...
    static constexpr std::chrono::milliseconds kTimeLimit{8000};
    // ... and no further than this many bytes of its body.
    static constexpr qsizetype kBodyByteLimit = 262144;
    static constexpr const char* kUserAgent = "Velkaris/1.0 (link preview)";
    static constexpr const char* kAccept = "text/html,application/xhtml+xml";

    // None at once for anything but an http or https address; otherwise the
    // page's metadata, or the address fallback when it cannot be read.
    static QCoro::Task<std::optional<UrlMetadata>> fetch(QString url);

    // The metadata read from a page's text, for an http or https `url`.
    static std::optional<UrlMetadata> parseHtmlMetadata(const QString& html, const QString& url);

    // The body of an entry made from a bare link: the description (at most
    // 4000 characters) and, after a blank line, the address.
    static std::optional<QString> entryBodyFromMetadata(const UrlMetadata& metadata, const QString& url);

    static bool isYouTubeGenericTitle(const QString& text);
    static bool isXAuthorTitle(const QString& text);

    static QStringList suggestTagsFromMetadata(const UrlMetadata& metadata, const QString& content,
                                               const QStringList& existingCatalog, const QString& title);
    static QStringList suggestTagsForEntry(const QString& content, const QString& title);
    // At most 10 tags; fetches the entry's first link when it has one. The
    // content is the entry's stored markdown.
    static QCoro::Task<QStringList> suggestTagsForEntryAsync(QString content, QStringList existingCatalog,
                                                             QString source, QString title);

    // Helpers the rules above are made of; public for their callers and tests.
    // The trimmed text as an http or https address, or none.
    static std::optional<QUrl> parseHttpUrl(const QString& text);
    // The metadata of an address whose page could not be read.
    static UrlMetadata fallbackFromUrl(const QString& url, const QUrl& parsed);
    // A readable title from the address's last path segment, else its host.
    static QString titleFromPath(const QUrl& url);
    // A long description shortened for use as a title.
    static QString shortenForTitle(const QString& trimmedDescription);

    // Tests shorten the time limit to see it cut a slow page off.
    static void setTimeLimit(std::chrono::milliseconds limit);
};

} // namespace velkaris
