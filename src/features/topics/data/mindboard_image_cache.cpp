/*
 * Turns a picture's address into the path of a local file, downloading it at most when no file for
 * it is on disk. fileFor joins a lookup already in the table or starts runLookup, which awaits
 * resolve and then completes the promise that the waiting callers share. resolve goes from folder
 * to disk to network, and moves the blocking file work to worker threads. The folder, the lookup
 * table and the counters sit in one static state without a lock, so the code around the workers
 * has to stay on one thread.
 */
#include "features/topics/data/mindboard_image_cache.h"

#include "core/files/app_directories.h"
#include "core/network/capped_http_download.h"
#include "shared/utils/unicode_trim.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent>

#include <array>
#include <memory>

namespace velkaris {

namespace mindboard_image_cache_detail {

// The order in which an existing file is looked for.
constexpr std::array<const char*, 6> kLookupEndings{".jpg", ".jpeg", ".png", ".webp", ".gif", ".bin"};

// The worker lambdas get copies of the folder, hash and path and never touch this struct.
struct CacheState {
    std::optional<QString> cacheDirectory; // none: the platform's
    QString folder;                        // found once, then kept
    struct Lookup {
        QFuture<std::optional<QString>> future;
        // Tells two lookups of the same address apart when the table was cleared between them.
        quint64 id = 0;
    };
    // Keyed by trimmed address. A lookup that found a file stays here after it finishes, so later
    // requests are answered without going to disk again; a failed one is removed by runLookup.
    QHash<QString, Lookup> inFlight;
    quint64 nextLookupId = 1;
    int downloads = 0;
};

CacheState& state() {
    static CacheState s;
    return s;
}

// The application object owns the manager and deletes it on its way out; the QPointer then turns
// null instead of dangling, and a later call makes a new one.
QNetworkAccessManager* imageNetwork() {
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network.data();
}

CappedHttpDownload::Headers imageRequestHeaders() {
    CappedHttpDownload::Headers headers;
    headers.append({QByteArrayLiteral("User-Agent"), QByteArray(MindboardImageCache::kUserAgent)});
    headers.append({QByteArrayLiteral("Accept"), QByteArray(MindboardImageCache::kAccept)});
    return headers;
}

// The folder, made with its parents; empty when it cannot be made.
QString ensureFolder(const QString& base) {
    const QString folder = QDir(base).filePath(QString::fromLatin1(MindboardImageCache::kFolderName));
    return QDir().mkpath(folder) ? folder : QString();
}

// The ending depends on the answer's content type in some cases, which is unknown before a
// download, so each possible ending is tried after the hash.
std::optional<QString> existingFile(const QString& folder, const QString& hash) {
    for (const char* ending : kLookupEndings) {
        const QString path = QDir(folder).filePath(hash + QLatin1StringView(ending));
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

// Written under a temporary name and renamed only once complete and synced,
// so an interrupted write never leaves a truncated picture that a later start
// would take as cached.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, such as on a full disk, is dropped here, so commit cannot put a partial file
    // under the final name.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Gives none when the folder cannot be made, the address is not http or https, the download yields
// nothing or the file cannot be written. The folder is kept only when it was made; an empty one
// makes the next lookup try again.
QCoro::Task<std::optional<QString>> resolve(QString trimmed) {
    CacheState& s = state();
    if (s.folder.isEmpty()) {
        const QString base = s.cacheDirectory ? *s.cacheDirectory : AppDirectories::standard().cache();
        // Futures are made before they are awaited: g++ 12 loses a lambda's
        // captures when the lambda is a temporary inside a co_await.
        QFuture<QString> made = QtConcurrent::run([base] { return ensureFolder(base); });
        s.folder = co_await made;
        if (s.folder.isEmpty())
            co_return std::nullopt;
    }
    const QString folder = s.folder;
    const QString hash = MindboardImageCache::urlHash(trimmed);
    QFuture<std::optional<QString>> lookedUp =
        QtConcurrent::run([folder, hash] { return existingFile(folder, hash); });
    // The disk is asked before the address is checked, so a cached picture needs no network.
    if (std::optional<QString> found = co_await lookedUp)
        co_return found;

    const QUrl url(trimmed);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        co_return std::nullopt;
    // Counted before the request, so downloads that fail are included.
    ++s.downloads;
    const CappedHttpDownload::Headers headers = imageRequestHeaders();
    const std::optional<CappedHttpBody> answer =
        co_await CappedHttpDownload::get(imageNetwork(), url, headers, MindboardImageCache::kMaxImageBytes,
                                         MindboardImageCache::kDownloadLimit);
    if (!answer)
        co_return std::nullopt;
    const QString path =
        QDir(folder).filePath(hash + MindboardImageCache::extensionFor(url, answer->contentType));
    const QByteArray body = answer->body;
    QFuture<bool> writing = QtConcurrent::run([path, body] { return writeWhole(path, body); });
    const bool written = co_await writing;
    if (!written)
        co_return std::nullopt;
    co_return path;
}

// Completes the promise on success and failure alike; without that, callers awaiting the shared
// future would wait forever. The entry of a failed lookup is removed before the promise finishes,
// so a caller that wakes up and asks again starts a new lookup instead of getting the old failure.
QCoro::Task<> runLookup(std::shared_ptr<QPromise<std::optional<QString>>> promise, QString trimmed,
                        quint64 lookupId) {
    std::optional<QString> result;
    try {
        result = co_await resolve(trimmed);
    } catch (...) {
        // Every failure of a lookup ends as no file, without a message.
        result = std::nullopt;
    }
    if (!result) {
        // Forgotten, so the next request tries again; only this lookup's own
        // entry (the table may have been reset meanwhile).
        auto& table = state().inFlight;
        const auto it = table.constFind(trimmed);
        if (it != table.constEnd() && it->id == lookupId)
            table.remove(trimmed);
    }
    promise->addResult(result);
    promise->finish();
}

} // namespace mindboard_image_cache_detail

// Trims by itself, so an address with blanks around it gives the same file name as the trimmed
// one.
QString MindboardImageCache::urlHash(const QString& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(UnicodeTrim::trimmed(url).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The path's ending wins over the content type and the query is not looked at: "/a.JPEG?w=2"
// served as image/png gives ".jpg". With no known ending in the path and no known content type the
// result is ".bin".
QString MindboardImageCache::extensionFor(const QUrl& url, const QByteArray& contentType) {
    const QString path = url.path().toLower();
    for (const char* ending : {".jpg", ".jpeg", ".png", ".webp", ".gif"}) {
        if (path.endsWith(QLatin1StringView(ending))) {
            return QLatin1StringView(ending) == QLatin1StringView(".jpeg") ? QStringLiteral(".jpg")
                                                                           : QString::fromLatin1(ending);
        }
    }
    const QByteArray type = contentType.toLower();
    if (type.contains("png"))
        return QStringLiteral(".png");
    if (type.contains("webp"))
        return QStringLiteral(".webp");
    if (type.contains("gif"))
        return QStringLiteral(".gif");
    if (type.contains("jpeg") || type.contains("jpg"))
        return QStringLiteral(".jpg");
    return QStringLiteral(".bin");
}

// An empty or blank address gives none without entering the table.
QCoro::Task<std::optional<QString>> MindboardImageCache::fileFor(QString url) {
    const QString trimmed = UnicodeTrim::trimmed(url);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    auto& s = mindboard_image_cache_detail::state();
    QFuture<std::optional<QString>> lookup;
    if (const auto it = s.inFlight.constFind(trimmed); it != s.inFlight.constEnd()) {
        lookup = it->future;
    } else {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        lookup = promise->future();
        // If lookup 3 is running when the table is cleared and the same address is asked for again
        // as lookup 4, a failure of 3 finds id 4 in the table and leaves it alone.
        const quint64 id = s.nextLookupId++;
        // Inserted before runLookup is called, because a QCoro task starts running at once: a
        // lookup that failed without suspending would otherwise find nothing to remove, and its
        // failure would be kept.
        s.inFlight.insert(trimmed, {lookup, id});
        // Letting go of the task does not stop the coroutine, which holds the promise in its own
        // frame until it is done.
        [[maybe_unused]] auto running = mindboard_image_cache_detail::runLookup(promise, trimmed, id);
    }
    if (lookup.isFinished())
        co_return lookup.result();
    co_return co_await lookup;
}

// Lookups already running go on and still answer their callers. The id counter is not reset, so an
// old lookup cannot share an id with a new one.
void MindboardImageCache::setCacheDirectory(const QString& directory) {
    auto& s = mindboard_image_cache_detail::state();
    s.cacheDirectory = directory;
    s.folder.clear();
    s.inFlight.clear();
}

int MindboardImageCache::downloadsStarted() {
    return mindboard_image_cache_detail::state().downloads;
}

} // namespace velkaris
