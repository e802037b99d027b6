/*
 * Answers a small part of Drive's v3 HTTP API from memory, so that tests can exercise a client
 * without the network. Requests enter through handle, which records them, may stall them, checks
 * the token, and then picks a handler by path and method. The queries, field selections and
 * multipart bodies are parsed strictly: what the parsers do not recognise becomes an error reply
 * instead of being ignored. Tests seed and inspect the same file map directly. One mutex guards
 * that shared state: the public methods and handle take it, while newId and the per-route handlers
 * rely on their caller holding it.
 */
#include "support/drive_test_server.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace velkaris::test {

namespace {

using Json = nlohmann::ordered_json;

// The JSON library takes UTF-8 std::string, not QString, so text bound for a reply passes through
// here.
std::string s(const QString& text) {
    return text.toStdString();
}

// The status is sent twice, as the HTTP status and as error.code in the body, so a client may read
// either. The reason sits one level deeper, in error.errors[0].reason.
HttpResponse driveError(int status, const QString& message, const QString& reason = QStringLiteral("invalid")) {
    Json body;
    body["error"]["code"] = status;
    body["error"]["message"] = s(message);
    body["error"]["errors"] = Json::array({Json{{"message", s(message)}, {"reason", s(reason)}}});
    return HttpResponse::json(QByteArray::fromStdString(body.dump()), status);
}

// One condition of a query.
struct Clause {
    enum Kind { inParents, equals, notEquals, contains } kind;
    QString field;
    // Already unescaped. For inParents it is the parent's id, for trashed the bare word true or
    // false, otherwise the text to compare with.
    QString value;
};

// Drive's query language, as far as the transport uses it: clauses joined by
// "and"; strings in single quotes with \' and \\ escapes.
std::optional<std::vector<Clause>> parseQuery(const QString& q) {
    // Works in two passes: split the text into tokens, then read the tokens as clauses. For 'abc'
    // in parents and trashed = false the tokens are abc, in, parents, and, trashed, =, false,
    // which give two clauses. An empty query gives an empty list, which matches every file;
    // nullopt means the query is refused.
    QStringList tokens;
    // Runs parallel to tokens, one entry for each. Without it a file named "and" or "in" could not
    // be told from the keyword once its quotes are gone, so each push to tokens needs its push
    // here.
    std::vector<bool> quoted;
    for (qsizetype i = 0; i < q.size();) {
        const QChar c = q[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            QString value;
            ++i;
            bool closed = false;
            while (i < q.size()) {
                const QChar d = q[i];
                if (d == QLatin1Char('\\')) {
                    // A backslash must be followed by a quote or another backslash. Any other
                    // escape, or a backslash ending the query, refuses the whole query, so a
                    // client that escapes wrongly gets an error and not an empty result.
                    if (i + 1 >= q.size())
                        return std::nullopt;
                    const QChar next = q[i + 1];
                    if (next != QLatin1Char('\'') && next != QLatin1Char('\\'))
                        return std::nullopt;
                    value += next;
                    i += 2;
                    continue;
                }
                if (d == QLatin1Char('\'')) {
                    closed = true;
                    ++i;
                    break;
                }
                value += d;
                ++i;
            }
            // Reached at the end of the text without a closing quote, as when a quote inside a
            // name was left unescaped.
            if (!closed)
                return std::nullopt;
            tokens << value;
            quoted.push_back(true);
            continue;
        }
        if (c == QLatin1Char('!') && i + 1 < q.size() && q[i + 1] == QLatin1Char('=')) {
            tokens << QStringLiteral("!=");
            quoted.push_back(false);
            i += 2;
            continue;
        }
        if (c == QLatin1Char('=')) {
            tokens << QStringLiteral("=");
            quoted.push_back(false);
            ++i;
            continue;
        }
        // Spaces are not needed around operators or quotes: name='x' splits into name, = and x,
        // since a word ends at the first character that is not a letter, digit or underscore.
        QString word;
        while (i < q.size() && (q[i].isLetterOrNumber() || q[i] == QLatin1Char('_'))) {
            word += q[i];
            ++i;
        }
        // The character starts no known token, for instance a parenthesis or a lone "!". Returning
        // here also keeps the loop from spinning, because i has not moved.
        if (word.isEmpty())
            return std::nullopt;
        tokens << word;
        quoted.push_back(false);
    }
    std::vector<Clause> clauses;
    qsizetype i = 0;
    // False past the end of the tokens, so the parser can look ahead without a bounds check of its
    // own. A quoted token never counts as a keyword.
    const auto bare = [&](qsizetype k, const char* word) {
        return k < tokens.size() && !quoted[std::size_t(k)] && tokens[k] == QLatin1String(word);
    };
    while (i < tokens.size()) {
        // A clause starting with a quoted string can only be the form 'id' in parents; the other
        // clauses start with a field name.
        if (quoted[std::size_t(i)]) {
            if (!bare(i + 1, "in") || !bare(i + 2, "parents"))
                return std::nullopt;
            clauses.push_back({Clause::inParents, QStringLiteral("parents"), tokens[i]});
            i += 3;
        } else {
            const QString field = tokens[i];
            if (field != QLatin1String("name") && field != QLatin1String("mimeType") &&
                field != QLatin1String("trashed"))
                return std::nullopt;
            // Field, operator and value must all be there before the next lines index them.
            if (i + 2 >= tokens.size())
                return std::nullopt;
            const QString op = tokens[i + 1];
            // Checked below against the field: the comparison of the two booleans refuses both
            // trashed = 'true' (true and true) and name = x (false and false).
            const bool valueQuoted = quoted[std::size_t(i + 2)];
            Clause clause{Clause::equals, field, tokens[i + 2]};
            // contains is accepted for name alone; mimeType contains 'x' falls through to the
            // refusal.
            if (op == QLatin1String("contains") && !quoted[std::size_t(i + 1)] && field == QLatin1String("name"))
                clause.kind = Clause::contains;
            else if (op == QLatin1String("="))
                clause.kind = Clause::equals;
            else if (op == QLatin1String("!="))
                clause.kind = Clause::notEquals;
            else
                return std::nullopt;
            // trashed takes a bare boolean, the others a string.
            if ((field == QLatin1String("trashed")) == valueQuoted)
                return std::nullopt;
            if (field == QLatin1String("trashed") && clause.value != QLatin1String("true") &&
                clause.value != QLatin1String("false"))
                return std::nullopt;
            clauses.push_back(clause);
            i += 3;
        }
        if (i < tokens.size()) {
            if (!bare(i, "and"))
                return std::nullopt;
            // Having passed "and", another clause must follow, so a query ending in "and" is
            // refused. A missing "and" between clauses, or an "or", was refused just above.
            ++i;
            if (i >= tokens.size())
                return std::nullopt;
        }
    }
    return clauses;
}

// Clauses are joined by "and": the first that fails decides, and an empty list matches. Trashed
// files are not left out unless the query asks for that.
bool matches(const DriveTestFile& f, const std::vector<Clause>& clauses) {
    for (const Clause& c : clauses) {
        bool ok = true;
        if (c.kind == Clause::inParents) {
            ok = f.parents.contains(c.value);
        } else if (c.field == QLatin1String("trashed")) {
            // Compares the flag with the wanted value, then turns the answer round for "!=". So
            // trashed != true holds for a file that is not trashed: false == true is false,
            // negated to true.
            ok = f.trashed == (c.value == QLatin1String("true"));
            if (c.kind == Clause::notEquals)
                ok = !ok;
        } else {
            // contains finds the text anywhere in the name, ignoring case, so 'port' finds
            // "Report". Equality is case-sensitive, and the double comparison serves both
            // operators: for "!=" the right side is false, so the clause holds when the texts
            // differ.
            const QString& actual = c.field == QLatin1String("name") ? f.name : f.mimeType;
            if (c.kind == Clause::contains)
                ok = actual.contains(c.value, Qt::CaseInsensitive);
            else
                ok = (actual == c.value) == (c.kind == Clause::equals);
        }
        if (!ok)
            return false;
    }
    return true;
}

// The fields a selection may name, and also what a plain "files" without parentheses expands to. A
// field added here needs a branch in fileJson too, or it would be accepted and then silently left
// out of the reply.
const QStringList kFileFields{QStringLiteral("id"),      QStringLiteral("name"),         QStringLiteral("mimeType"),
                              QStringLiteral("parents"), QStringLiteral("size"),         QStringLiteral("modifiedTime"),
                              QStringLiteral("trashed"), QStringLiteral("appProperties"), QStringLiteral("kind")};

// "nextPageToken,files(id,name)" -> top-level names, and the file fields
// inside "files(...)". None when the selection is malformed or names an
// unknown field.
struct Selection {
    // Filled for listings only; a selection for a single file has its names in fileFields.
    QStringList top;
    QStringList fileFields;
};

std::optional<Selection> parseFields(const QString& fields, bool listing) {
    Selection out;
    // Each round takes one name from i up to the next comma or parenthesis at j. In
    // nextPageToken,files(id,name) the first round ends at the comma, j = 13; the second starts at
    // 14, meets "(" at 19 and ")" at 27, and leaves j at 28, the end of the text.
    qsizetype i = 0;
    while (i < fields.size()) {
        qsizetype j = i;
        while (j < fields.size() && fields[j] != QLatin1Char(',') && fields[j] != QLatin1Char('('))
            ++j;
        const QString name = fields.mid(i, j - i).trimmed();
        if (name.isEmpty())
            return std::nullopt;
        if (j < fields.size() && fields[j] == QLatin1Char('(')) {
            const qsizetype close = fields.indexOf(QLatin1Char(')'), j);
            // Parentheses are accepted only after "files" and only in a listing. The search takes
            // the first ")", so nested selections are not understood: in files(parents(x)) the
            // inner text parents(x is no known field and is refused.
            if (close < 0 || !listing || name != QLatin1String("files"))
                return std::nullopt;
            for (const QString& f : fields.mid(j + 1, close - j - 1).split(QLatin1Char(','))) {
                if (!kFileFields.contains(f.trimmed()))
                    return std::nullopt;
                out.fileFields << f.trimmed();
            }
            out.top << name;
            j = close + 1;
        } else if (listing) {
            if (name == QLatin1String("files"))
                out.fileFields = kFileFields;
            else if (name != QLatin1String("nextPageToken") && name != QLatin1String("kind") &&
                     name != QLatin1String("incompleteSearch"))
                return std::nullopt;
            out.top << name;
        } else {
            if (!kFileFields.contains(name))
                return std::nullopt;
            out.fileFields << name;
        }
        // After a closing parenthesis only a comma or the end may follow, so files(id)kind is
        // refused.
        if (j < fields.size() && fields[j] != QLatin1Char(','))
            return std::nullopt;
        i = j + 1;
    }
    return out;
}

// Emits the requested fields in the order asked for, since the JSON type keeps insertion order.
// Some fields are left out where they have nothing to say: size for folders, and appProperties
// when there are none.
Json fileJson(const DriveTestFile& f, const QStringList& fields) {
    Json out = Json::object();
    for (const QString& field : fields) {
        if (field == QLatin1String("kind"))
            out["kind"] = "drive#file";
        else if (field == QLatin1String("id"))
            out["id"] = s(f.id);
        else if (field == QLatin1String("name"))
            out["name"] = s(f.name);
        else if (field == QLatin1String("mimeType"))
            out["mimeType"] = s(f.mimeType);
        else if (field == QLatin1String("parents")) {
            // Starting from an empty array makes a file without parents answer [] and not lose the
            // field, and keeps the list from doubling if the field was asked for twice. Size below
            // is likewise deliberate in form: a decimal string, not a JSON number.
            out["parents"] = Json::array();
            for (const QString& p : f.parents)
                out["parents"].push_back(s(p));
        } else if (field == QLatin1String("size")) {
            // Folders have no size.
            if (f.mimeType != QLatin1String("application/vnd.google-apps.folder"))
                out["size"] = std::to_string(f.content.size());
        } else if (field == QLatin1String("modifiedTime"))
            out["modifiedTime"] =
                s(QDateTime::fromMSecsSinceEpoch(f.modifiedMs, Qt::UTC).toString(Qt::ISODateWithMs));
        else if (field == QLatin1String("trashed"))
            out["trashed"] = f.trashed;
        else if (field == QLatin1String("appProperties") && !f.appProperties.empty()) {
            Json props = Json::object();
            for (const auto& [k, v] : f.appProperties)
                props[s(k)] = s(v);
            out["appProperties"] = props;
        }
    }
    return out;
}

// Checks and applies app properties the way Drive limits them.
std::optional<HttpResponse> applyProperties(DriveTestFile& f, const Json& props) {
    // Merges into f: a known key gets the new value, a new key is appended, and keys not mentioned
    // stay. Returns nullopt on success and the error reply otherwise. A refusal can come after
    // some properties were already applied, so callers pass an object they can throw away.
    if (!props.is_object())
        return driveError(400, QStringLiteral("Invalid value for appProperties"));
    for (auto it = props.begin(); it != props.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!it.value().is_string())
            return driveError(400, QStringLiteral("Invalid value for appProperties"));
        const QString value = QString::fromStdString(it.value().get<std::string>());
        // Key and value count together, in UTF-8 bytes and not characters: a 24-byte key leaves
        // 100 bytes for the value, and "é" takes two of them.
        if (key.toUtf8().size() + value.toUtf8().size() > 124)
            return driveError(400, QStringLiteral("The size of the property key and value exceeds 124 bytes"),
                              QStringLiteral("propertyTooLarge"));
        auto existing = std::find_if(f.appProperties.begin(), f.appProperties.end(),
                                     [&](const auto& p) { return p.first == key; });
        if (existing != f.appProperties.end())
            existing->second = value;
        else
            f.appProperties.emplace_back(key, value);
    }
    // Counted after the merge, so a file holding 30 properties can still have one of them
    // replaced, while a 31st distinct key is refused.
    if (f.appProperties.size() > 30)
        return driveError(403, QStringLiteral("The limit of 30 properties per file has been exceeded"),
                          QStringLiteral("propertyLimitExceeded"));
    return std::nullopt;
}

