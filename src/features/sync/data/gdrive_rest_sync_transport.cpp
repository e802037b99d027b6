/*
 * Carries sync files to and from a Drive folder over the REST API. A public operation first asks
 * the auth service for a client, then builds its URLs and sends its requests through start and
 * receive; receive applies the stall limit and the size cap and turns failures into exceptions.
 * Listings go through list, which follows page tokens and has PageReader read each answer.
 * Downloads are capped by the kind of file, and uploads send metadata and content in one multipart
 * request. Coroutine parameters are mostly taken by value, since they must outlive the
 * suspensions.
 */
#include "features/sync/data/gdrive_rest_sync_transport.h"

#include "core/debug/velkaris_log.h"
#include "core/network/http_streamed_response.h"
#include "core/network/network_exceptions.h"
#include "features/sync/data/gdrive_api_exception.h"
#include "features/sync/data/gdrive_sync_exception.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/transport_timeout_exception.h"
#include "features/sync/domain/sync_delta.h"
#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/json_event_reader.h"
#include "shared/utils/json_fields.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace velkaris {

namespace gdrive_rest_detail {

const QString kLogTag = QStringLiteral("GDrive");
// Metadata requests and plain downloads use this path; requests that carry file content go to the
// upload path below. Neither starts with a slash, because url() appends them to a root that ends
// in one.
const QString kFilesPath = QStringLiteral("drive/v3/files");
const QString kUploadPath = QStringLiteral("upload/drive/v3/files");
// Both extensions are kept without their dot. folderQuery puts it in front for the query, and the
// listing methods build their own suffix with it.
const QString kIndexExtension = QStringLiteral("tarvoidx");
const QString kDeltaExtension = QStringLiteral("tarvodelta");
// Metadata answers (listings, ids) are small; a page of 100 files with full
// manifests stays far below this.
constexpr qint64 kMaxMetadataBytes = qint64(8) * 1024 * 1024;

QString quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// A missing member and one that is not a string both give nullopt, so callers can treat a
// malformed answer like an absent value.
std::optional<QString> text(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

nlohmann::ordered_json parse(const QByteArray& body) {
    // Exceptions are off here, so broken or empty text comes back as a discarded value and fails
    // the check below. The callers pass bodies that receive has already accepted as successful,
    // and the exception's 200 stands for any such status.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw GDriveApiException(200, QStringLiteral("Unreadable answer from Drive"));
    return json;
}

// Drive's error body: {"error": {"code": 404, "message": "File not found: x."}}.
QString errorMessage(const QByteArray& body) {
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_object()) {
        // Each level is checked by kind before it is entered, since an error answer may come from
        // something other than the API and hold any JSON, or none. Then the first 200 bytes of the
        // body serve as the message.
        const auto error = json.find("error");
        if (error != json.end() && error->is_object())
            if (auto message = text(*error, "message"))
                return *message;
    }
    return QString::fromUtf8(body.left(200));
}

// The multipart delimiter must not occur inside either part, or the receiver would cut the part
// there. A random boundary is therefore searched for in both and drawn again if found. It has at
// most 41 characters: 9 for the prefix and up to 16 hexadecimal digits for each of the two
// numbers.
QByteArray boundaryFor(const QByteArray& metadata, const QByteArray& content) {
    for (;;) {
        QByteArray boundary = "velkaris_" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                              QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (!metadata.contains(boundary) && !content.contains(boundary))
            return boundary;
    }
}

// A request already handed to the network stack that nobody has taken over
// yet: withdrawn and deleted if it is dropped.
struct PendingReply {
    // A QPointer turns null by itself when the reply is deleted elsewhere, for example together
    // with its network manager, so the destructor does not touch a dead object.
    QPointer<QNetworkReply> reply;

    PendingReply() = default;
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    // Runs on normal exit and when an exception unwinds the owner. An unfinished request is
    // aborted first so that its transfer stops, then the reply is left to the event loop for
    // deletion.
    ~PendingReply() {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    // Hands the reply over and leaves this object empty, so its destructor no longer aborts the
    // request. Whoever takes it must see to its deletion; receive does.
    QPointer<QNetworkReply> take() { return std::exchange(reply, nullptr); }
};

// The page token of a listing answer that starts with it, as Drive writes
// its answers: {"nextPageToken": "...", "files": [...]}. Read from the
// first bytes of an answer still arriving; a token with escapes, or one
// that is not the answer's first member, waits for the whole answer.
std::optional<QString> leadingPageToken(const QByteArray& begun) {
    // The bytes are scanned by hand because the text is usually cut off somewhere in the middle,
    // where a JSON parser would report an error. Every nullopt below means "not known from these
    // bytes", and the caller may try again with more of them.
    static constexpr std::string_view kKey = "\"nextPageToken\"";
    const char* at = begun.constData();
    const char* const end = at + begun.size();
    const auto skipSpace = [&] {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    };
    skipSpace();
    if (at == end || *at != '{')
        return std::nullopt;
    ++at;
    skipSpace();
    // The length is compared first, so a key of which only a part has arrived, such as {"nextPa,
    // gives nullopt instead of reading past the end.
    if (std::size_t(end - at) < kKey.size() || std::string_view(at, kKey.size()) != kKey)
        return std::nullopt;
    at += kKey.size();
    skipSpace();
    if (at == end || *at != ':')
        return std::nullopt;
    ++at;
    skipSpace();
    if (at == end || *at != '"')
        return std::nullopt;
    const char* const start = ++at;
    while (at < end && *at != '"') {
        // Escapes, control characters and bytes outside ASCII are left to the real parser. What
        // remains is plain ASCII, which is why fromLatin1 below gives the exact token.
        if (*at == '\\' || static_cast<unsigned char>(*at) < 0x20 || static_cast<unsigned char>(*at) >= 0x80)
            return std::nullopt;
        ++at;
    }
    // Reaching the end means the closing quote has not arrived: from {"nextPageToken": "ab the
    // token might still go on, and asking with "ab" would request the wrong page. An empty token
    // gives nullopt as well.
    if (at == end || at == start)
        return std::nullopt;
    return QString::fromLatin1(start, at - start);
}

} // namespace gdrive_rest_detail

namespace grd = gdrive_rest_detail;

// Drive's listing answer, {"nextPageToken": "...", "files": [{"id": ...,
// "name": ..., "size": ..., "modifiedTime": ..., "appProperties": {...}}]},
// read as a stream of parse events: nothing of the answer is built as a
// document first, and the texts the listing keeps are converted once, from
// the answer's own bytes. What
// the listing does not use (other members, other value kinds) is passed
// over. A member given twice counts with its last value, as in a parsed
// document; only the page token must come once, since the next page may
// already be asked for with the first.
class GDriveRestSyncTransport::PageReader : public JsonEventReader::Handler {
public:
    // The callback runs while read is still parsing, as soon as the token's value is met, which
    // may be before or after the files. The reader's state is not reset, so each answer needs a
    // reader of its own.
    explicit PageReader(std::function<void(const QString&)> onPageToken) : m_onPageToken(std::move(onPageToken)) {}

