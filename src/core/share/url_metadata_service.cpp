/*
 * Fetches a web page once per address, reads title, description and image from its head, and
 * derives entry titles, entry bodies and tag suggestions from them. `fetch` looks in a
 * process-wide cache and otherwise starts `runFetch`, which downloads a bounded part of the page
 * and hands it to `parseHtmlMetadata`; a failed download ends in `fallbackFromUrl`, so waiting
 * callers still get a result. Cache, time limit and network client are shared without a lock, so
 * calls belong on one thread. Of the tag methods, only the asynchronous one goes to the network.
 */
#include "core/share/url_metadata_service.h"

#include "core/network/http_streamed_response.h"
#include "core/share/html_meta_scanner.h"
#include "core/share/known_link_hosts.h"
#include "core/tags/tag_candidate_filter.h"
#include "core/tags/tag_suggestion_aligner.h"
#include "core/tags/tag_suggestion_engine.h"
#include "core/url/url_utils.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/utils/unicode_trim.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace velkaris {

namespace url_metadata_detail {

// Returned by reference so that `setTimeLimit` can write to it. A fetch reads it once when it
// starts its timer, so a change leaves running fetches as they are.
std::chrono::milliseconds& timeLimit() {
    static std::chrono::milliseconds limit = UrlMetadataService::kTimeLimit;
    return limit;
}

// Pending or finished fetches by normalised address, for the whole process:
// failed fetches stay too, so a dead page is asked once per run.
QHash<QString, QFuture<UrlMetadata>>& fetchCache() {
    static QHash<QString, QFuture<UrlMetadata>> cache;
    return cache;
}

// The ordinary HTTP client of the process (no pinning: any public page), made
// on first use and owned by the application object.
QNetworkAccessManager* previewNetwork() {
    // The application object deletes the client as its child. The guarded pointer then turns null,
    // and a later call makes a new client instead of using a dangling one.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network.data();
}

QString whitespaceClass() {
    return QStringLiteral("[") + UrlUtils::whitespaceClassBody() + QStringLiteral("]");
}

// "\s+-\s+YouTube" at the very end, any case.
const QRegularExpression& youtubeSuffixTitle() {
    // Whitespace is required on both sides of the hyphen: "My clip - YouTube" matches, "My
    // clip-YouTube" does not.
    static const QRegularExpression pattern(whitespaceClass() + QStringLiteral("+-") + whitespaceClass() +
                                                QStringLiteral("+YouTube\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// "Post by <author> on X" and "<author> on Twitter", any case. "." keeps out
// line breaks, as in the pattern's original reading.
const QRegularExpression& xAuthorTitle() {
    static const QRegularExpression pattern(QStringLiteral("^(?:Post by") + whitespaceClass() +
                                                QStringLiteral("+)?[^\\n\\r\\x{2028}\\x{2029}]+?") +
                                                whitespaceClass() + QStringLiteral("+on") +
                                                whitespaceClass() + QStringLiteral("+(?:X|Twitter)\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The description takes precedence over the page title for X posts; the title, possibly absent, is
// used only when the description is absent or blank.
std::optional<QString> titleForXPost(const std::optional<QString>& title,
                                     const std::optional<QString>& description) {
    if (description) {
        const QString trimmed = UnicodeTrim::trimmed(*description);
        if (!trimmed.isEmpty())
            return UrlMetadataService::shortenForTitle(trimmed);
    }
    return title;
}

// An absent title stays absent, but a title that held nothing besides the suffix comes back as an
// empty string, which the caller has to test for separately.
std::optional<QString> stripYouTubeSuffix(const std::optional<QString>& title) {
    if (!title)
        return std::nullopt;
    QString out = *title;
    const QRegularExpressionMatch match = youtubeSuffixTitle().match(out);
    if (match.hasMatch())
        out.remove(match.capturedStart(), match.capturedLength());
    return UnicodeTrim::trimmed(out);
}

std::optional<QString> titleForYouTubeVideo(const std::optional<QString>& title,
                                            const std::optional<QString>& description) {
    const std::optional<QString> stripped = stripYouTubeSuffix(title);
    // The suffix has to be gone before this test, because `isYouTubeGenericTitle` counts any title
    // still ending in it as generic. "My clip - YouTube" is returned as "My clip"; a bare
    // "YouTube" moves on to the description, and comes back itself when there is none.
    if (stripped && !stripped->isEmpty() && !UrlMetadataService::isYouTubeGenericTitle(*stripped))
        return stripped;
    if (description) {
        const QString trimmed = UnicodeTrim::trimmed(*description);
        if (!trimmed.isEmpty())
            return UrlMetadataService::shortenForTitle(trimmed);
    }
    return stripped;
}

// Lowers the rest of the word too, so "README" becomes "Readme".
QString capitalizeWord(const QString& word) {
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1).toLower();
}

struct LinkFacts {
    std::optional<QString> hostTag;
    QStringList segments;
};

// An absent link and one that is no http(s) address both give empty facts, so callers need no
// check of their own: they simply pin no tag and add no path words.
LinkFacts factsOf(const std::optional<QString>& link) {
    if (!link)
        return {};
    const std::optional<QUrl> parsed = UrlMetadataService::parseHttpUrl(*link);
    if (!parsed)
        return {};
    return {KnownLinkHosts::hostTagFor(parsed->host()), KnownLinkHosts::pathSegmentsForTagMining(*parsed)};
}

QStringList pinnedFrom(const std::optional<QString>& hostTag) {
    return hostTag ? QStringList{*hostTag} : QStringList{};
}

// The size check matters because `resize` on a shorter list would pad it with empty strings.
QStringList firstN(QStringList list, qsizetype n) {
    if (list.size() > n)
        list.resize(n);
    return list;
}

// The parameters are taken by value because the coroutine outlives the call that started it.
// `address` is what gets requested, while `url` is the caller's text, carried into the result
// unchanged.
QCoro::Task<UrlMetadata> fetchUncached(QString url, QUrl address) {
    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", UrlMetadataService::kUserAgent);
    request.setRawHeader("Accept", UrlMetadataService::kAccept);
    // A guarded pointer, since the reply can be deleted while this coroutine is suspended, for
    // example together with the network client.
    QPointer<QNetworkReply> reply = previewNetwork()->get(request);

    // The limit covers the whole exchange; the reply's own transfer time-out
    // only notices silence, and a page may drip bytes forever.
    auto timedOut = std::make_shared<bool>(false);
    // The reply is the timer's context, so deleting the reply also cancels the timer. The flag is
    // shared rather than a plain local because the timer can still fire between the end of this
    // coroutine and the deferred deletion. It is set before the abort, so that code resumed by the
    // abort already sees it.
    QTimer::singleShot(timeLimit(), reply.data(), [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });

    QByteArray body;
    bool capped = false;
    // Buffered bytes are drained before the finished state is tested, because a finished reply can
    // still hold unread data; testing first would lose the end of the page. The coroutine suspends
    // only when there is nothing to read and the reply is still running.
    while (reply) {
        if (reply->bytesAvailable() > 0) {
            // Asks only for what is left up to the limit, so the body cannot grow past it.
            body += reply->read(UrlMetadataService::kBodyByteLimit - body.size());
            if (body.size() >= UrlMetadataService::kBodyByteLimit) {
                capped = true;
                break;
            }
            continue;
        }
        if (reply->isFinished())
            break;
        co_await awaitReplyProgress(reply);
    }

    if (!reply)
        co_return UrlMetadataService::fallbackFromUrl(url, address);
    // Status and error are read before the abort below, which would itself put an error on the
    // reply. A body that reached the cap counts as a success whatever error the reply shows, but a
    // time-out still fails it. An invalid status means no HTTP answer arrived.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool failed =
        *timedOut || (!capped && reply->error() != QNetworkReply::NoError) || !status.isValid();
    // Reading stops at the cap: the rest of the body is never asked for.
    if (!reply->isFinished())
        reply->abort();
    // Deferred deletion, because this code may be running inside one of the reply's own signals.
    reply->deleteLater();
    if (failed)
        co_return UrlMetadataService::fallbackFromUrl(url, address);
    const int code = status.toInt();
    // Codes from 200 to 399 go on to the parser; a 404 page is not parsed, so its error text
    // cannot become a title.
    if (code < 200 || code > 399)
        co_return UrlMetadataService::fallbackFromUrl(url, address);

    // Malformed sequences become U+FFFD instead of failing the page.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString html = decoder.decode(body);
    // The parser gives nothing only when `url` is no http(s) address. A page without any usable
    // tags still gives metadata.
    if (std::optional<UrlMetadata> parsed = UrlMetadataService::parseHtmlMetadata(html, url))
        co_return *parsed;
    co_return UrlMetadataService::fallbackFromUrl(url, address);
}

// The promise has to be finished on every path: its future sits in the cache, and one left open
// would keep each caller for that address waiting. An exception is therefore turned into the
// fallback result instead of being passed on.
QCoro::Task<> runFetch(std::shared_ptr<QPromise<UrlMetadata>> promise, QString url, QUrl address) {
    UrlMetadata result;
    try {
        result = co_await fetchUncached(url, address);
    } catch (...) {
        result = UrlMetadataService::fallbackFromUrl(url, address);
    }
    promise->addResult(result);
    promise->finish();
}

} // namespace url_metadata_detail

void UrlMetadataService::setTimeLimit(std::chrono::milliseconds limit) {
    url_metadata_detail::timeLimit() = limit;
}

std::optional<QUrl> UrlMetadataService::parseHttpUrl(const QString& text) {
    const QString trimmed = UnicodeTrim::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<UrlMetadata>> UrlMetadataService::fetch(QString url) {
    const std::optional<QUrl> parsed = parseHttpUrl(url);
    if (!parsed)
        co_return std::nullopt;
    // The key includes query and fragment, so the same page with and without "#part" is fetched
    // and stored separately.
    const QString key = parsed->toString(QUrl::FullyEncoded);
    auto& cache = url_metadata_detail::fetchCache();
    QFuture<UrlMetadata> future;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) {
        // The copy shares its state with the cached future and stays valid when the hash grows
        // while this caller waits.
        future = *it;
    } else {
        auto promise = std::make_shared<QPromise<UrlMetadata>>();
        promise->start();
        future = promise->future();
        // Stored before the request goes out, so every later caller shares it.
        cache.insert(key, future);
        // Not awaited: the task starts at once and keeps running after its handle is dropped,
        // holding the promise through the shared pointer. The fetch therefore does not depend on
        // the caller that began it. It may even be done by the time this line returns, which the
        // check below covers.
        [[maybe_unused]] auto running = url_metadata_detail::runFetch(promise, url, *parsed);
    }
    if (future.isFinished())
        co_return future.result();
    co_return co_await future;
}

// Fills in the title at most; description and image stay absent because the address says nothing
// about them.
UrlMetadata UrlMetadataService::fallbackFromUrl(const QString& url, const QUrl& parsed) {
    UrlMetadata out;
    out.url = url;
    const QString host = parsed.host();
    // Their paths name posts and videos by number: no title is better than that.
    if (!KnownLinkHosts::isXHost(host) && !KnownLinkHosts::isYouTubeHost(host))
        out.title = titleFromPath(parsed);
    return out;
}

// Takes the last non-empty path segment, drops a page extension and turns separators into blanks.
// "/blog/my-first_post.html" goes through "my-first_post" and "my first post" to "My First Post".
QString UrlMetadataService::titleFromPath(const QUrl& url) {
    const QStringList segments = KnownLinkHosts::decodedPathSegments(url);
    QString last;
    // Searched from the end because a trailing slash can leave an empty last segment.
    for (auto it = segments.crbegin(); it != segments.crend(); ++it) {
        if (!it->isEmpty()) {
            last = *it;
            break;
        }
    }
    static const QRegularExpression pageExtension(QStringLiteral("\\.(html?|php|aspx?)\\z"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pageExtension.match(last);
    if (match.hasMatch())
        last.truncate(match.capturedStart());
    last.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    last = UnicodeTrim::trimmed(last);
    // An address without a usable path, such as the root of a site, is named by its host.
    if (last.isEmpty())
        return url.host();
    // Two blanks in a row give an empty word, which `capitalizeWord` returns as it is, so joining
    // restores the same spacing.
    QStringList words = last.split(QLatin1Char(' '));
    for (QString& word : words)
        word = url_metadata_detail::capitalizeWord(word);
    return words.join(QLatin1Char(' '));
}

// Expects trimmed text, and measures in UTF-16 code units. With the last blank of the first 120
// units at index 112, the result is 112 units and the ellipsis; with it at index 30, the text is
// cut at 120 and the result has 121 units.
QString UrlMetadataService::shortenForTitle(const QString& trimmedDescription) {
    constexpr qsizetype kMaxTitle = 120;
    // A blank this early would leave too little of the text to recognise it.
    constexpr qsizetype kEarliestCut = 40;
    if (trimmedDescription.size() <= kMaxTitle)
        return trimmedDescription;
    QString cut = trimmedDescription.left(kMaxTitle);
    const qsizetype blank = cut.lastIndexOf(QLatin1Char(' '));
    if (blank > kEarliestCut)
        cut.truncate(blank);
    return cut + QStringLiteral("…");
}

std::optional<UrlMetadata> UrlMetadataService::parseHtmlMetadata(const QString& html, const QString& url) {
    const std::optional<QUrl> parsed = parseHttpUrl(url);
    if (!parsed)
        return std::nullopt;
    // A view into `html`, so the page text has to stay alive until the last scan. The head is
    // scanned twice because a meta tag may write its name before or after its value.
    const QStringView head = HtmlMetaScanner::headSlice(html);
    const auto nameFirst = HtmlMetaScanner::scan(head, HtmlMetaScanner::Order::nameFirst);
    const auto valueFirst = HtmlMetaScanner::scan(head, HtmlMetaScanner::Order::valueFirst);
    const auto meta = [&](const QStringList& names) {
        return HtmlMetaScanner::metaValue(nameFirst, valueFirst, names);
    };

    UrlMetadata out;
    out.url = url;
    out.description = meta({QStringLiteral("og:description"), QStringLiteral("twitter:description"),
                            QStringLiteral("description")});
    out.imageUrl =
        meta({QStringLiteral("og:image"), QStringLiteral("og:image:url"), QStringLiteral("twitter:image")});

    std::optional<QString> pageTitle = meta({QStringLiteral("og:title"), QStringLiteral("twitter:title")});
    // An empty meta title is treated like a missing one and gives way to the title element.
    if (!pageTitle || pageTitle->isEmpty()) {
        const std::optional<QString> element = HtmlMetaScanner::firstTitleText(head);
        pageTitle = element ? std::optional<QString>(HtmlMetaScanner::cleanText(*element)) : std::nullopt;
    }

    // The host decides how the title is chosen. For X and YouTube it can stay absent, as their
    // paths are not used for titles; other hosts fall back to the path when the page has no title.
    const QString host = parsed->host();
    if (KnownLinkHosts::isXHost(host)) {
        out.title = url_metadata_detail::titleForXPost(pageTitle, out.description);
    } else if (KnownLinkHosts::isYouTubeHost(host)) {
        out.title = url_metadata_detail::titleForYouTubeVideo(pageTitle, out.description);
    } else {
        out.title = pageTitle ? pageTitle : std::optional<QString>(titleFromPath(*parsed));
    }
    return out;
}

// Gives nothing without a usable description, even if there is a title, so the caller has to
// supply its own body then.
std::optional<QString> UrlMetadataService::entryBodyFromMetadata(const UrlMetadata& metadata,
                                                                 const QString& url) {
    if (!metadata.description)
        return std::nullopt;
    QString body = UnicodeTrim::trimmed(*metadata.description);
    if (body.isEmpty())
        return std::nullopt;
    constexpr qsizetype kMaxBody = 4000;
    // One unit is reserved for the ellipsis: a description of 4500 units becomes 3999 plus the
    // ellipsis, exactly 4000.
    if (body.size() > kMaxBody)
        body = body.left(kMaxBody - 1) + QStringLiteral("…");
    // Done after the cut, so the link is never shortened, and one that was lost with the cut text
    // is added again. The finished body may exceed 4000 units by the link and the blank line.
    if (!url.isEmpty() && !body.contains(url))
        body += QStringLiteral("\n\n") + url;
    return body;
}

// True for the bare site name and for any title still carrying the site suffix; blank text is not
// generic.
bool UrlMetadataService::isYouTubeGenericTitle(const QString& text) {
    const QString trimmed = UnicodeTrim::trimmed(text);
    if (trimmed.isEmpty())
        return false;
    return trimmed.compare(QLatin1StringView("youtube"), Qt::CaseInsensitive) == 0 ||
           url_metadata_detail::youtubeSuffixTitle().match(trimmed).hasMatch();
}

bool UrlMetadataService::isXAuthorTitle(const QString& text) {
    const QString trimmed = UnicodeTrim::trimmed(text);
    return !trimmed.isEmpty() && url_metadata_detail::xAuthorTitle().match(trimmed).hasMatch();
}

QStringList UrlMetadataService::suggestTagsFromMetadata(const UrlMetadata& metadata, const QString& content,
                                                        const QStringList& existingCatalog,
                                                        const QString& title) {
    // The pinned tag and path words come from the page's own address, not from links inside
    // `content`.
    const url_metadata_detail::LinkFacts facts = url_metadata_detail::factsOf(metadata.url);
    const auto firstNonEmpty = [](std::initializer_list<std::optional<QString>> texts) {
        for (const auto& t : texts) {
            if (t && !UnicodeTrim::trimmed(*t).isEmpty())
                return UnicodeTrim::trimmed(*t);
        }
        return QString();
    };
    TagSuggestionRequest request;
    request.pinnedTags = url_metadata_detail::pinnedFrom(facts.hostTag);
    // The entry's own title and content go before those of the page. With blank content, the
    // description stands in, then the page title.
    request.title = firstNonEmpty({title, metadata.title});
    request.description = metadata.description.value_or(QString());
    request.content = firstNonEmpty({content, metadata.description, metadata.title});
    request.pathSegments = facts.segments;
    request.existingCatalog = existingCatalog;
    request.maxTags = 8;
    request.contentFirst = true;
    return TagCandidateFilter::filter(TagSuggestionEngine::suggest(request), KnownLinkHosts::tagValues());
}

// Works from the two texts alone: no request is made, no catalogue is consulted, and the engine's
// list is returned without the candidate filter.
QStringList UrlMetadataService::suggestTagsForEntry(const QString& content, const QString& title) {
    const std::optional<QString> link = UrlUtils::findUrlInTexts({content, title});
    const url_metadata_detail::LinkFacts facts = url_metadata_detail::factsOf(link);
    TagSuggestionRequest request;
    request.pinnedTags = url_metadata_detail::pinnedFrom(facts.hostTag);
    request.title = title;
    request.content = content;
    request.pathSegments = facts.segments;
    request.maxTags = 8;
    // The content leads only when a link was found; without one the request leaves that preference
    // off.
    request.contentFirst = link.has_value();
    return TagSuggestionEngine::suggest(request);
}

// Parameters are copies, since the caller's strings may be gone when the coroutine resumes after
// the fetch.
QCoro::Task<QStringList> UrlMetadataService::suggestTagsForEntryAsync(QString content,
                                                                      QStringList existingCatalog,
                                                                      QString source, QString title) {
    constexpr qsizetype kMaxTags = 10;
    // The body is stored markdown: its links and words are read as the text
    // it shows ("github\.com" is github.com).
    content = MarkdownEscapes::unescape(content);
    const std::optional<QString> link = UrlUtils::findUrlInTexts({source, content, title});
    if (link) {
        // A page that cannot be read still gives fallback metadata, so dead links are handled here
        // too, with tags from the address and the entry's text.
        if (const std::optional<UrlMetadata> metadata = co_await fetch(*link)) {
            const QStringList suggested = suggestTagsFromMetadata(*metadata, content, existingCatalog, title);
            co_return url_metadata_detail::firstN(
                TagSuggestionAligner::alignWithCatalog(existingCatalog, suggested), kMaxTags);
        }
    }
    // Reached without a link or with one `parseHttpUrl` refuses, so the suggestions rest on the
    // title and content.
    const url_metadata_detail::LinkFacts facts = url_metadata_detail::factsOf(link);
    TagSuggestionRequest request;
    request.pinnedTags = url_metadata_detail::pinnedFrom(facts.hostTag);
    request.title = title;
    request.content = content;
    request.pathSegments = facts.segments;
    request.maxTags = int(kMaxTags);
    request.contentFirst = link.has_value();
    co_return url_metadata_detail::firstN(
        TagCandidateFilter::filter(TagSuggestionEngine::suggest(request), KnownLinkHosts::tagValues()),
        kMaxTags);
}

} // namespace velkaris