struct Multipart {
    QByteArray metadata;
    QByteArray content;
    QByteArray contentType;
};

// Accepts exactly two parts, JSON metadata first and the content second, each with its own headers
// ended by a blank line. Any departure gives nullopt, which the callers turn into a 400.
std::optional<Multipart> parseMultipart(const HttpRequest& request) {
    const QByteArray type = request.header("Content-Type");
    if (!type.startsWith("multipart/related"))
        return std::nullopt;
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    // Everything after "boundary=" (9 characters) is taken, so the boundary has to be the last
    // parameter of the header. Surrounding quotes are not part of it and are cut off.
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = request.body;
    if (!body.startsWith(delimiter + "\r\n"))
        return std::nullopt;
    std::vector<QByteArray> parts;
    // The body must open with the delimiter and a line break; pos then stands on the first part's
    // headers. With boundary b the delimiter is --b, 3 bytes, so pos starts at 5.
    qsizetype pos = delimiter.size() + 2;
    for (;;) {
        // The line break before a delimiter belongs to the delimiter, not to the part. Content
        // ending in its own newline therefore keeps it, and binary content comes through byte for
        // byte.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return std::nullopt;
        parts.push_back(body.mid(pos, next - pos));
        pos = next + 2 + delimiter.size();
        // Two dashes straight after the delimiter close the body, and whatever follows is ignored.
        // A body cut off before this point never reaches the break and is refused.
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
    }
    if (parts.size() != 2)
        return std::nullopt;
    Multipart out;
    for (std::size_t k = 0; k < 2; ++k) {
        const qsizetype end = parts[k].indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        // Lowercased so that header names match in whatever case the client wrote them. The
        // payload is cut from the untouched part, so its case is kept.
        const QByteArray headers = parts[k].left(end).toLower();
        const QByteArray payload = parts[k].mid(end + 4);
        if (k == 0) {
            if (!headers.contains("content-type: application/json"))
                return std::nullopt;
            out.metadata = payload;
        } else {
            out.content = payload;
            const qsizetype t = headers.indexOf("content-type:");
            out.contentType = t < 0 ? QByteArray() : headers.mid(t + 13).split('\r').value(0).trimmed();
        }
    }
    return out;
}

} // namespace