    // Returns the page's files; an answer that is not a JSON object (or not
    // JSON) fails as unreadable.
    std::vector<Listed>& read(const QByteArray& body) {
        // Text such as [] or "x" is valid JSON but opens no object, which m_wasObject tells apart.
        // The files are handed out after the whole answer has parsed, so a page broken near its
        // end yields none. The reference returned leads into this reader.
        if (!JsonEventReader::read(std::string_view(body.constData(), std::size_t(body.size())), *this) ||
            !m_wasObject)
            throw GDriveApiException(200, QStringLiteral("Unreadable answer from Drive"));
        return m_files;
    }

    bool otherValue() override { return scalar(nullptr); }
    bool text(std::string_view value) override { return scalar(&value); }

    bool startObject() override {
        // Inside a skipped value only the nesting is counted, objects and arrays alike. For {"a":
        // [1]} as an unused member the depth goes 1, 2, 1, 0, and at 0 the member that follows is
        // read normally again.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        switch (m_at) {
        case At::Outside:
            m_wasObject = true;
            m_at = At::Answer;
            return true;
        case At::Files:
            // Starts each file from an empty Listed, as the previous one was moved into m_files
            // and must leave no values behind.
            m_file = Listed();
            m_at = At::File;
            return true;
        case At::File:
            if (m_fileMember == FileMember::AppProperties) {
                m_file.appProperties.emplace();
                m_at = At::Properties;
                return true;
            }
            break;
        case At::Answer:
        case At::Properties:
            break;
        }
        // An object where none is expected: the member being read loses any earlier value, and the
        // object is skipped up to its matching end.
        notText();
        m_skipDepth = 1;
        return true;
    }

    bool endObject() override {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        switch (m_at) {
        case At::Properties:
            m_at = At::File;
            break;
        case At::File:
            // A file joins the page when its object closes, with whatever members it had. Missing
            // ones stay empty here and are judged by the callers, some of which skip a file
            // without an id.
            m_files.push_back(std::move(m_file));
            m_at = At::Files;
            break;
        case At::Answer:
        case At::Files:
        case At::Outside:
            m_at = At::Outside;
            break;
        }
        return true;
    }

    bool startArray() override {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        // Only the array directly under "files" is entered. Any other array, including one at the
        // top of the answer or nested in the list itself, is skipped as a whole.
        if (m_at == At::Answer && m_answerMember == AnswerMember::Files) {
            m_at = At::Files;
            return true;
        }
        notText();
        m_skipDepth = 1;
        return true;
    }

    bool endArray() override {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        m_at = At::Answer;
        return true;
    }

    bool key(std::string_view name) override {
        // Keys inside a skipped value must not change the current member. In {"owner": {"id":
        // "x"}} the inner "id" would otherwise make "x" the id of the file.
        if (m_skipDepth > 0)
            return true;
        switch (m_at) {
        case At::Answer:
            m_answerMember = name == "nextPageToken" ? AnswerMember::PageToken
                             : name == "files"       ? AnswerMember::Files
                                                     : AnswerMember::Other;
            // A second "files" member replaces the first, so what the first one gave is dropped as
            // soon as the key appears.
            if (m_answerMember == AnswerMember::Files)
                m_files.clear();
            // std::exchange gives the old flag and sets it: the first token key passes, the second
            // returns false to the parser. By then the first token may already have started a
            // request.
            if (m_answerMember == AnswerMember::PageToken && std::exchange(m_sawPageToken, true))
                return false;
            break;
        case At::File:
            m_fileMember = name == "id"             ? FileMember::Id
                           : name == "name"         ? FileMember::Name
                           : name == "size"         ? FileMember::Size
                           : name == "modifiedTime" ? FileMember::ModifiedTime
                           : name == "appProperties" ? FileMember::AppProperties
                                                     : FileMember::Other;
            break;
        case At::Properties:
            m_propertyKey = propertyKey(name);
            break;
        case At::Outside:
        case At::Files:
            break;
        }
        return true;
    }

private:
    // The places nest in this order: Answer is the top object, Files its array, File one entry of
    // it and Properties that entry's appProperties object. A start event moves one step inwards
    // and the matching end event one step back; everything else is covered by m_skipDepth.
    enum class At { Outside, Answer, Files, File, Properties };
    enum class AnswerMember { Other, PageToken, Files };
    enum class FileMember { Other, Id, Name, Size, ModifiedTime, AppProperties };

    static QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

    // The manifest's keys recur in every delta file: they are shared, not
    // made again for each file.
    static QString propertyKey(std::string_view name) {
        // Built once, on first use: four named keys and "f0" to "f29", 34 in all. Copying a
        // QString shares its data, so a known key costs no new text per file. Any other key is
        // converted as it comes.
        static const std::vector<QString> known = [] {
            std::vector<QString> keys{QStringLiteral("sha256"), QStringLiteral("deviceId"),
                                      QStringLiteral("exportedAt"), QStringLiteral("fps")};
            for (int i = 0; i < GDriveDeltaAppProperties::kMaxProperties; ++i)
                keys.push_back(QStringLiteral("f%1").arg(i));
            return keys;
        }();
        for (const QString& key : known)
            if (key.size() == qsizetype(name.size()) && QLatin1StringView(name.data(), qsizetype(name.size())) == key)
                return key;
        return qs(name);
    }

    bool scalar(const std::string_view* text) {
        if (m_skipDepth > 0)
            return true;
        // A value that otherValue reports counts as missing. A "size" sent as the number 12 would
        // therefore be dropped, while "12" as text is kept.
        if (!text) {
            notText();
            return true;
        }
        switch (m_at) {
        case At::Answer:
            if (m_answerMember == AnswerMember::PageToken && !text->empty())
                m_onPageToken(qs(*text));
            else if (m_answerMember == AnswerMember::Files)
                m_files.clear();
            break;
        case At::File:
            switch (m_fileMember) {
            case FileMember::Id: m_file.id = qs(*text); break;
            case FileMember::Name: m_file.name = qs(*text); break;
            case FileMember::Size: m_file.size = qs(*text); break;
            case FileMember::ModifiedTime: m_file.modifiedTime = qs(*text); break;
            case FileMember::AppProperties: m_file.appProperties.reset(); break;
            case FileMember::Other: break;
            }
            break;
        case At::Properties: {
            QString value = qs(*text);
            // A key given twice keeps its first place in the list and takes the later value, so
            // the list holds each key once and find has a single match.
            for (auto& [key, existing] : *m_file.appProperties)
                if (key == m_propertyKey) {
                    existing = std::move(value);
                    return true;
                }
            // The key may be moved out because another key event sets it again before the next
            // value of the object arrives.
            m_file.appProperties->emplace_back(std::move(m_propertyKey), std::move(value));
            break;
        }
        case At::Outside:
        case At::Files:
            break;
        }
        return true;
    }

    // A value that is no text where a member is read: the member counts as
    // missing, as it does when a later duplicate replaces it.
    void notText() {
        switch (m_at) {
        case At::Answer:
            if (m_answerMember == AnswerMember::Files)
                m_files.clear();
            break;
        case At::File:
            switch (m_fileMember) {
            case FileMember::Id: m_file.id.clear(); break;
            case FileMember::Name: m_file.name.clear(); break;
            case FileMember::Size: m_file.size.reset(); break;
            case FileMember::ModifiedTime: m_file.modifiedTime.reset(); break;
            case FileMember::AppProperties: m_file.appProperties.reset(); break;
            case FileMember::Other: break;
            }
            break;
        case At::Properties:
            // The property is removed, not emptied, so that lookups report it as missing. In
            // {"sha256": "a", "sha256": null} nothing is left of "sha256".
            std::erase_if(*m_file.appProperties, [this](const auto& p) { return p.first == m_propertyKey; });
            break;
        case At::Outside:
        case At::Files:
            break;
        }
    }

    std::function<void(const QString&)> m_onPageToken;
    std::vector<Listed> m_files;
    // The file being read. It is meaningful while m_at is File or Properties and moves into
    // m_files at the end of its object.
    Listed m_file;
    // The key whose value comes next inside appProperties.
    QString m_propertyKey;
    At m_at = At::Outside;
    AnswerMember m_answerMember = AnswerMember::Other;
    FileMember m_fileMember = FileMember::Other;
    // How many skipped objects and arrays are open; 0 means that events are being read. It must be
    // checked before m_at in every handler, because m_at keeps its place while a value is skipped.
    int m_skipDepth = 0;
    bool m_wasObject = false;
    bool m_sawPageToken = false;
};