// Returns the first value if a key is repeated. An absent key and one with an empty value look the
// same to the caller.
QString DriveTestRequest::param(const QString& key) const {
    for (const auto& [k, v] : params)
        if (k == key)
            return v;
    return {};
}

// The handler captures this, so the object must stay at its address for as long as the HTTP server
// may call it.
DriveTestServer::DriveTestServer() : m_http([this](const HttpRequest& r) { return handle(r); }) {}

quint16 DriveTestServer::start(bool ownThread) {
    return m_http.start(ownThread);
}

// Needs m_mutex held. It also advances m_nextOrder, which callers read straight afterwards as the
// file's creation order, so the two steps must stay together and in that order.
QString DriveTestServer::newId() {
    // Drive ids are opaque; these look alike and sort unlike their order.
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
    // Unsigned arithmetic that wraps on purpose. The multiplier scatters neighbouring counters:
    // orders 1, 2, 3 and 4 give L, g, _ and K as the character after the leading 1, so sorting by
    // id does not give creation order.
    quint64 n = quint64(++m_nextOrder) * 0x9E3779B97F4A7C15ull;
    QString id = QStringLiteral("1");
    for (int i = 0; i < 27; ++i) {
        id += QLatin1Char(kAlphabet[n % 64]);
        // Without the added term n would run down to zero after 11 divisions by 64 and the rest of
        // the id would be all zeros. The result is the leading 1 and 27 more characters, and is
        // the same on each run for the same counter.
        n = n / 64 + quint64(i) * 0x2545F4914F6CDD1Dull;
    }
    return id;
}