GDriveRestSyncTransport::GDriveRestSyncTransport(std::shared_ptr<GDriveAuthService> auth,
                                                 std::chrono::milliseconds stallLimit)
    : m_auth(std::move(auth)), m_stallLimit(stallLimit), m_network(std::make_unique<QNetworkAccessManager>()) {
    // The access token must never follow a redirect to another host.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

GDriveRestSyncTransport::~GDriveRestSyncTransport() = default;

// For folder F and extension "tarvodelta" this gives 'F' in parents and trashed = false and name
// contains '.tarvodelta'. Without an extension it matches everything in the folder that is not in
// the trash, which deleteAllSyncFiles relies on. "contains" does not tie the match to the end of
// the name, so the listing methods check the suffix themselves.
QString GDriveRestSyncTransport::folderQuery(const QString& folderId, const QString& extension) {
    QString q = grd::quoted(folderId) + QStringLiteral(" in parents and trashed = false");
    if (!extension.isEmpty())
        q += QStringLiteral(" and name contains ") + grd::quoted(QLatin1Char('.') + extension);
    return q;
}

// Matches the exact name within one folder. Drive allows several files of one name in a folder, so
// the query may still match more than one.
QString GDriveRestSyncTransport::nameQuery(const QString& folderId, const QString& fileName) {
    return grd::quoted(folderId) + QStringLiteral(" in parents and name = ") + grd::quoted(fileName) +
           QStringLiteral(" and trashed = false");
}

QString GDriveRestSyncTransport::encodedId(const QString& id) {
    // Dots too: an id ".." must stay a name, never a step up the path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "."));
}

// Keys and values are percent-encoded one by one, so a space, quote or "&" in a search text stays
// part of its value. The path is taken as it is: ids must have gone through encodedId before. The
// root must end in a slash, as apiRootFromJson sees to.
QUrl GDriveRestSyncTransport::url(const GDriveApiClient& client, const QString& encodedPath, const Params& params) {
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QByteArray text = client.apiRoot.toEncoded() + encodedPath.toLatin1();
    if (!query.isEmpty())
        text += '?' + query;
    // The text is already encoded, so it is read strictly instead of letting QUrl repair what it
    // takes for mistakes.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QCoro::Task<GDriveRestSyncTransport::Response> GDriveRestSyncTransport::send(QByteArray verb, QUrl url,
                                                                             QString accessToken,
                                                                             QByteArray contentType,
                                                                             QByteArray body, qint64 maxBody) {
    // The request starts before the first suspension. The reply is held in a QPointer because it
    // belongs to the network manager and may be gone by the time the answer is awaited.
    QPointer<QNetworkReply> reply = start(verb, url, accessToken, contentType, body);
    co_return co_await receive(reply, url, maxBody);
}

// Starts the request and returns at once, so callers can have several under way. The reply must
// then reach receive or a PendingReply, which see to its deletion.
QNetworkReply* GDriveRestSyncTransport::start(const QByteArray& verb, const QUrl& url, const QString& accessToken,
                                              const QByteArray& contentType, const QByteArray& body) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A GET sends no body: `body` is ignored for that verb.
    return verb == "GET" ? m_network->get(request) : m_network->sendCustomRequest(request, verb, body);
}

QCoro::Task<GDriveRestSyncTransport::Response> GDriveRestSyncTransport::receive(QPointer<QNetworkReply> reply, QUrl url,
                                                                                qint64 maxBody,
                                                                                std::function<void(const QByteArray&)> arrived) {
    if (!reply)
        throw HttpClientException(QStringLiteral("Request was dropped"), url);
    // A request that moves no byte for the stall limit is given up; any
    // progress in either direction starts the limit again.
    auto timedOut = std::make_shared<bool>(false);
    // The clock starts when a reply's turn to be received comes, not when its request was sent.
    // Time spent waiting in downloadAll or as the next page of a listing does not count against
    // it.
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(m_stallLimit);
    // The flag is set before the abort, because an aborted request merely looks finished to the
    // loop below. Flag and reply are captured by value, so the handler depends on no local of this
    // coroutine.
    QObject::connect(&stall, &QTimer::timeout, reply.data(), [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, &stall, [&stall] { stall.start(); });
    QObject::connect(reply.data(), &QNetworkReply::uploadProgress, &stall, [&stall] { stall.start(); });
    stall.start();

    Response response;
    bool tooLarge = false;
    // The reply is tested anew after each wait, since it may have been deleted meanwhile. Within a
    // turn the bytes are read before the finished check; the other way round, the last bytes of a
    // finished reply would be lost.
    while (reply) {
        if (reply->bytesAvailable() > 0) {
            // The announced length refuses a large answer at its first bytes: with a cap of 8 MiB,
            // a length of 9 MiB ends it right there. Without the header the value is 0, and the
            // running total alone decides, counted before the bytes are copied.
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > maxBody || response.body.size() + reply->bytesAvailable() > maxBody) {
                tooLarge = true;
                reply->abort();
                break;
            }
            response.body += reply->readAll();
            // Called with everything received so far, not just the new bytes. Once the reply has
            // finished there is nothing to gain from an early look, as the caller gets the body at
            // once.
            if (arrived && !reply->isFinished())
                arrived(response.body);
        }
        if (reply->isFinished())
            break;
        co_await awaitReplyProgress(reply);
    }
    stall.stop();
    if (!reply)
        throw HttpClientException(QStringLiteral("Request was dropped"), url);
    // From here on each way out, by return or by exception, hands the reply to the event loop for
    // deletion.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply.data(),
                                                                  [](QNetworkReply* r) { r->deleteLater(); });
    // Both flags are looked at before the status. An aborted request may have received its 200
    // already, and its cut-off body would then pass for an answer.
    if (tooLarge)
        throw GDriveSyncException(QStringLiteral("file_too_large"));
    if (*timedOut)
        throw TransportTimeoutException(QStringLiteral("gdrive_request"));
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer was received, so the exception is made from the reply's
    // network error instead.
    if (response.status == 0)
        std::rethrow_exception(exceptionForFailedReply(*reply));
    // Redirects are not followed, so a 302 ends here as an error like a 404 does. A 204 without a
    // body, as a deletion may give, passes.
    if (response.status < 200 || response.status >= 300)
        throw GDriveApiException(response.status, grd::errorMessage(response.body));
    co_return response;
}