QString DriveTestServer::addFolder(const QString& name, bool trashed) {
    QMutexLocker lock(&m_mutex);
    DriveTestFile f;
    f.id = newId();
    f.order = m_nextOrder;
    f.name = name;
    f.mimeType = QStringLiteral("application/vnd.google-apps.folder");
    f.trashed = trashed;
    f.modifiedMs = m_clockMs;
    m_files[f.id] = f;
    return f.id;
}

QString DriveTestServer::addFile(const QString& name, const QString& parentId, QByteArray content,
                                 std::vector<std::pair<QString, QString>> appProperties, qint64 modifiedMs) {
    // The parent id is stored unchecked, unlike in create, so a test can place a file under an id
    // that does not exist.
    QMutexLocker lock(&m_mutex);
    DriveTestFile f;
    f.id = newId();
    f.order = m_nextOrder;
    f.name = name;
    f.parents = {parentId};
    f.content = std::move(content);
    f.appProperties = std::move(appProperties);
    // Zero means "now" on the server's own clock. Adding files does not move that clock, so files
    // added between two requests share one modification time unless given their own.
    f.modifiedMs = modifiedMs ? modifiedMs : m_clockMs;
    m_files[f.id] = f;
    return f.id;
}

void DriveTestServer::setTrashed(const QString& id, bool trashed) {
    QMutexLocker lock(&m_mutex);
    // at() throws for an unknown id and does not insert an empty file, so a mistyped id shows in
    // the test. Only this entry changes: files inside a trashed folder keep their own flag, and
    // the modification time stays.
    m_files.at(id).trashed = trashed;
}