QCoro::Task<std::vector<GDriveRestSyncTransport::Listed>>
GDriveRestSyncTransport::list(GDriveApiClient client, QString q, QString fields, std::optional<int> pageSize,
                              bool allPages) {
    std::vector<Listed> out;
    // The lambda may hold `out` by reference because the listing is awaited to its end in this
    // same coroutine.
    co_await list(std::move(client), std::move(q), std::move(fields), pageSize, allPages,
                  [&out](Listed&& file) { out.push_back(std::move(file)); });
    co_return out;
}

QCoro::Task<> GDriveRestSyncTransport::list(GDriveApiClient client, QString q, QString fields,
                                            std::optional<int> pageSize, bool allPages,
                                            std::function<void(Listed&&)> take) {
    // The URL of the latest request, overwritten by each call of `request`. receive gets its own
    // copy when it is called, so an early request for the next page does not change the URL named
    // in this page's errors.
    QUrl target;
    const auto request = [&](const QString& pageToken) {
        Params params{{QStringLiteral("q"), q}};
        if (pageSize)
            params.emplace_back(QStringLiteral("pageSize"), QString::number(*pageSize));
        // Paging depends on this text: it must ask for "nextPageToken", or the answers carry no
        // token and the listing ends after one page. The lookups that want a single file leave it
        // out.
        params.emplace_back(QStringLiteral("fields"), fields);
        params.emplace_back(QStringLiteral("spaces"), QStringLiteral("drive"));
        if (!pageToken.isEmpty())
            params.emplace_back(QStringLiteral("pageToken"), pageToken);
        target = url(client, grd::kFilesPath, params);
        return start(QByteArray("GET"), target, client.accessToken, QByteArray(), QByteArray());
    };
    // A server that hands out a token it already gave would keep the listing
    // going round forever: that answer is as unreadable as broken JSON.
    QSet<QString> seenTokens;
    // Records the token before asking with it. If the pages hand out A, then B, then A again, the
    // third one throws. The first page is asked for without a token and leaves no record.
    const auto askForPage = [&](grd::PendingReply& next, const QString& token) {
        if (seenTokens.contains(token))
            throw GDriveApiException(200, QStringLiteral("Drive repeated a page token"));
        seenTokens.insert(token);
        next.reply = request(token);
    };
    QPointer<QNetworkReply> reply = request(QString());
    for (;;) {
        // The next page is asked for the moment its token is read, so the
        // server prepares it while the rest of this page arrives and is read
        // here. Drive writes the token before the files, so it is mostly
        // read from the answer's first bytes; a token after the files only
        // asks later. Should this page turn out unreadable, the request is
        // withdrawn.
        grd::PendingReply next;
        // The token already asked for while this page was arriving. The reader meets the same
        // token again in the full answer; without this note it would ask twice and fail the
        // listing over a repeated token.
        std::optional<QString> askedEarly;
        // Set once the early look is settled, so that further bytes of the page are not searched
        // again.
        bool lookedEarly = false;
        std::function<void(const QByteArray&)> arrived;
        if (allPages) {
            arrived = [&](const QByteArray& begun) {
                if (lookedEarly)
                    return;
                const std::optional<QString> token = grd::leadingPageToken(begun);
                // Not there yet, or not at the start: the whole answer decides.
                if (!token) {
                    // Gives up once more than 65,536 bytes have arrived without a token at the
                    // start. Before that, each new piece is another try, since the token may just
                    // have been cut off.
                    lookedEarly = begun.size() > 64 * 1024;
                    return;
                }
                lookedEarly = true;
                // A repeated token fails the listing once the page is read.
                if (seenTokens.contains(*token))
                    return;
                askedEarly = token;
                askForPage(next, *token);
            };
        }
        // This page is awaited to its end while the next may already be under way in `next`. If
        // receiving or reading it throws, leaving the loop body destroys `next` and withdraws that
        // request.
        const Response response = co_await receive(reply, target, grd::kMaxMetadataBytes, std::move(arrived));
        PageReader reader([&](const QString& token) {
            // A single-page listing ignores the token. Otherwise this asks for the next page when
            // the early look did not, and a repeated token throws from here, before any file of
            // this page is passed on.
            if (!allPages || (askedEarly && token == *askedEarly))
                return;
            askForPage(next, token);
        });
        // Files go to `take` page by page. When a later page fails, those of the earlier pages
        // have already been handed over, so a caller must drop its partial result on an exception;
        // those here do, as it is a local.
        for (Listed& file : reader.read(response.body))
            take(std::move(file));
        // No request was made for a further page, so this was the last one.
        if (!next.reply)
            break;
        reply = next.take();
    }
}

QCoro::Task<std::optional<QString>> GDriveRestSyncTransport::fileIdByName(GDriveApiClient client, QString folderId,
                                                                          QString fileName) {
    const QString q = nameQuery(folderId, fileName);
    const std::optional<int> one = 1;
    // One result is enough, so a page size of 1 is asked for and no page token. Where several
    // files share the name, this is the one Drive lists first.
    const std::vector<Listed> found = co_await list(client, q, QStringLiteral("files(id)"), one, false);
    if (found.empty() || found.front().id.isEmpty())
        co_return std::nullopt;
    co_return found.front().id;
}

// With alt=media Drive answers with the file's content; the same path without it gives the
// metadata, as folderExists uses it.
QUrl GDriveRestSyncTransport::mediaUrl(const GDriveApiClient& client, const QString& fileId) {
    const Params params{{QStringLiteral("alt"), QStringLiteral("media")}};
    return url(client, grd::kFilesPath + QLatin1Char('/') + encodedId(fileId), params);
}

// An answer larger than `cap` fails with "file_too_large" instead of being cut short.
QCoro::Task<QByteArray> GDriveRestSyncTransport::download(GDriveApiClient client, QString fileId, qint64 cap) {
    const QUrl target = mediaUrl(client, fileId);
    const Response response =
        co_await send(QByteArray("GET"), target, client.accessToken, QByteArray(), QByteArray(), cap);
    co_return response.body;
}

QCoro::Task<std::vector<QByteArray>> GDriveRestSyncTransport::downloadAll(GDriveApiClient client,
                                                                          std::vector<QString> fileIds, qint64 cap) {
    // A few downloads are under way at once, so that Drive serves the next
    // while this one is read; the answers are read in the order asked. One
    // that has not had its turn yet keeps at most its read buffer, however
    // much the server sends. A failure fails the whole and withdraws the
    // others.
    constexpr std::size_t kAtOnce = 6;
    // With one answer being read, at most five others wait, so the waiting ones hold about 1.25
    // MiB together. The limit need not be lifted when a reply's turn comes, because receive
    // empties the buffer each time it wakes.
    constexpr qint64 kWaitingBufferBytes = 256 * 1024;
    // A PendingReply can be neither copied nor moved, so the vector is made at its full size here.
    // Entries not yet started hold no reply, and dropping them does nothing.
    std::vector<grd::PendingReply> pending(fileIds.size());
    std::vector<QUrl> targets(fileIds.size());
    std::vector<QByteArray> out;
    out.reserve(fileIds.size());
    std::size_t started = 0;
    for (std::size_t i = 0; i < fileIds.size(); ++i) {
        // Keeps up to six requests going from position i on. With 8 files, the first turn starts 0
        // to 5, the second starts 6, the third starts 7, and the later turns start none.
        for (; started < std::min(fileIds.size(), i + kAtOnce); ++started) {
            targets[started] = mediaUrl(client, fileIds[started]);
            pending[started].reply =
                start(QByteArray("GET"), targets[started], client.accessToken, QByteArray(), QByteArray());
            pending[started].reply->setReadBufferSize(kWaitingBufferBytes);
        }
        // take hands this reply to receive, which deletes it. If receive throws, the entries left
        // in `pending` withdraw the other requests. The contents come out in the order of fileIds
        // and in the same number, which listIndices depends on.
        Response response = co_await receive(pending[i].take(), targets[i], cap);
        out.push_back(std::move(response.body));
    }
    co_return out;
}

QCoro::Task<QString> GDriveRestSyncTransport::upload(GDriveApiClient client, QByteArray verb,
                                                     std::optional<QString> fileId, QByteArray metadata,
                                                     QByteArray content) {
    const QByteArray boundary = grd::boundaryFor(metadata, content);
    QByteArray body;
    // The three delimiter lines with their headers come to at most 232 bytes, so 256 covers them
    // and the content is not copied again while the body grows.
    body.reserve(content.size() + metadata.size() + 256);
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    body += metadata;
    body += "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += content;
    body += "\r\n--" + boundary + "--\r\n";
    QString path = grd::kUploadPath;
    // With an id the request addresses an existing file, without one the collection. The caller
    // must choose the verb to match: PATCH with an id, POST without.
    if (fileId)
        path += QLatin1Char('/') + encodedId(*fileId);
    const Params params{{QStringLiteral("uploadType"), QStringLiteral("multipart")},
                        {QStringLiteral("fields"), QStringLiteral("id")}};
    const QUrl target = url(client, path, params);
    const QByteArray contentType = "multipart/related; boundary=" + boundary;
    const Response response =
        co_await send(verb, target, client.accessToken, contentType, std::move(body), grd::kMaxMetadataBytes);
    co_return grd::text(grd::parse(response.body), "id").value_or(QString());
}

QCoro::Task<bool> GDriveRestSyncTransport::folderExists(GDriveApiClient client, QString folderId) {
    try {
        const Params params{{QStringLiteral("fields"), QStringLiteral("id,trashed")}};
        const QUrl target = url(client, grd::kFilesPath + QLatin1Char('/') + encodedId(folderId), params);
        const Response response = co_await send(QByteArray("GET"), target, client.accessToken, QByteArray(),
                                                QByteArray(), grd::kMaxMetadataBytes);
        const nlohmann::ordered_json json = grd::parse(response.body);
        const auto trashed = json.find("trashed");
        // Drive still answers for a folder in the trash, so finding it by id is not enough. A
        // missing "trashed" counts as not in the trash.
        const bool inTrash = trashed != json.end() && trashed->is_boolean() && trashed->get<bool>();
        co_return !grd::text(json, "id").value_or(QString()).isEmpty() && !inTrash;
    } catch (...) {
        // Gone, refused or unreachable: the folder is searched by name instead.
        co_return false;
    }
}