std::vector<DriveTestFile> DriveTestServer::files() const {
    QMutexLocker lock(&m_mutex);
    std::vector<DriveTestFile> out;
    for (const auto& [id, f] : m_files)
        out.push_back(f);
    // The map is keyed by id, which says nothing about age, so creation order has to be restored
    // from the counter.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return out;
}

std::vector<DriveTestFile> DriveTestServer::childrenOf(const QString& parentId) const {
    // Takes no lock here because files() does so itself; holding m_mutex around this call would
    // lock it twice on one thread. The filter then works on the copies. Trashed children are
    // included.
    std::vector<DriveTestFile> out = files();
    std::erase_if(out, [&](const DriveTestFile& f) { return !f.parents.contains(parentId); });
    return out;
}

std::vector<DriveTestRequest> DriveTestServer::requests() const {
    QMutexLocker lock(&m_mutex);
    // A copy, so the caller can look through it while further requests arrive. It also holds
    // requests that were stalled or refused, since handle records before deciding anything.
    return m_requests;
}

void DriveTestServer::clearRequests() {
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void DriveTestServer::stallWhen(std::function<bool(const DriveTestRequest&)> predicate) {
    QMutexLocker lock(&m_mutex);
    // The predicate runs inside handle with m_mutex held, so it must not call back into methods
    // that lock, such as requests() or files(). An empty function turns stalling off.
    m_stall = std::move(predicate);
}

HttpResponse DriveTestServer::handle(const HttpRequest& request) {
    // Held until the reply is built, so requests are handled one at a time and the handlers below
    // may use the maps without locking.
    QMutexLocker lock(&m_mutex);
    DriveTestRequest seen;
    seen.method = request.method;
    seen.path = request.path;
    for (const auto& [k, v] : request.query.queryItems(QUrl::FullyDecoded))
        seen.params.emplace_back(k, v);
    m_requests.push_back(seen);
    // Comes before the token check and the clock, so a stalled request changes nothing but the
    // record, and a request with a bad token can be stalled as well.
    if (m_stall && m_stall(seen)) {
        HttpResponse silent;
        silent.stall = true;
        return silent;
    }
    if (request.header("Authorization") != "Bearer " + accessToken.toUtf8())
        return driveError(401, QStringLiteral("Request had invalid authentication credentials."),
                          QStringLiteral("authError"));
    // One second for each request that passes the token check, independent of real time. Files
    // written by two different requests thus get different modification times, in the order of the
    // requests.
    m_clockMs += 1000;
    const QString files = QStringLiteral("/drive/v3/files");
    const QString uploads = QStringLiteral("/upload/drive/v3/files");
    const QString& path = request.path;
    if (path == QLatin1String("/drive/v3/about")) {
        if (request.method != "GET")
            return driveError(405, QStringLiteral("Method not allowed"));
        if (request.param(QStringLiteral("fields")).isEmpty())
            return driveError(400, QStringLiteral("The 'fields' parameter is required for this method."),
                              QStringLiteral("required"));
        // The selection is compared as a whole string; this is the one form the about route
        // answers.
        if (request.param(QStringLiteral("fields")) != QLatin1String("user(emailAddress)"))
            return driveError(400, QStringLiteral("Invalid field selection"), QStringLiteral("invalidParameter"));
        Json body;
        body["user"]["emailAddress"] = s(kEmail);
        return HttpResponse::json(QByteArray::fromStdString(body.dump()));
    }
    if (path == files) {
        if (request.method == "GET")
            return list(request);
        if (request.method == "POST")
            return create(request, false);
        return driveError(405, QStringLiteral("Method not allowed"));
    }
    if (path == uploads) {
        if (request.method != "POST")
            return driveError(405, QStringLiteral("Method not allowed"));
        return create(request, true);
    }
    if (path.startsWith(files + QLatin1Char('/'))) {
        // The part after "/drive/v3/files/". A further slash would mean a sub-resource, which is
        // answered as not found; an empty id fails later in the lookup.
        const QString id = path.mid(files.size() + 1);
        if (id.contains(QLatin1Char('/')))
            return driveError(404, QStringLiteral("Not Found"), QStringLiteral("notFound"));
        if (request.method == "GET")
            return get(request, id);
        if (request.method == "DELETE")
            return remove(id);
        return driveError(405, QStringLiteral("Method not allowed"));
    }
    if (path.startsWith(uploads + QLatin1Char('/'))) {
        if (request.method != "PATCH")
            return driveError(405, QStringLiteral("Method not allowed"));
        // No slash check is needed here: an id with a slash is in no map entry, so update answers
        // 404 for it.
        return update(request, path.mid(uploads.size() + 1));
    }
    return driveError(404, QStringLiteral("Not Found"), QStringLiteral("notFound"));
}

HttpResponse DriveTestServer::list(const HttpRequest& request) {
    if (request.hasParam(QStringLiteral("spaces")) && request.param(QStringLiteral("spaces")) != QLatin1String("drive"))
        return driveError(400, QStringLiteral("Invalid Value"), QStringLiteral("invalidParameter"));
    int pageSize = 100;
    if (request.hasParam(QStringLiteral("pageSize"))) {
        bool ok = false;
        pageSize = request.param(QStringLiteral("pageSize")).toInt(&ok);
        if (!ok || pageSize < 1 || pageSize > 1000)
            return driveError(400, QStringLiteral("Invalid value for pageSize"), QStringLiteral("invalidParameter"));
    }
    // A missing q reads as empty and lists every file, trashed ones too.
    const QString q = request.param(QStringLiteral("q"));
    const std::optional<std::vector<Clause>> clauses = parseQuery(q);
    if (!clauses)
        return driveError(400, QStringLiteral("Invalid Value"), QStringLiteral("invalid"));
    // What a listing without "fields" returns. Modification times, parents and properties have to
    // be asked for by name.
    std::optional<Selection> selection = Selection{{QStringLiteral("kind"), QStringLiteral("nextPageToken"),
                                                    QStringLiteral("files")},
                                                   {QStringLiteral("kind"), QStringLiteral("id"),
                                                    QStringLiteral("name"), QStringLiteral("mimeType")}};
    if (request.hasParam(QStringLiteral("fields")))
        selection = parseFields(request.param(QStringLiteral("fields")), true);
    if (!selection)
        return driveError(400, QStringLiteral("Invalid field selection"), QStringLiteral("invalidParameter"));
    int offset = 0;
    if (request.hasParam(QStringLiteral("pageToken"))) {
        const auto it = m_pageTokens.find(request.param(QStringLiteral("pageToken")));
        // A page token is tied to the text of the query it was issued for; sending it with a
        // different q is an error, not a jump into another result.
        if (it == m_pageTokens.end() || it->second.first != q)
            return driveError(400, QStringLiteral("Invalid Value"), QStringLiteral("invalid"));
        offset = it->second.second;
    }
    // Newest first, as Drive's default order mostly is: callers must not
    // rely on the order files were written in.
    std::vector<const DriveTestFile*> hits;
    // The pointers lead into m_files and stay valid because nothing is added or removed before the
    // reply is built, under the lock handle holds.
    for (const auto& [id, f] : m_files)
        if (matches(f, *clauses))
            hits.push_back(&f);
    std::sort(hits.begin(), hits.end(), [](const auto* a, const auto* b) { return a->order > b->order; });
    Json body = Json::object();
    if (selection->top.contains(QStringLiteral("kind")))
        body["kind"] = "drive#fileList";
    // With 5 hits and a page size of 2 the pages end at 2, 4 and 5, and the last carries no token.
    // The hits are found afresh for each page, so if deletions leave fewer hits than the offset,
    // end falls below it and the page is simply empty.
    const int end = std::min<int>(int(hits.size()), offset + pageSize);
    // The token is given only if the selection names nextPageToken; a client that leaves it out
    // gets a first page that looks complete.
    if (end < int(hits.size()) && selection->top.contains(QStringLiteral("nextPageToken"))) {
        // The size of the token map makes each token new, because an entry is added each time:
        // page-0-2, then page-1-4. Entries are kept, so a page can be fetched again with the same
        // token.
        const QString token = QStringLiteral("page-%1-%2").arg(m_pageTokens.size()).arg(end);
        m_pageTokens[token] = {q, end};
        body["nextPageToken"] = s(token);
    }
    if (selection->top.contains(QStringLiteral("files"))) {
        body["files"] = Json::array();
        for (int i = offset; i < end; ++i)
            body["files"].push_back(fileJson(*hits[std::size_t(i)], selection->fileFields));
    }
    return HttpResponse::json(QByteArray::fromStdString(body.dump()));
}

HttpResponse DriveTestServer::get(const HttpRequest& request, const QString& id) {
    const auto it = m_files.find(id);
    if (it == m_files.end())
        return driveError(404, QStringLiteral("File not found: %1.").arg(id), QStringLiteral("notFound"));
    // Trashed files are still found by id; the flag matters to queries alone.
    const DriveTestFile& f = it->second;
    if (request.param(QStringLiteral("alt")) == QLatin1String("media")) {
        if (f.mimeType == QLatin1String("application/vnd.google-apps.folder"))
            return driveError(403, QStringLiteral("Only files with binary content can be downloaded."),
                              QStringLiteral("fileNotDownloadable"));
        HttpResponse r;
        r.contentType = "application/octet-stream";
        r.body = f.content;
        // Taken from the setting and not from the size of the body, so a test can announce a
        // length that differs from what is sent.
        r.announcedLength = announcedDownloadLength;
        return r;
    }
    QStringList fields{QStringLiteral("kind"), QStringLiteral("id"), QStringLiteral("name"),
                       QStringLiteral("mimeType")};
    if (request.hasParam(QStringLiteral("fields"))) {
        const std::optional<Selection> selection = parseFields(request.param(QStringLiteral("fields")), false);
        if (!selection)
            return driveError(400, QStringLiteral("Invalid field selection"), QStringLiteral("invalidParameter"));
        fields = selection->fileFields;
    }
    return HttpResponse::json(QByteArray::fromStdString(fileJson(f, fields).dump()));
}

HttpResponse DriveTestServer::create(const HttpRequest& request, bool upload) {
    QByteArray metadata;
    QByteArray content;
    if (upload) {
        if (request.param(QStringLiteral("uploadType")) != QLatin1String("multipart"))
            return driveError(400, QStringLiteral("Invalid upload type"), QStringLiteral("badRequest"));
        const std::optional<Multipart> parts = parseMultipart(request);
        if (!parts)
            return driveError(400, QStringLiteral("Malformed multipart body."), QStringLiteral("badContent"));
        metadata = parts->metadata;
        content = parts->content;
    } else {
        if (!request.header("Content-Type").startsWith("application/json"))
            return driveError(400, QStringLiteral("Media type not supported"), QStringLiteral("badContent"));
        metadata = request.body;
    }
    // The last argument turns off parse exceptions; broken JSON then comes back as a discarded
    // value, checked next.
    const Json meta = Json::parse(metadata.begin(), metadata.end(), nullptr, false);
    if (meta.is_discarded() || !meta.is_object())
        return driveError(400, QStringLiteral("Invalid JSON payload received."), QStringLiteral("parseError"));
    DriveTestFile f;
    f.name = QString::fromStdString(meta.value("name", std::string("Untitled")));
    f.mimeType = QString::fromStdString(meta.value("mimeType", std::string("application/octet-stream")));
    if (meta.contains("parents")) {
        if (!meta["parents"].is_array())
            return driveError(400, QStringLiteral("Invalid value for parents"));
        for (const auto& p : meta["parents"]) {
            const QString parent = QString::fromStdString(p.get<std::string>());
            // Each named parent must exist and be a folder. A refusal here leaves nothing behind,
            // as f is still a local object.
            const auto it = m_files.find(parent);
            if (it == m_files.end() || it->second.mimeType != QLatin1String("application/vnd.google-apps.folder"))
                return driveError(404, QStringLiteral("File not found: %1.").arg(parent), QStringLiteral("notFound"));
            f.parents << parent;
        }
    }
    if (meta.contains("appProperties"))
        if (auto refused = applyProperties(f, meta["appProperties"]))
            return *refused;
    f.content = content;
    f.id = newId();
    f.order = m_nextOrder;
    f.modifiedMs = m_clockMs;
    // Names are not unique: creating the same name twice in one folder gives two files with
    // different ids, so clients cannot rely on the server to prevent duplicates.
    m_files[f.id] = f;
    QStringList fields{QStringLiteral("kind"), QStringLiteral("id"), QStringLiteral("name"),
                       QStringLiteral("mimeType")};
    if (request.hasParam(QStringLiteral("fields"))) {
        const std::optional<Selection> selection = parseFields(request.param(QStringLiteral("fields")), false);
        if (!selection)
            return driveError(400, QStringLiteral("Invalid field selection"), QStringLiteral("invalidParameter"));
        fields = selection->fileFields;
    }
    return HttpResponse::json(QByteArray::fromStdString(fileJson(f, fields).dump()));
}

HttpResponse DriveTestServer::update(const HttpRequest& request, const QString& id) {
    const auto it = m_files.find(id);
    if (it == m_files.end())
        return driveError(404, QStringLiteral("File not found: %1.").arg(id), QStringLiteral("notFound"));
    if (request.param(QStringLiteral("uploadType")) != QLatin1String("multipart"))
        return driveError(400, QStringLiteral("Invalid upload type"), QStringLiteral("badRequest"));
    const std::optional<Multipart> parts = parseMultipart(request);
    if (!parts)
        return driveError(400, QStringLiteral("Malformed multipart body."), QStringLiteral("badContent"));
    const Json meta = Json::parse(parts->metadata.begin(), parts->metadata.end(), nullptr, false);
    if (meta.is_discarded() || !meta.is_object())
        return driveError(400, QStringLiteral("Invalid JSON payload received."), QStringLiteral("parseError"));
    // The mere presence of the key is refused, even if it repeats the current parents.
    if (meta.contains("parents"))
        return driveError(403,
                          QStringLiteral("The parents field is not directly writable in update requests. Use the "
                                         "addParents and removeParents parameters instead."),
                          QStringLiteral("fieldNotWritable"));
    // Changes are made on a copy and written back at the end, so a refused property leaves the
    // stored file as it was, including its name and content. Id, creation order and parents carry
    // over unchanged.
    DriveTestFile f = it->second;
    if (meta.contains("name"))
        f.name = QString::fromStdString(meta["name"].get<std::string>());
    if (meta.contains("appProperties"))
        if (auto refused = applyProperties(f, meta["appProperties"]))
            return *refused;
    // The content is replaced on each update, even by an empty part, whereas the name and
    // properties change only when the metadata mentions them.
    f.content = parts->content;
    f.modifiedMs = m_clockMs;
    it->second = f;
    Json body;
    body["id"] = s(f.id);
    return HttpResponse::json(QByteArray::fromStdString(body.dump()));
}

HttpResponse DriveTestServer::remove(const QString& id) {
    // Removes the entry for good, without passing through the trash. Deleting a folder does not
    // touch its children: they keep its id among their parents and are still found by a query for
    // it.
    if (m_files.erase(id) == 0)
        return driveError(404, QStringLiteral("File not found: %1.").arg(id), QStringLiteral("notFound"));
    HttpResponse r;
    r.status = 204;
    return r;
}

} // namespace velkaris::test