SyncFileMeta GDriveRestSyncTransport::metaFor(Listed&& file) {
    static const GDriveDeltaAppProperties::Properties kNone;
    // Refers into `file`, so appProperties must stay in place until the end, while the name and
    // the id, being separate members, can be moved out.
    const GDriveDeltaAppProperties::Properties& props = file.appProperties ? *file.appProperties : kNone;
    SyncFileMeta meta;
    meta.fileName = std::move(file.name);
    const QString* sha = GDriveDeltaAppProperties::find(props, QStringLiteral("sha256"));
    meta.sha256 = sha ? *sha : QString();
    const QString* device = GDriveDeltaAppProperties::find(props, QStringLiteral("deviceId"));
    // The fallback reads the name from meta.fileName, since file.name has been moved away above;
    // the name must therefore be set first.
    meta.deviceId = device ? *device : SyncDelta::deviceIdFromFileName(meta.fileName);
    // Every listed delta carries a time, almost always in the writers' own
    // form, which is read without the general parser.
    const auto instant = [](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        return JsonFields::parseInstant(std::string_view(utf8.constData(), std::size_t(utf8.size())))
            .value_or(Instant());
    };
    // The property decides as soon as it exists: if its text cannot be read as a time, the result
    // is a default Instant, and modifiedTime is not tried.
    if (const QString* exported = GDriveDeltaAppProperties::find(props, QStringLiteral("exportedAt")))
        meta.exportedAt = instant(*exported);
    else if (file.modifiedTime)
        meta.exportedAt = instant(*file.modifiedTime);
    bool ok = false;
    // The size arrives as text: "2048" gives 2048, while a missing or unreadable one such as "2k"
    // gives 0. A length of 0 can thus also mean "not known".
    const qint64 size = file.size ? file.size->toLongLong(&ok) : 0;
    meta.byteLength = ok ? size : 0;
    meta.remoteFileId = std::move(file.id);
    meta.fingerprints = GDriveDeltaAppProperties::decodeFingerprints(props);
    return meta;
}

QCoro::Task<std::vector<SyncFileMeta>> GDriveRestSyncTransport::listDeltas(QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    std::vector<SyncFileMeta> out;
    const QString suffix = QLatin1Char('.') + grd::kDeltaExtension;
    co_await list(client, folderQuery(folderId, grd::kDeltaExtension),
                  QStringLiteral("nextPageToken,files(id,name,size,modifiedTime,appProperties)"), kPageSize, true,
                  [&](Listed&& file) {
                      // The query is only a rough filter, so the ending is checked here without
                      // regard to case. Each file is turned into its meta at once, and the raw
                      // listing is not kept.
                      if (!file.name.isEmpty() && file.name.toLower().endsWith(suffix))
                          out.push_back(metaFor(std::move(file)));
                  });
    // Makes the order independent of the one Drive lists in. Files of the same name have no set
    // order between them.
    std::sort(out.begin(), out.end(),
              [](const SyncFileMeta& a, const SyncFileMeta& b) { return a.fileName < b.fileName; });
    co_return out;
}

QCoro::Task<QByteArray> GDriveRestSyncTransport::readDelta(std::optional<QString> remoteFileId, QString fileName,
                                                           QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    std::optional<QString> id = remoteFileId;
    // An empty id counts as none, and only then is the name looked up. A given id is used as it
    // is: if the file is gone, the download's 404 passes on as a GDriveApiException, without a
    // search by name.
    if (!id || id->isEmpty())
        id = co_await fileIdByName(client, folderId, fileName);
    if (!id)
        throw GDriveSyncException(QStringLiteral("file_not_found"));
    QByteArray bytes = co_await download(client, *id, SyncFileLimits::maxDeltaFileBytes);
    co_return bytes;
}

QCoro::Task<> GDriveRestSyncTransport::writeDelta(QByteArray bytes, QString folderId, SyncFileMeta meta) {
    QElapsedTimer started;
    started.start();
    VelkarisLog::i(grd::kLogTag,
                   QStringLiteral("writeDelta start: %1 (%2 bytes)").arg(meta.fileName).arg(bytes.size()));
    const GDriveApiClient client = co_await m_auth->driveApi();
    VelkarisLog::d(grd::kLogTag, QStringLiteral("writeDelta driveApi ready in %1ms").arg(started.elapsed()));
    CanonicalJsonWriter json;
    json.beginObject().member(u"name", meta.fileName).key(u"parents").beginArray().value(folderId).endArray();
    json.key(u"appProperties").beginObject();
    // The manifest travels in the same request as the content, so the file appears in listings
    // together with its fingerprints and needs no second call to attach them.
    for (const auto& [key, value] : GDriveDeltaAppProperties::encode(meta))
        json.member(key, value);
    json.endObject().endObject();
    const std::optional<QString> noId;
    // No id is passed, so this creates a new file without looking for one of the same name;
    // writeIndex is the method that replaces.
    co_await upload(client, QByteArray("POST"), noId, json.take(), std::move(bytes));
    VelkarisLog::i(grd::kLogTag,
                   QStringLiteral("writeDelta done: %1 in %2ms").arg(meta.fileName).arg(started.elapsed()));
}

QCoro::Task<> GDriveRestSyncTransport::writeIndex(QByteArray bytes, QString fileName, QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    const std::optional<QString> id = co_await fileIdByName(client, folderId, fileName);
    CanonicalJsonWriter json;
    json.beginObject().member(u"name", fileName);
    // The parent folder is named only when the file is created. Drive's update call does not take
    // "parents" in the metadata, and an existing index stays in its folder anyway.
    if (!id)
        json.key(u"parents").beginArray().value(folderId).endArray();
    json.endObject();
    // PATCH replaces the content of the index found and keeps its id; POST creates the first one.
    const QByteArray verb = id ? QByteArray("PATCH") : QByteArray("POST");
    co_await upload(client, verb, id, json.take(), std::move(bytes));
}

QCoro::Task<> GDriveRestSyncTransport::deleteDelta(QString fileName, QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    const std::optional<QString> id = co_await fileIdByName(client, folderId, fileName);
    // A file that is already gone counts as deleted, so repeating the call does no harm.
    if (!id)
        co_return;
    const QUrl target = url(client, grd::kFilesPath + QLatin1Char('/') + encodedId(*id), Params());
    co_await send(QByteArray("DELETE"), target, client.accessToken, QByteArray(), QByteArray(),
                  grd::kMaxMetadataBytes);
}

QCoro::Task<std::vector<SyncIndexFile>> GDriveRestSyncTransport::listIndices(QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    const std::vector<Listed> files = co_await list(client, folderQuery(folderId, grd::kIndexExtension),
                                                    QStringLiteral("nextPageToken,files(id,name)"), kPageSize, true);
    const QString suffix = QLatin1Char('.') + grd::kIndexExtension;
    // Points into `files`, which is const and lives until the end of the method. indexFiles and
    // ids are filled together, so position i means the same file in both.
    std::vector<const Listed*> indexFiles;
    std::vector<QString> ids;
    for (const Listed& file : files) {
        if (file.id.isEmpty() || !file.name.toLower().endsWith(suffix))
            continue;
        indexFiles.push_back(&file);
        ids.push_back(file.id);
    }
    // `contents` has one entry per id in the same order. One index that is too large or cannot be
    // fetched fails the whole call, and no partial list is returned.
    std::vector<QByteArray> contents = co_await downloadAll(client, std::move(ids), SyncFileLimits::maxIndexFileBytes);
    std::vector<SyncIndexFile> out;
    out.reserve(indexFiles.size());
    // Cuts the nine characters of ".tarvoidx" off the name: "abc.tarvoidx" gives "abc". The cut
    // goes by length, so an ending in capitals is removed too.
    for (std::size_t i = 0; i < indexFiles.size(); ++i)
        out.push_back({indexFiles[i]->name.left(indexFiles[i]->name.size() - suffix.size()), std::move(contents[i])});
    co_return out;
}

QCoro::Task<QString> GDriveRestSyncTransport::ensureSyncFolderId(std::optional<QString> storedFolderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    // Three steps, each taken when the one before gave nothing: the stored id, a search by name, a
    // new folder. folderExists reports failures as false, so a dead connection shows up as an
    // exception from the search instead.
    if (storedFolderId && !storedFolderId->isEmpty() && co_await folderExists(client, *storedFolderId))
        co_return *storedFolderId;
    // The query names no parent, so the folder is found wherever the user has moved it, as long as
    // it is not in the trash.
    const QString q = QStringLiteral("name = ") + grd::quoted(kFolderName) + QStringLiteral(" and mimeType = ") +
                      grd::quoted(kFolderMimeType) + QStringLiteral(" and trashed = false");
    const std::optional<int> one = 1;
    const std::vector<Listed> found = co_await list(client, q, QStringLiteral("files(id)"), one, false);
    if (!found.empty() && !found.front().id.isEmpty())
        co_return found.front().id;
    CanonicalJsonWriter json;
    json.beginObject().member(u"name", kFolderName).member(u"mimeType", kFolderMimeType).endObject();
    const Params params{{QStringLiteral("fields"), QStringLiteral("id")}};
    const QUrl target = url(client, grd::kFilesPath, params);
    const Response response = co_await send(QByteArray("POST"), target, client.accessToken,
                                            QByteArray("application/json; charset=UTF-8"), json.take(),
                                            grd::kMaxMetadataBytes);
    // An answer without an id is a failure here, because an empty id returned as the folder would
    // end up in every later query.
    const QString id = grd::text(grd::parse(response.body), "id").value_or(QString());
    if (id.isEmpty())
        throw GDriveSyncException(QStringLiteral("folder_create_failed"));
    co_return id;
}

QCoro::Task<> GDriveRestSyncTransport::deleteAllSyncFiles(QString folderId) {
    const GDriveApiClient client = co_await m_auth->driveApi();
    // Called without an extension, folderQuery matches whatever lies in the folder, not just
    // deltas and indices. The listing is complete before the first deletion, so deleting cannot
    // disturb its paging. The folder itself stays.
    const std::vector<Listed> files =
        co_await list(client, folderQuery(folderId), QStringLiteral("nextPageToken,files(id)"), kPageSize, true);
    for (const Listed& file : files) {
        // Without an id the path would end at "files/" and address no particular file.
        if (file.id.isEmpty())
            continue;
        const QUrl target = url(client, grd::kFilesPath + QLatin1Char('/') + encodedId(file.id), Params());
        // The deletions run one after another under the client obtained at the start. The first
        // failure ends the call, and the files deleted up to then stay deleted; calling again goes
        // on with what is left.
        co_await send(QByteArray("DELETE"), target, client.accessToken, QByteArray(), QByteArray(),
                      grd::kMaxMetadataBytes);
    }
}

} // namespace velkaris
